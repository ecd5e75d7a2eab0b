// Frame time of a scene of 200 mesh nodes (spheres of about 3200 triangles each from
// Irrlicht's geometry creator) drawn by the engine's frame, gvSync, through the renderer
// manager's simple renderer, against Irrlicht's own frame (begin scene, drawAll of the same
// scene manager, GUI, end scene) in the same run. The two frames alternate so that both see
// the same machine load; "vs_irrlicht_frame" is our median frame time over Irrlicht's (goal:
// at most 1.10). Needs an OpenGL display: xvfb-run -a -s "-screen 0 1280x800x24" bin/frame_bench
#include "baseline.h"
#include "context/engine.h"
#include "core/environment.h"
#include "platform/process.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

constexpr int kColumns = 20;
constexpr int kRows = 10;

bool startEngineWithScene() {
  if (!gv::platform::hasDisplay()) return false;
  gvApplyEnvironment(SGvEnvironment{});
  SGvSetupParams p;
  p.baseDirectory = GAVO_BENCH_BASE_DIRECTORY;
  p.width = 1280;
  p.height = 720;
  p.vsync = 0;
  if (gvEngineStart(p) != 0) return false;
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

// Irrlicht alone: what an Irrlicht program's loop does for one frame.
void irrlichtFrame() {
  SGvEngine& e = gvEngine();
  e.device->run();
  e.driver->beginScene(true, true, e.backdrop);
  e.sceneManager->drawAll();
  e.gui->drawAll();
  e.driver->endScene();
}

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

double timed(void (*frame)()) {
  gv::bench::Stopwatch watch;
  frame();
  return watch.seconds();
}

void BM_GvSyncFrame(benchmark::State& state) {
  if (!startEngineWithScene()) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  for (int warm = 0; warm < 3; ++warm) {
    gvSync();
    irrlichtFrame();
  }
  std::vector<double> ours, irrlicht;
  bool oursFirst = true;  // the order alternates, so that neither frame always follows the other
  for (auto _ : state) {
    const double before = oursFirst ? 0 : timed(irrlichtFrame);
    ours.push_back(timed(gvSync));
    irrlicht.push_back(oursFirst ? timed(irrlichtFrame) : before);
    oursFirst = !oursFirst;
    state.SetIterationTime(ours.back());
  }
  // Medians: on a shared machine a few frames wait for the processor, whichever path drew them.
  state.counters["frame_ms"] = 1000.0 * median(ours);
  state.counters["irrlicht_frame_ms"] = 1000.0 * median(irrlicht);
  state.counters["vs_irrlicht_frame"] = median(ours) / median(irrlicht);
  gvEngineStop();
}
BENCHMARK(BM_GvSyncFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
