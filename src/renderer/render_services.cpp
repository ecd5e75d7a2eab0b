#include "renderer/render_services.h"

#include <cmath>
#include <cstring>

#include "core/log.h"
#include "engine/gl_textures.h"
#include "scenegraph/node_ext.h"

namespace gv {

using irr::scene::ISceneNode;
using irr::video::ITexture;

namespace {

constexpr u32 kRenderTargetCapacity = 10;
constexpr irr::video::E_MATERIAL_TYPE kTransparentType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;

bool isTransparentPass(irr::scene::E_SCENE_NODE_RENDER_PASS pass) {
  return pass == irr::scene::ESNRP_TRANSPARENT || pass == irr::scene::ESNRP_TRANSPARENT_EFFECT;
}

bool isLightOrCamera(const ISceneNode* node) {
  return node->getType() == irr::scene::ESNT_LIGHT || node->getType() == irr::scene::ESNT_CAMERA;
}

// Which way face f of a cube looks, and its up vector (GL's face order).
struct SCubeFace {
  irr::core::vector3df Direction, Up;
};
const SCubeFace kCubeFaces[engine::kCubeFaceCount] = {
    {{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, -1}},
    {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};

// Unlocks whatever is still locked when a level copy leaves early.
class ScopedLock {
 public:
  ScopedLock(IGvVideoDriverExt* ext, SGvTextureLock* lock) : ext_(ext), lock_(lock) {}
  ~ScopedLock() { ext_->unlock(lock_); }
  ScopedLock(const ScopedLock&) = delete;
  ScopedLock& operator=(const ScopedLock&) = delete;
  explicit operator bool() const { return lock_ != nullptr; }

 private:
  IGvVideoDriverExt* ext_;
  SGvTextureLock* lock_;
};

// Rows of `height`, each `rowBytes` long, between two locks of possibly different pitch.
void copyRows(const SGvLockRecord& from, const SGvLockRecord& to, u32 rowBytes, u32 height) {
  for (u32 row = 0; row < height; ++row)
    std::memcpy(static_cast<char*>(to.Bits) + row * to.Pitch, static_cast<const char*>(from.Bits) + row * from.Pitch,
                rowBytes);
}

void setEffect(IGvEffect*& slot, IGvEffect* effect) {
  if (effect) effect->grab();
  if (slot) slot->drop();
  slot = effect;
}

}  // namespace

CGvScreenQuad::CGvScreenQuad(bool vUp) {
  const f32 corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0}, {1, -1, 1, 1}, {-1, -1, 0, 1}, {1, 1, 1, 0}};
  for (u32 i = 0; i < 6; ++i)
    vertices_[i] = irr::video::S3DVertex(corners[i][0], corners[i][1], 0, 0, 0, 1, irr::video::SColor(0),
                                         corners[i][2], vUp ? 1 - corners[i][3] : corners[i][3]);
  material_.ZBuffer = irr::video::ECFN_ALWAYS;
  material_.ZWriteEnable = false;
  material_.Lighting = false;
}

void CGvScreenQuad::render(irr::video::IVideoDriver* driver) {
  static const irr::u16 kIndices[6] = {0, 1, 2, 3, 4, 5};
  driver->setMaterial(material_);
  driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
  driver->drawIndexedTriangleList(vertices_, 6, kIndices, 2);
}

CGvRenderServices::CGvRenderServices(irr::IrrlichtDevice* device, IGvVideoDriverExt* driverExt,
                                     CGvEffectTechLookup* techniqueLookup, IGvSceneManager* sceneManager, bool& ok)
    : device_(device),
      driver_(device->getVideoDriver()),
      driverExt_(driverExt),
      techniqueLookup_(techniqueLookup),
      scene_(sceneManager) {
  techniqueLookup_->grab();
  targets_.reallocate(kRenderTargetCapacity);
  backBufferList_.push_back(irr::video::IRenderTarget(irr::video::ERT_FRAME_BUFFER));
  irr::scene::ISceneManager* scene = device->getSceneManager();
  irr::scene::ICameraSceneNode* active = scene->getActiveCamera();
  cubeCamera_ = scene->addCameraSceneNode(nullptr, {0, 0, 0}, {0, 0, 100}, -1, false);
  cubeCamera_->grab();
  cubeCamera_->setNearValue(0.1f);
  cubeCamera_->setFarValue(1000.f);
  cubeCamera_->setAspectRatio(1.f);
  cubeCamera_->setFOV(irr::core::HALF_PI);
  scene->setActiveCamera(active);
  // Texture copies use the driver's 2D image draw on every driver of this build.
  ok = true;
}

CGvRenderServices::~CGvRenderServices() {
  setEffectCubeMapToLatLong(nullptr);
  setReflectionMapFilterEffects(nullptr, nullptr, nullptr);
  for (ITexture* target : scratch_) driver_->removeTexture(target);
  cubeCamera_->remove();
  cubeCamera_->drop();
  techniqueLookup_->drop();
}

bool CGvRenderServices::setRenderTargets(ITexture* const* textures, u32 count) {
  if (count == 0 || !textures || !textures[0]) {
    bound_ = EBound::BackBuffer;
    return driver_->setRenderTarget(nullptr, false, false);
  }
  // Irrlicht compares a single texture with the one it really has bound: it goes directly.
  if (count == 1) {
    bound_ = EBound::Texture;
    return driver_->setRenderTarget(textures[0], false, false);
  }
  // A list is compared with the last list Irrlicht was given, bound or not since. After a list
  // of two or more targets any single-target bind makes it forget that list, but a list it
  // bound as its first target alone (a second target of another size) stays remembered, and
  // asking for it again would leave the draws where they go now. A one-entry list naming the
  // back buffer replaces what Irrlicht remembers without binding a texture.
  if (isLastList(textures, count)) {
    if (bound_ != EBound::List) driver_->setRenderTarget(backBufferList_, false, false);
  } else {
    targets_.set_used(0);
    for (u32 i = 0; i < count; ++i) targets_.push_back(irr::video::IRenderTarget(textures[i]));
  }
  const bool bound = driver_->setRenderTarget(targets_, false, false);
  bound_ = bound ? EBound::List : EBound::BackBuffer;
  return bound;
}

bool CGvRenderServices::isLastList(ITexture* const* textures, u32 count) const {
  if (targets_.size() != count) return false;
  for (u32 i = 0; i < count; ++i)
    if (targets_[i].RenderTexture != textures[i]) return false;
  return true;
}

bool CGvRenderServices::drawQuad(IGvEffect* effect, s32 technique, s32 pass, ITexture* texture) {
  engine::SGvMaterialLayers layers;
  return drawQuadLayers(quad_, effect, technique, pass, layers, &texture, texture ? 1 : 0);
}

bool CGvRenderServices::drawQuadTextures(IGvEffect* effect, s32 technique, s32 pass, ITexture* const* textures,
                                         u32 count) {
  engine::SGvMaterialLayers layers;
  return drawQuadLayers(quad_, effect, technique, pass, layers, textures, count);
}

bool CGvRenderServices::drawQuadTexturesUpright(IGvEffect* effect, s32 technique, s32 pass,
                                                ITexture* const* textures, u32 count) {
  engine::SGvMaterialLayers layers;
  return drawQuadLayers(uprightQuad_, effect, technique, pass, layers, textures, count);
}

bool CGvRenderServices::drawQuadLayers(CGvScreenQuad& quad, IGvEffect* effect, s32 technique, s32 pass,
                                       engine::SGvMaterialLayers& layers, ITexture* const* textures, u32 count) {
  if (!effect) return false;
  irr::video::SMaterial& material = quad.getMaterial();
  if (!effect->copyPassMaterial(technique, pass, material, true, &layers)) return false;
  // A pass on a blending base material (such as transparent_one_one) blends: the driver switches
  // blending off for a material without a blend operation, after the base material switched it on.
  const irr::video::IMaterialRenderer* renderer = driver_->getMaterialRenderer(material.MaterialType);
  material.BlendOperation = renderer && renderer->isTransparent() ? irr::video::EBO_ADD : irr::video::EBO_NONE;
  for (u32 i = 0; i < count && i < engine::kMaterialLayerCount; ++i)
    if (textures[i]) layers.Layers[i].Texture = textures[i];
  engine::copyIrrlichtLayers(layers, material);
  // The header lives for this draw only.
  SGvMaterialExtension header;
  header.Effect = effect;
  header.Technique = technique;
  header.Pass = pass;
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&header, &layers);
  quad.render(driver_);
  gvUnregisterMaterialExtension(&header);
  material.MaterialTypeParam2 = 0;
  return true;
}

void CGvRenderServices::copyTexture(ITexture* texture) {
  if (!texture) return;
  const irr::core::dimension2du target = driver_->getCurrentRenderTargetSize();
  const irr::core::dimension2du source = texture->getOriginalSize();
  driver_->draw2DImage(texture, irr::core::recti(0, 0, static_cast<s32>(target.Width), static_cast<s32>(target.Height)),
                       irr::core::recti(0, 0, static_cast<s32>(source.Width), static_cast<s32>(source.Height)),
                       nullptr, nullptr, false);
}

bool CGvRenderServices::enableSeparateAlphaBlend(s32 mode) {
  driverExt_->setSeparateAlphaBlendEnable(true);
  switch (mode) {
    case 2:
      driverExt_->setSrcBlendAlpha(irr::video::EBF_ZERO);
      driverExt_->setBlendFactor(irr::video::SColor(0));
      driverExt_->setBlendAlpha(irr::video::EBO_ADD, kBlendFactorColour, irr::video::EBF_ONE_MINUS_SRC_ALPHA);
      return true;
    case 3:
      driverExt_->setBlendAlpha(irr::video::EBO_ADD, irr::video::EBF_ZERO, irr::video::EBF_ONE_MINUS_SRC_ALPHA);
      return true;
    default:
      gvLog(GVLOG_ERROR, "CGvRenderServices::enableSeparateAlphaBlend  unsupported separate alpha = %d", mode);
      return true;
  }
}

bool CGvRenderServices::visitSelected(const IGvSceneNodeExt* ext, u32 hideMask, u32 showMask) const {
  const u32 mask = ext->getSelectionMask();
  if (showMask != 0 && (mask & showMask) == 0) return false;
  return (mask & hideMask) == 0;
}

bool CGvRenderServices::renderNodeList(const std::vector<ISceneNode*>& nodes,
                                       irr::scene::E_SCENE_NODE_RENDER_PASS pass, const char* techniqueName,
                                       const irr::video::SOverrideMaterial* overrideMaterial, u32 hideMask,
                                       u32 showMask, s32 separateAlpha, u32& outCount) {
  outCount = 0;
  if (nodes.empty()) return true;
  s32 technique = -1;
  if (techniqueName && *techniqueName) {
    technique = techniqueLookup_->findTechniqueId(techniqueName);
    if (technique < 0) return false;
  }
  scene_->setSceneNodeRenderPass(pass);
  const s32 alphaMode = separateAlpha == 0 ? (isTransparentPass(pass) ? 2 : 1) : separateAlpha;
  const bool separate = alphaMode != 1;
  if (separate) enableSeparateAlphaBlend(alphaMode);
  irr::video::SOverrideMaterial& driverOverride = driver_->getOverrideMaterial();
  if (overrideMaterial) driverOverride = *overrideMaterial;

  // The scene manager draws one node at a time so that each draws only its buffers of this pass.
  std::vector<ISceneNode*> one(1);
  const irr::video::E_MATERIAL_TYPE otherClass = isTransparentPass(pass) ? irr::video::EMT_SOLID : kTransparentType;
  for (ISceneNode* node : nodes) {
    IGvSceneNodeExt* ext = gvFindNodeExt(node);
    one[0] = node;
    if (technique < 0) {
      if (ext && !visitSelected(ext, hideMask, showMask)) continue;
      outCount += scene_->renderNodeList(one, pass);
      continue;
    }
    if (!ext || !visitSelected(ext, hideMask, showMask)) continue;
    ext->saveMaterialEffects(savedEffects_);
    const u32 materials = node->getMaterialCount();
    savedTypes_.resize(materials);
    bool any = false;
    for (u32 i = 0; i < materials; ++i) {
      savedTypes_[i] = node->getMaterial(i).MaterialType;
      const s32 own = i < ext->getMaterialCount() ? ext->getMaterialTechniqueForLookup(i, technique) : -1;
      if (own < 0) {
        node->getMaterial(i).MaterialType = otherClass;
      } else {
        ext->setMaterialTechnique(i, own);
        any = true;
      }
    }
    if (any) outCount += scene_->renderNodeList(one, pass);
    ext->restoreMaterialEffects(savedEffects_);
    gvReleaseSavedEffects(savedEffects_);
    for (u32 i = 0; i < materials; ++i) node->getMaterial(i).MaterialType = savedTypes_[i];
  }

  driverOverride.EnableFlags = 0;
  driverOverride.EnablePasses = 0;
  driverOverride.Enabled = false;
  if (separate) driverExt_->setSeparateAlphaBlendEnable(false);
  return true;
}

bool CGvRenderServices::renderCubeMap(ITexture* cubeTexture, ITexture* faceTexture,
                                      const irr::core::vector3df& position, IGvRenderer* renderer) {
  if (!cubeTexture || !faceTexture || !renderer || gvTextureType(cubeTexture) != EGVTT_CUBE) return false;
  irr::scene::ISceneManager* scene = device_->getSceneManager();
  irr::scene::ICameraSceneNode* previous = scene->getActiveCamera();
  scene->setActiveCamera(cubeCamera_);
  cubeCamera_->setPosition(position);
  cubeCamera_->updateAbsolutePosition();
  bool ok = true;
  for (u32 face = 0; face < engine::kCubeFaceCount && ok; ++face) {
    cubeCamera_->setUpVector(kCubeFaces[face].Up);
    cubeCamera_->setTarget(position + kCubeFaces[face].Direction * 10.f);
    ok = renderer->render(faceTexture) && copyFaceFromTarget(cubeTexture, face, faceTexture);
  }
  // The frame buffer and the camera come back on failure as well.
  setRenderTargets(nullptr, 0);
  scene->setActiveCamera(previous);
  return ok;
}

// A rendered target holds its picture bottom row first, while a cube face's first row is the
// top of what the face sees (with the up vectors of the face table): rows copy in reverse.
bool CGvRenderServices::copyFaceFromTarget(ITexture* cube, u32 face, ITexture* target) {
  SGvLockRecord to, from;
  ScopedLock dst(driverExt_, driverExt_->lockTextureCube(cube, EGV_LOCK_READ_WRITE, 0, face, to));
  if (!dst) return false;
  ScopedLock src(driverExt_, driverExt_->lockTexture2D(target, EGV_LOCK_READ_ONLY, 0, from));
  if (!src) return false;
  if (from.Width != to.Width || from.Height != to.Height || from.Pitch != to.Pitch) {
    gvLog(GVLOG_ERROR, "CGvRenderServices::renderCubeMap face texture %ux%u does not fit the cube face %ux%u",
          from.Width, from.Height, to.Width, to.Height);
    return false;
  }
  for (u32 row = 0; row < to.Height; ++row)
    std::memcpy(static_cast<char*>(to.Bits) + row * to.Pitch,
                static_cast<const char*>(from.Bits) + (from.Height - 1 - row) * from.Pitch, to.Pitch);
  return true;
}

bool CGvRenderServices::clearCubeMap(ITexture* cubeTexture) {
  for (u32 face = 0; face < engine::kCubeFaceCount; ++face) {
    SGvLockRecord record;
    ScopedLock lock(driverExt_, driverExt_->lockTextureCube(cubeTexture, EGV_LOCK_READ_WRITE, 0, face, record));
    if (!lock) return false;
    std::memset(record.Bits, 0, static_cast<size_t>(record.Pitch) * record.Height);
  }
  return true;
}

bool CGvRenderServices::copyCubeMapToLatLong(ITexture* latLongTarget, ITexture* cubeTexture) {
  if (!cubeToLatLong_) {
    gvLog(GVLOG_ERROR, "CGvRenderServices::copyCubeMapToLatLong EffectCubeMapToLatLong is not initialized");
    return false;
  }
  setRenderTargets(&latLongTarget, 1);
  const bool drawn = drawQuad(cubeToLatLong_, 0, 0, cubeTexture);
  setRenderTargets(nullptr, 0);
  return drawn;
}

bool CGvRenderServices::renderReflectionMapFiltered(ITexture* destination, ITexture* source, bool bracket) {
  switch (gvTextureType(source)) {
    case EGVTT_CUBE: return renderReflectionMapFilteredCube(destination, source, bracket);
    case EGVTT_2D: return source && renderReflectionMapFilteredLatLong(destination, source, bracket);
    default: return false;
  }
}

bool CGvRenderServices::renderFilteredLevel(const SFilterDraw& draw, ITexture* destination, SGvLockRecord& level) {
  ITexture* target = scratchTarget({level.Width, level.Height}, destination->getColorFormat());
  if (!target) {
    gvLog(GVLOG_ERROR, "CGvRenderServices::%s Failed to alloc render target", draw.Operation);
    return false;
  }
  bool ok = true;
  if (draw.Bracket && !driverExt_->beginScene()) {
    gvLog(GVLOG_ERROR, "CGvRenderServices::%s Failed to beginScene", draw.Operation);
    ok = false;
  }
  if (ok) {
    setRenderTargets(&target, 1);
    draw.Effect->setFloatByName("MipLevel", draw.MipLevel);
    if (draw.Face >= 0) draw.Effect->setFloatByName("Face", draw.Face);
    ITexture* layers[2] = {nullptr, draw.Source};
    drawQuadTextures(draw.Effect, 0, 0, layers, 2);
    if (draw.Bracket) driverExt_->endScene();
    setRenderTargets(nullptr, 0);
    SGvLockRecord rendered;
    ScopedLock lock(driverExt_, driverExt_->lockTexture2D(target, EGV_LOCK_READ_ONLY, 0, rendered));
    if (!lock || rendered.Pitch != level.Pitch || rendered.Height != level.Height) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::%s Failed to lock render target", draw.Operation);
      ok = false;
    } else {
      copyRows(rendered, level, level.Pitch, level.Height);
    }
  }
  return ok;
}

// Irrlicht's OpenGL driver keeps pointers to textures it has bound; a target removed and
// another made at once can land at the same address and be taken for the old one, and the
// draw then misses it. Scratch targets therefore stay for the run, one per size and format.
ITexture* CGvRenderServices::scratchTarget(irr::core::dimension2du size, irr::video::ECOLOR_FORMAT format) {
  for (ITexture* target : scratch_)
    if (target->getSize() == size && target->getColorFormat() == format) return target;
  const bool mipMaps = driver_->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
  driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  ITexture* target = driver_->addRenderTargetTexture(size, "rt", format);
  driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
  if (target) scratch_.push_back(target);
  return target;
}

bool CGvRenderServices::renderReflectionMapFilteredLatLong(ITexture* destination, ITexture* source, bool bracket) {
  if (!filterLatLong_) {
    gvLog(GVLOG_ERROR,
          "CGvRenderServices::renderReflectionMapFilteredLatLong EffectReflectionMapFilterLatLong is not initialized");
    return false;
  }
  const u32 levels = driverExt_->getMipLevelCount(destination);
  for (u32 mip = 0; mip < levels; ++mip) {
    SGvLockRecord level;
    ScopedLock lock(driverExt_, driverExt_->lockTexture2D(destination, EGV_LOCK_READ_WRITE, mip, level));
    if (!lock) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapFilteredLatLong Failed to lock dst mip=%d", mip);
      return false;
    }
    const SFilterDraw draw{"renderReflectionMapFilteredLatLong", filterLatLong_, source, static_cast<f32>(mip), -1,
                           bracket};
    if (!renderFilteredLevel(draw, destination, level)) return false;
  }
  return true;
}

bool CGvRenderServices::renderReflectionMapFilteredCube(ITexture* destination, ITexture* source, bool bracket) {
  if (!filterCube_) {
    gvLog(GVLOG_ERROR,
          "CGvRenderServices::renderReflectionMapFilteredCube EffectReflectionMapFilterCube is not initialized");
    return false;
  }
  const u32 levels = driverExt_->getMipLevelCount(destination);
  for (u32 mip = 0; mip < levels; ++mip)
    for (u32 face = 0; face < engine::kCubeFaceCount; ++face) {
      SGvLockRecord level;
      ScopedLock lock(driverExt_, driverExt_->lockTextureCube(destination, EGV_LOCK_READ_WRITE, mip, face, level));
      if (!lock) {
        gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapFilteredCube Failed to lock dst mip=%d face=%d", mip,
              face);
        return false;
      }
      const SFilterDraw draw{"renderReflectionMapFilteredCube", filterCube_, source, static_cast<f32>(mip),
                             static_cast<f32>(face), bracket};
      if (!renderFilteredLevel(draw, destination, level)) return false;
    }
  return true;
}

bool CGvRenderServices::renderReflectionMapSeamlessCubeMip(ITexture* destination, ITexture* source, u32 mipLevel,
                                                           bool bracket) {
  if (!seamlessCubeMip_) {
    gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapSeamlessCubeMip EffectReflectionMapSeamlessCubeMip is not "
                       "initialized");
    return false;
  }
  for (u32 face = 0; face < engine::kCubeFaceCount; ++face) {
    SGvLockRecord level;
    ScopedLock lock(driverExt_, driverExt_->lockTextureCube(destination, EGV_LOCK_READ_WRITE, 0, face, level));
    if (!lock) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapSeamlessCubeMip Failed to lock dst face=%d", face);
      return false;
    }
    const SFilterDraw draw{"renderReflectionMapSeamlessCubeMip", seamlessCubeMip_, source, static_cast<f32>(mipLevel),
                           static_cast<f32>(face), bracket};
    if (!renderFilteredLevel(draw, destination, level)) return false;
  }
  return true;
}

bool CGvRenderServices::renderReflectionMapSeamlessCube(ITexture* destination, ITexture* source, bool bracket) {
  if (!seamlessCubeMip_) {
    gvLog(GVLOG_ERROR,
          "CGvRenderServices::renderReflectionMapSeamlessCube EffectReflectionMapSeamlessCubeMip is not initialized");
    return false;
  }
  if (!destination || !source) return false;
  u32 size = destination->getSize().Width;
  ITexture* previous = source;
  ITexture* made = nullptr;
  const u32 levels = driverExt_->getMipLevelCount(destination);
  bool ok = true;
  for (u32 mip = 0; mip < levels && ok; ++mip) {
    made = engine::CGvGLTexture::createEmpty("tex", EGVTT_CUBE, {size, size}, destination->getColorFormat(), false);
    if (!made) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapSeamlessCube Failed to create texture mip %d", mip);
      ok = false;
    } else if (!renderReflectionMapSeamlessCubeMip(made, previous, mip, bracket)) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapSeamlessCube render mip %d failed", mip);
      ok = false;
    } else if (!copyTextureCubeToMip(destination, made, mip)) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::renderReflectionMapSeamlessCube failed to copy mip %d", mip);
      ok = false;
    }
    if (previous != source) previous->drop();
    previous = made;
    size = size > 3 ? size / 2 : 1;
  }
  if (previous && previous != source) previous->drop();
  return ok;
}

bool CGvRenderServices::copyTextureCubeToMip(ITexture* destination, ITexture* source, u32 mipLevel) {
  for (u32 face = 0; face < engine::kCubeFaceCount; ++face) {
    SGvLockRecord to, from;
    ScopedLock dst(driverExt_, driverExt_->lockTextureCube(destination, EGV_LOCK_READ_WRITE, mipLevel, face, to));
    if (!dst) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::copyTextureCubeToMip Failed to lock dst mip=%d face=%d", mipLevel, face);
      return false;
    }
    ScopedLock src(driverExt_, driverExt_->lockTextureCube(source, EGV_LOCK_READ_ONLY, 0, face, from));
    if (!src) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::copyTextureCubeToMip Failed to lock src face=%d", face);
      return false;
    }
    if (from.Width != to.Width || from.Height != to.Height || from.Pitch != to.Pitch) {
      gvLog(GVLOG_ERROR, "CGvRenderServices::copyTextureCubeToMip not same dimension on mip=%d, face=%d", mipLevel,
            face);
      return false;
    }
    copyRows(from, to, to.Pitch, to.Height);
  }
  return true;
}

void CGvRenderServices::gatherVisible(ISceneNode* node, bool castersOnly, std::vector<ISceneNode*>& out) {
  for (ISceneNode* child : node->getChildren()) {
    if (!child->isVisible() || isLightOrCamera(child)) continue;
    if (!castersOnly) {
      out.push_back(child);
    } else if (const IGvSceneNodeExt* ext = gvFindNodeExt(child); ext && ext->getCastShadow()) {
      out.push_back(child);
    }
    gatherVisible(child, castersOnly, out);
  }
}

void CGvRenderServices::getAllVisibleObjects(std::vector<ISceneNode*>& out) {
  out.clear();
  gatherVisible(device_->getSceneManager()->getRootSceneNode(), false, out);
}

void CGvRenderServices::getShadowCastersFromGraph(std::vector<ISceneNode*>& out) {
  out.clear();
  gatherVisible(device_->getSceneManager()->getRootSceneNode(), true, out);
}

void CGvRenderServices::getShadowCasters(std::vector<ISceneNode*>& out, const std::vector<ISceneNode*>& nodes) {
  out.clear();
  for (ISceneNode* node : nodes)
    if (const IGvSceneNodeExt* ext = gvFindNodeExt(node); ext && ext->getCastShadow()) out.push_back(node);
}

void CGvRenderServices::drawBox(const irr::core::aabbox3df& box) {
  irr::video::SMaterial material;
  material.Lighting = false;
  material.AntiAliasing = irr::video::EAAM_OFF;
  driver_->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
  driver_->setMaterial(material);
  driver_->draw3DBox(box, irr::video::SColor(255, 255, 255, 255));
}

// The light's view looks from its position along its direction; spot lights see their outer
// cone, other lights a right angle, out to their radius.
void CGvRenderServices::drawLightBox(irr::scene::ILightSceneNode* light) {
  if (!light) return;
  irr::video::SLight data;
  if (!lightOf(light, data)) return;
  irr::core::vector3df up(0, 1, 0);
  if (std::abs(data.Direction.dotProduct(up)) > 0.99f) up.set(0, 0, 1);
  irr::core::matrix4 view, projection;
  view.buildCameraLookAtMatrixLH(data.Position, data.Position + data.Direction, up);
  const f32 fov = data.Type == irr::video::ELT_SPOT ? data.OuterCone * irr::core::DEGTORAD * 2.f : irr::core::HALF_PI;
  projection.buildProjectionMatrixPerspectiveFovLH(fov, 1.f, 0.1f, data.Radius > 0.1f ? data.Radius : 1.f);
  irr::scene::SViewFrustum frustum;
  frustum.setFrom(projection * view);
  drawBox(frustum.getBoundingBox());
}

bool CGvRenderServices::lightOf(ISceneNode* node, irr::video::SLight& light) const {
  if (!node || node->getType() != irr::scene::ESNT_LIGHT) return false;
  light = static_cast<irr::scene::ILightSceneNode*>(node)->getLightData();
  light.Position = node->getAbsolutePosition();
  irr::core::vector3df direction(0, 0, 1);
  node->getAbsoluteTransformation().rotateVect(direction);
  light.Direction = direction.normalize();
  return true;
}

bool CGvRenderServices::getLight(u32 index, irr::video::SLight& light) const {
  const std::vector<ISceneNode*>& lights = scene_->getLightList();
  return index < lights.size() && lightOf(lights[index], light);
}

void CGvRenderServices::setEffectCubeMapToLatLong(IGvEffect* effect) { setEffect(cubeToLatLong_, effect); }

void CGvRenderServices::setReflectionMapFilterEffects(IGvEffect* latLong, IGvEffect* cube, IGvEffect* seamless) {
  setEffect(filterLatLong_, latLong);
  setEffect(filterCube_, cube);
  setEffect(seamlessCubeMip_, seamless);
}

}  // namespace gv
