#include "engine/presented_frame.h"

#include "engine/gl_access.h"

#include <irrlicht.h>
#include <GL/gl.h>
#include <GL/glext.h>

namespace gv::engine {
namespace {

constexpr std::size_t kBytesPerPixel = 4;

// Reads with the given pack state and read buffer, then puts back what was set.
class ReadStateGuard {
 public:
  ReadStateGuard() {
    glGetIntegerv(GL_READ_BUFFER, &readBuffer_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
    glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer_);
  }
  ~ReadStateGuard() {
    glReadBuffer(static_cast<GLenum>(readBuffer_));
    glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
    if (packBuffer_ != 0) bindPackBuffer(static_cast<GLuint>(packBuffer_));
  }
  // The pack buffer is a GL 2.1 binding; nothing of Irrlicht binds one, but a read must not
  // land in one.
  void unbindPackBuffer() const {
    if (packBuffer_ != 0) bindPackBuffer(0);
  }

 private:
  static void bindPackBuffer(GLuint buffer) {
    static PFNGLBINDBUFFERPROC bind = nullptr;
    if (!bind) loadGl(bind, "glBindBuffer");
    if (bind) bind(GL_PIXEL_PACK_BUFFER, buffer);
  }

  GLint readBuffer_ = 0;
  GLint packAlignment_ = 4;
  GLint packBuffer_ = 0;
};

}  // namespace

void PresentedFrame::keep(irr::video::IVideoDriver* driver) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL) return;
  const irr::core::dimension2d<irr::u32>& size = driver->getScreenSize();
  const int width = static_cast<int>(size.Width);
  const int height = static_cast<int>(size.Height);
  if (width <= 0 || height <= 0) return;

  ReadStateGuard state;
  state.unbindPackBuffer();
  glReadBuffer(GL_BACK);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  frame_.bgra.resize(static_cast<std::size_t>(width) * height * kBytesPerPixel);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame_.bgra.data());
  frame_.width = width;
  frame_.height = height;
}

irr::video::IImage* PresentedFrame::createImage(irr::video::IVideoDriver* driver) const {
  return createFrameImage(driver, frame_);
}

void PresentedFrame::release() {
  frame_ = ReadFrame();
}

}  // namespace gv::engine
