// The particle emitters of a scene: made under first emitter + i from the scene's emitter
// list, set up at frame 0, driven by their channels every frame.
#include "core/log.h"
#include "entities/emitters.h"
#include "entities/objects.h"
#include "entities/scene_slot.h"
#include "scene/gf_channel.h"
#include "scenegraph/node_ext.h"

#include <vector>

namespace gvscene {
namespace {

constexpr std::int32_t kNozzleBox = 0;
constexpr std::int32_t kNozzleSphere = 1;
constexpr std::int32_t kNozzleMeshVertices = 2;
constexpr std::int32_t kNozzleMeshNormals = 3;
constexpr std::int32_t kNozzleMeshSurface = 5;
constexpr std::int32_t kNozzleParentSecond = 7;
constexpr std::int32_t kNozzleParentParticles = 8;
constexpr std::int32_t kNozzleParentDeaths = 9;
// What the emitters themselves call the sphere, surface and parent nozzles.
constexpr irr::s32 kEmitterSphere = 1;
constexpr irr::s32 kEmitterSurface = 4;
constexpr irr::s32 kEmitterParentParticles = 5;
constexpr irr::s32 kEmitterParentDeaths = 6;
constexpr int kGradientKeyFloats = 5;

std::int32_t emitterNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstEmitter + static_cast<std::int32_t>(i);
}
bool hasEmitter(const SGvSceneSlot& slot, std::size_t i) {
  return i < slot.ownEmitters.size() && slot.ownEmitters[i] && gv::fxEmitterExists(emitterNumber(slot, i));
}

const char* shownImage(const SGvEmitterDesc& emitter) {
  return emitter.hyperVoxel.clipFilename ? emitter.hyperVoxel.clipFilename : "<no clip file>";
}

// The scene object named like the emitter, or -1 with the message.
std::int32_t meshObject(const SGvSceneSlot& slot, std::int32_t n, const SGvEmitterDesc& emitter) {
  const auto& objects = slot.desc->objects;
  for (std::size_t i = 0; emitter.name && i < objects.size(); ++i)
    if (sameTextNoCase(objects[i].name, emitter.name) && hasObject(slot, i)) return objectNumber(slot, i);
  gvLog(GVLOG_ERROR | GVLOG_BOX, "fxemitter mesh id=%d image file='%s' cannot find object ", n, shownImage(emitter));
  return -1;
}

void makeParticleEmitter(const SGvSceneSlot& slot, std::int32_t n, const SGvEmitterDesc& emitter,
                         const std::string& image) {
  const std::int32_t nozzle = emitter.particleFx.nozzle;
  const GFVec3& size = emitter.particleFx.generatorSize;
  switch (nozzle) {
    case kNozzleBox:
    case kNozzleSphere:
    case kNozzleParentParticles:
    case kNozzleParentDeaths:
      if (gv::makeFxEmitter(n, image.c_str(), size.x, size.y, size.z) != 0) return;
      if (nozzle == kNozzleSphere) gv::setFxEmitterNozzle(n, kEmitterSphere);
      if (nozzle == kNozzleParentParticles) gv::setFxEmitterNozzle(n, kEmitterParentParticles);
      if (nozzle == kNozzleParentDeaths) gv::setFxEmitterNozzle(n, kEmitterParentDeaths);
      return;
    case kNozzleMeshVertices:
    case kNozzleMeshNormals:
    case kNozzleMeshSurface: {
      const std::int32_t object = meshObject(slot, n, emitter);
      if (object >= 0)
        gv::makeFxEmitterMeshNozzle(n, image.c_str(), object, nozzle == kNozzleMeshSurface ? kEmitterSurface : nozzle);
      return;
    }
    default:
      gvLogError("Unsupported Nozzle type %d for fxemitter id=%d (image file='%s')", nozzle, n, shownImage(emitter));
  }
}

bool makeEmitter(const SGvSceneSlot& slot, std::int32_t n, const SGvEmitterDesc& emitter) {
  const std::string image = sceneFile(slot, emitter.hyperVoxel.clipFilename);
  if (emitter.type == 0) {
    makeParticleEmitter(slot, n, emitter, image);
  } else if (emitter.type == 1) {
    const std::int32_t object = meshObject(slot, n, emitter);
    if (object >= 0) gv::makeFxEmitterMeshStatic(n, image.c_str(), object);
  }
  if (gv::fxEmitterExists(n)) return true;
  gvLogError("The fxemitter id=%d (image file='%s') cannot be created", n, shownImage(emitter));
  return false;
}

void setGradient(std::int32_t n, std::int32_t kind, const GFNode* keys, std::uint32_t count) {
  if (!keys || count == 0) return;
  std::vector<irr::f32> entries(static_cast<std::size_t>(count) * kGradientKeyFloats);
  for (std::size_t e = 0; e < entries.size(); ++e) entries[e] = GF_FP_Get(keys, static_cast<std::int32_t>(e));
  gv::setFxEmitterGradient(n, kind, static_cast<std::int32_t>(count), entries.data());
}

void setUpEmitter(const SGvSceneSlot& slot, std::int32_t n, const SGvEmitterDesc& emitter) {
  const SGvHyperVoxelDesc& look = emitter.hyperVoxel;
  const SGvParticleFxDesc& fx = emitter.particleFx;
  gv::setFxEmitterSelectionMask(n, static_cast<irr::u32>(emitter.selectionMask));
  gv::setFxEmitterParticleSize(n, look.particleSize);
  gv::setFxEmitterLifeTime(n, GF_FP_Lerp(fx.lifeTime, 0), GF_FP_Lerp(fx.lifeTime_pm, 0));
  gv::setFxEmitterExplosion(n, GF_FP_Lerp(fx.explosion, 0));
  if (!gv::fxEmitterIsStatic(n)) gv::setFxEmitterParticleLimit(n, fx.particleLimit);
  gv::setFxEmitterBlendMode(n, look.clipAlpha);
  if (look.clipFlags & 2) gv::setFxEmitterUseImageColor(n);
  else gv::setFxEmitterColor(n, rgb(look.color));
  gv::setFxEmitterRotation(n, look.clipRotation);
  setGradient(n, gv::EGVEG_SIZE, look.gradientParticleSize, look.gradientParticleSizeKeys);
  setGradient(n, gv::EGVEG_COLOR, look.gradientColor, look.gradientColorKeys);
  gv::setFxEmitterDefaultEffect(n);
  if (emitter.hasEffect) gv::setFxEmitterSceneEffect(n, effectRecord(slot, emitter.effect, 0, true), true);
}

bool takesParent(const SGvEmitterDesc& emitter) {
  const std::int32_t nozzle = emitter.particleFx.nozzle;
  return emitter.type == 0 &&
         (nozzle == kNozzleParentSecond || nozzle == kNozzleParentParticles || nozzle == kNozzleParentDeaths);
}

void resolveParent(const SGvSceneSlot& slot, std::size_t i) {
  const auto& emitters = slot.desc->emitters;
  const std::int32_t n = emitterNumber(slot, i);
  if (!hasEmitter(slot, i) || !takesParent(emitters[i])) return;
  std::int32_t parent = -1;
  for (std::size_t p = 0; p < emitters.size() && parent < 0; ++p)
    if (emitters[i].parentName && sameTextNoCase(emitters[p].name, emitters[i].parentName) && hasEmitter(slot, p))
      parent = emitterNumber(slot, p);
  if (parent < 0) {
    gvLogError("fxemitter parent-emitter id=%d cannot find parent emitter", n);
    return;
  }
  gv::setFxEmitterParent(n, parent);
}

void createEmitter(SGvSceneSlot& slot, std::size_t i) {
  const std::int32_t n = emitterNumber(slot, i);
  const SGvEmitterDesc& emitter = slot.desc->emitters[i];
  slot.ownEmitters[i] = makeEmitter(slot, n, emitter);
  if (!slot.ownEmitters[i]) return;
  setUpEmitter(slot, n, emitter);
  if (slot.overlay) gv::lockFxEmitter(n, true);
  if (!slot.shown) gv::showFxEmitter(n, false);
}

void deleteEmitter(SGvSceneSlot& slot, std::size_t i) {
  if (i >= slot.ownEmitters.size() || !slot.ownEmitters[i]) return;
  gv::deleteFxEmitter(emitterNumber(slot, i));
  slot.ownEmitters[i] = false;
}

// What makes an emitter: a change here makes it again.
bool sameMaking(const SGvEmitterDesc& a, const SGvEmitterDesc& b) {
  const GFVec3 &sa = a.particleFx.generatorSize, &sb = b.particleFx.generatorSize;
  return sameText(a.hyperVoxel.clipFilename, b.hyperVoxel.clipFilename) && a.type == b.type &&
         a.particleFx.nozzle == b.particleFx.nozzle && sameText(a.name, b.name) && sa.x == sb.x && sa.y == sb.y &&
         sa.z == sb.z && a.hasEffect == b.hasEffect && sameText(a.effect.filename, b.effect.filename) &&
         sameText(a.parentName, b.parentName);
}

// The values go into the effect the set-up built; building it again every frame would look
// its file up again and compile it once more.
void animateEmitterEffect(const SGvSceneSlot& slot, std::int32_t n, const SGvEffectDesc& effect, float frame) {
  const gv::IGvSceneNodeExt* extension = gv::gvFindNodeExt(gv::findFxEmitter(n));
  if (gv::IGvEffect* built = extension ? extension->getMaterialEffect(0) : nullptr)
    gv::applyEffectParameters(built, effectRecord(slot, effect, frame, false), false);
}

}  // namespace

void createSceneEmitters(SGvSceneSlot& slot) {
  slot.ownEmitters.assign(slot.desc->emitters.size(), false);
  for (std::size_t i = 0; i < slot.desc->emitters.size(); ++i) createEmitter(slot, i);
  for (std::size_t i = 0; i < slot.desc->emitters.size(); ++i) resolveParent(slot, i);
}

void deleteSceneEmitters(SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.ownEmitters.size(); ++i) deleteEmitter(slot, i);
  slot.ownEmitters.clear();
}

void showSceneEmitters(const SGvSceneSlot& slot, bool visible) {
  for (std::size_t i = 0; i < slot.ownEmitters.size(); ++i)
    if (hasEmitter(slot, i)) gv::showFxEmitter(emitterNumber(slot, i), visible);
}

void animateSceneEmitters(const SGvSceneSlot& slot, float frame) {
  const auto& emitters = slot.desc->emitters;
  for (std::size_t i = 0; i < emitters.size(); ++i) {
    if (!hasEmitter(slot, i)) continue;
    const SGvEmitterDesc& emitter = emitters[i];
    const SGvParticleFxDesc& fx = emitter.particleFx;
    const std::int32_t n = emitterNumber(slot, i);
    const irr::core::vector3df position = vectorAt(emitter.position, frame);
    const irr::core::vector3df rotation = degreesAt(emitter.rotationKeys, frame);
    const irr::core::vector3df velocity = vectorAt(fx.velocity, frame);
    const irr::core::vector3df gravity = vectorAt(fx.gravity, frame);
    gv::positionFxEmitter(n, position.X, position.Y, position.Z);
    gv::rotateFxEmitter(n, rotation.X, rotation.Y, rotation.Z);
    gv::setFxEmitterVelocity(n, velocity.X, velocity.Y, velocity.Z);
    gv::setFxEmitterParentMotion(n, GF_FP_Lerp(fx.parentMotion, frame));
    gv::setFxEmitterGravity(n, gravity.X, gravity.Y, gravity.Z);
    gv::setFxEmitterBirthRate(n, GF_FP_Lerp(fx.birthRate, frame));
    gv::setFxEmitterLifeTime(n, GF_FP_Lerp(fx.lifeTime, frame), GF_FP_Lerp(fx.lifeTime_pm, frame));
    gv::setFxEmitterExplosion(n, GF_FP_Lerp(fx.explosion, frame));
    gv::setFxEmitterWeight(n, GF_FP_Lerp(fx.weight, frame));
    gv::setFxEmitterResistance(n, GF_FP_Lerp(fx.resistance, frame));
    gv::setFxEmitterVibration(n, GF_FP_Lerp(fx.vibration, frame));
    gv::setFxEmitterRandomVelocity(n, GF_FP_Lerp(fx.randomVelocity, frame));
    gv::setFxEmitterCurlNoisePower(n, GF_FP_Lerp(fx.curlNoisePower, frame));
    gv::setFxEmitterCurlNoiseFrequency(n, GF_FP_Lerp(fx.curlNoiseFrequency, frame));
    if (emitter.hasEffect) animateEmitterEffect(slot, n, emitter.effect, frame);
  }
}

void resetSceneEmitters(const SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.ownEmitters.size(); ++i)
    if (hasEmitter(slot, i) && !gv::fxEmitterIsStatic(emitterNumber(slot, i))) gv::resetFxEmitter(emitterNumber(slot, i));
}

void reloadSceneEmitters(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  const auto& emitters = slot.desc->emitters;
  if (emitters.size() != oldDesc.emitters.size()) {
    deleteSceneEmitters(slot);
    createSceneEmitters(slot);
    return;
  }
  bool remade = false;
  for (std::size_t i = 0; i < emitters.size(); ++i) {
    if (!hasEmitter(slot, i) || !sameMaking(emitters[i], oldDesc.emitters[i])) {
      deleteEmitter(slot, i);
      createEmitter(slot, i);
      remade = true;
    } else {
      // Setting an emitter up again keeps its particles' pool: cheap, and nothing is lost.
      setUpEmitter(slot, emitterNumber(slot, i), emitters[i]);
    }
    if (hasEmitter(slot, i) && !gv::fxEmitterIsStatic(emitterNumber(slot, i)))
      gv::resetFxEmitterEmittedCount(emitterNumber(slot, i));
  }
  if (remade)
    for (std::size_t i = 0; i < emitters.size(); ++i) resolveParent(slot, i);
}

}  // namespace gvscene
