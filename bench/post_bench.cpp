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

// Depth of field and gamma.
namespace {

// Linear to sRGB over the whole picture; goal: at most 1.2 times the trivial pass.
void BM_Gamma(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  const gv::CGvPostEffect* gamma = context()->getGamma();
  if (!gamma) return state.SkipWithError("the gamma pass is not loaded");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::ITexture* input = driver->findTexture("BackRTT[0]");
  irr::video::ITexture* output = driver->findTexture("BackRTT[1]");
  gv::bench::compareWithTrivialPass(state, input, output, [&] {
    driver->setRenderTarget(output, false, false);
    gamma->draw(gvManager()->getRenderServices(), input);
  });
}
BENCHMARK(BM_Gamma)->Unit(benchmark::kMillisecond);

// The physical depth of field: the circle-of-confusion pass and the two blurs (25 taps each).
void BM_DepthOfField(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  gv::CGvPostDof* dof = context()->getDof();
  if (!dof) return state.SkipWithError("the depth-of-field passes are not loaded");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::ITexture* source = driver->findTexture("BackRTT[0]");
  irr::video::ITexture* output = driver->findTexture("BackRTT[1]");
  irr::video::ITexture* work = driver->findTexture("BackRTT[2]");
  irr::video::ITexture* depth = driver->findTexture("DepthRTT");
  gv::bench::compareWithTrivialPass(state, source, output,
                                    [&] { dof->renderPhysical(output, source, depth, work); });
}
BENCHMARK(BM_DepthOfField)->Unit(benchmark::kMillisecond);

}  // namespace
