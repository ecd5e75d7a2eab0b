#pragma once
// Point-cache meshes: a copy of a mesh whose vertex positions come, frame by frame, from a
// GMDD point cache decoded once at load (two stored frames blended for fractional frames),
// each vertex driven by the cache point that the ".gpnts" file beside the mesh names for its
// mesh-file point. Normals are recomputed smooth after each move. The scene node ("mddm")
// recomputes only when its frame changed.
#include "scene/mdd.h"
#include "scenegraph/deforming_mesh.h"

#include <memory>
#include <string>

namespace gv {

class IGvMDDMesh : public CGvForwardingMesh {
 public:
  virtual void setFrame(irr::f32 frame) = 0;
  virtual irr::u32 getFrameCount() const = 0;
  virtual irr::f32 getFrameTime(irr::u32 frame) const = 0;
  // On: frames past the last blend back into frame 0.
  virtual void setPostBehavior(bool wrap) = 0;
  // A new mesh (reference owned by the caller) sharing the frames and lookup, with its own
  // vertices; null when the copy cannot be made.
  virtual IGvMDDMesh* createCopy() const = 0;
};

class CGvMDDMesh final : public IGvMDDMesh {
 public:
  explicit CGvMDDMesh(irr::scene::IMeshManipulator* manipulator) : manipulator_(manipulator) {}
  ~CGvMDDMesh() override;

  // A deep copy of `source`, the frames of the cache at `cachePath` and the lookup at
  // `lookupPath` (file points of `source` as `filePoints` gives them). false after the message.
  bool setup(irr::scene::IMesh* source, const SGvMeshFilePoints& filePoints, const std::string& lookupPath,
             const std::string& cachePath);

  void setFrame(irr::f32 frame) override;
  irr::u32 getFrameCount() const override { return frames_ ? frames_->frameCount : 0; }
  irr::f32 getFrameTime(irr::u32 frame) const override { return frames_ ? gvMDDFrameTime(*frames_, frame) : 0.0f; }
  void setPostBehavior(bool wrap) override { wrap_ = wrap; }
  IGvMDDMesh* createCopy() const override;

 protected:
  irr::scene::IMesh* shown() const override { return copy_; }

 private:
  void release();

  irr::scene::IMeshManipulator* manipulator_;
  irr::scene::IMesh* copy_ = nullptr;
  std::shared_ptr<const SGvMDD> frames_;
  std::shared_ptr<const SGvPntsLookup> lookup_;
  std::vector<SGvMDDPoint> output_;
  bool wrap_ = false;
};

// Loads the mesh through the engine's mesh cache and its point cache (lookup beside the mesh:
// its path with ".gpnts" for the extension). null (after the messages) when either fails.
IGvMDDMesh* loadMDDMesh(irr::scene::ISceneManager* scene, const std::string& meshPath, const std::string& cachePath);

class CGvMDDMeshSceneNode final : public CGvDeformingMeshSceneNode {
 public:
  CGvMDDMeshSceneNode(IGvMDDMesh* mesh, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
                      irr::s32 id, IGvRenderPassSource* passes = nullptr);
  ~CGvMDDMeshSceneNode() override;

  irr::scene::ESCENE_NODE_TYPE getType() const override;
  void setCurrentFrame(irr::f32 frame);
  irr::f32 getCurrentFrame() const { return frame_; }
  // The mesh's wrap flag; the vertices follow on the next animation pass.
  void setPostBehavior(bool wrap) {
    if (mesh_) mesh_->setPostBehavior(wrap);
    markDirty();
  }
  void setMesh(IGvMDDMesh* mesh);
  IGvMDDMesh* getMesh() const { return mesh_; }
  // A node on a copy of the mesh, at the same frame.
  irr::scene::ISceneNode* clone(irr::scene::ISceneNode* parent = nullptr, irr::scene::ISceneManager* manager = nullptr) override;

 protected:
  irr::scene::IMesh* drawnMesh() const override { return mesh_; }
  void refresh() override { mesh_->setFrame(frame_); }

 private:
  IGvMDDMesh* mesh_ = nullptr;
  irr::f32 frame_ = 0;
  IGvRenderPassSource* passes_;
};

// Loads a point-cache mesh and puts a node around it under `parent` (the root when null).
CGvMDDMeshSceneNode* addMDDMeshSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                         const std::string& cachePath, irr::scene::ISceneNode* parent, irr::s32 id,
                                         IGvRenderPassSource* passes = nullptr);

}  // namespace gv
