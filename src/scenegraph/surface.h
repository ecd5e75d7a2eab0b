#pragma once
// Surfaces: how one material of a node looks, in the vocabulary of the modelling package the
// scene came from, apart from the effect that draws it. A surface writes itself into an
// Irrlicht material for the fixed-function path and reads itself back from one, chooses the
// compile macros of an effect variant, hands its textures to an effect's samplers (on the
// effect, or into one pass's layers), and gives the bind families its values.
#include <irrlicht.h>

#include "core/shader_macro.h"
#include "effects/binds/bind_sources.h"
#include "engine/material_layers.h"

namespace gv {

class IGvEffect;

using irr::f32;
using irr::s32;
using irr::u32;
using irr::u8;

class IGvSurface : public irr::io::IAttributeExchangingObject, public IGvBindSurface {
 public:
  void serializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) const override {}
  void deserializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions*) override {}
  virtual u32 getType() const = 0;  // EGvSurfaceType
  // Rebuilds the surface from an Irrlicht material.
  virtual void setFromMaterial(const irr::video::SMaterial& material) = 0;
  // Writes the fixed-function description into a material.
  virtual void applyToMaterial(irr::video::SMaterial& material) const = 0;
  virtual bool needTangents() const = 0;
  // The macros (names without definitions, then a null entry) and the material type of the
  // effect variant for this surface. count: the capacity of `macros` on entry (0: the material
  // type only), the macros written on return. node: the drawn node, or null. False, with an
  // ERROR, when the capacity is too small.
  virtual bool getEffectCompileParameters(s32& materialType, CGvMacro* macros, u32& count,
                                          irr::scene::ISceneNode* node) const = 0;
  // The surface's textures on the effect's samplers of their names.
  virtual bool setEffectTextures(IGvEffect* effect) const = 0;
  // The same, for one pass, into `layers` (and the material's layers 0-3).
  virtual bool setEffectTextureOnMaterial(irr::video::SMaterial& material, engine::SGvMaterialLayers& layers,
                                          IGvEffect* effect, s32 technique, s32 pass) const = 0;
  // A new surface of the same kind with a copy of the data; the caller holds its reference.
  virtual IGvSurface* clone() const = 0;

  u32 getSurfaceType() const override { return getType(); }
};

// The 39 LightWave channels in their order (the bind semantics "LW_" + name use it too).
enum EGvLightwaveChannel : u32 {
  EGVLW_BASE_COLOR, EGVLW_LUMINOSITY, EGVLW_DIFFUSE, EGVLW_SPECULARITY, EGVLW_REFLECTIVITY,
  EGVLW_TRANSPARENCY, EGVLW_TRANSLUCENCY, EGVLW_IOR, EGVLW_BUMP, EGVLW_GLOSSINESS,
  EGVLW_SPECIAL_BUFFER1, EGVLW_SPECIAL_BUFFER2, EGVLW_SPECIAL_BUFFER3, EGVLW_SPECIAL_BUFFER4,
  EGVLW_DIFFUSE_SHARPNESS, EGVLW_BUMP_DROPOFF, EGVLW_SMOOTHING_ANGLE, EGVLW_REFLECTION_SEAM_ANGLE,
  EGVLW_REFRACTION_SEAM_ANGLE, EGVLW_REFLECTION_BLURRING, EGVLW_REFRACTION_BLURRING, EGVLW_COLOR_FILTER,
  EGVLW_COLOR_HIGHLIGHTS, EGVLW_ADDITIVE_TRANSPARENCY, EGVLW_ALPHA_VALUE, EGVLW_GLOW_VALUE,
  EGVLW_LINE_COLOR, EGVLW_LINE_SIZE, EGVLW_ALPHA_OPTIONS, EGVLW_REFLECTION_OPTIONS,
  EGVLW_REFRACTION_OPTIONS, EGVLW_SIDEDNESS, EGVLW_EXCLUDE_FROM_VSTACK, EGVLW_GLOW,
  EGVLW_RENDER_OUTLINES, EGVLW_REFLECTION_IMAGE, EGVLW_REFRACTION_IMAGE, EGVLW_VERTEX_COLORING,
  EGVLW_VERTEX_NORMAL,
};

// One channel: colour channels use the three values, scalars the first, integer channels keep
// an s32 in the first. The texture is not grabbed: the driver's texture cache keeps it.
struct SGvLightwaveChannel {
  f32 Value[3] = {};
  u32 Reserved = 0;
  irr::video::ITexture* Texture = nullptr;
  u8 TextureFlags = 0;  // 1: the texture holds sRGB colours
};

struct SGvLightwaveData {
  SGvLightwaveChannel Channels[kGvLightwaveChannelCount];
};

// The channel of a name, compared exactly ("BaseColor" to "VertexNormal"); -1 for none.
s32 gvLightwaveChannelIndex(const char* name);

class IGvSurfaceLightwave : public IGvSurface {
 public:
  virtual const SGvLightwaveData& getData() const = 0;
  virtual void setData(const SGvLightwaveData& data) = 0;
  // Setters ignore channels past the last; getters give 0 or null for them.
  virtual void setChannelFloat(u32 channel, f32 value) = 0;
  virtual void setChannelInt(u32 channel, s32 value) = 0;
  virtual void setChannelColor(u32 channel, const irr::core::vector3df& colour) = 0;
  virtual void setChannelTexture(u32 channel, irr::video::ITexture* texture) = 0;
  virtual void setChannelTextureFlags(u32 channel, u8 flags) = 0;
  virtual f32 getChannelFloat(u32 channel) const = 0;
  virtual s32 getChannelInt(u32 channel) const = 0;
};

// A key of a HyperVoxel gradient: its position over the particle's age and its value (a colour,
// or a size in the first component).
struct SGvHyperVoxelKey {
  f32 Position = 0;
  f32 Value[4] = {};
};
constexpr u32 kGvHyperVoxelMaxKeys = 8;

struct SGvHyperVoxelGradient {
  s32 KeyCount = 0;  // 0 to 8
  SGvHyperVoxelKey Keys[kGvHyperVoxelMaxKeys];
};

enum EGvHyperVoxelBlend : s32 { EGVHV_BLEND_ALPHA = 0, EGVHV_BLEND_ADD = 1, EGVHV_BLEND_SUB = 2 };

struct SGvHyperVoxelData {
  u32 UseTextureColor = 0;  // the sprite colour comes from the clip texture
  f32 Color[4] = {1, 1, 1, 1};
  f32 ParticleSize = 0.2f;
  f32 Rotation = 0;
  s32 BlendMode = EGVHV_BLEND_ADD;
  SGvHyperVoxelGradient ColorGradient;
  SGvHyperVoxelGradient SizeGradient;
  u32 Reserved = 0;
  irr::video::ITexture* ClipTexture = nullptr;  // not grabbed, as channel textures
};

class IGvSurfaceLightwaveHV : public IGvSurface {
 public:
  // The emitter commands edit the block in place.
  virtual SGvHyperVoxelData& getData() = 0;
  virtual void setData(const SGvHyperVoxelData& data) = 0;
};

class IGvSurfaceManager {
 public:
  virtual ~IGvSurfaceManager() = default;
  // "lightwave" or "lightwave_hv", compared exactly; null for any other name.
  virtual IGvSurface* createSurface(const char* name) = 0;
  // A surface of a kind with its default data, or null for an unknown kind.
  virtual IGvSurface* createSurface(u32 type) = 0;
};

class CGvSurfaceManager final : public IGvSurfaceManager {
 public:
  IGvSurface* createSurface(const char* name) override;
  IGvSurface* createSurface(u32 type) override;
};

}  // namespace gv
