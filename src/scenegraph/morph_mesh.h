#pragma once
// Morph meshes: a mesh whose vertices are moved each frame by a weighted sum of morph targets
// (endomorphs), optionally before skeletal animation. Targets come from a morph map file
// beside the mesh (".gmorph") or from a numbered set of whole mesh files (B.morph1.E is the
// rest shape, B.morph2.E target 1, ...); both become the same morph data, applied to a
// skinning buffer that starts from the rest pose every time. The scene node ("morp") shows
// the mesh at a frame with the last weights set, recomputing only when they changed.
#include "scene/gmorph.h"
#include "scenegraph/deforming_mesh.h"
#include "scenegraph/mesh_gm.h"

#include <string>
#include <vector>

namespace gv {

class IGvMorphMesh : public CGvForwardingMesh {
 public:
  // Resets to the rest pose, adds the weighted morphs (identifiers from 1; 0, unknown
  // identifiers and zero weights skipped) and, with a skeleton, animates it to `frame`.
  virtual void setMorphs(irr::u32 count, const irr::u32* identifiers, const irr::f32* weights, irr::f32 frame) = 0;
  virtual irr::u32 getMorphCount() const = 0;
  // The skeleton's frame count; 0 without one.
  virtual irr::u32 getFrameCount() const = 0;
  // A new mesh (reference owned by the caller) with copies of the vertices and morph data and
  // no skeleton; null when the copy cannot be made.
  virtual IGvMorphMesh* createCopy() const = 0;
};

class CGvMorphMeshMorphMapGM final : public IGvMorphMesh {
 public:
  explicit CGvMorphMeshMorphMapGM(irr::scene::IMeshManipulator* manipulator) : manipulator_(manipulator) {}
  ~CGvMorphMeshMorphMapGM() override { clear(); }

  bool setup(irr::scene::IMesh* source, SGvMorphData data);
  // A skinned mesh with animation: the morphs are added before the skeleton moves the vertices.
  bool setupSkinned(irr::scene::ISkinnedMesh* source, SGvMorphData data);
  irr::scene::ISkinnedMesh* getSkinnedMesh() const { return skinned_; }
  void clear();

  void setMorphs(irr::u32 count, const irr::u32* identifiers, const irr::f32* weights, irr::f32 frame) override;
  irr::u32 getMorphCount() const override { return copy_ ? static_cast<irr::u32>(data_.morphs.size()) : 0; }
  irr::u32 getFrameCount() const override { return skinned_ ? skinned_->getFrameCount() : 0; }
  IGvMorphMesh* createCopy() const override;
  const irr::core::aabbox3df& getBoundingBox() const override { return skinned_ ? skinned_->getBoundingBox() : box_; }

 protected:
  irr::scene::IMesh* shown() const override { return skinned_ ? static_cast<irr::scene::IMesh*>(skinned_) : copy_; }

 private:
  bool createWork(irr::scene::IMesh* from);

  irr::scene::IMeshManipulator* manipulator_;
  irr::scene::IMesh* copy_ = nullptr;
  irr::scene::ISkinnedMesh* skinned_ = nullptr;
  std::vector<CGvStaticMeshBufferGM> base_;
  CGvMeshGM work_;
  SGvMorphData data_;
};

// True when a morph map file (the mesh path with ".gmorph" for its extension) or the first file
// of a mesh-file set (B.morph1.E) lies beside the mesh.
bool hasMorphData(const std::string& meshPath);
// Builds the morph data of a mesh-file set against its first file's mesh: a vertex is recorded
// when it moved (squared distance at least 2^-46) or a normal component changed by 0.1 or more.
SGvMorphData gvMorphDataFromMeshes(irr::scene::IMesh* rest, const std::vector<irr::scene::IMesh*>& targets);
// The morph mesh of a mesh file (the morph map file first, else the mesh-file set); null after
// the loader's messages.
IGvMorphMesh* loadMorphMap(irr::scene::ISceneManager* scene, const std::string& meshPath);

class CGvMorphMeshSceneNode final : public CGvDeformingMeshSceneNode {
 public:
  CGvMorphMeshSceneNode(IGvMorphMesh* mesh, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
                        irr::s32 id, IGvRenderPassSource* passes = nullptr);
  ~CGvMorphMeshSceneNode() override;

  irr::scene::ESCENE_NODE_TYPE getType() const override { return kGvMorphNodeType; }
  void setCurrentFrame(irr::f32 frame);
  irr::f32 getCurrentFrame() const { return frame_; }
  // Frames begin..end of the skeleton, clamped to the frames it has (swapped when reversed).
  void setFrameLoop(irr::s32 begin, irr::s32 end);
  irr::s32 getStartFrame() const { return start_; }
  irr::s32 getEndFrame() const { return end_; }
  void setMorphs(irr::u32 count, const irr::u32* identifiers, const irr::f32* weights);
  void setMesh(IGvMorphMesh* mesh);
  IGvMorphMesh* getMesh() const { return mesh_; }
  irr::scene::ISceneNode* clone(irr::scene::ISceneNode* parent = nullptr, irr::scene::ISceneManager* manager = nullptr) override;

 protected:
  irr::scene::IMesh* drawnMesh() const override { return mesh_; }
  void refresh() override;

 private:
  IGvMorphMesh* mesh_ = nullptr;
  irr::s32 start_ = 0, end_ = 0;
  irr::f32 frame_ = 0;
  std::vector<irr::u32> identifiers_;
  std::vector<irr::f32> weights_;
  IGvRenderPassSource* passes_;
};

// Loads the morph mesh of a mesh file and puts a node around it under `parent` (root when null).
CGvMorphMeshSceneNode* addMorphMeshSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                             irr::scene::ISceneNode* parent, irr::s32 id,
                                             IGvRenderPassSource* passes = nullptr);

}  // namespace gv
