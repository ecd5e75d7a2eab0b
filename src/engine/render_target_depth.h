#pragma once
// Render targets with a depth buffer of their own. Irrlicht's OpenGL driver gives every render
// target the depth buffer it shares with all targets of the same size, so drawing into one
// target spoils the depth of another that is drawn in turns with it (two shadow maps of one
// size). These buffers replace the shared one on chosen targets; whoever made them deletes them
// while the driver's context is alive.
#include <irrlicht.h>

#include <vector>

namespace gv::engine {

class OwnDepthBuffers {
 public:
  OwnDepthBuffers() = default;
  OwnDepthBuffers(const OwnDepthBuffers&) = delete;
  OwnDepthBuffers& operator=(const OwnDepthBuffers&) = delete;
  ~OwnDepthBuffers() { release(); }

  // Attaches a new depth and stencil buffer of the target's size to an OpenGL render target.
  // Call outside a frame: the frame buffer is the current target afterwards. False, with
  // nothing kept, for another driver, a texture that is not a render target, or a frame buffer
  // the device will not complete.
  bool attach(irr::video::IVideoDriver* driver, irr::video::ITexture* target);
  // Deletes every buffer made so far.
  void release();
  std::size_t size() const { return buffers_.size(); }

 private:
  std::vector<unsigned> buffers_;
};

}  // namespace gv::engine
