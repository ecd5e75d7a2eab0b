// Capturing a demo frame by frame at a fixed rate, whatever the speed of the machine.
#include "demo/demo_player.h"

#include "context/engine.h"
#include "core/log.h"
#include "demo/background_frames.h"

#include <chrono>
#include <cstdio>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// One line on the terminal, rewritten a few times a second: frame, demo time, end time,
// frames per second and the time left.
class ProgressLine {
 public:
  ProgressLine(std::int32_t endMs, double rate) : endMs_(endMs), rate_(rate), started_(Clock::now()) {}

  void update(int frame, std::int32_t timeMs) {
    const Clock::time_point now = Clock::now();
    if (!enabled_ || now - shown_ < std::chrono::milliseconds(250)) return;
    shown_ = now;
    const double seconds = std::chrono::duration<double>(now - started_).count();
    const double fps = seconds > 0.0 ? (frame + 1) / seconds : 0.0;
    const double framesLeft = (endMs_ - timeMs) * rate_ / 1000.0;
    const double left = fps > 0.0 && framesLeft > 0.0 ? framesLeft / fps : 0.0;
    std::fprintf(stderr, "\rframe %6d  time %7.2f s of %7.2f s  %6.1f frames/s  %5.0f s left ", frame,
                 timeMs / 1000.0, endMs_ / 1000.0, fps, left);
    std::fflush(stderr);
    drawn_ = true;
  }
  ~ProgressLine() {
    if (drawn_) std::fputc('\n', stderr);
  }

 private:
  std::int32_t endMs_;
  double rate_;
  Clock::time_point started_;
  Clock::time_point shown_;
  bool enabled_ = isatty(STDERR_FILENO) != 0;
  bool drawn_ = false;
};

}  // namespace

std::string gvCaptureFileName(const std::string& prefix, int n) {
  char number[16];
  std::snprintf(number, sizeof number, "_%06d.bmp", n);
  return prefix + number;
}

std::string IGvFrameSink::frameName(const std::string& prefix, int n) const { return gvCaptureFileName(prefix, n); }

CGvImageFrameSink::CGvImageFrameSink(IGvDemoPlayServices& services, gv::engine::EPixelBuffers pixelBuffers)
    : services_(services), pixelBuffers_(pixelBuffers) {}

CGvImageFrameSink::~CGvImageFrameSink() = default;

int CGvImageFrameSink::begin(const SGvDemo&, double) {
  background_.reset();  // a capture left unfinished lets go of the frame reader first
  background_ = std::make_unique<CGvBackgroundFrames>(
      pixelBuffers_, [](const CGvBackgroundFrames::Frame& frame, const std::string& name) -> gv::FrameWriter::Job {
        return [frame, name] { return gvWriteFrameImage(*frame, name); };
      });
  failed_ = false;
  return 0;
}

int CGvImageFrameSink::writeFrame(int, std::int32_t, const std::string& name, bool rendered) {
  if (rendered && background_->readBack(name)) return background_->handDue(false) ? 0 : fail();
  // Nothing new was read back: the end marker rendered nothing (its frame repeats the one
  // before), or the driver is not OpenGL and the screenshot writes the frame at once.
  if (!background_->handDue(true)) return fail();
  if (!background_->hasLast()) return services_.screenShot(name);
  return background_->repeatLast(name) ? 0 : fail();
}

int CGvImageFrameSink::finish(int, double) {
  const int result = background_->finish() ? 0 : fail();
  background_.reset();
  return result;
}

// The writer's failure, told once: the capture ends with it.
int CGvImageFrameSink::fail() {
  if (!failed_) gvLogErrorId(1, "%s", background_->failure().c_str());
  failed_ = true;
  return -1;
}

int gvDemoCaptureLoop(SGvDemo& demo, const std::string& prefix, double rate, IGvDemoPlayServices& services,
                      IGvFrameSink& sink) {
  gvLog(GVLOG_INFO, "Start capturing: basename='%s' fps=%f", prefix.c_str(), rate);
  if (sink.begin(demo, rate) != 0) return -1;
  SGvDemoPlayState state;
  state.start = 0;
  ProgressLine progress(gvDemoEndTime(demo), rate);
  int n = 0;
  int result = 0;
  while (services.deviceRunning()) {
    if (services.escapePressed() || state.done) break;
    const auto t = static_cast<std::int32_t>(n * 1000.0 / rate);
    const std::int32_t music = state.music;
    services.holdClock(t);
    gvDemoStep(demo, state, t, services);
    if (state.music != music) sink.musicStarted(state.part, t);
    const std::string name = gvCaptureFileName(prefix, n);
    if (sink.writeFrame(n, t, name, !state.done) != 0) {
      result = -1;
      break;
    }
    gvLog(GVLOG_INFO, "Frame %5d; time %6d ; %s", n, t, sink.frameName(prefix, n).c_str());
    progress.update(n, t);
    ++n;
  }
  services.releaseClock();
  if (sink.finish(n, rate) != 0) result = -1;
  return result;
}
