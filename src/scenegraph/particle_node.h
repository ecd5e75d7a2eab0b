#pragma once
// Particle scene nodes: a scene node that owns one emitter, runs it in the animation pass
// (placed by the node's absolute transformation, sorting towards the active camera) and draws
// every live particle as one camera-facing quad through the node's material, whose effect and
// HyperVoxel surface (on the node's extension) give the sprite its look. On OpenGL all
// particles go in one instanced draw.
#include <irrlicht.h>

#include "scenegraph/fx_emitter.h"

namespace gv {

class IGvParticleSystemSceneNode : public irr::scene::ISceneNode {
 public:
  using irr::scene::ISceneNode::ISceneNode;
  virtual CGvFxEmitter* getEmitter() = 0;
  // False: the node draws nothing (the simulation goes on).
  virtual void setRenderEnabled(bool enabled) = 0;
  virtual bool isRenderEnabled() const = 0;
  irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_PARTICLE_SYSTEM; }
};

// Marks the construction from a scene description: a private pool and no particles yet.
struct SGvParticleNodeDescription {};

// Particles of the mesh-vertex form live this long (seconds): never dying in practice.
constexpr f32 kGvEverlastingDeath = 4294967.295f;

class CGvParticleSystemSceneNode : public IGvParticleSystemSceneNode {
 public:
  // An emitter on the shared pool.
  CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, s32 id);
  // One everlasting particle per vertex of the mesh node's mesh, at the vertex's local
  // position, in a private pool of that size.
  CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, s32 id,
                             irr::scene::IMeshSceneNode* meshNode);
  // A private pool of 65536 particles and no particles.
  CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, s32 id,
                             const SGvParticleNodeDescription& description);
  ~CGvParticleSystemSceneNode() override;

  CGvFxEmitter* getEmitter() override { return &emitter_; }
  void setRenderEnabled(bool enabled) override { renderEnabled_ = enabled; }
  bool isRenderEnabled() const override { return renderEnabled_; }
  // Hiding clears a shared-pool emitter (its particles go back for others); a private-pool
  // emitter keeps its particles.
  void setVisible(bool visible) override;
  void OnAnimate(irr::u32 timeMs) override;
  void OnRegisterSceneNode() override;
  void render() override;
  const irr::core::aabbox3d<f32>& getBoundingBox() const override { return box_; }
  irr::video::SMaterial& getMaterial(irr::u32) override { return material_; }
  irr::u32 getMaterialCount() const override { return 1; }
  // The particles drawn by the last render.
  irr::u32 getDrawnCount() const { return drawn_; }

 private:
  void setUp();

  CGvFxEmitter emitter_;
  irr::video::SMaterial material_;
  irr::core::aabbox3d<f32> box_{-1, -1, -1, 1, 1, 1};
  bool renderEnabled_ = true;
  irr::u32 drawn_ = 0;
};

// The three forms added to the scene (under `parent`, the root when null); the scene holds
// the node. Null without a scene manager.
IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id);
IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id,
                                                         irr::scene::IMeshSceneNode* meshNode);
IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id,
                                                         const SGvParticleNodeDescription& description);

}  // namespace gv
