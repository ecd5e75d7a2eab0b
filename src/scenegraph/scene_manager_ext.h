#pragma once
// The scene manager extension: the engine's factory beside Irrlicht's scene manager. It finds
// or creates the node and light extensions, clones nodes together with their extension, keeps
// the scene time that effects read, and numbers mesh vertices. It is what the bind families
// ask for the scene time, the render pass and the extension of a drawn node.
//
// Renderers that draw the scene in their own order use its frame: the preparation gathers the
// frame's lights and its solid, transparent and transparent-effect nodes the way Irrlicht's
// scene manager registers them, and a list is then drawn in a render pass of the renderer's
// choice (Irrlicht 1.8 keeps its own lists and pass to itself).
#include <irrlicht.h>

#include <vector>

#include "effects/binds/bind_sources.h"
#include "scenegraph/node_ext.h"

namespace gv {

class IGvSceneManager {
 public:
  virtual ~IGvSceneManager() = default;
  // Clones through Irrlicht (no new parent or manager) and reapplies the clone's extension
  // materials; null when the node is null or the clone's tangent conversion fails.
  virtual irr::scene::ISceneNode* cloneNode(irr::scene::ISceneNode* node) = 0;
  // The node's extension, created and added to its animators when missing; null for no node.
  virtual IGvSceneNodeExt* getNodeExt(irr::scene::ISceneNode* node) = 0;
  virtual IGvLightSceneNodeExt* getLightNodeExt(irr::scene::ISceneNode* lightNode) = 0;
  // The scene time in milliseconds, set each time a scene is animated to a time.
  virtual void setTime(u32 milliseconds) = 0;
  virtual u32 getTime() const = 0;
  // A running vertex number (0, 1, ... across the buffers in order) in every vertex colour;
  // returns the buffer count.
  virtual u32 writeVertexIds(irr::scene::IMesh* mesh) = 0;

  // Places the active camera and gathers the frame's lists, drawing nothing.
  virtual void prepareFrame() = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getLightList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getSolidList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getTransparentList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getTransparentEffectList() const = 0;
  // The pass nodes are drawn in (ESNRP_NONE: Irrlicht's own pass counts).
  virtual void setSceneNodeRenderPass(irr::scene::E_SCENE_NODE_RENDER_PASS pass) = 0;
  // Draws the nodes in a pass: of a mesh node, the buffers whose material belongs to the pass
  // (transparent materials in the transparent passes, solid ones otherwise); other nodes draw
  // themselves. The driver's override material applies when it is enabled for the pass.
  // Returns the number of nodes drawn; the pass stays set.
  virtual u32 renderNodeList(const std::vector<irr::scene::ISceneNode*>& nodes,
                             irr::scene::E_SCENE_NODE_RENDER_PASS pass) = 0;
  // Empties the lists and gives the pass back to Irrlicht.
  virtual void cleanUpFrame() = 0;
};

class CGvSceneManager final : public IGvSceneManager,
                              public IGvSceneTimeSource,
                              public IGvNodeExtensionSource,
                              public IGvRenderPassSource {
 public:
  explicit CGvSceneManager(irr::scene::ISceneManager* scene) : scene_(scene) {}
  irr::scene::ISceneNode* cloneNode(irr::scene::ISceneNode* node) override;
  IGvSceneNodeExt* getNodeExt(irr::scene::ISceneNode* node) override;
  IGvLightSceneNodeExt* getLightNodeExt(irr::scene::ISceneNode* lightNode) override;
  void setTime(u32 milliseconds) override { time_ = milliseconds; }
  u32 getTime() const override { return time_; }
  u32 writeVertexIds(irr::scene::IMesh* mesh) override;
  void prepareFrame() override;
  const std::vector<irr::scene::ISceneNode*>& getLightList() const override { return lights_; }
  const std::vector<irr::scene::ISceneNode*>& getSolidList() const override { return solid_; }
  const std::vector<irr::scene::ISceneNode*>& getTransparentList() const override { return transparent_; }
  const std::vector<irr::scene::ISceneNode*>& getTransparentEffectList() const override {
    return transparentEffect_;
  }
  void setSceneNodeRenderPass(irr::scene::E_SCENE_NODE_RENDER_PASS pass) override { pass_ = pass; }
  u32 renderNodeList(const std::vector<irr::scene::ISceneNode*>& nodes,
                     irr::scene::E_SCENE_NODE_RENDER_PASS pass) override;
  void cleanUpFrame() override;

  // IGvSceneTimeSource
  irr::s32 getSceneTime() const override { return static_cast<irr::s32>(time_); }
  // IGvNodeExtensionSource: finds, never creates.
  IGvBindNodeExtension* findNodeExtension(irr::scene::ISceneNode* node) override { return gvFindNodeExt(node); }
  // IGvRenderPassSource
  irr::scene::E_SCENE_NODE_RENDER_PASS getRenderPass() const override {
    return pass_ != irr::scene::ESNRP_NONE ? pass_ : scene_->getSceneNodeRenderPass();
  }

 private:
  void gather(irr::scene::ISceneNode* node);
  void drawMeshBuffers(irr::scene::IMeshSceneNode* node, bool transparentPass);

  irr::scene::ISceneManager* scene_;
  u32 time_ = 0;
  irr::scene::E_SCENE_NODE_RENDER_PASS pass_ = irr::scene::ESNRP_NONE;
  std::vector<irr::scene::ISceneNode*> lights_, solid_, transparent_, transparentEffect_;
};

}  // namespace gv
