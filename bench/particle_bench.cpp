// Particles each frame. Simulation: 100,000 live particles moved by one emitter update
// (velocity, resistance and gravity; and with the curl-noise field as well), goal under 4 ms,
// reported in ns per particle and against a plain loop that only adds velocity x dt to
// position over an array of the same size in the same run ("vs_plain_loop"). Drawing: the same
// 100,000 particles as camera-facing sprites in instanced draws (two nodes' worth: a node draws
// at most 65,536) against one ordinary draw of the quads built on the CPU, frames alternating
// ("vs_prebuilt_quads", goal at most 1). Drawing needs an OpenGL display:
// xvfb-run -a -s "-screen 0 1280x800x24" bin/particle_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "baseline.h"
#include "context/engine.h"
#include "core/environment.h"
#include "effects/runtime/curl_noise.h"
#include "engine/instanced_particles.h"
#include "entities/emitters.h"
#include "platform/process.h"
#include "scenegraph/fx_emitter.h"

namespace {

constexpr irr::u32 kParticles = 100000;

void fill(gv::CGvFxEmitter& emitter) {
  for (irr::u32 i = 0; i < kParticles; ++i) {
    const float x = static_cast<float>(i % 100), y = static_cast<float>((i / 100) % 100),
                z = static_cast<float>(i / 10000);
    emitter.addParticle(x, y, z, 0, 1e6f);
  }
}

void BM_SimulateParticles(benchmark::State& state) {
  const bool curl = state.range(0) != 0;
  if (curl) gv::gvSetCurlNoise(gv::gvBuildCurlNoisePeriodic());
  gv::CGvFxEmitter emitter;
  emitter.init(kParticles, false);
  emitter.setBirthRate(0);
  emitter.setGravity(0, -9.8f, 0);
  emitter.setResistance(0.5f, 0);
  if (curl) emitter.setCurlNoisePower(1);
  irr::u32 now = 1000;
  emitter.update(now);
  fill(emitter);
  gv::bench::Stopwatch watch;
  for (auto _ : state) {
    emitter.update(now += 16);
    benchmark::ClobberMemory();
  }
  const double perFrame = watch.seconds() / static_cast<double>(state.iterations());

  std::vector<gv::SGvVec4> positions(kParticles, gv::SGvVec4{1, 2, 3, 1}), velocities(kParticles, gv::SGvVec4{0, 1, 0, 0});
  const double plainRate = gv::bench::runsPerSecond([&] {
    const float dt = 0.016f;
    for (irr::u32 i = 0; i < kParticles; ++i) {
      positions[i].X += velocities[i].X * dt, positions[i].Y += velocities[i].Y * dt;
      positions[i].Z += velocities[i].Z * dt, positions[i].W += velocities[i].W * dt;
    }
    benchmark::DoNotOptimize(positions.data());
    benchmark::ClobberMemory();
  });
  state.counters["ms_per_frame"] = 1000.0 * perFrame;
  state.counters["ns_per_particle"] = 1e9 * perFrame / kParticles;
  state.counters["vs_plain_loop"] = perFrame * plainRate;
  state.counters["alive"] = emitter.getAliveCount();
  if (curl) gv::gvReleaseCurlNoise();
}
BENCHMARK(BM_SimulateParticles)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

double median(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

void BM_DrawParticles(benchmark::State& state) {
  if (!gv::platform::hasDisplay()) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  if (chdir(GAVO_SOURCE_DIR "/data") != 0) return state.SkipWithError("no data folder");
  gvApplyEnvironment(SGvEnvironment{});
  SGvSetupParams p;
  p.baseDirectory = GAVO_BENCH_BASE_DIRECTORY;
  p.width = 1280;
  p.height = 720;
  p.vsync = 0;
  if (gvEngineStart(p) != 0) return state.SkipWithError("the engine does not start");
  SGvEngine& e = gvEngine();
  e.sceneManager->getActiveCamera()->setPosition({50, 50, -80});
  e.sceneManager->getActiveCamera()->setTarget({50, 50, 5});
  if (gv::makeFxEmitter(1, "", 1, 1, 1) != 0 || gv::setFxEmitterDefaultEffect(1) != 0 ||
      gv::setFxEmitterParticleSize(1, 0.5f) != 0) {
    gvEngineStop();
    return state.SkipWithError("the particle effect does not build");
  }
  auto* node = static_cast<gv::CGvParticleSystemSceneNode*>(gv::findFxEmitter(1));
  gv::CGvFxEmitter& emitter = *node->getEmitter();
  emitter.update(1000);
  fill(emitter);
  std::vector<float> instances(static_cast<std::size_t>(kParticles) * gv::kGvParticleFloats);
  emitter.copyParticles(instances.data(), kParticles);
  irr::video::SMaterial plain;
  plain.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
  plain.Lighting = false;
  plain.ZWriteEnable = false;
  plain.setTexture(0, e.driver->getTexture("textures/GvDefaultParticle.png"));
  const irr::u32 half = kParticles / 2;
  auto instanced = [&] {
    e.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    e.sceneManager->getActiveCamera()->render();
    gv::engine::drawParticleInstances(e.driver, node->getMaterial(0), instances.data(), half);
    gv::engine::drawParticleInstances(e.driver, node->getMaterial(0), instances.data() + half * gv::kGvParticleFloats,
                                      kParticles - half);
    e.driver->endScene();
  };
  auto prebuilt = [&] {
    e.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    e.sceneManager->getActiveCamera()->render();
    gv::engine::drawParticleQuadsPrebuilt(e.driver, plain, instances.data(), kParticles, 1.0f);
    e.driver->endScene();
  };
  auto timed = [](auto& frame) {
    gv::bench::Stopwatch watch;
    frame();
    return watch.seconds();
  };
  for (int warm = 0; warm < 3; ++warm) instanced(), prebuilt();
  std::vector<double> ours, theirs;
  bool oursFirst = true;
  for (auto _ : state) {
    const double before = oursFirst ? 0 : timed(prebuilt);
    ours.push_back(timed(instanced));
    theirs.push_back(oursFirst ? timed(prebuilt) : before);
    oursFirst = !oursFirst;
    state.SetIterationTime(ours.back());
  }
  state.counters["instanced_ms"] = 1000.0 * median(ours);
  state.counters["prebuilt_ms"] = 1000.0 * median(theirs);
  state.counters["vs_prebuilt_quads"] = median(ours) / median(theirs);
  gvEngineStop();
}
BENCHMARK(BM_DrawParticles)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3.0);

}  // namespace
