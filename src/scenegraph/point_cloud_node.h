#pragma once
// Point clouds: a mesh's surface scattered with points (CGvMeshManipulator::createPointCloudMesh)
// shown by a mesh node. Irrlicht 1.8's mesh buffers always draw triangles from their indices,
// and point buffers have none, so this mesh node draws each buffer's vertices as points.
#include "effects/binds/bind_sources.h"

#include <irrlicht.h>

#include <string>

namespace gv {

class CGvPointCloudSceneNode final : public irr::scene::IMeshSceneNode {
 public:
  CGvPointCloudSceneNode(irr::scene::IMesh* mesh, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager,
                         irr::s32 id, IGvRenderPassSource* passes = nullptr);
  ~CGvPointCloudSceneNode() override;

  void OnRegisterSceneNode() override;
  void render() override;
  const irr::core::aabbox3df& getBoundingBox() const override;
  irr::video::SMaterial& getMaterial(irr::u32 i) override;
  irr::u32 getMaterialCount() const override { return materials_.size(); }
  irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_MESH; }
  void setMesh(irr::scene::IMesh* mesh) override;
  irr::scene::IMesh* getMesh() override { return mesh_; }
  irr::scene::IShadowVolumeSceneNode* addShadowVolumeSceneNode(const irr::scene::IMesh*, irr::s32, bool, irr::f32) override {
    return nullptr;
  }
  void setReadOnlyMaterials(bool readOnly) override { readOnly_ = readOnly; }
  bool isReadOnlyMaterials() const override { return readOnly_; }
  irr::scene::ISceneNode* clone(irr::scene::ISceneNode* parent = nullptr, irr::scene::ISceneManager* manager = nullptr) override;

 private:
  const irr::video::SMaterial& material(irr::u32 i) const;
  bool isTransparent(const irr::video::SMaterial& material) const;

  irr::scene::IMesh* mesh_ = nullptr;
  irr::core::array<irr::video::SMaterial> materials_;
  bool readOnly_ = false;
  IGvRenderPassSource* passes_;
  irr::core::aabbox3df box_;
};

// Most points one cloud may have (36 bytes each).
constexpr irr::u32 kGvMaxPointCloudPoints = 1u << 24;

// Loads the mesh through the engine's mesh cache and shows `pointCount` points on its surface
// under `parent` (the root when null); null when the mesh does not load, or for no points or
// more than kGvMaxPointCloudPoints (with a message).
irr::scene::ISceneNode* addPointCloudSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                               irr::u32 pointCount, irr::scene::ISceneNode* parent, irr::s32 id,
                                               IGvRenderPassSource* passes = nullptr);

}  // namespace gv
