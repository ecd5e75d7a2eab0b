#pragma once
// Lights by number: Irrlicht light scene nodes kept in the engine's light table, each carrying
// a light extension with what the light pre-pass renderer reads beyond Irrlicht's own light
// data (base colour and intensity, shadow colour and shadow-map settings, projection image,
// volumetric settings). Scripts, scene loading and the viewers share these operations. Main
// thread only.
//
// Each operation on a number that holds no light records "Light ID %d does not exist. %s"
// against argument 1 and returns -1, except lightExists and deleteLight, which never report.
// Colours given as one 32-bit value are 0xAARRGGBB, each channel divided by 255: a script's
// 0xRRGGBB therefore has alpha 0.
#include <irrlicht.h>

#include <cstdint>

#include "scenegraph/node_ext.h"

namespace gv {

// A visible white point light at the origin under `id`, with range 10000000 and the extension's
// defaults. A used number is not replaced: -1 with "invalid Light ID %d : %s" (argument 1), or
// "failed to create light" (argument -1) when Irrlicht makes no node.
int makeLight(std::int32_t id);
bool lightExists(std::int32_t id);
// Removes the node from the scene and frees the number; -1 (silently) when the number is free.
int deleteLight(std::int32_t id);

// The light's node and extension data without reporting; null for a free number.
irr::scene::ILightSceneNode* findLight(std::int32_t id);
SGvLightExtData* findLightData(std::int32_t id);

// Changing the kind neither moves nor turns the node, except as each says: a directional
// light shines along +Z turned by the rotation (degrees), a point light sits at the position.
int setDirectionalLight(std::int32_t id, f32 x, f32 y, f32 z);
int setPointLight(std::int32_t id, f32 x, f32 y, f32 z);
int setSpotLight(std::int32_t id, f32 innerDegrees, f32 outerDegrees);
// The radius in the light data; the attenuation the light was made with stays.
int setLightRange(std::int32_t id, f32 range);

// Base colour from the 32-bit value, intensity 1, and the same as the diffuse colour.
int colorLight(std::int32_t id, std::uint32_t colour);
// Base colour (r, g, b, 1); diffuse = base × intensity with alpha 1.
int setLightRawColor(std::int32_t id, f32 r, f32 g, f32 b);
int setLightIntensity(std::int32_t id, f32 intensity);

int setLightVisible(std::int32_t id, bool visible);
// The node's visible flag into `visible`.
int lightVisible(std::int32_t id, bool& visible);
int positionLight(std::int32_t id, f32 x, f32 y, f32 z);
int rotateLight(std::int32_t id, f32 x, f32 y, f32 z);

// Shadow settings, stored for the light pre-pass.
int setLightShadow(std::int32_t id, bool on);
int colorLightShadow(std::int32_t id, std::uint32_t colour);
int setShadowMapSize(std::int32_t id, s32 size);
int setShadowMapFuzz(std::int32_t id, f32 fuzz);

// Scene loading's light settings. A null or empty file clears the projection image; an image
// that does not load records "Light ID %d failed to load projection image %s" (argument 2)
// and keeps the old one. Projection images never get mip-maps.
int setLightProjectionImage(std::int32_t id, const char* file);
int setLightVolumetric(std::int32_t id, bool on);
int setLightVolumetricPower(std::int32_t id, f32 power);
int setLightVolumetricColor(std::int32_t id, bool on, f32 r, f32 g, f32 b);
int setLightVolumetricConeBase(std::int32_t id, f32 coneBase);
int setLightIntensityClamp(std::int32_t id, bool on, f32 clamp);
int setLightVolumetricQuality(std::int32_t id, s32 quality);

// The engine's start and stop: a stop frees every cell still in the table (the scene goes
// with the device).
int createLightTable();
void destroyLightTable();

}  // namespace gv
