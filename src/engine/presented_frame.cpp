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
  pixels_.resize(static_cast<std::size_t>(width) * height * kBytesPerPixel);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, pixels_.data());
  width_ = width;
  height_ = height;
}

irr::video::IImage* PresentedFrame::createImage(irr::video::IVideoDriver* driver) const {
  if (!driver || pixels_.empty()) return nullptr;
  irr::video::IImage* image = driver->createImage(
      irr::video::ECF_R8G8B8,
      irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(width_), static_cast<irr::u32>(height_)));
  if (!image) return nullptr;
  // GL rows run bottom to top; images run top to bottom. Irrlicht's R8G8B8 is red first.
  auto* target = static_cast<std::uint8_t*>(image->lock());
  const std::size_t row = static_cast<std::size_t>(width_) * kBytesPerPixel;
  for (int y = 0; y < height_; ++y) {
    const std::uint8_t* source = pixels_.data() + (height_ - 1 - y) * row;
    std::uint8_t* out = target + static_cast<std::size_t>(y) * image->getPitch();
    for (int x = 0; x < width_; ++x, source += kBytesPerPixel, out += 3) {
      out[0] = source[2];
      out[1] = source[1];
      out[2] = source[0];
    }
  }
  image->unlock();
  return image;
}

void PresentedFrame::release() {
  pixels_.clear();
  pixels_.shrink_to_fit();
  width_ = height_ = 0;
}

}  // namespace gv::engine
