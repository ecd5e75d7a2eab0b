// Demo playback and capture costs at 1280x720 on a scene of 200 spheres, each against a
// baseline measured in the same run, the two alternating so that both see the same machine
// load. Needs an OpenGL display:
//   xvfb-run -a -s "-screen 0 1280x800x24" bin/demo_bench
//
// BM_CaptureReadback: image capture as the demo capture does it (frames read back through
// pixel buffers and written as BMP files by the background writer while the next frames
// render) against the plain way: after each frame a synchronous screenshot (glReadPixels,
// the BMP encoding and the file write, all on the render thread). The two alternate in runs
// of frames rather than frame by frame, so that our writer's work stays inside our own run
// instead of landing in the baseline's frames; our run's time includes writing its last
// frames. "vs_sync_readback" is the synchronous frame time over ours (goal: at least 1.5);
// "sync_write_ms", the screenshot's conversion and file write within the synchronous frame,
// is what the writer thread can hide at best.
// BM_DemoStep: a real-time demo step (clock, part switches, camera-shader and fader windows,
// the music's position, a 2D queue of 500 boxes and lines drawn over the frame) against a bare
// gvSync of the same scene. "vs_bare_sync" is our frame
// time over the bare one (goal: at most 1.05).
#include "baseline.h"
#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "demo/demo_player.h"
#include "demo/engine_demo_services.h"
#include "entities/draw2d.h"
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;

bool startEngineWithScene() {
  if (!gv::platform::hasDisplay()) return false;
  gvApplyEnvironment(SGvEnvironment{});
  gvLogSetLevel(GVLOG_ERROR);
  SGvSetupParams p;
  p.baseDirectory = GAVO_BENCH_BASE_DIRECTORY;
  p.width = 1280;
  p.height = 720;
  p.vsync = 0;
  if (gvEngineStart(p) != 0) return false;
  gv::gvInstall2DQueue();
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  irr::scene::IMesh* sphere = scene->getGeometryCreator()->createSphereMesh(4.0f, 40, 40);
  for (int row = 0; row < kRows; ++row)
    for (int column = 0; column < kColumns; ++column) {
      const irr::core::vector3df position((column - kColumns / 2 + 0.5f) * 9.0f, (row - kRows / 2 + 0.5f) * 9.0f,
                                          120.0f);
      irr::scene::IMeshSceneNode* node = scene->addMeshSceneNode(sphere, nullptr, -1, position);
      node->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    }
  sphere->drop();
  gvEngine().backdrop = irr::video::SColor(0xFF203040);
  return true;
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Frames per run of each way; the runs alternate.
constexpr int kCaptureRun = 16;

// A folder of its own for the frames written, removed with it. Frame names repeat every few
// frames, so the files stay a handful whatever the run's length.
class CaptureFolder {
 public:
  CaptureFolder()
      : path_(std::filesystem::temp_directory_path() / ("gavo-capture-bench-" + std::to_string(getpid()))) {
    std::filesystem::create_directories(path_);
  }
  ~CaptureFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  std::string frame(const char* prefix, int n) const { return gvCaptureFileName((path_ / prefix).string(), n % 8); }

 private:
  std::filesystem::path path_;
};

// Seconds per frame of a run of image capture through the demo capture's sink, its start and
// the writing of its last frames included; -1 when a frame could not be written.
double capturedRun(IGvFrameSink& sink, const CaptureFolder& folder) {
  gv::bench::Stopwatch watch;
  const SGvDemo demo;
  int failed = sink.begin(demo, 30.0);
  for (int n = 0; n < kCaptureRun && failed == 0; ++n) {
    gvSync();
    failed = sink.writeFrame(n, 0, folder.frame("ours", n), true);
  }
  failed |= sink.finish(kCaptureRun, 30.0);
  return failed == 0 ? watch.seconds() / kCaptureRun : -1.0;
}

// The same frames, each read back and written with a synchronous screenshot. `writing` gets
// the seconds per frame spent in the screenshot's conversion and file write alone: the most
// a writer thread can take off the frame.
double screenshotRun(const CaptureFolder& folder, double& writing) {
  gv::bench::Stopwatch watch;
  double written = 0.0;
  int failed = 0;
  for (int n = 0; n < kCaptureRun && failed == 0; ++n) {
    gvSync();
    gv::bench::Stopwatch write;
    failed = gvScreenShot(folder.frame("sync", n).c_str());
    written += write.seconds();
  }
  writing = written / kCaptureRun;
  return failed == 0 ? watch.seconds() / kCaptureRun : -1.0;
}

void BM_CaptureReadback(benchmark::State& state) {
  if (!startEngineWithScene()) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  const CaptureFolder folder;
  CGvImageFrameSink sink(gvEngineDemoServices());
  double writing = 0.0;
  bool written = capturedRun(sink, folder) > 0 && screenshotRun(folder, writing) > 0;  // warm-up
  std::vector<double> ours, sync, writes;
  bool oursFirst = true;
  for (auto _ : state) {
    if (!written) break;
    const double before = oursFirst ? 0 : screenshotRun(folder, writing);
    ours.push_back(capturedRun(sink, folder));
    sync.push_back(oursFirst ? screenshotRun(folder, writing) : before);
    writes.push_back(writing);
    oursFirst = !oursFirst;
    written = ours.back() > 0 && sync.back() > 0;
    state.SetIterationTime(std::max(ours.back(), 0.0) * kCaptureRun);
  }
  gvEngineStop();
  if (!written) return state.SkipWithError("a captured frame could not be written");
  state.counters["frame_ms"] = 1000.0 * median(ours);
  state.counters["sync_frame_ms"] = 1000.0 * median(sync);
  state.counters["sync_write_ms"] = 1000.0 * median(writes);
  state.counters["vs_sync_readback"] = median(sync) / median(ours);
}
BENCHMARK(BM_CaptureReadback)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(15.0);

// A demo of three parts without scenes (the spheres stay on screen) with camera-shader and
// fader windows; the clock runs on the engine timer.
SGvDemo windowedDemo() {
  SGvDemo demo;
  for (std::int32_t time : {0, 1000000, 2000000, 3000000}) {
    SGvDemoPart part;
    part.time = time;
    part.baseTime = time;
    for (int i = 0; i < kGvDemoMaxShaders; ++i) {
      SGvDemoShader shader;
      shader.time = time + i * 1000;
      shader.length = 500;
      part.shaders.push_back(shader);  // no camera effect: skipped each step
    }
    for (int i = 0; i < kGvDemoMaxFaders; ++i) {
      SGvDemoFader fader;
      fader.time = time + 5000000;
      part.faders.push_back(fader);
    }
    demo.parts.push_back(part);
  }
  return demo;
}

// What a demo's script queues for one frame: small boxes and lines, alternating, over the
// frame.
void queue2DEntries(int count) {
  for (int i = 0; i < count; ++i) {
    const std::int32_t x = (i * 37) % 1240, y = (i * 53) % 680;
    if (i % 2 == 0)
      gv::queue2DBox(x, y, x + 40, y + 40, 0x80ffffffu);
    else
      gv::queue2DLine(x, y, x + 40, y + 40, 0xffff8000u);
  }
}

void BM_DemoStep(benchmark::State& state) {
  if (!startEngineWithScene()) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  SGvDemo demo = windowedDemo();
  IGvDemoPlayServices& services = gvEngineDemoServices();
  SGvDemoPlayState play;
  play.start = gvTimeMs();
  bool drained = true;  // each step's frame drew the whole queue
  auto step = [&] {
    gv::bench::Stopwatch watch;
    queue2DEntries(500);
    gvDemoStep(demo, play, -1, services);
    drained = drained && gv::queued2DCount() == 0;
    return watch.seconds();
  };
  auto bare = [] {
    gv::bench::Stopwatch watch;
    gvSync();
    return watch.seconds();
  };
  for (int warm = 0; warm < 3; ++warm) {
    step();
    bare();
  }
  std::vector<double> ours, sync;
  bool oursFirst = true;
  for (auto _ : state) {
    const double before = oursFirst ? 0 : bare();
    ours.push_back(step());
    sync.push_back(oursFirst ? bare() : before);
    oursFirst = !oursFirst;
    state.SetIterationTime(ours.back());
  }
  state.counters["step_ms"] = 1000.0 * median(ours);
  state.counters["sync_ms"] = 1000.0 * median(sync);
  state.counters["vs_bare_sync"] = median(ours) / median(sync);
  gvEngineStop();
  if (!drained) state.SkipWithError("the frame did not draw the 2D queue");
}
BENCHMARK(BM_DemoStep)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
