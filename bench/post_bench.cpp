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
#include "renderer/post_antialias.h"
#include "renderer/post_effect.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/post_smaa.h"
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

// Temporal anti-aliasing: one frame's blend of the current picture with the history (weight
// code 0, eight-sample jitter: an eighth of the new frame) plus the copy of the result into
// the history, as the renderers run it every frame. The reprojected variant also rebuilds each
// pixel's view point from the depth buffer and clamps the history to its 3x3 neighbourhood.

namespace {

void temporalBlend(benchmark::State& state, irr::s32 blending) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  gv::CGvPostAntialias antialias(context()->getServices(), nullptr);
  if (!antialias.init((std::string(GAVO_SOURCE_DIR) + "/data/shaders/BlendAntialias.hlsl").c_str()))
    return state.SkipWithError("BlendAntialias.hlsl did not build");
  gv::SGvAntiAliasSettings settings;
  settings.Blending = blending;
  settings.Jitter = 3;
  irr::video::ITexture* back[4] = {driver->findTexture("BackRTT[0]"), driver->findTexture("BackRTT[1]"),
                                   driver->findTexture("BackRTT[2]"), driver->findTexture("BackRTT[3]")};
  gv::bench::compareWithTrivialPass(state, back[0], back[1], [&] {
    antialias.render(settings, back[1], back[0], back[2], back[3], false, false, false);
  });
}

void BM_TemporalBlend(benchmark::State& state) { temporalBlend(state, 1); }
BENCHMARK(BM_TemporalBlend)->Unit(benchmark::kMillisecond);

void BM_TemporalBlendReprojected(benchmark::State& state) { temporalBlend(state, 2); }
BENCHMARK(BM_TemporalBlendReprojected)->Unit(benchmark::kMillisecond);
}  // namespace

// Morphological anti-aliasing: the three passes together on a picture full of slanted edges
// (the real sequence, weights only where the stencil marks edges), and each pass by itself
// (the weights pass then runs on every pixel).

namespace {

// A chequerboard of 40-pixel cells turned by 20 degrees, two greys.
const char* const kTurnedBoard =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  float2 p = uv * float2(1280, 720);\n"
    "  float2 q = float2(0.9397 * p.x - 0.3420 * p.y, 0.3420 * p.x + 0.9397 * p.y) / 40;\n"
    "  return frac(0.5 * (floor(q.x) + floor(q.y))) > 0.25 ? float4(0.8, 0.8, 0.8, 1) : float4(0.2, 0.2, 0.2, 1);\n"
    "}\n";

// The targets: the picture, the result (edges first), the weights, and a spare output.
struct SmaaTargets {
  irr::video::ITexture* source;
  irr::video::ITexture* target;
  irr::video::ITexture* work;
  irr::video::ITexture* spare;
};

SmaaTargets smaaTargets() {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  return {driver->findTexture("BackRTT[0]"), driver->findTexture("BackRTT[1]"), driver->findTexture("BackRTT[2]"),
          driver->findTexture("BackRTT[3]")};
}

// The engine's file list; the source is never linear here, so the trivial pass stands in for
// the gamma pass, which belongs to another part of the post-processing.
gv::SGvRendererFileList smaaFiles() {
  gv::SGvRendererFileList files;
  for (const char* name : gv::kRendererFileNames) files.Files.push_back(name);
  trivialPass();
  files.Files[gv::EGVRF_GAMMA] = runFolder().file("TrivialPass.hlsl").c_str();
  return files;
}

gv::CGvPostSMAA& benchSmaa() {
  static gv::CGvPostSMAA smaa(gvEngine().driver, gvManager()->getVideoDriverExt(), gvManager()->getRenderServices());
  if (!smaa.isReady()) smaa.init(gvManager()->getEffectManager(), smaaFiles());
  return smaa;
}

void drawTurnedBoard(irr::video::ITexture* into) {
  static gv::CGvPostEffect board;
  if (!board.isLoaded()) {
    const std::string file = runFolder().file("TurnedBoard.hlsl");
    std::ofstream(file) << kTurnedBoard;
    board.load(gvManager()->getEffectManager(), file.c_str());
  }
  irr::video::IVideoDriver* driver = gvEngine().driver;
  driver->beginScene(false, false);
  driver->setRenderTarget(into, false, false);
  board.draw(gvManager()->getRenderServices(), nullptr);
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
}

void BM_Smaa(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  gv::CGvPostSMAA& smaa = benchSmaa();
  const SmaaTargets t = smaaTargets();
  if (!smaa.isReady()) return state.SkipWithError("the anti-aliasing passes did not load");
  drawTurnedBoard(t.source);
  gv::bench::compareWithTrivialPass(state, t.source, t.target,
                                    [&] { smaa.render(t.target, t.source, t.work, false, false); });
}
BENCHMARK(BM_Smaa)->Unit(benchmark::kMillisecond);

// One of the three passes, loaded once, with the pixel size of the screen targets.
const gv::CGvPostEffect& smaaPass(std::size_t index, irr::video::ITexture* target) {
  static gv::CGvPostEffect passes[3];
  const gv::EGvRendererFile names[3] = {gv::EGVRF_SMAA_EDGES, gv::EGVRF_SMAA_WEIGHTS, gv::EGVRF_SMAA_BLENDING};
  gv::CGvPostEffect& pass = passes[index];
  if (!pass.isLoaded()) pass.load(gvManager()->getEffectManager(), gv::gvRendererDataFile(smaaFiles(), names[index]).c_str());
  const irr::core::dimension2du size = target->getSize();
  const float metrics[4] = {1.f / size.Width, 1.f / size.Height, float(size.Width), float(size.Height)};
  pass.setFloats("RtMetrics", metrics, 4);
  return pass;
}

// One pass into the spare target: 0 edges, 1 weights (every pixel), 2 blending.
void BM_SmaaPass(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  gv::CGvPostSMAA& smaa = benchSmaa();
  const SmaaTargets t = smaaTargets();
  if (!smaa.isReady()) return state.SkipWithError("the anti-aliasing passes did not load");
  const auto index = static_cast<std::size_t>(state.range(0));
  const gv::CGvPostEffect& pass = smaaPass(index, t.spare);
  irr::video::IVideoDriver* driver = gvEngine().driver;
  gv::IGvRenderServices* services = gvManager()->getRenderServices();
  const gv::SGvRendererFileList files = smaaFiles();
  irr::video::ITexture* area = driver->getTexture(gv::gvRendererDataFile(files, gv::EGVRF_AREA_TEXTURE).c_str());
  irr::video::ITexture* search = driver->getTexture(gv::gvRendererDataFile(files, gv::EGVRF_SEARCH_TEXTURE).c_str());
  // The earlier passes' results: the whole sequence leaves the weights in work, then the
  // edges are drawn into the target again.
  drawTurnedBoard(t.source);
  driver->beginScene(false, false);
  smaa.render(t.target, t.source, t.work, false, false);
  driver->setRenderTarget(t.target, true, false, irr::video::SColor(0));
  smaaPass(0, t.target).draw(services, t.source);
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
  irr::video::ITexture* const layers[3][6] = {{t.source}, {t.target, area, search}, {t.source, 0, 0, 0, 0, t.work}};
  const irr::u32 counts[3] = {1, 3, 6};
  gv::bench::compareWithTrivialPass(state, t.source, t.spare, [&] {
    driver->setRenderTarget(t.spare, true, false, irr::video::SColor(0));
    pass.drawLayers(services, layers[index], counts[index]);
  });
}
BENCHMARK(BM_SmaaPass)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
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
