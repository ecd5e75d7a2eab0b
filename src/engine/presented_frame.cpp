#include "engine/presented_frame.h"

#include <irrlicht.h>

namespace gv::engine {

void PresentedFrame::keep(irr::video::IVideoDriver* driver) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL) return;
  const irr::core::dimension2d<irr::u32>& size = driver->getScreenSize();
  const int width = static_cast<int>(size.Width);
  const int height = static_cast<int>(size.Height);
  if (width <= 0 || height <= 0) return;

  readBackBuffer(frame_, width, height);
}

irr::video::IImage* PresentedFrame::createImage(irr::video::IVideoDriver* driver) const {
  return createFrameImage(driver, frame_);
}

void PresentedFrame::release() {
  frame_ = ReadFrame();
}

}  // namespace gv::engine
