#pragma once
// The last frame shown on screen, kept for screenshots. On OpenGL the front buffer cannot
// be read back reliably after a swap (Mesa's software rasteriser returns black), so the
// back buffer is read into memory just before each present, in its own pixel layout: on the
// software rasteriser that is a plain copy, several times cheaper than copying it into a
// texture.
#include "engine/frame_readback.h"

namespace gv::engine {

class PresentedFrame {
 public:
  // Copies the back buffer; call right before presenting. Does nothing off OpenGL.
  void keep(irr::video::IVideoDriver* driver);
  // The kept frame as an R8G8B8 image (the caller drops it), or nullptr when none is kept.
  irr::video::IImage* createImage(irr::video::IVideoDriver* driver) const;
  // Frees the copy.
  void release();

 private:
  ReadFrame frame_;
};

}  // namespace gv::engine
