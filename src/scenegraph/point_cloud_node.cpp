/*
 * Shows a point mesh through a mesh scene node that draws each buffer's vertices itself. The node
 * grabs its mesh and keeps a copy of every buffer's material with PointCloud set; with read-only
 * materials it reads the buffers' own materials instead. OnRegisterSceneNode queues the node for
 * the solid pass, the transparent pass or both, as its buffers' materials need. render asks
 * passes_ or the scene manager for the current pass and draws only the buffers whose material
 * belongs to it. addPointCloudSceneNode loads a mesh, scatters points over its first frame with
 * CGvMeshManipulator and gives the result to a new node.
 */
#include "scenegraph/point_cloud_node.h"

#include "core/log.h"
#include "scenegraph/mesh_access.h"
#include "scenegraph/mesh_manipulator.h"

namespace gv {

CGvPointCloudSceneNode::CGvPointCloudSceneNode(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent,
                                               irr::scene::ISceneManager* manager, irr::s32 id,
                                               IGvRenderPassSource* passes)
    : IMeshSceneNode(parent, manager, id), passes_(passes) {
  setMesh(mesh);
}

CGvPointCloudSceneNode::~CGvPointCloudSceneNode() {
  if (mesh_) mesh_->drop();
}

// A null mesh is ignored and the old one kept. Grabbing before dropping keeps a mesh set twice
// from being freed in the swap.
void CGvPointCloudSceneNode::setMesh(irr::scene::IMesh* mesh) {
  if (!mesh) return;
  mesh->grab();
  if (mesh_) mesh_->drop();
  mesh_ = mesh;
  // The copies are rebuilt from the new mesh, so edits made earlier through getMaterial are lost.
  materials_.clear();
  for (irr::u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    materials_.push_back(mesh->getMeshBuffer(i)->getMaterial());
    materials_.getLast().PointCloud = true;
  }
}

const irr::video::SMaterial& CGvPointCloudSceneNode::material(irr::u32 i) const {
  return readOnly_ ? mesh_->getMeshBuffer(i)->getMaterial() : materials_[i];
}

bool CGvPointCloudSceneNode::isTransparent(const irr::video::SMaterial& material) const {
  irr::video::IMaterialRenderer* renderer = SceneManager->getVideoDriver()->getMaterialRenderer(material.MaterialType);
  return renderer && renderer->isTransparent();
}

void CGvPointCloudSceneNode::OnRegisterSceneNode() {
  if (!IsVisible || !mesh_) return;
  bool solid = false, transparent = false;
  for (irr::u32 i = 0; i < mesh_->getMeshBufferCount() && i < materials_.size(); ++i)
    (isTransparent(material(i)) ? transparent : solid) = true;
  if (solid) SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_SOLID);
  if (transparent) SceneManager->registerNodeForRendering(this, irr::scene::ESNRP_TRANSPARENT);
  ISceneNode::OnRegisterSceneNode();
}

void CGvPointCloudSceneNode::render() {
  irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
  if (!mesh_ || !driver) return;
  driver->setTransform(irr::video::ETS_WORLD, AbsoluteTransformation);
  // A given pass source takes precedence over the scene manager's own record of the current pass.
  const irr::scene::E_SCENE_NODE_RENDER_PASS pass =
      passes_ ? passes_->getRenderPass() : SceneManager->getSceneNodeRenderPass();
  const bool transparentPass = pass == irr::scene::ESNRP_TRANSPARENT || pass == irr::scene::ESNRP_TRANSPARENT_EFFECT;
  for (irr::u32 i = 0; i < mesh_->getMeshBufferCount() && i < materials_.size(); ++i) {
    irr::scene::IMeshBuffer* buffer = mesh_->getMeshBuffer(i);
    // Because transparency must match the pass, each non-empty buffer is drawn in exactly one of
    // the two passes.
    if (buffer->getVertexCount() == 0 || isTransparent(material(i)) != transparentPass) continue;
    driver->setMaterial(material(i));
    mesh_access::drawBuffer(driver, buffer);
  }
}

const irr::core::aabbox3df& CGvPointCloudSceneNode::getBoundingBox() const {
  // Without a mesh, the default-constructed box_ is returned.
  return mesh_ ? mesh_->getBoundingBox() : box_;
}

irr::video::SMaterial& CGvPointCloudSceneNode::getMaterial(irr::u32 i) {
  // Out-of-range indices go to ISceneNode::getMaterial rather than indexing past materials_.
  if (i >= materials_.size()) return ISceneNode::getMaterial(i);
  return materials_[i];
}

irr::scene::ISceneNode* CGvPointCloudSceneNode::clone(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) {
  if (!parent) parent = Parent;
  if (!manager) manager = SceneManager;
  // The constructor grabs the same mesh, so the clone shares it. The material copies are assigned
  // after cloneMembers.
  auto* node = new CGvPointCloudSceneNode(mesh_, parent, manager, ID, passes_);
  node->cloneMembers(this, manager);
  node->materials_ = materials_;
  node->readOnly_ = readOnly_;
  node->drop();
  return node;
}

irr::scene::ISceneNode* addPointCloudSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                               irr::u32 pointCount, irr::scene::ISceneNode* parent, irr::s32 id,
                                               IGvRenderPassSource* passes) {
  // Checked before the mesh is loaded, so an oversized request costs no loading.
  if (pointCount > kGvMaxPointCloudPoints) {
    gvLog(GVLOG_ERROR, "Point cloud of '%s': %u points, more than the %u a cloud may have", meshPath.c_str(),
          pointCount, kGvMaxPointCloudPoints);
    return nullptr;
  }
  irr::scene::IAnimatedMesh* source = scene->getMesh(meshPath.c_str());
  // A zero point count returns null without a message.
  if (!source || pointCount == 0) return nullptr;
  CGvMeshManipulator manipulator;
  // Points are scattered over frame 0 only.
  irr::scene::SMesh* cloud = manipulator.createPointCloudMesh(source->getMesh(0), pointCount);
  if (!cloud) return nullptr;
  cloud->setHardwareMappingHint(irr::scene::EHM_STATIC);
  auto* node = new CGvPointCloudSceneNode(cloud, parent ? parent : scene->getRootSceneNode(), scene, id, passes);
  // The node grabbed the cloud in setMesh, so after this drop the node's grab alone keeps it
  // alive.
  cloud->drop();
  node->drop();  // the parent holds it
  return node;
}

}  // namespace gv
