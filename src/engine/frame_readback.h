#pragma once
// Frames read back from the GPU without waiting for it: each frame is copied into one of a
// ring of pixel buffers as it is presented, and handed out a frame or two later, when the
// copy has long finished. Off OpenGL, where the driver has no pixel buffers, or where the
// GPU is the CPU (Mesa's software rasterisers, on which a pixel buffer only adds a copy),
// each frame is read at once instead, and handed out at once: holding it back would spare
// nothing. Pixels are 32-bit BGRA, bottom row first, as OpenGL reads them.
#include <cstdint>
#include <vector>

namespace irr::video {
class IVideoDriver;
class IImage;
}  // namespace irr::video

namespace gv::engine {

struct ReadFrame {
  std::vector<std::uint8_t> bgra;  // width x height x 4, bottom row first
  int width = 0;
  int height = 0;
};

// Frames in flight in pixel buffers: by the third frame the copy of the first has long
// finished on any GPU.
constexpr int kFramesInFlight = 2;

// Where frames are copied into pixel buffers: only where that spares the wait, or always
// (which shows what they cost on a software rasteriser).
enum class EPixelBuffers { WhereTheyHelp, Always };

class FrameReadback {
 public:
  // `depth` frames stay in flight in pixel buffers (1 or more); 0 reads every frame at once.
  explicit FrameReadback(int depth = kFramesInFlight, EPixelBuffers use = EPixelBuffers::WhereTheyHelp);
  ~FrameReadback();
  FrameReadback(const FrameReadback&) = delete;
  FrameReadback& operator=(const FrameReadback&) = delete;

  // Starts copying the back buffer; call right before presenting, and take after each
  // queue. False, with nothing queued, when no frame is shown or all buffers are in flight.
  bool queue(irr::video::IVideoDriver* driver);
  // The oldest frame queued once more than `depth` are in flight (any frame read at once),
  // or with `drain` any frame still in flight. False when there is none to hand out. A frame
  // whose buffer could not be mapped comes out with no pixels, so that frames keep their places.
  bool take(ReadFrame& frame, bool drain = false);
  // Frees the pixel buffers (and drops the frames in flight) while the GL context still
  // exists; the destructor does the same for a reader not released.
  void release();

 private:
  struct Slot;
  bool pixelBuffers();

  int depth_;  // 0 once the frames are read at once
  EPixelBuffers use_;
  std::vector<Slot> slots_;
  std::size_t next_ = 0;      // the slot the next frame goes into
  std::size_t inFlight_ = 0;  // queued, not taken
  bool decided_ = false;      // whether pixel buffers are used, asked of the first frame's context
  bool buffers_ = false;
};

// Reads the back buffer (width x height) into `frame` at once; the GL state it changes is put
// back. Needs the GL context current.
void readBackBuffer(ReadFrame& frame, int width, int height);

// The frame as the R8G8B8 image, top row first, that screenshots are written from (the
// caller drops it); nullptr when the frame has no pixels. Needs no GL context: it may run on
// any thread while the driver exists.
irr::video::IImage* createFrameImage(irr::video::IVideoDriver* driver, const ReadFrame& frame);

}  // namespace gv::engine
