// Demo playback and capture costs at 1280x720 on a scene of 200 spheres, each against a
// baseline measured in the same run, the two alternating frame by frame so that both see the
// same machine load. Needs an OpenGL display:
//   xvfb-run -a -s "-screen 0 1280x800x24" bin/demo_bench
//
// BM_CaptureReadback: a captured frame (render, read back, write the pixels to a file) with
// the frames read through pixel buffers two frames behind, against the same frame read with
// a plain synchronous glReadPixels. "vs_sync_readback" is the synchronous frame time over
// ours (goal: at least 1.5).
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
#include "engine/frame_readback.h"
#include "entities/draw2d.h"
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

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

// One captured frame through `reader`: rendered, the frame due handed out and written.
class CaptureFrame {
 public:
  CaptureFrame(int depth, std::FILE* file) : reader_(depth), file_(file) {}
  double run() {
    gv::bench::Stopwatch watch;
    gvSetFrameReader([this](irr::video::IVideoDriver* driver) { reader_.queue(driver); });
    gvSync();
    if (reader_.take(frame_)) {
      std::rewind(file_);
      std::fwrite(frame_.bgra.data(), 1, frame_.bgra.size(), file_);
    }
    return watch.seconds();
  }
  void release() { reader_.release(); }

 private:
  gv::engine::FrameReadback reader_;
  gv::engine::ReadFrame frame_;
  std::FILE* file_;
};

void BM_CaptureReadback(benchmark::State& state) {
  if (!startEngineWithScene()) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  std::FILE* file = std::tmpfile();
  CaptureFrame buffered(2, file), synchronous(0, file);
  for (int warm = 0; warm < 4; ++warm) {
    buffered.run();
    synchronous.run();
  }
  std::vector<double> ours, sync;
  bool oursFirst = true;
  for (auto _ : state) {
    // The buffered reader's frames in flight are its own: alternating the readers per frame
    // keeps each ring in step, as each owns its buffers.
    const double before = oursFirst ? 0 : synchronous.run();
    ours.push_back(buffered.run());
    sync.push_back(oursFirst ? synchronous.run() : before);
    oursFirst = !oursFirst;
    state.SetIterationTime(ours.back());
  }
  gvSetFrameReader(nullptr);
  buffered.release();
  synchronous.release();
  std::fclose(file);
  state.counters["frame_ms"] = 1000.0 * median(ours);
  state.counters["sync_frame_ms"] = 1000.0 * median(sync);
  state.counters["vs_sync_readback"] = median(sync) / median(ours);
  gvEngineStop();
}
BENCHMARK(BM_CaptureReadback)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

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
