/*
 * Loads a mesh with a point cache, copies the mesh and moves the copy's vertices to a cached
 * frame. setup loads the frames and a lookup that maps each buffer vertex to a cache point.
 * setFrame blends the frames into output_ and writes those points into the copy. The scene node
 * holds a reference-counted mesh, and a clone gets its own vertex copy with the same frames and
 * lookup.
 */
#include "scenegraph/mdd_mesh.h"

#include "core/log.h"
#include "scenegraph/file_point_match.h"
#include "scenegraph/mesh_access.h"

namespace gv {

CGvMDDMesh::~CGvMDDMesh() { release(); }

// setup calls this first and on every failure, so a failed setup leaves no mesh, frames or lookup
// behind.
void CGvMDDMesh::release() {
  if (copy_) copy_->drop();
  copy_ = nullptr;
  frames_.reset();
  lookup_.reset();
  output_.clear();
}

bool CGvMDDMesh::setup(irr::scene::IMesh* source, const SGvMeshFilePoints& filePoints, const std::string& lookupPath,
                       const std::string& cachePath) {
  release();
  // A null source also ends in the createMeshCopy error.
  copy_ = source ? manipulator_->createMeshCopy(source) : nullptr;
  if (!copy_) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: createMeshCopy failed");
    return false;
  }
  // Stream hint, since setFrame rewrites every mapped vertex position each time it runs.
  copy_->setHardwareMappingHint(irr::scene::EHM_STREAM, irr::scene::EBT_VERTEX);
  box_ = copy_->getBoundingBox();
  frames_ = gvMDDLoadFrames(cachePath.c_str());
  // The lookup needs the frames' point count, so it is loaded only when the frames loaded.
  if (frames_) lookup_ = gvPntsLookupLoad(lookupPath.c_str(), frames_->pointCount, filePoints);
  if (!frames_ || !lookup_) {
    release();
    return false;
  }
  // One zeroed slot per cache point; an empty output_ makes setFrame do nothing.
  output_.assign(frames_->pointCount, SGvMDDPoint{0, 0, 0, 0});
  return true;
}

void CGvMDDMesh::setFrame(irr::f32 frame) {
  if (!copy_ || !frames_ || !lookup_ || output_.empty()) return;
  gvMDDBlend(*frames_, frame, wrap_, output_.data());
  // Both loops stop at the shorter side: a buffer of 10 vertices with 8 mapped points leaves
  // vertices 8 and 9 where they were.
  for (irr::u32 b = 0; b < copy_->getMeshBufferCount() && b < lookup_->buffers.size(); ++b) {
    mesh_access::VertexView vertices(copy_->getMeshBuffer(b));
    const std::vector<std::uint32_t>& points = lookup_->buffers[b].points;
    for (irr::u32 k = 0; k < vertices.count() && k < points.size(); ++k) {
      const SGvMDDPoint& p = output_[points[k]];
      vertices[k].Pos.set(p.x, p.y, p.z);
    }
  }
  // Normals are rebuilt from the moved positions, and the vertex buffer is marked dirty so it is
  // sent again.
  gvMeshManipulator().recalculateNormals(copy_);
  copy_->setDirty(irr::scene::EBT_VERTEX);
}

// A failed mesh copy drops the new object and returns null; a source without a mesh gives a copy
// without one.
IGvMDDMesh* CGvMDDMesh::createCopy() const {
  auto* copy = new CGvMDDMesh(manipulator_);
  copy->copy_ = copy_ ? manipulator_->createMeshCopy(copy_) : nullptr;
  if (copy_ && !copy->copy_) {
    copy->drop();
    return nullptr;
  }
  if (copy->copy_) copy->copy_->setHardwareMappingHint(irr::scene::EHM_STREAM, irr::scene::EBT_VERTEX);
  copy->box_ = box_;
  copy->frames_ = frames_;
  copy->lookup_ = lookup_;
  copy->output_.assign(output_.size(), SGvMDDPoint{0, 0, 0, 0});
  return copy;
}

// Frame 0 of the animated mesh is the rest pose, and the lookup is read from the ".gpnts" side
// file.
IGvMDDMesh* loadMDDMesh(irr::scene::ISceneManager* scene, const std::string& meshPath, const std::string& cachePath) {
  irr::scene::IAnimatedMesh* source = scene->getMesh(meshPath.c_str());
  if (!source) return nullptr;
  irr::scene::IMesh* rest = source->getMesh(0);
  const SGvMeshFilePointStore filePoints = gvMeshFilePoints(rest, meshPath);
  auto* mesh = new CGvMDDMesh(scene->getMeshManipulator());
  if (mesh->setup(rest, filePoints.view(), gvSideFilePath(meshPath, ".gpnts"), cachePath)) return mesh;
  mesh->drop();
  return nullptr;
}

CGvMDDMeshSceneNode::CGvMDDMeshSceneNode(IGvMDDMesh* mesh, irr::scene::ISceneNode* parent,
                                         irr::scene::ISceneManager* manager, irr::s32 id, IGvRenderPassSource* passes)
    : CGvDeformingMeshSceneNode(parent, manager, id, passes), passes_(passes) {
  if (mesh) setMesh(mesh);
}

CGvMDDMeshSceneNode::~CGvMDDMeshSceneNode() {
  if (mesh_) mesh_->drop();
}

irr::scene::ESCENE_NODE_TYPE CGvMDDMeshSceneNode::getType() const { return kGvMDDNodeType; }

void CGvMDDMeshSceneNode::setCurrentFrame(irr::f32 frame) {
  // An unchanged frame does not mark the node dirty.
  if (frame == frame_) return;
  frame_ = frame;
  markDirty();
}

void CGvMDDMeshSceneNode::setMesh(IGvMDDMesh* mesh) {
  if (!mesh) return;
  // Grabbing before dropping keeps the mesh alive when it is set again.
  mesh->grab();
  if (mesh_) mesh_->drop();
  mesh_ = mesh;
  copyMaterials();
}

irr::scene::ISceneNode* CGvMDDMeshSceneNode::clone(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) {
  if (!parent) parent = Parent;
  if (!manager) manager = SceneManager;
  IGvMDDMesh* copy = mesh_ ? mesh_->createCopy() : nullptr;
  auto* node = new CGvMDDMeshSceneNode(nullptr, parent, manager, ID, passes_);
  copyNodeState(node);
  node->frame_ = frame_;
  if (copy) {
    // setMesh grabs the copy, so the copy's creation reference is dropped next.
    node->setMesh(copy);
    copy->drop();
  }
  node->drop();  // the parent holds it
  return node;
}

CGvMDDMeshSceneNode* addMDDMeshSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                         const std::string& cachePath, irr::scene::ISceneNode* parent, irr::s32 id,
                                         IGvRenderPassSource* passes) {
  IGvMDDMesh* mesh = loadMDDMesh(scene, meshPath, cachePath);
  if (!mesh) return nullptr;
  auto* node = new CGvMDDMeshSceneNode(mesh, parent ? parent : scene->getRootSceneNode(), scene, id, passes);
  // The node grabbed the mesh, so the loader's reference is released.
  mesh->drop();
  node->drop();  // the parent holds it
  return node;
}

}  // namespace gv
