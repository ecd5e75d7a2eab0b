#include "engine/frame_readback.h"

#include "engine/gl_access.h"

#include <irrlicht.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <cstring>

namespace gv::engine {

namespace {

struct BufferCalls {
  PFNGLGENBUFFERSPROC gen = nullptr;
  PFNGLDELETEBUFFERSPROC remove = nullptr;
  PFNGLBINDBUFFERPROC bind = nullptr;
  PFNGLBUFFERDATAPROC data = nullptr;
  PFNGLMAPBUFFERPROC map = nullptr;
  PFNGLUNMAPBUFFERPROC unmap = nullptr;

  bool load() {
    if (gen) return true;
    loadGl(gen, "glGenBuffers");
    loadGl(remove, "glDeleteBuffers");
    loadGl(bind, "glBindBuffer");
    loadGl(data, "glBufferData");
    loadGl(map, "glMapBuffer");
    loadGl(unmap, "glUnmapBuffer");
    if (gen && remove && bind && data && map && unmap) return true;
    gen = nullptr;
    return false;
  }
};

BufferCalls& bufferCalls() {
  static BufferCalls calls;
  return calls;
}

// Reads with a tight pack layout from the back buffer, then puts back what was set.
class PackState {
 public:
  PackState() {
    glGetIntegerv(GL_READ_BUFFER, &readBuffer_);
    glGetIntegerv(GL_PACK_ALIGNMENT, &alignment_);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
  }
  ~PackState() {
    glReadBuffer(static_cast<GLenum>(readBuffer_));
    glPixelStorei(GL_PACK_ALIGNMENT, alignment_);
  }

 private:
  GLint readBuffer_ = 0;
  GLint alignment_ = 4;
};

// Mesa's software rasterisers copy into a pixel buffer at once, as into memory, so the
// buffer spares no wait and adds a second copy when the frame is taken.
bool softwareRasteriser() {
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  if (!renderer) return false;
  for (const char* name : {"llvmpipe", "softpipe", "swrast"})
    if (std::strstr(renderer, name)) return true;
  return false;
}

}  // namespace

struct FrameReadback::Slot {
  GLuint buffer = 0;  // 0: the frame was read at once into `frame`
  std::size_t bytes = 0;
  ReadFrame frame;
};

FrameReadback::FrameReadback(int depth, EPixelBuffers use)
    : depth_(depth < 0 ? 0 : depth), use_(use), slots_(static_cast<std::size_t>(depth_) + 1) {}

FrameReadback::~FrameReadback() { release(); }

void FrameReadback::release() {
  BufferCalls& gl = bufferCalls();
  for (Slot& slot : slots_) {
    if (slot.buffer != 0 && gl.remove) gl.remove(1, &slot.buffer);
    slot.buffer = 0;
    slot.bytes = 0;
  }
  inFlight_ = 0;
}

void readBackBuffer(ReadFrame& frame, int width, int height) {
  frame.bgra.resize(static_cast<std::size_t>(width) * height * 4);
  frame.width = width;
  frame.height = height;
  // Nothing of Irrlicht binds a pixel buffer, but a read into memory must not land in one.
  GLint packBuffer = 0;
  glGetIntegerv(GL_PIXEL_PACK_BUFFER_BINDING, &packBuffer);
  const bool unbind = packBuffer != 0 && bufferCalls().load();
  if (unbind) bufferCalls().bind(GL_PIXEL_PACK_BUFFER, 0);
  {
    PackState pack;
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, frame.bgra.data());
  }
  if (unbind) bufferCalls().bind(GL_PIXEL_PACK_BUFFER, static_cast<GLuint>(packBuffer));
}

bool FrameReadback::queue(irr::video::IVideoDriver* driver) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL) return false;
  const irr::core::dimension2d<irr::u32>& size = driver->getScreenSize();
  const int width = static_cast<int>(size.Width);
  const int height = static_cast<int>(size.Height);
  if (width <= 0 || height <= 0 || inFlight_ == slots_.size()) return false;

  Slot& slot = slots_[next_];
  next_ = (next_ + 1) % slots_.size();
  ++inFlight_;
  if (!pixelBuffers()) {
    readBackBuffer(slot.frame, width, height);
    return true;
  }
  BufferCalls& gl = bufferCalls();
  const std::size_t bytes = static_cast<std::size_t>(width) * height * 4;
  if (slot.buffer == 0) gl.gen(1, &slot.buffer);
  gl.bind(GL_PIXEL_PACK_BUFFER, slot.buffer);
  if (slot.bytes != bytes) {
    gl.data(GL_PIXEL_PACK_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr, GL_STREAM_READ);
    slot.bytes = bytes;
  }
  {
    PackState pack;
    glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  }
  gl.bind(GL_PIXEL_PACK_BUFFER, 0);
  slot.frame.width = width;
  slot.frame.height = height;
  return true;
}

bool FrameReadback::pixelBuffers() {
  if (!decided_) {
    decided_ = true;
    buffers_ = depth_ > 0 && bufferCalls().load() && (use_ == EPixelBuffers::Always || !softwareRasteriser());
    if (!buffers_) depth_ = 0;
  }
  return buffers_;
}

bool FrameReadback::take(ReadFrame& frame, bool drain) {
  if (inFlight_ == 0 || (!drain && inFlight_ <= static_cast<std::size_t>(depth_))) return false;
  const std::size_t oldest = (next_ + slots_.size() - inFlight_) % slots_.size();
  Slot& slot = slots_[oldest];
  --inFlight_;
  frame.width = slot.frame.width;
  frame.height = slot.frame.height;
  if (slot.buffer == 0) {
    frame.bgra.swap(slot.frame.bgra);
    return true;
  }
  BufferCalls& gl = bufferCalls();
  gl.bind(GL_PIXEL_PACK_BUFFER, slot.buffer);
  const void* mapped = gl.map(GL_PIXEL_PACK_BUFFER, GL_READ_ONLY);
  if (mapped) {
    frame.bgra.resize(slot.bytes);
    std::memcpy(frame.bgra.data(), mapped, slot.bytes);
    gl.unmap(GL_PIXEL_PACK_BUFFER);
  } else {
    frame.bgra.clear();
  }
  gl.bind(GL_PIXEL_PACK_BUFFER, 0);
  return true;
}

irr::video::IImage* createFrameImage(irr::video::IVideoDriver* driver, const ReadFrame& frame) {
  const std::size_t row = static_cast<std::size_t>(frame.width) * 4;
  if (!driver || frame.width <= 0 || frame.height <= 0 || frame.bgra.size() != row * frame.height) return nullptr;
  irr::video::IImage* image = driver->createImage(
      irr::video::ECF_R8G8B8,
      irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(frame.width), static_cast<irr::u32>(frame.height)));
  if (!image) return nullptr;
  // GL rows run bottom to top; images run top to bottom. Irrlicht's R8G8B8 is red first.
  auto* target = static_cast<std::uint8_t*>(image->lock());
  for (int y = 0; y < frame.height; ++y) {
    const std::uint8_t* source = frame.bgra.data() + (frame.height - 1 - y) * row;
    std::uint8_t* out = target + static_cast<std::size_t>(y) * image->getPitch();
    for (int x = 0; x < frame.width; ++x, source += 4, out += 3) {
      out[0] = source[2];
      out[1] = source[1];
      out[2] = source[0];
    }
  }
  image->unlock();
  return image;
}

}  // namespace gv::engine
