// The post-processing passes on the OpenGL driver at 1280 x 720 (needs a display: xvfb-run),
// each against a bare full-screen pass of a trivial program drawn into the same target in the
// same run ("vs_trivial_pass": pass time / trivial time). Every measured draw waits for the GPU
// (glFinish), so the times are the passes' real cost. The per-pass times on llvmpipe stand
// next to the trivial pass's ("ms_trivial_pass") so that a run on a GPU can be compared.
#include "baseline.h"
#include "context/engine.h"
#include "context/manager.h"
#include "core/environment.h"
#include "engine/gl_access.h"
#include "platform/process.h"
#include "renderer/post_effect.h"
#include "renderer/renderer_ctx_adv.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kWidth = 1280, kHeight = 720;

const char* const kTrivialPass =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "sampler2D Source : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Source, uv); }\n";

gv::CGvRendererCtxAdv* context() { return dynamic_cast<gv::CGvRendererCtxAdv*>(gvEngine().rendererCtx); }

gv::test::TempDir& runFolder() {
  static gv::test::TempDir folder;
  return folder;
}

// The engine with the light pre-pass and its post objects, its shaders seen from a base
// directory of the run's own (which takes the compiled-shader cache).
bool startEngine() {
  if (gvEngineReady() && context()) return true;
  if (!gv::platform::hasDisplay()) return false;
  gvApplyEnvironment(SGvEnvironment{});
  SGvSetupParams p;
  p.width = kWidth;
  p.height = kHeight;
  p.vsync = 0;
  std::error_code ignored;
  std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/shaders",
                                            runFolder().file("shaders"), ignored);
  p.baseDirectory = runFolder().path() + "/";
  return gvEngineStart(p) == 0 && context();
}

// The trivial pass: one texture read per pixel.
const gv::CGvPostEffect& trivialPass() {
  static gv::CGvPostEffect pass;
  if (!pass.isLoaded()) {
    const std::string file = runFolder().file("TrivialPass.hlsl");
    std::ofstream(file) << kTrivialPass;
    pass.load(gvManager()->getEffectManager(), file.c_str());
  }
  return pass;
}

}  // namespace

namespace gv::bench {

// Times `pass` (which sets its own targets) against the trivial pass from `input` into
// `output`, in turns, and reports both and their ratio.
template <typename Pass>
void compareWithTrivialPass(benchmark::State& state, irr::video::ITexture* input, irr::video::ITexture* output,
                            Pass&& pass) {
  const CGvPostEffect& trivial = trivialPass();
  if (!trivial.isLoaded() || !input || !output) return state.SkipWithError("the trivial pass or a target is missing");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  IGvRenderServices* services = gvManager()->getRenderServices();
  auto trivialDraw = [&] {
    driver->setRenderTarget(output, false, false);
    trivial.draw(services, input);
    engine::finishGl();
  };
  auto passDraw = [&] {
    pass();
    engine::finishGl();
  };
  driver->beginScene(false, false);
  passDraw();  // compiles and warms both
  trivialDraw();
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    Stopwatch watch;
    passDraw();
    ours += watch.seconds();
    Stopwatch other;
    trivialDraw();
    baseline += other.seconds();
  }
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
  const double runs = static_cast<double>(state.iterations());
  state.counters["ms_per_pass"] = ours / runs * 1e3;
  state.counters["ms_trivial_pass"] = baseline / runs * 1e3;
  state.counters["vs_trivial_pass"] = ours / baseline;
}

}  // namespace gv::bench

namespace {

// The baseline against itself: shows the noise of the ratio on this machine.
void BM_TrivialPass(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::ITexture* input = driver->findTexture("BackRTT[0]");
  irr::video::ITexture* output = driver->findTexture("BackRTT[1]");
  const gv::CGvPostEffect& trivial = trivialPass();
  gv::bench::compareWithTrivialPass(state, input, output, [&] {
    driver->setRenderTarget(output, false, false);
    trivial.draw(gvManager()->getRenderServices(), input);
  });
}
BENCHMARK(BM_TrivialPass)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Glow with radius 48 (every level, full weight) from a half-size picture onto a full-size one,
// as the light pre-pass runs it; with light streaks as a second figure.
void BM_Glow(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::ITexture* input = driver->findTexture("HalfScreen[2]");
  irr::video::ITexture* output = driver->findTexture("BackRTT[1]");
  gv::CGvPostGlow* glow = context()->getGlow();
  if (!glow) return state.SkipWithError("the context has no glow");
  const bool streaks = state.range(0) != 0;
  gv::bench::compareWithTrivialPass(state, input, output, [&] { glow->render(output, input, 48, 1, streaks); });
}
BENCHMARK(BM_Glow)->Arg(0)->Arg(1)->ArgName("streaks")->Unit(benchmark::kMillisecond);

}  // namespace
