#pragma once
// FX emitters by number: particle scene nodes (with their emitter), each with a node
// extension and one HyperVoxel surface per material that holds the sprite's image, colour,
// size, rotation, gradients and blend mode. Scripts and scene loading share these operations.
// Main thread only.
//
// Each operation on a number that holds no emitter records "FxEmitter ID %d does not exist. %s"
// against argument 1 and returns -1, except fxEmitterExists and deleteFxEmitter, which never
// report. Operations through the node extension record "FxEmitter ID %d unexpected format (no
// node extension)" (argument 1) when it is missing. The setters marked "not for static" leave
// an emitter made from a static object's vertices unchanged and report nothing.
//
// Scene loading's emitter step uses: makeFxEmitter (box, then setFxEmitterNozzle 1 for a
// sphere), makeFxEmitterMeshNozzle (mesh vertices 2, normals 3, surface 4), makeFxEmitterMeshStatic
// (HyperVoxels on an object), setFxEmitterNozzle (5 parent particles, 6 parent deaths),
// setFxEmitterParent, setFxEmitterSelectionMask, setFxEmitterParticleSize, setFxEmitterLifeTime,
// setFxEmitterExplosion, setFxEmitterParticleLimit, setFxEmitterBlendMode, setFxEmitterColor /
// setFxEmitterUseImageColor, setFxEmitterRotation, setFxEmitterGradient,
// setFxEmitterDefaultEffect, setFxEmitterSceneEffect; and every frame the channel setters
// positionFxEmitter, rotateFxEmitter, setFxEmitterVelocity, setFxEmitterParentMotion,
// setFxEmitterGravity, setFxEmitterBirthRate, setFxEmitterLifeTime, setFxEmitterExplosion,
// setFxEmitterWeight, setFxEmitterResistance, setFxEmitterVibration, setFxEmitterRandomVelocity,
// setFxEmitterCurlNoisePower and setFxEmitterCurlNoiseFrequency.
#include <irrlicht.h>

#include <cstdint>
#include <string>

#include "entities/effects.h"
#include "scenegraph/particle_node.h"

namespace gv {

// A visible emitter at the origin on the shared pool: a box nozzle of the given size, life 1 s
// (range 0.1), no explosion and birth rate 0 (it emits nothing until a rate is set), its
// material showing the image (the default particle image for an empty name; an image that
// does not load is replaced by the default with a WARN). The number is not replaced: a used
// one gives "invalid FxEmitter ID %d : %s" (argument 1); "failed to create FxEmitter node"
// (argument -1); "failed to setup material image" (argument 2) when no image loads. A failed
// make leaves the number free.
int makeFxEmitter(std::int32_t id, const char* image, f32 sizeX, f32 sizeY, f32 sizeZ);
// A unit box emitter whose nozzle (2 vertices, 3 normals, 4 surface) takes the object's mesh.
// An object without a mesh records "failed to get mesh of object ID %d" (argument 3) and leaves
// the emitter a box emitter: it exists, and -1 is returned.
int makeFxEmitterMeshNozzle(std::int32_t id, const char* image, std::int32_t object, s32 nozzle);
// One everlasting particle per vertex of a static object's mesh (an animated, morph or
// point-cache object gives an emitter with no particles); a static emitter. A missing object
// logs "getObjectMesh: Failed to get iObj=%d" and records "failed to create FxEmitter node"
// (argument 3).
int makeFxEmitterMeshStatic(std::int32_t id, const char* image, std::int32_t object);

bool fxEmitterExists(std::int32_t id);
// Removes the node from the scene and frees the number; -1 (silently) when free.
int deleteFxEmitter(std::int32_t id);
// The node without reporting; null for a free number.
IGvParticleSystemSceneNode* findFxEmitter(std::int32_t id);
// Whether the emitter is static (made from a static object's vertices); false when free.
bool fxEmitterIsStatic(std::int32_t id);

// Hiding clears a shared-pool emitter's particles.
int showFxEmitter(std::int32_t id, bool visible);
int positionFxEmitter(std::int32_t id, f32 x, f32 y, f32 z);
int rotateFxEmitter(std::int32_t id, f32 x, f32 y, f32 z);  // degrees
// On: the node hangs under the camera; off: back under the scene root where it was.
int lockFxEmitter(std::int32_t id, bool on);

// Size s = 2 x size into the emitter and the surface's particle size.
int setFxEmitterParticleSize(std::int32_t id, f32 size);
int setFxEmitterVelocity(std::int32_t id, f32 x, f32 y, f32 z);  // not for static
int setFxEmitterParentMotion(std::int32_t id, f32 share);       // not for static
int setFxEmitterGravity(std::int32_t id, f32 x, f32 y, f32 z);   // not for static
int setFxEmitterBirthRate(std::int32_t id, f32 perSecond);      // not for static
int setFxEmitterLifeTime(std::int32_t id, f32 seconds, f32 range);
int setFxEmitterExplosion(std::int32_t id, f32 speed);
int setFxEmitterWeight(std::int32_t id, f32 weight);            // not for static
int setFxEmitterResistance(std::int32_t id, f32 resistance);    // not for static
int setFxEmitterVibration(std::int32_t id, f32 speed);          // not for static
// Not for static. A negative limit records "FxEmitter ID %d : particle limit %d is negative"
// (argument 2) and changes nothing.
int setFxEmitterParticleLimit(std::int32_t id, std::int32_t limit);
int setFxEmitterRandomVelocity(std::int32_t id, f32 jitter);
int setFxEmitterCurlNoisePower(std::int32_t id, f32 power);
int setFxEmitterCurlNoiseFrequency(std::int32_t id, f32 frequency);
int setFxEmitterNozzle(std::int32_t id, s32 nozzle);
// 1: alpha blend with distance sorting; 3: subtractive; anything else: additive.
int setFxEmitterBlendMode(std::int32_t id, std::int32_t mode);
// Colour 0xRRGGBB (higher bits ignored) with colour mode 0; or the image's colours.
int setFxEmitterColor(std::int32_t id, std::uint32_t rgb);
int setFxEmitterUseImageColor(std::int32_t id);
int setFxEmitterRotation(std::int32_t id, f32 rotation);
int resetFxEmitter(std::int32_t id);              // not for static
int resetFxEmitterEmittedCount(std::int32_t id);  // not for static

// The effect under number `effect` on material 0: "Effect ID %d does not exist. %s"
// (argument 2), "FxEmitter ID %d has no surface" (argument 1).
int setFxEmitterEffect(std::int32_t id, std::int32_t effect);
// The effect built from the file (found among the data files; "Particle.dae" for an empty
// name) with the surface's macros: "FxEmitter ID %d Failed to get the effect compile
// parameters" or "FxEmitter ID %d: Failed to compile effect %s" (argument 2, the latter in a box).
int setFxEmitterEffectFromFile(std::int32_t id, const char* file);
int setFxEmitterDefaultEffect(std::int32_t id);
int setFxEmitterEffectTechnique(std::int32_t id, std::int32_t technique);

// Scene loading.
// Parent for nozzles 5 and 6: "FxEmitter ID %d : parent %d does not exist. %s" (argument 2).
int setFxEmitterParent(std::int32_t id, std::int32_t parent);
enum EGvEmitterGradient : std::int32_t { EGVEG_COLOR = 0, EGVEG_SIZE = 1 };
// count keys of five floats (age, then four values; sizes use the first), cut to eight, and a
// sentinel key 100 past the last repeating its value.
int setFxEmitterGradient(std::int32_t id, std::int32_t kind, std::int32_t count, const f32* entries);
// The record's effect file and macros with the surface's: "Invalid surface for the FxEmitter
// ID %d", "FxEmitter %d : Failed to get the effect compile parameters", "FxEmitter %d : Failed
// to compile effect %s"; then its values (and textures) into the effect: "FxEmitter ID %d:
// failed to set parameters of shader '%s'", "... failed to set textures of shader '%s'", or
// "FxEmitter ID %d has no effect applied on it".
int setFxEmitterSceneEffect(std::int32_t id, const SGvEffectParameters& record, bool withTextures);
int setFxEmitterSelectionMask(std::int32_t id, irr::u32 mask);

// The effect file and compile macros the current renderer draws the emitter's sprites with,
// built under `effectId` (replacing what was there). A free emitter number: the does-not-exist
// message against argument 3.
int loadEffectForFxEmitter(const std::string& file, std::int32_t effectId, std::int32_t emitter);

// The engine's start and stop: a stop frees every cell still in the table.
int createFxEmitterTable();
void destroyFxEmitterTable();

}  // namespace gv
