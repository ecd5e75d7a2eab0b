/*
 * Draws a deforming mesh through the node's own copy of its materials. copyMaterials snapshots
 * each buffer's material and marks the node dirty; the next OnAnimate calls refresh once a mesh
 * exists. render draws only the buffers whose material matches the current pass's transparency,
 * and OnRegisterSceneNode registers the node for the solid and transparent passes only when some
 * material needs each.
 */
#include "scenegraph/deforming_mesh.h"

namespace gv {

// A function-local static, built on the first call, so every caller gets the same one.
CGvMeshManipulator& gvMeshManipulator() {
  static CGvMeshManipulator manipulator;
  return manipulator;
}

CGvDeformingMeshSceneNode::CGvDeformingMeshSceneNode(irr::scene::ISceneNode* parent,
                                                     irr::scene::ISceneManager* manager, irr::s32 id,
                                                     IGvRenderPassSource* passes)
    : ISceneNode(parent, manager, id), passes_(passes) {
  // With culling off, the scene manager draws the node whatever its bounding box says.
  setAutomaticCulling(irr::scene::EAC_OFF);
}

bool CGvDeformingMeshSceneNode::isTransparent(const irr::video::SMaterial& material) const {
  irr::video::IMaterialRenderer* renderer = SceneManager->getVideoDriver()->getMaterialRenderer(material.MaterialType);
  return renderer && renderer->isTransparent();
}

void CGvDeformingMeshSceneNode::OnRegisterSceneNode() {
  if (!IsVisible) return;
  bool solid = false, transparent = false;
  for (irr::u32 i = 0; i < materials_.size() && !(solid && transparent); ++i)
    (isTransparent(materials_[i]) ? transparent : solid) = true;
  if (solid) SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_SOLID);
  if (transparent) SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_TRANSPARENT);
  ISceneNode::OnRegisterSceneNode();
}

void CGvDeformingMeshSceneNode::OnAnimate(irr::u32 timeMs) {
  // dirty_ stays set while there is no mesh, so refresh runs on the first animation after one
  // appears.
  if (dirty_ && drawnMesh()) {
    refresh();
    dirty_ = false;
  }
  ISceneNode::OnAnimate(timeMs);
}

void CGvDeformingMeshSceneNode::render() {
  irr::scene::IMesh* mesh = drawnMesh();
  irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
  if (!mesh || !driver) return;
  driver->setTransform(irr::video::ETS_WORLD, AbsoluteTransformation);
  // The last drawn box is kept for getBoundingBox to fall back on once there is no mesh.
  box_ = mesh->getBoundingBox();
  const irr::scene::E_SCENE_NODE_RENDER_PASS pass =
      passes_ ? passes_->getRenderPass() : SceneManager->getSceneNodeRenderPass();
  const bool transparentPass = pass == irr::scene::ESNRP_TRANSPARENT || pass == irr::scene::ESNRP_TRANSPARENT_EFFECT;
  // Buffers without a copied material, and materials without a buffer, are skipped.
  for (irr::u32 i = 0; i < mesh->getMeshBufferCount() && i < materials_.size(); ++i) {
    if (isTransparent(materials_[i]) != transparentPass) continue;
    driver->setMaterial(materials_[i]);
    driver->drawMeshBuffer(mesh->getMeshBuffer(i));
  }
}

const irr::core::aabbox3df& CGvDeformingMeshSceneNode::getBoundingBox() const {
  return drawnMesh() ? drawnMesh()->getBoundingBox() : box_;
}

irr::video::SMaterial& CGvDeformingMeshSceneNode::getMaterial(irr::u32 i) {
  if (i >= materials_.size()) return ISceneNode::getMaterial(i);
  return materials_[i];
}

void CGvDeformingMeshSceneNode::copyMaterials() {
  materials_.clear();
  irr::scene::IMesh* mesh = drawnMesh();
  for (irr::u32 i = 0; mesh && i < mesh->getMeshBufferCount(); ++i) materials_.push_back(mesh->getMeshBuffer(i)->getMaterial());
  dirty_ = true;
}

void CGvDeformingMeshSceneNode::copyNodeState(CGvDeformingMeshSceneNode* to) const {
  // materials_ belongs to this class, so it is copied on its own after the base members.
  to->cloneMembers(const_cast<CGvDeformingMeshSceneNode*>(this), SceneManager);
  to->materials_ = materials_;
}

}  // namespace gv
