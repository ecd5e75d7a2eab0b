#include "entities/emitters.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "context/engine.h"
#include "context/manager.h"
#include "core/config.h"
#include "core/log.h"
#include "core/shader_macro.h"
#include "effects/defs/pass_interpretation.h"
#include "effects/runtime/effect.h"
#include "entities/images.h"
#include "entities/objects.h"
#include "renderer/renderer.h"
#include "resources/files/files.h"
#include "scenegraph/surface.h"

namespace gv {
namespace {

// The table's payload. The cell holds a reference to the node, so that an emitter taken off
// the camera (which leaves the scene graph for a moment) lives as long as its number.
struct SGvFxEmitterCell {
  CGvParticleSystemSceneNode* node = nullptr;
  bool isStatic = false;  // made from a static object's vertices
};

// Room for the surface's compile macros: of the commands, and of scene loading.
constexpr u32 kCommandMacroRoom = 20;
constexpr u32 kSceneMacroRoom = 100;
// A gradient's sentinel key lies this far past the last key.
constexpr f32 kGradientSentinelGap = 100.f;

IdTable& emitterTable() { return *gvEngine().tables[EGV_FX_EMITTERS]; }

SGvFxEmitterCell* existingCell(std::int32_t id) {
  auto* cell = emitterTable().getAs<SGvFxEmitterCell>(id);
  if (!cell) gvLogErrorId(1, "FxEmitter ID %d does not exist. %s", id, idTableLastError());
  return cell;
}

CGvFxEmitter* existingEmitter(std::int32_t id) {
  SGvFxEmitterCell* cell = existingCell(id);
  return cell ? cell->node->getEmitter() : nullptr;
}

// The emitter of a number for a setter that leaves static emitters alone: null for a static
// one (silently) or a free number (reported).
CGvFxEmitter* dynamicEmitter(std::int32_t id) {
  SGvFxEmitterCell* cell = existingCell(id);
  return cell && !cell->isStatic ? cell->node->getEmitter() : nullptr;
}

// A setter's result: 0 for a static emitter (nothing to do), -1 for a free number.
int skipped(std::int32_t id) { return emitterTable().get(id) ? 0 : -1; }

template <typename Set>
int onAny(std::int32_t id, Set set) {
  CGvFxEmitter* emitter = existingEmitter(id);
  if (!emitter) return -1;
  set(*emitter);
  return 0;
}

// The setters that leave static emitters alone.
template <typename Set>
int onDynamic(std::int32_t id, Set set) {
  CGvFxEmitter* emitter = dynamicEmitter(id);
  if (!emitter) return skipped(id);
  set(*emitter);
  return 0;
}

IGvSceneNodeExt* existingExtension(std::int32_t id) {
  SGvFxEmitterCell* cell = existingCell(id);
  if (!cell) return nullptr;
  IGvSceneNodeExt* extension = gvFindNodeExt(cell->node);
  if (!extension) gvLogErrorId(1, "FxEmitter ID %d unexpected format (no node extension)", id);
  return extension;
}

IGvSurfaceLightwaveHV* hyperVoxelOf(IGvSceneNodeExt* extension) {
  IGvSurface* surface = extension ? extension->getMaterialSurface(0) : nullptr;
  return surface && surface->getType() == EGVST_LIGHTWAVEHV ? static_cast<IGvSurfaceLightwaveHV*>(surface) : nullptr;
}

// Surface 0's HyperVoxel data, or null with "FxEmitter ID %d has no surface" (argument 1).
SGvHyperVoxelData* existingSprite(std::int32_t id) {
  IGvSceneNodeExt* extension = existingExtension(id);
  if (!extension) return nullptr;
  IGvSurfaceLightwaveHV* surface = hyperVoxelOf(extension);
  if (!surface) gvLogErrorId(1, "FxEmitter ID %d has no surface", id);
  return surface ? &surface->getData() : nullptr;
}

// Writes changed sprite settings into the node's material.
void applySprite(std::int32_t id) {
  if (IGvSceneNodeExt* extension = gvFindNodeExt(findFxEmitter(id))) extension->applyMaterials();
}

irr::video::ITexture* loadImage(std::int32_t id, const char* image) {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  const std::string fallback = findDataFile(config::kDefaultParticleImage);
  if (image && *image) {
    irr::video::ITexture* texture = pictureSafeToDecode(image) ? driver->getTexture(image) : nullptr;
    if (texture) return texture;
    gvLog(GVLOG_WARN, "FxEmitter ID %d: the image '%s' does not load: the default particle image is used", id, image);
  }
  return fallback.empty() ? nullptr : driver->getTexture(fallback.c_str());
}

// One HyperVoxel surface per material of the node, showing the image.
bool setUpMaterialImage(std::int32_t id, IGvParticleSystemSceneNode* node, const char* image) {
  irr::video::ITexture* texture = loadImage(id, image);
  IGvSceneNodeExt* extension = gvManager()->getSceneManager()->getNodeExt(node);
  if (!texture || !extension) return false;
  IGvSurfaceManager* surfaces = gvManager()->getSurfaceManager();
  for (u32 i = 0; i < node->getMaterialCount(); ++i) {
    IGvSurface* surface = surfaces->createSurface(EGVST_LIGHTWAVEHV);
    if (!surface) return false;
    surface->setFromMaterial(node->getMaterial(i));
    extension->setMaterialSurface(i, surface);
    surface->drop();
  }
  hyperVoxelOf(extension)->getData().ClipTexture = texture;
  return extension->applyMaterials();
}

// Takes the number, makes the node with `makeNode` (null: reported against `nodeArgument`)
// and gives it its image; a failure leaves the number free.
template <typename MakeNode>
SGvFxEmitterCell* addEmitter(std::int32_t id, const char* image, bool isStatic, std::int32_t nodeArgument,
                             MakeNode makeNode) {
  auto* cell = new SGvFxEmitterCell;
  cell->isStatic = isStatic;
  if (emitterTable().add(id, cell) != 0) {
    gvLogErrorId(1, "invalid FxEmitter ID %d : %s", id, idTableLastError());
    delete cell;
    return nullptr;
  }
  IGvParticleSystemSceneNode* node = makeNode();
  if (!node) {
    gvLogErrorId(nodeArgument, "failed to create FxEmitter node");
  } else {
    cell->node = static_cast<CGvParticleSystemSceneNode*>(node);
    cell->node->grab();
    if (setUpMaterialImage(id, node, image)) return cell;
    gvLogErrorId(2, "failed to setup material image");
    cell->node->remove();
    cell->node->drop();
  }
  emitterTable().remove(id);
  delete cell;
  return nullptr;
}

void freeCell(std::int32_t id, SGvFxEmitterCell* cell) {
  cell->node->remove();
  cell->node->drop();
  emitterTable().remove(id);
  delete cell;
}

// Builds an effect for the emitter's surface 0 from a file found among the data files, with
// the surface's macros and `extra`, and sets it on material 0. The messages differ between the
// commands and scene loading: `texts` gives them.
struct SEffectTexts {
  const char* NoParameters;
  const char* NoCompile;
};

IGvEffect* buildSpriteEffect(std::int32_t id, const std::string& file, u32 room, const SEffectTexts& texts,
                             const std::string& extraMacros) {
  IGvSceneNodeExt* extension = gvFindNodeExt(findFxEmitter(id));
  IGvSurfaceLightwaveHV* surface = hyperVoxelOf(extension);
  s32 materialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
  std::vector<CGvMacro> surfaceMacros(room + 1);
  u32 count = room;
  if (!surface->getEffectCompileParameters(materialType, surfaceMacros.data(), count, findFxEmitter(id))) {
    gvLogErrorId(2, texts.NoParameters, id);
    return nullptr;
  }
  irr::core::array<SShaderMacro> macros;
  for (u32 i = 0; i < count && surfaceMacros[i].Name; ++i)
    macros.push_back({surfaceMacros[i].Name, surfaceMacros[i].Definition ? surfaceMacros[i].Definition : ""});
  parseMacros(extraMacros.c_str(), macros);
  const CGvMacroList list(macros);
  const std::string name = file.empty() ? config::kDefaultParticleEffect : file;
  const std::string found = findDataFile(name);
  IGvEffect* effect = gvManager()->getEffectManager()->createEffect(found.empty() ? name.c_str() : found.c_str(),
                                                                     materialType, list.get(), nullptr);
  if (!effect) {
    gvLogErrorIdBox(2, texts.NoCompile, id, name.c_str());
    return nullptr;
  }
  extension->setMaterialEffect(0, effect, 0, 0);
  effect->drop();
  return effect;
}

}  // namespace

int makeFxEmitter(std::int32_t id, const char* image, f32 sizeX, f32 sizeY, f32 sizeZ) {
  SGvFxEmitterCell* cell = addEmitter(id, image, false, -1, [] {
    return gvAddParticleSystemSceneNode(gvEngine().sceneManager, nullptr, -1);
  });
  if (!cell) return -1;
  CGvFxEmitter* emitter = cell->node->getEmitter();
  emitter->setLifeTime(1, 0.1f);
  emitter->setGeneratorSize(sizeX, sizeY, sizeZ);
  emitter->setExplosion(0);
  emitter->setBirthRate(0);
  return 0;
}

int makeFxEmitterMeshNozzle(std::int32_t id, const char* image, std::int32_t object, s32 nozzle) {
  if (makeFxEmitter(id, image, 1, 1, 1) != 0) return -1;
  irr::scene::IMesh* mesh = objectExists(object) ? objectMesh(object) : nullptr;
  if (!mesh) {
    gvLogErrorId(3, "failed to get mesh of object ID %d", object);
    return -1;
  }
  CGvFxEmitter* emitter = findFxEmitter(id)->getEmitter();
  emitter->setNozzle(nozzle);
  emitter->setNozzleMesh(mesh);
  return 0;
}

int makeFxEmitterMeshStatic(std::int32_t id, const char* image, std::int32_t object) {
  SGvFxEmitterCell* cell = addEmitter(id, image, true, 3, [object]() -> IGvParticleSystemSceneNode* {
    irr::scene::ISceneNode* node = objectExists(object) ? existingObject(object, 3) : nullptr;
    irr::scene::ISceneManager* scene = gvEngine().sceneManager;
    if (!node) {
      gvLog(GVLOG_ERROR | GVLOG_BOX, "getObjectMesh: Failed to get iObj=%d", object);
      return nullptr;
    }
    if (node->getType() == irr::scene::ESNT_MESH)
      return gvAddParticleSystemSceneNode(scene, nullptr, -1, static_cast<irr::scene::IMeshSceneNode*>(node));
    return gvAddParticleSystemSceneNode(scene, nullptr, -1, SGvParticleNodeDescription{});
  });
  return cell ? 0 : -1;
}

bool fxEmitterExists(std::int32_t id) { return emitterTable().get(id) != nullptr; }

int deleteFxEmitter(std::int32_t id) {
  auto* cell = emitterTable().getAs<SGvFxEmitterCell>(id);
  if (!cell) return -1;
  freeCell(id, cell);
  return 0;
}

IGvParticleSystemSceneNode* findFxEmitter(std::int32_t id) {
  auto* cell = emitterTable().getAs<SGvFxEmitterCell>(id);
  return cell ? cell->node : nullptr;
}

bool fxEmitterIsStatic(std::int32_t id) {
  auto* cell = emitterTable().getAs<SGvFxEmitterCell>(id);
  return cell && cell->isStatic;
}

int showFxEmitter(std::int32_t id, bool visible) {
  SGvFxEmitterCell* cell = existingCell(id);
  if (!cell) return -1;
  cell->node->setVisible(visible);
  return 0;
}

int positionFxEmitter(std::int32_t id, f32 x, f32 y, f32 z) {
  SGvFxEmitterCell* cell = existingCell(id);
  if (!cell) return -1;
  cell->node->setPosition({x, y, z});
  return 0;
}

int rotateFxEmitter(std::int32_t id, f32 x, f32 y, f32 z) {
  SGvFxEmitterCell* cell = existingCell(id);
  if (!cell) return -1;
  cell->node->setRotation({x, y, z});
  return 0;
}

int lockFxEmitter(std::int32_t id, bool on) {
  SGvFxEmitterCell* cell = existingCell(id);
  if (!cell) return -1;
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  irr::scene::ISceneNode* camera = scene->getActiveCamera();
  cell->node->setParent(on && camera ? camera : scene->getRootSceneNode());
  return 0;
}

int setFxEmitterParticleSize(std::int32_t id, f32 size) {
  CGvFxEmitter* emitter = existingEmitter(id);
  SGvHyperVoxelData* sprite = emitter ? existingSprite(id) : nullptr;
  if (!sprite) return -1;
  emitter->setParticleSize(2 * size, 0);
  sprite->ParticleSize = 2 * size;
  return 0;
}

int setFxEmitterVelocity(std::int32_t id, f32 x, f32 y, f32 z) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setVelocity(x, y, z); });
}
int setFxEmitterParentMotion(std::int32_t id, f32 share) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setParentMotion(share); });
}
int setFxEmitterGravity(std::int32_t id, f32 x, f32 y, f32 z) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setGravity(x, y, z); });
}
int setFxEmitterBirthRate(std::int32_t id, f32 perSecond) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setBirthRate(perSecond); });
}
int setFxEmitterLifeTime(std::int32_t id, f32 seconds, f32 range) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setLifeTime(seconds, range); });
}
int setFxEmitterExplosion(std::int32_t id, f32 speed) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setExplosion(speed); });
}
int setFxEmitterWeight(std::int32_t id, f32 weight) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setWeight(weight, 0); });
}
int setFxEmitterResistance(std::int32_t id, f32 resistance) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setResistance(resistance, 0); });
}
int setFxEmitterVibration(std::int32_t id, f32 speed) {
  return onDynamic(id, [&](CGvFxEmitter& e) { e.setVibration(speed, 0); });
}
int setFxEmitterRandomVelocity(std::int32_t id, f32 jitter) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setRandomVelocity(jitter); });
}
int setFxEmitterCurlNoisePower(std::int32_t id, f32 power) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setCurlNoisePower(power); });
}
int setFxEmitterCurlNoiseFrequency(std::int32_t id, f32 frequency) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setCurlNoiseFrequency(frequency); });
}
int setFxEmitterNozzle(std::int32_t id, s32 nozzle) {
  return onAny(id, [&](CGvFxEmitter& e) { e.setNozzle(nozzle); });
}
int resetFxEmitter(std::int32_t id) {
  return onDynamic(id, [](CGvFxEmitter& e) { e.reset(); });
}
int resetFxEmitterEmittedCount(std::int32_t id) {
  return onDynamic(id, [](CGvFxEmitter& e) { e.resetEmittedCount(); });
}

int setFxEmitterParticleLimit(std::int32_t id, std::int32_t limit) {
  CGvFxEmitter* emitter = dynamicEmitter(id);
  if (!emitter) return skipped(id);
  if (limit < 0) {
    gvLogErrorId(2, "FxEmitter ID %d : particle limit %d is negative", id, limit);
    return -1;
  }
  emitter->setParticleLimit(static_cast<u32>(limit));
  return 0;
}

int setFxEmitterBlendMode(std::int32_t id, std::int32_t mode) {
  CGvFxEmitter* emitter = existingEmitter(id);
  SGvHyperVoxelData* sprite = emitter ? existingSprite(id) : nullptr;
  if (!sprite) return -1;
  sprite->BlendMode = mode == 1 ? EGVHV_BLEND_ALPHA : mode == 3 ? EGVHV_BLEND_SUB : EGVHV_BLEND_ADD;
  emitter->setSortByDistance(mode == 1);
  applySprite(id);
  return 0;
}

int setFxEmitterColor(std::int32_t id, std::uint32_t rgb) {
  SGvHyperVoxelData* sprite = existingSprite(id);
  if (!sprite) return -1;
  sprite->UseTextureColor = 0;
  sprite->Color[0] = static_cast<f32>((rgb >> 16) & 0xff) / 255.f;
  sprite->Color[1] = static_cast<f32>((rgb >> 8) & 0xff) / 255.f;
  sprite->Color[2] = static_cast<f32>(rgb & 0xff) / 255.f;
  sprite->Color[3] = 1.f;
  return 0;
}

int setFxEmitterUseImageColor(std::int32_t id) {
  SGvHyperVoxelData* sprite = existingSprite(id);
  if (!sprite) return -1;
  sprite->UseTextureColor = 1;
  std::fill(sprite->Color, sprite->Color + 4, 1.f);
  return 0;
}

int setFxEmitterRotation(std::int32_t id, f32 rotation) {
  SGvHyperVoxelData* sprite = existingSprite(id);
  if (!sprite) return -1;
  sprite->Rotation = rotation;
  return 0;
}

int setFxEmitterEffect(std::int32_t id, std::int32_t effectId) {
  IGvEffect* effect = existingEffect(effectId, 2);
  if (!effect) return -1;
  IGvSceneNodeExt* extension = existingExtension(id);
  if (!extension) return -1;
  if (!extension->getMaterialSurface(0)) {
    gvLogErrorId(1, "FxEmitter ID %d has no surface", id);
    return -1;
  }
  extension->setMaterialEffect(0, effect, 0, 0);
  return 0;
}

int setFxEmitterEffectFromFile(std::int32_t id, const char* file) {
  if (!existingSprite(id)) return -1;
  const SEffectTexts texts{"FxEmitter ID %d Failed to get the effect compile parameters",
                           "FxEmitter ID %d: Failed to compile effect %s"};
  return buildSpriteEffect(id, file ? file : "", kCommandMacroRoom, texts, "") ? 0 : -1;
}

int setFxEmitterDefaultEffect(std::int32_t id) { return setFxEmitterEffectFromFile(id, config::kDefaultParticleEffect); }

int setFxEmitterEffectTechnique(std::int32_t id, std::int32_t technique) {
  IGvSceneNodeExt* extension = existingExtension(id);
  if (!extension) return -1;
  extension->setMaterialTechnique(0, technique);
  return 0;
}

int setFxEmitterParent(std::int32_t id, std::int32_t parent) {
  CGvFxEmitter* emitter = existingEmitter(id);
  if (!emitter) return -1;
  IGvParticleSystemSceneNode* parentNode = parent >= 0 ? findFxEmitter(parent) : nullptr;
  if (!parentNode) {
    gvLogErrorId(2, "FxEmitter ID %d : parent %d does not exist. %s", id, parent, idTableLastError());
    return -1;
  }
  emitter->setParentEmitter(parentNode->getEmitter());
  return 0;
}

int setFxEmitterGradient(std::int32_t id, std::int32_t kind, std::int32_t count, const f32* entries) {
  SGvHyperVoxelData* sprite = existingSprite(id);
  if (!sprite) return -1;
  SGvHyperVoxelGradient& gradient = kind == EGVEG_SIZE ? sprite->SizeGradient : sprite->ColorGradient;
  const s32 keys = entries ? std::clamp<s32>(count, 0, static_cast<s32>(kGvHyperVoxelMaxKeys)) : 0;
  gradient = SGvHyperVoxelGradient{};
  gradient.KeyCount = keys;
  for (s32 k = 0; k < keys; ++k) {
    gradient.Keys[k].Position = entries[k * 5];
    std::copy(entries + k * 5 + 1, entries + k * 5 + 5, gradient.Keys[k].Value);
  }
  // The sentinel sits in the slot after the last key while there is one.
  if (keys > 0 && keys < static_cast<s32>(kGvHyperVoxelMaxKeys)) {
    gradient.Keys[keys] = gradient.Keys[keys - 1];
    gradient.Keys[keys].Position += kGradientSentinelGap;
  }
  return 0;
}

int setFxEmitterSceneEffect(std::int32_t id, const SGvEffectParameters& record, bool withTextures) {
  IGvSceneNodeExt* extension = existingExtension(id);
  if (!extension) return -1;
  if (!hyperVoxelOf(extension)) {
    gvLogErrorId(1, "Invalid surface for the FxEmitter ID %d", id);
    return -1;
  }
  const SEffectTexts texts{"FxEmitter %d : Failed to get the effect compile parameters",
                           "FxEmitter %d : Failed to compile effect %s"};
  IGvEffect* effect = buildSpriteEffect(id, record.file, kSceneMacroRoom, texts, record.macros);
  if (!effect) return -1;
  if (!extension->getMaterialEffect(0)) {
    gvLogErrorId(1, "FxEmitter ID %d has no effect applied on it", id);
    return -1;
  }
  if (!applyEffectParameters(effect, record, withTextures)) {
    gvLogErrorId(2, withTextures ? "FxEmitter ID %d: failed to set textures of shader '%s'"
                                 : "FxEmitter ID %d: failed to set parameters of shader '%s'",
                 id, record.file.c_str());
    return -1;
  }
  return 0;
}

int setFxEmitterSelectionMask(std::int32_t id, irr::u32 mask) {
  IGvSceneNodeExt* extension = existingExtension(id);
  if (!extension) return -1;
  extension->setSelectionMask(mask);
  return 0;
}

int loadEffectForFxEmitter(const std::string& file, std::int32_t effectId, std::int32_t emitter) {
  deleteEffect(effectId);
  auto* cell = emitterTable().getAs<SGvFxEmitterCell>(emitter);
  if (!cell) {
    gvLogErrorId(3, "FxEmitter ID %d does not exist. %s", emitter, idTableLastError());
    return -1;
  }
  IGvSurfaceLightwaveHV* surface = hyperVoxelOf(gvFindNodeExt(cell->node));
  if (!surface) {
    gvLogErrorId(3, "FxEmitter ID %d has no surface", emitter);
    return -1;
  }
  return loadEffectForSurface(file, effectId, *surface, cell->node);
}

int createFxEmitterTable() { return 0; }

void destroyFxEmitterTable() {
  IdTable* table = gvEngine().tables[EGV_FX_EMITTERS].get();
  if (!table) return;
  for (std::int32_t id = 0; id <= table->highestId(); ++id)
    if (auto* cell = table->getAs<SGvFxEmitterCell>(id)) freeCell(id, cell);
}

}  // namespace gv
