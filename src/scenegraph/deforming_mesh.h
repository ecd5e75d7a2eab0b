#pragma once
// What point-cache and morph meshes share: a mesh that shows another mesh (the deformed copy,
// or a skinned mesh) through the engine's mesh interface, and the scene node that draws such a
// mesh with its own copy of the materials, recomputing the vertices only when asked.
#include <irrlicht.h>

#include "effects/binds/bind_sources.h"
#include "scenegraph/mesh_manipulator.h"

namespace gv {

// Irrlicht node type codes of morph and point-cache mesh nodes.
constexpr irr::scene::ESCENE_NODE_TYPE kGvMorphNodeType = static_cast<irr::scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('m', 'o', 'r', 'p'));
constexpr irr::scene::ESCENE_NODE_TYPE kGvMDDNodeType = static_cast<irr::scene::ESCENE_NODE_TYPE>(MAKE_IRR_ID('m', 'd', 'd', 'm'));

// The mesh interface forwarded to the mesh shown(); without one there are no buffers. The box
// is the mesh's own unless a subclass says otherwise.
class CGvForwardingMesh : public irr::scene::IMesh {
 public:
  irr::u32 getMeshBufferCount() const override { return shown() ? shown()->getMeshBufferCount() : 0; }
  irr::scene::IMeshBuffer* getMeshBuffer(irr::u32 nr) const override { return shown() ? shown()->getMeshBuffer(nr) : nullptr; }
  irr::scene::IMeshBuffer* getMeshBuffer(const irr::video::SMaterial& material) const override {
    return shown() ? shown()->getMeshBuffer(material) : nullptr;
  }
  const irr::core::aabbox3df& getBoundingBox() const override { return box_; }
  void setBoundingBox(const irr::core::aabbox3df& box) override { box_ = box; }
  void setMaterialFlag(irr::video::E_MATERIAL_FLAG flag, bool value) override {
    if (shown()) shown()->setMaterialFlag(flag, value);
  }
  void setHardwareMappingHint(irr::scene::E_HARDWARE_MAPPING hint, irr::scene::E_BUFFER_TYPE buffer) override {
    if (shown()) shown()->setHardwareMappingHint(hint, buffer);
  }
  void setDirty(irr::scene::E_BUFFER_TYPE buffer) override {
    if (shown()) shown()->setDirty(buffer);
  }

 protected:
  virtual irr::scene::IMesh* shown() const = 0;
  irr::core::aabbox3df box_{-1, -1, -1, 1, 1, 1};
};

// The smooth-normal pass that deforming meshes run after moving their vertices (one scratch
// buffer for the whole program; main thread only).
CGvMeshManipulator& gvMeshManipulator();

// A node drawing a mesh buffer by buffer with the node's own materials, in the solid pass for
// solid materials and in the transparent pass for transparent ones. Subclasses bring the mesh
// up to date in refresh(), called from the animation pass while the node is dirty. The pass
// comes from `passes` when given (renderers that draw node lists in passes of their own), else
// from Irrlicht's scene manager.
class CGvDeformingMeshSceneNode : public irr::scene::ISceneNode {
 public:
  CGvDeformingMeshSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id,
                            IGvRenderPassSource* passes);

  void OnRegisterSceneNode() override;
  void OnAnimate(irr::u32 timeMs) override;
  void render() override;
  const irr::core::aabbox3df& getBoundingBox() const override;
  irr::video::SMaterial& getMaterial(irr::u32 i) override;
  irr::u32 getMaterialCount() const override { return materials_.size(); }

 protected:
  virtual irr::scene::IMesh* drawnMesh() const = 0;
  virtual void refresh() = 0;
  // The materials of the mesh's buffers.
  void copyMaterials();
  void markDirty() { dirty_ = true; }
  void copyNodeState(CGvDeformingMeshSceneNode* to) const;

  irr::core::array<irr::video::SMaterial> materials_;

 private:
  bool isTransparent(const irr::video::SMaterial& material) const;
  IGvRenderPassSource* passes_;
  bool dirty_ = true;
  irr::core::aabbox3df box_{-1, -1, -1, 1, 1, 1};
};

}  // namespace gv
