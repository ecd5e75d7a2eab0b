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

// One depth and stencil buffer that render targets of one size share for a while. Irrlicht's
// OpenGL render targets carry depth without stencil; passes that mark pixels in one target
// and test the marks while drawing into another put this buffer on both, then give the
// targets their own depth back. The buffer is kept for the next use and deleted with the
// object, which must happen while the driver's context is alive.
class SharedStencilBuffer {
 public:
  SharedStencilBuffer() = default;
  SharedStencilBuffer(const SharedStencilBuffer&) = delete;
  SharedStencilBuffer& operator=(const SharedStencilBuffer&) = delete;
  ~SharedStencilBuffer();

  // Puts the buffer on every target (render targets of one size). False, with every target
  // as it was, for another driver, other textures or a frame buffer the device will not
  // complete. The render target bound afterwards is undefined.
  bool attach(irr::video::IVideoDriver* driver, irr::video::ITexture* const* targets, irr::u32 count);
  // Gives the targets of the last attach their own attachments back.
  void detach(irr::video::IVideoDriver* driver);
  bool isAttached() const { return !saved_.empty(); }

 private:
  struct SSaved {
    irr::video::ITexture* Target;
    int DepthType, DepthName, StencilType, StencilName;
  };
  std::vector<SSaved> saved_;
  unsigned buffer_ = 0;
  irr::core::dimension2du size_;
};

}  // namespace gv::engine
