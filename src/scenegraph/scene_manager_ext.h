#pragma once
// The scene manager extension: the engine's factory beside Irrlicht's scene manager. It finds
// or creates the node and light extensions, clones nodes together with their extension, keeps
// the scene time that effects read, and numbers mesh vertices. It is what the bind families
// ask for the scene time and for the extension of a drawn node.
#include <irrlicht.h>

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
};

class CGvSceneManager final : public IGvSceneManager,
                              public IGvSceneTimeSource,
                              public IGvNodeExtensionSource {
 public:
  irr::scene::ISceneNode* cloneNode(irr::scene::ISceneNode* node) override;
  IGvSceneNodeExt* getNodeExt(irr::scene::ISceneNode* node) override;
  IGvLightSceneNodeExt* getLightNodeExt(irr::scene::ISceneNode* lightNode) override;
  void setTime(u32 milliseconds) override { time_ = milliseconds; }
  u32 getTime() const override { return time_; }
  u32 writeVertexIds(irr::scene::IMesh* mesh) override;

  // IGvSceneTimeSource
  irr::s32 getSceneTime() const override { return static_cast<irr::s32>(time_); }
  // IGvNodeExtensionSource: finds, never creates.
  IGvBindNodeExtension* findNodeExtension(irr::scene::ISceneNode* node) override { return gvFindNodeExt(node); }

 private:
  u32 time_ = 0;
};

}  // namespace gv
