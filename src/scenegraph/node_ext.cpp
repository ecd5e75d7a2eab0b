/*
 * Implements the node and light extensions as animators that hang on Irrlicht scene nodes and
 * never move them. CGvSceneNodeExt keeps one record per node material, fixed at construction.
 * Setting an effect or surface grabs it and repaints the drawn material through applyMaterial.
 * That repaint applies the surface first, then rebuilds the surface's per-pass texture choices,
 * copies the effect's pass material and lays those textures over it, then registers the record.
 * applyMaterials can first swap the mesh for a tangent copy. The free functions create extensions
 * or find them by animator type.
 */
#include "scenegraph/node_ext.h"

#include <cmath>
#include <memory>

#include "core/log.h"
#include "effects/runtime/effect.h"

namespace gv {
namespace {

using irr::core::vector3df;
using irr::scene::IMesh;
using irr::scene::IMeshBuffer;
using irr::scene::ISceneNode;

// Per-component tolerance used by keepSecondUVSet when it checks that a source corner and a copy
// corner lie at the same place.
constexpr f32 kSamePosition = 0.000001f;

// Only mesh scene nodes yield a mesh; any other node type, or null, gives null, so the tangent and
// UV queries treat it as having no mesh.
IMesh* meshOf(ISceneNode* node) {
  return node && node->getType() == irr::scene::ESNT_MESH ? static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh()
                                                          : nullptr;
}

// The tangent copy keeps the source's second texture coordinates in its binormals' x and y;
// false when the copy's vertices do not line up with the source's.
bool keepSecondUVSet(IMesh* source, IMesh* copy) {
  if (source->getMeshBufferCount() != copy->getMeshBufferCount()) return false;
  for (u32 b = 0; b < source->getMeshBufferCount(); ++b) {
    IMeshBuffer* from = source->getMeshBuffer(b);
    IMeshBuffer* to = copy->getMeshBuffer(b);
    // Corners are paired through the two index lists walked side by side, so the buffers must have
    // equal index counts, and the source must carry two UV sets.
    if (from->getIndexCount() != to->getIndexCount() || from->getVertexType() != irr::video::EVT_2TCOORDS ||
        to->getVertexType() != irr::video::EVT_TANGENTS)
      return false;
    auto* fromVertices = static_cast<const irr::video::S3DVertex2TCoords*>(from->getVertices());
    auto* toVertices = static_cast<irr::video::S3DVertexTangents*>(to->getVertices());
    for (u32 j = 0; j < from->getIndexCount(); ++j) {
      const irr::video::S3DVertex2TCoords& a = fromVertices[from->getIndices()[j]];
      irr::video::S3DVertexTangents& b2 = toVertices[to->getIndices()[j]];
      // The copy is written as the walk goes; on a mismatch the caller drops it, so partly written
      // binormals never reach the node.
      if (!a.Pos.equals(b2.Pos, kSamePosition) || a.TCoords != b2.TCoords) return false;
      b2.Binormal.X = a.TCoords2.X;
      b2.Binormal.Y = a.TCoords2.Y;
    }
  }
  return true;
}

// Replaces the mesh node's mesh by a copy with tangent vertices.
bool convertToTangents(ISceneNode* node, bool keepSecondUV) {
  IMesh* mesh = meshOf(node);
  if (!mesh) return false;
  irr::scene::IMeshManipulator* manipulator = node->getSceneManager()->getMeshManipulator();
  // Normals are kept as they are (no recalculation or smoothing) and tangents are computed.
  IMesh* copy = manipulator->createMeshWithTangents(mesh, false, false, false, true);
  if (!copy) return false;
  if (keepSecondUV && !keepSecondUVSet(mesh, copy)) {
    copy->drop();
    return false;
  }
  // The node grabs the mesh it is given, so the drop below only releases the creation reference
  // and the hint is still set on a live mesh.
  static_cast<irr::scene::IMeshSceneNode*>(node)->setMesh(copy);
  copy->drop();
  copy->setHardwareMappingHint(irr::scene::EHM_STATIC);
  return true;
}

// One material of the node: the record the effect callback reads (its effect mirrors the
// owned one), the owned effect and surface, the twelve layers the node's material draws with,
// and per technique and pass the layers the surface chose.
struct SGvNodeExtMaterial {
  // Registered by address with gvRegisterMaterialExtension, which is why the record vector must
  // keep its elements in place.
  SGvMaterialExtension Header;
  IGvEffect* Effect = nullptr;
  IGvSurface* Surface = nullptr;
  engine::SGvMaterialLayers Layers;
  // Indexed [technique][pass]; filled only while the material has both a surface and an effect.
  std::vector<std::vector<engine::SGvMaterialLayers>> SavedTechniques;
};

class CGvSceneNodeExt final : public IGvSceneNodeExt {
 public:
  // One record per material the node has now; each Header gets its node and its material's index
  // in the Surface field.
  explicit CGvSceneNodeExt(ISceneNode* node) : node_(node), materials_(node->getMaterialCount()) {
    for (u32 i = 0; i < materials_.size(); ++i) {
      materials_[i].Header.Node = node;
      materials_[i].Header.Surface = static_cast<s32>(i);
    }
  }
  ~CGvSceneNodeExt() override {
    // The node may be half destroyed here (its animators go with it): its materials are not
    // touched, only the records are withdrawn.
    for (SGvNodeExtMaterial& material : materials_) {
      gvUnregisterMaterialExtension(&material.Header);
      if (material.Effect) material.Effect->drop();
      if (material.Surface) material.Surface->drop();
    }
    if (cubeMap_) cubeMap_->drop();
  }

  // The animator: nothing to animate, no events.
  void animateNode(ISceneNode*, u32) override {}
  irr::scene::ISceneNodeAnimator* createClone(ISceneNode* node, irr::scene::ISceneManager*) override;
  bool isEventReceiverEnabled() const override { return false; }
  irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return kGvNodeExtType; }
  bool hasFinished() const override { return false; }

  ISceneNode* getNode() const override { return node_; }
  void setCastShadow(u8 cast) override { castShadow_ = cast; }
  u8 getCastShadow() const override { return castShadow_; }

  u32 getMaterialCount() const override { return static_cast<u32>(materials_.size()); }
  IGvEffect* getMaterialEffect(u32 i) const override { return i < materials_.size() ? materials_[i].Effect : nullptr; }
  // The new effect is grabbed before the old one is removed, so passing the effect already set
  // does not let removeMaterialEffect's drop destroy it. Technique and pass are stored without
  // checking them against the effect.
  void setMaterialEffect(u32 i, IGvEffect* effect, s32 technique, s32 pass) override {
    if (i >= materials_.size()) return;
    if (effect) effect->grab();
    if (materials_[i].Effect) removeMaterialEffect(i);
    SGvNodeExtMaterial& material = materials_[i];
    material.Effect = effect;
    material.Header.Effect = effect;
    material.Header.Technique = technique;
    material.Header.Pass = pass;
    applyMaterial(i);
  }
  void setMaterialTechniquePass(u32 i, s32 technique, s32 pass) override {
    // Only a material with an effect changes; the saved surface textures are not rebuilt because
    // the surface did not change.
    if (i >= materials_.size() || !materials_[i].Effect) return;
    materials_[i].Header.Technique = technique;
    materials_[i].Header.Pass = pass;
    reapplyEffect(i);
  }
  void setMaterialTechnique(u32 i, s32 technique) override {
    if (i < materials_.size()) setMaterialTechniquePass(i, technique, materials_[i].Header.Pass);
  }
  void setMaterialPass(u32 i, s32 pass) override {
    if (i < materials_.size()) setMaterialTechniquePass(i, materials_[i].Header.Technique, pass);
  }
  // Withdraws the record, returns the drawn material to EMT_SOLID with zero parameters, then
  // applyMaterial reapplies only the surface, since the effect is now null.
  void removeMaterialEffect(u32 i) override {
    if (i >= materials_.size()) return;
    SGvNodeExtMaterial& material = materials_[i];
    if (material.Effect) material.Effect->drop();
    material.Effect = nullptr;
    material.Header.Effect = nullptr;
    material.Header.Technique = 0;
    material.Header.Pass = 0;
    material.SavedTechniques.clear();
    gvUnregisterMaterialExtension(&material.Header);
    if (irr::video::SMaterial* drawn = drawnMaterial(i)) {
      drawn->MaterialType = irr::video::EMT_SOLID;
      drawn->MaterialTypeParam = 0;
      drawn->MaterialTypeParam2 = 0;
    }
    applyMaterial(i);
  }
  void removeAllMaterialEffects() override {
    for (u32 i = 0; i < materials_.size(); ++i) removeMaterialEffect(i);
  }
  IGvSurface* getMaterialSurface(u32 i) const override {
    return i < materials_.size() ? materials_[i].Surface : nullptr;
  }
  void setMaterialSurface(u32 i, IGvSurface* surface) override {
    // A null surface is ignored; removeMaterialSurface clears one. Grabbing first keeps a surface
    // set twice alive.
    if (!surface || i >= materials_.size()) return;
    surface->grab();
    if (materials_[i].Surface) materials_[i].Surface->drop();
    materials_[i].Surface = surface;
    applyMaterial(i);
  }
  // The drawn material is not reset here; with an effect, applyMaterial copies the pass material
  // over it again without the surface overlay.
  void removeMaterialSurface(u32 i) override {
    if (i >= materials_.size() || !materials_[i].Surface) return;
    materials_[i].Surface->drop();
    materials_[i].Surface = nullptr;
    materials_[i].SavedTechniques.clear();
    applyMaterial(i);
  }
  void removeAllMaterialSurfaces() override {
    for (u32 i = 0; i < materials_.size(); ++i) removeMaterialSurface(i);
  }
  const SGvMaterialExtension* getMaterialExtension(u32 i) const override {
    return i < materials_.size() ? &materials_[i].Header : nullptr;
  }
  s32 findMaterialOfSurface(const IGvSurface* surface) const override {
    // A null surface never matches, so the result is -1.
    for (u32 i = 0; i < materials_.size(); ++i)
      if (surface && materials_[i].Surface == surface) return static_cast<s32>(i);
    return -1;
  }

  // Looks for any buffer whose UV mask is nonzero; with getMeshBufferUVInfo as written the mask is
  // 0, so this returns false.
  bool usesSecondUVSet() const override {
    IMesh* mesh = meshOf(node_);
    for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
      u32 descriptor = 0, mask = 0;
      if (getMeshBufferUVInfo(b, descriptor, mask) && mask != 0) return true;
    }
    return false;
  }
  // Irrlicht's mesh buffers carry no second-UV-set extras: they report 0 for both.
  bool getMeshBufferUVInfo(u32 buffer, u32& descriptor, u32& mask) const override {
    IMesh* mesh = meshOf(node_);
    if (!mesh || buffer >= mesh->getMeshBufferCount()) return false;
    descriptor = 0;
    mask = 0;
    return true;
  }
  void setTangentMode(s32 mode) override {
    // Values outside the three tangent modes are ignored and the current mode stays.
    if (mode >= EGVTM_AUTOMATIC && mode <= EGVTM_ALWAYS) tangentMode_ = mode;
  }
  bool needTangents() const override;
  bool applyMaterials() override;
  s32 getMaterialTechniqueForLookup(u32 i, s32 lookup) const override {
    // -1 when the index is out of range or the material has no effect.
    return i < materials_.size() && materials_[i].Effect ? materials_[i].Effect->getTechniqueById(lookup) : -1;
  }
  void saveMaterialEffects(std::vector<SGvNodeExtSavedEffect>& out) const override {
    // Appends (does not clear `out`) one entry per material, null effects included, each effect
    // grabbed; the list must go to gvReleaseSavedEffects.
    for (const SGvNodeExtMaterial& material : materials_) {
      if (material.Effect) material.Effect->grab();
      out.push_back({material.Effect, material.Header.Technique, material.Header.Pass});
    }
  }
  void restoreMaterialEffects(const std::vector<SGvNodeExtSavedEffect>& saved) override {
    // Entries are matched to materials by index; extra entries are ignored. A changed effect is
    // set again in full, while the same effect with another technique or pass only switches the
    // pass. The saved references are not dropped here.
    for (u32 i = 0; i < saved.size() && i < materials_.size(); ++i) {
      const SGvNodeExtSavedEffect& entry = saved[i];
      const SGvNodeExtMaterial& material = materials_[i];
      if (entry.Effect != material.Effect)
        setMaterialEffect(i, entry.Effect, entry.Technique, entry.Pass);
      else if (entry.Effect && (entry.Technique != material.Header.Technique || entry.Pass != material.Header.Pass))
        setMaterialTechniquePass(i, entry.Technique, entry.Pass);
    }
  }

  void setCubeMap(IGvCubeMap* cubeMap) override {
    // Grabbed before the old one is dropped, so setting the current cube map again is harmless.
    if (cubeMap) cubeMap->grab();
    if (cubeMap_) cubeMap_->drop();
    cubeMap_ = cubeMap;
  }
  IGvCubeMap* getCubeMap() const override { return cubeMap_; }
  irr::video::ITexture* getCubeMapTexture() const override { return cubeMap_ ? cubeMap_->getTexture() : nullptr; }
  void setCubeMapAABBEnabled(bool enabled) override {
    // Disabling moves the box position to kGvCubeMapBoxFar on each axis; the scale is kept.
    // Enabling again does not restore the position, so setCubeMapAABB must be called.
    if (boxEnabled_ && !enabled) boxPosition_.set(kGvCubeMapBoxFar, kGvCubeMapBoxFar, kGvCubeMapBoxFar);
    boxEnabled_ = enabled;
  }
  void setCubeMapAABB(const vector3df& position, const vector3df& scale) override {
    boxPosition_ = position;
    boxScale_ = scale;
  }
  bool isCubeMapAABBEnabled() const override { return boxEnabled_; }
  u32 getSelectionMask() const override { return selectionMask_; }
  u32 setSelectionMask(u32 mask) override {
    const u32 previous = selectionMask_;
    selectionMask_ = mask;
    return previous;
  }

  // IGvBindNodeExtension
  IGvBindSurface* getBindSurface(s32 index) override {
    return index >= 0 ? getMaterialSurface(static_cast<u32>(index)) : nullptr;
  }
  bool getCubeMapPosition(vector3df& position) const override {
    // Without a cube map `position` is left untouched.
    if (!cubeMap_) return false;
    position = cubeMap_->getPosition();
    return true;
  }
  vector3df getCubeMapAABBPosition() const override { return boxPosition_; }
  vector3df getCubeMapAABBScale() const override { return boxScale_; }

 private:
  // The node's material i, or null when the node has fewer materials than the records (its
  // mesh was replaced): Irrlicht would hand out a shared default material.
  irr::video::SMaterial* drawnMaterial(u32 i) const {
    return i < node_->getMaterialCount() ? &node_->getMaterial(i) : nullptr;
  }
  void applyMaterial(u32 i);
  void reapplyEffect(u32 i);
  void rebuildSavedTechniques(SGvNodeExtMaterial& material);
  void overlaySavedPass(SGvNodeExtMaterial& material, irr::video::SMaterial& drawn);

  ISceneNode* node_;
  std::vector<SGvNodeExtMaterial> materials_;  // never resized: the effect callback holds records
  u8 castShadow_ = 0;
  s32 tangentMode_ = EGVTM_AUTOMATIC;
  bool boxEnabled_ = false;
  vector3df boxPosition_;
  vector3df boxScale_{kGvCubeMapBoxFar, kGvCubeMapBoxFar, kGvCubeMapBoxFar};
  u32 selectionMask_ = 0;
  IGvCubeMap* cubeMap_ = nullptr;
};

// The surface goes first so that the effect's pass material, copied afterwards, wins where both
// set a field. Without a surface, SavedTechniques keeps whatever was last cleared or built.
void CGvSceneNodeExt::applyMaterial(u32 i) {
  SGvNodeExtMaterial& material = materials_[i];
  irr::video::SMaterial* drawn = drawnMaterial(i);
  if (!drawn) return;
  if (material.Surface) material.Surface->applyToMaterial(*drawn);
  if (!material.Effect) return;
  if (material.Surface) rebuildSavedTechniques(material);
  reapplyEffect(i);
}

void CGvSceneNodeExt::reapplyEffect(u32 i) {
  SGvNodeExtMaterial& material = materials_[i];
  irr::video::SMaterial* found = drawnMaterial(i);
  if (!found) return;
  irr::video::SMaterial& drawn = *found;
  // Fills the drawn material and the twelve-layer record for the current technique and pass.
  material.Effect->copyPassMaterial(material.Header.Technique, material.Header.Pass, drawn, false, &material.Layers);
  if (material.Surface) overlaySavedPass(material, drawn);
  // The record is registered again on every repaint, and the returned value goes into
  // MaterialTypeParam2, where the effect callback finds the record.
  drawn.MaterialTypeParam2 = gvRegisterMaterialExtension(&material.Header, &material.Layers);
}

// For each technique the surface sets its textures on a throwaway material for every pass; only
// the layer record is kept. A failed getInfo leaves the list empty. A technique whose info fails
// ends the loop, so the list can be shorter than TechniqueCount.
void CGvSceneNodeExt::rebuildSavedTechniques(SGvNodeExtMaterial& material) {
  material.SavedTechniques.clear();
  IGvEffect* effect = material.Effect;
  SEffectInfo info;
  if (!effect->getInfo(info)) return;
  for (u32 t = 0; t < info.TechniqueCount; ++t) {
    STechniqueInfo technique;
    if (!effect->getTechniqueInfo(effect->getTechnique(t), technique)) break;
    std::vector<engine::SGvMaterialLayers> passes(technique.PassCount);
    for (u32 p = 0; p < technique.PassCount; ++p) {
      irr::video::SMaterial scratch;
      material.Surface->setEffectTextureOnMaterial(scratch, passes[p], effect, static_cast<s32>(t),
                                                   static_cast<s32>(p));
    }
    material.SavedTechniques.push_back(std::move(passes));
  }
}

void CGvSceneNodeExt::overlaySavedPass(SGvNodeExtMaterial& material, irr::video::SMaterial& drawn) {
  const s32 technique = material.Header.Technique, pass = material.Header.Pass;
  // A technique or pass outside the saved lists adds no overlay, leaving the effect's own
  // textures.
  if (technique < 0 || static_cast<u32>(technique) >= material.SavedTechniques.size()) return;
  const auto& passes = material.SavedTechniques[static_cast<u32>(technique)];
  if (pass < 0 || static_cast<u32>(pass) >= passes.size()) return;
  const engine::SGvMaterialLayers& saved = passes[static_cast<u32>(pass)];
  for (u32 layer = 0; layer < engine::kMaterialLayerCount; ++layer) {
    const engine::SGvTextureLayer& from = saved.Layers[layer];
    // Only layers the surface chose a texture for replace the effect's; layers from
    // kIrrlichtLayerCount up live only in the record, not in the Irrlicht material.
    if (!from.Texture) continue;
    material.Layers.Layers[layer].Texture = from.Texture;
    material.Layers.Layers[layer].SRGB = from.SRGB;
    if (layer < engine::kIrrlichtLayerCount) drawn.TextureLayer[layer].Texture = from.Texture;
  }
}

bool CGvSceneNodeExt::needTangents() const {
  IMesh* mesh = meshOf(node_);
  if (!mesh) return false;
  // Any buffer without indices means no tangents, even in EGVTM_ALWAYS mode, because this check
  // comes before the mode.
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b)
    if (mesh->getMeshBuffer(b)->getIndexCount() == 0) return false;
  if (tangentMode_ == EGVTM_NEVER) return false;
  if (tangentMode_ == EGVTM_ALWAYS) return true;
  bool need = false;
  // Buffer b is paired with record b. A buffer at exactly the node's material count, or past the
  // records, is only logged. Any other buffer's surface or effect asking for tangents makes the
  // result true.
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    if (b == node_->getMaterialCount()) {
      gvLog(GVLOG_WARN,
            "CGvSceneNodeExt::needTangents : Warning, the mesh buffer %u is not pointing to any material of the node",
            b);
    } else if (b >= materials_.size()) {
      gvLog(GVLOG_WARN, "CGvSceneNodeExt::needTangents : Warning, the mesh buffer %u use a material index out of bound",
            b);
    } else {
      const SGvNodeExtMaterial& material = materials_[b];
      need = need || (material.Surface && material.Surface->needTangents()) ||
             (material.Effect && material.Effect->needsTangents());
    }
  }
  return need;
}

bool CGvSceneNodeExt::applyMaterials() {
  IMesh* mesh = meshOf(node_);
  // Only buffer 0's vertex type is checked for an existing tangent layout. A failed conversion
  // returns before any material is touched.
  if (mesh && mesh->getMeshBufferCount() > 0 &&
      mesh->getMeshBuffer(0)->getVertexType() != irr::video::EVT_TANGENTS && needTangents() &&
      !convertToTangents(node_, usesSecondUVSet()))
    return false;
  // Every record is then applied onto the node's current materials.
  for (u32 i = 0; i < materials_.size(); ++i) applyMaterial(i);
  return true;
}

irr::scene::ISceneNodeAnimator* CGvSceneNodeExt::createClone(ISceneNode* node, irr::scene::ISceneManager*) {
  // Surfaces are cloned per material and effects are shared. Technique and pass are stored after a
  // 0/0 set, and applyMaterials paints them. Cast shadow, tangent mode, cube-map box and selection
  // mask start at their defaults.
  auto* clone = new CGvSceneNodeExt(node);
  for (u32 i = 0; i < clone->materials_.size() && i < materials_.size(); ++i) {
    const SGvNodeExtMaterial& source = materials_[i];
    if (source.Surface) {
      IGvSurface* surface = source.Surface->clone();
      clone->setMaterialSurface(i, surface);
      surface->drop();
    }
    if (source.Effect) {
      clone->setMaterialEffect(i, source.Effect, 0, 0);
      clone->materials_[i].Header.Technique = source.Header.Technique;
      clone->materials_[i].Header.Pass = source.Header.Pass;
    }
  }
  clone->setCubeMap(cubeMap_);
  if (clone->applyMaterials()) return clone;
  // The clone's only reference is dropped, destroying it, when the tangent conversion failed.
  clone->drop();
  return nullptr;
}

class CGvLightSceneNodeExt final : public IGvLightSceneNodeExt {
 public:
  explicit CGvLightSceneNodeExt(ISceneNode* node) : node_(node) {}

  void animateNode(ISceneNode*, u32) override {}
  irr::scene::ISceneNodeAnimator* createClone(ISceneNode* node, irr::scene::ISceneManager*) override {
    auto* clone = new CGvLightSceneNodeExt(node);
    // Copied by value; ProjectionImage is shared without a grab.
    clone->data_ = data_;
    return clone;
  }
  bool isEventReceiverEnabled() const override { return false; }
  irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return kGvLightNodeExtType; }
  bool hasFinished() const override { return false; }

  ISceneNode* getNode() const override { return node_; }
  const SGvLightExtData& getData() const override { return data_; }
  SGvLightExtData& getData() override { return data_; }

 private:
  ISceneNode* node_;
  SGvLightExtData data_;
};

// Walks the node's animators in order and returns the first with the given type; null node gives
// null.
irr::scene::ISceneNodeAnimator* findAnimator(ISceneNode* node, irr::scene::ESCENE_NODE_ANIMATOR_TYPE type) {
  if (!node) return nullptr;
  for (irr::scene::ISceneNodeAnimator* animator : node->getAnimators())
    if (animator->getType() == type) return animator;
  return nullptr;
}

}  // namespace

// Releases the references saveMaterialEffects took, null entries skipped.
void gvReleaseSavedEffects(std::vector<SGvNodeExtSavedEffect>& saved) {
  for (SGvNodeExtSavedEffect& entry : saved)
    if (entry.Effect) entry.Effect->drop();
  saved.clear();
}

IGvSceneNodeExt* gvCreateNodeExt(ISceneNode* node) { return node ? new CGvSceneNodeExt(node) : nullptr; }
IGvLightSceneNodeExt* gvCreateLightNodeExt(ISceneNode* node) {
  return node ? new CGvLightSceneNodeExt(node) : nullptr;
}

IGvSceneNodeExt* gvFindNodeExt(ISceneNode* node) {
  // Any animator carrying kGvNodeExtType is taken to be a CGvSceneNodeExt.
  return static_cast<CGvSceneNodeExt*>(findAnimator(node, kGvNodeExtType));
}
IGvLightSceneNodeExt* gvFindLightNodeExt(ISceneNode* node) {
  return static_cast<CGvLightSceneNodeExt*>(findAnimator(node, kGvLightNodeExtType));
}

}  // namespace gv
