#pragma once
// Playing a loaded demo: one demo clock (the engine timer, the music of the part that started
// it, or the frame number while capturing), parts switched forward one per frame at their
// start times with the music handed over, extra scenes, camera shaders and faders switched in
// their windows on the demo clock, and one rendered frame per step. Main thread only.
#include "demo/demo.h"
#include "engine/frame_readback.h"

#include <cstdint>
#include <memory>
#include <string>

class CGvBackgroundFrames;

struct SGvDemoPlayState {
  std::int32_t start = 0;           // origin of the demo clock; a clock-reset part moves it
  std::int32_t musicPartTime = 0;   // demo time at which the music now playing started
  std::int32_t part = kGvDemoNone;  // the current part; none before the first
  std::int32_t music = kGvDemoNone;  // the music now playing
  std::int32_t scene = kGvDemoNone;  // the part scene now shown
  bool done = false;                 // the end marker was reached
};

// Where captured frames go: numbered image files, or a video.
class IGvFrameSink {
 public:
  virtual ~IGvFrameSink() = default;
  // Before the first frame; 0 or -1 with the failure reported.
  virtual int begin(const SGvDemo& demo, double rate) = 0;
  // Frame `n`, shown at `timeMs` on the capture clock, just rendered (or, when `rendered` is
  // false, the step rendered nothing and the frame repeats the last one). `name` is the image
  // file name of the frame. 0, or -1 with the failure reported, which ends the capture.
  virtual int writeFrame(int n, std::int32_t timeMs, const std::string& name, bool rendered) = 0;
  // The music of `part` starts at `timeMs`; what played before stops there.
  virtual void musicStarted(std::int32_t part, std::int32_t timeMs) = 0;
  // After the last frame (also after a failure or Escape): writes what is pending. 0 or -1.
  virtual int finish(int frames, double rate) = 0;
  // How the log names frame `n`: its image file name unless the sink writes elsewhere.
  virtual std::string frameName(const std::string& prefix, int n) const;
};

// The frame sink that writes every frame as "%s_%06d.bmp". On OpenGL the frames are read
// back (a frame or two behind where the GPU is not the CPU) and written on a background
// thread while the next ones render; off OpenGL each is written at once with the services'
// screenshot.
class CGvImageFrameSink final : public IGvFrameSink {
 public:
  // `pixelBuffers` Always reads through pixel buffers on any OpenGL driver.
  explicit CGvImageFrameSink(IGvDemoPlayServices& services,
                             gv::engine::EPixelBuffers pixelBuffers = gv::engine::EPixelBuffers::WhereTheyHelp);
  ~CGvImageFrameSink() override;
  int begin(const SGvDemo&, double) override;
  int writeFrame(int n, std::int32_t timeMs, const std::string& name, bool rendered) override;
  void musicStarted(std::int32_t, std::int32_t) override {}
  int finish(int, double) override;

 private:
  int fail();

  IGvDemoPlayServices& services_;
  gv::engine::EPixelBuffers pixelBuffers_;
  std::unique_ptr<CGvBackgroundFrames> background_;  // while a capture runs
  bool failed_ = false;
};

struct SGvDemoCapture {
  std::string prefix;
  double rate = 30.0;            // frames per second; 0 becomes 30
  IGvFrameSink* sink = nullptr;  // none: numbered images
};

// Loads the demo, prepares it, plays it in real time (no capture) or captures it frame by
// frame, and frees it. 0, or -1 when the load or the capture failed.
int gvDemoRun(const std::string& path, const SGvDemoCapture* capture, IGvDemoPlayServices& services);
// Warms up every part scene (the end marker's too), then renders one frame.
void gvDemoPrepare(SGvDemo& demo, IGvDemoPlayServices& services);
// The real-time loop: steps until the end marker, Escape or the window closing.
void gvDemoLoop(SGvDemo& demo, IGvDemoPlayServices& services);
// One frame at `timeMs` on the capture clock, or -1 for real time. Returns 0.
int gvDemoStep(SGvDemo& demo, SGvDemoPlayState& state, std::int32_t timeMs, IGvDemoPlayServices& services);
// Frame n at n x 1000 / rate ms (truncated) into the sink, until the end marker or Escape. 0,
// or -1 when a frame could not be written (the frames written so far stay).
int gvDemoCaptureLoop(SGvDemo& demo, const std::string& prefix, double rate, IGvDemoPlayServices& services,
                      IGvFrameSink& sink);
// The file name of captured frame `n`: "shots/demo" and 12 give "shots/demo_000012.bmp".
std::string gvCaptureFileName(const std::string& prefix, int n);
// When the end marker is reached on the capture clock (clock resets add up), in ms.
std::int32_t gvDemoEndTime(const SGvDemo& demo);
