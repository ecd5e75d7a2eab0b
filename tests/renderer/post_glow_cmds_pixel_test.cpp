// The command renderer's "DownSample" and "Glow" on the advanced context, on the OpenGL driver:
// a white square marked as glowing (alpha 1) on black gains a halo when the glow runs.
#include <gtest/gtest.h>

#include "core/log.h"
#include "log_lines.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "support/render_command_records.h"
#include "support/render_manager_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;
using test::integer;
using test::shader;
using test::command;

// The picture is 64 by 64; the checks read the centre (32, 32), a point 8 pixels to its right (40,
// 32) and the corner pixel (1, 1).
constexpr irr::u32 kSize = 64;

// Wraps a pixel-shader body in a full-screen pass with an empty GAVO header; `Source` at s0 is its
// only sampler.
std::string pass(const char* pixel) {
  return std::string(
             "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
             "sampler2D Source : register(s0);\n"
             "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
             "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
             "  VsOut o; o.position = position; o.uv = uv; return o;\n"
             "}\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { ") +
         pixel + " }\n";
}
// A square of an eighth of the picture around its centre, its glow mask in alpha.
const char* const kSquarePixel =
    "float inside = all(abs(uv - 0.5) < 0.0625) ? 1 : 0; return float4(inside, inside, inside, inside);";
// Copies the source with v flipped and alpha forced to 1, so the glow mask kept in alpha is
// dropped from the displayed picture.
const char* const kCopyPixel = "return float4(tex2D(Source, float2(uv.x, 1 - uv.y)).rgb, 1);";

struct Fixture : test::RenderManagerStack {
  CGvRendererCtxAdv* ctx = nullptr;
  test::TempDir dir;
  IGvEffect* square = nullptr;
  IGvEffect* copy = nullptr;

  // The device, services and shared targets, without a context.
  bool startServices(std::string& whyNot) {
    // Stops short of the context, so a test can build the advanced context itself from an altered
    // file list.
    return startRenderers(kSize, kSize, irr::video::ECF_A16B16G16R16F, whyNot);
  }
  // Both effects are created even when the context fails; any of the three being null makes the
  // caller skip the test.
  bool start(std::string& whyNot) {
    if (!startServices(whyNot)) return false;
    ctx = createAdvancedContext(whyNot);
    square = effects->createEffect(dir.write("square.fx", pass(kSquarePixel)).c_str(), -1, nullptr, nullptr);
    copy = effects->createEffect(dir.write("copy.fx", pass(kCopyPixel)).c_str(), -1, nullptr, nullptr);
    return ctx && square && copy;
  }
  ~Fixture() {
    for (IGvEffect* effect : {square, copy})
      if (effect) effect->drop();
    if (ctx) ctx->drop();
  }
  // Renders one frame over a black background; the caller drops the returned image.
  irr::video::IImage* frame(IGvRenderer* renderer) {
    return presentFrame(SColor(255, 0, 0, 0), [&] { EXPECT_TRUE(renderer->render(nullptr)); });
  }
};

// Sum of the three channels, 0 to 765: a white pixel gives 765, over the 700 the square must
// reach.
int brightness(irr::video::IImage* image, irr::u32 x, irr::u32 y) {
  const SColor c = image->getPixel(x, y);
  return static_cast<int>(c.getRed() + c.getGreen() + c.getBlue());
}

TEST(GlowCommandPixels, TheGlowCommandAddsAHaloUnderItsCondition) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  // "When" 0 runs the commands whatever the setting; "When" 1 runs them only with GlowOn set, as
  // the Halo column expects.
  const struct {
    const char* What;
    irr::s32 When;
    bool GlowOn;  // the scene's glow setting
    bool Halo;
  } kCases[] = {
      {"always", 0, false, true},
      {"when glow is on, with glow off", 1, false, false},
      {"when glow is on, with glow on", 1, true, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.What);
    SGvRendererSettings& settings = f.ctx->getSettings();
    settings.GlowOn = c.GlowOn ? 1 : 0;
    settings.GlowIntensity = 1;
    settings.GlowRadius = 16;
    // The square goes into BackRTT[0], is halved into HalfScreen[2], and Glow writes its halo back
    // into BackRTT[0] before the copy to Display; with the glow skipped, BackRTT[0] still holds
    // the bare square.
    IGvRenderer* renderer = f.renderers->createRendererCmds(
        f.ctx, {"Lpp.hlsl", "Forward.hlsl",
                {command("Shader", {}, {{"Color0", "BackRTT[0]"}}, {shader(f.square)}),
                 command("DownSample", {{"In", "BackRTT[0]"}}, {{"Out", "HalfScreen[2]"}}, {integer("When", c.When)}),
                 command("Glow", {{"In", "HalfScreen[2]"}}, {{"Out", "BackRTT[0]"}},
                         {integer("When", c.When)}),
                 command("Shader", {{"s0", "BackRTT[0]"}}, {{"Color0", "Display"}}, {shader(f.copy)})}});
    ASSERT_NE(renderer, nullptr);
    irr::video::IImage* shot = f.frame(renderer);
    renderer->drop();
    ASSERT_NE(shot, nullptr);
    if (c.Halo) f.driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/glow_command.png").c_str());
    // The square covers uv 0.4375 to 0.5625, pixels 28 to 35, so column 40 is 5 pixels outside it
    // and only a halo lights it above 20.
    const int centre = brightness(shot, kSize / 2, kSize / 2), beside = brightness(shot, kSize / 2 + 8, kSize / 2),
              corner = brightness(shot, 1, 1);
    shot->drop();
    EXPECT_GT(centre, 700) << "the square";
    EXPECT_EQ(beside > 20, c.Halo) << beside;
    EXPECT_LT(corner, 20);
  }
}

// A Glow whose input is HalfScreen[1] is refused with one logged error, and the frame still
// completes with the square unglowed.
TEST(GlowCommandPixels, TheGlowBufferCannotBeTheGlowInput) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvRenderer* renderer = f.renderers->createRendererCmds(
      f.ctx, {"Lpp.hlsl", "Forward.hlsl",
              {command("Shader", {}, {{"Color0", "BackRTT[0]"}}, {shader(f.square)}),
               command("Shader", {}, {{"Color0", "HalfScreen[1]"}}, {shader(f.square)}),
               command("Glow", {{"In", "HalfScreen[1]"}}, {{"Out", "BackRTT[0]"}}, {}),
               command("Shader", {{"s0", "BackRTT[0]"}}, {{"Color0", "Display"}}, {shader(f.copy)})}});
  ASSERT_NE(renderer, nullptr);
  test::LogLines log;
  irr::video::IImage* shot = f.frame(renderer);
  renderer->drop();
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(log.count("ERROR : CGvPostGlow error: Half Source cannot be set to Texture Half [1]"), 1);
  EXPECT_LT(brightness(shot, kSize / 2 + 8, kSize / 2), 3) << "no glow was added";
  EXPECT_GT(brightness(shot, kSize / 2, kSize / 2), 700) << "the frame went on";
  shot->drop();
}

TEST(GlowContextPixels, AGlowFileThatDoesNotLoadFailsTheContextNamingIt) {
  const struct {
    EGvRendererFile File;
    const char* Message;
  } kCases[] = {
      {EGVRF_GAUSSIAN_BLUR, "ERROR : CGvPostEffect failed to load "},
      {EGVRF_COMPOSE_UP_SAMPLE, "ERROR : CGvPostEffect failed to load "},
      {EGVRF_LIGHT_STREAK_DRAW, "ERROR : CGvPostEffect failed to load "},
      {EGVRF_GLOW_ALPHA_MUL, "ERROR : CGvPostGlow failed to load "},
  };
  // Each case uses a new fixture, so every attempt starts from freshly started services and its
  // own temporary folder.
  for (const auto& c : kCases) {
    SCOPED_TRACE(kRendererFileNames[c.File]);
    Fixture f;
    std::string whyNot;
    if (!f.startServices(whyNot)) GTEST_SKIP() << whyNot;
    SGvRendererFileList files = Fixture::engineFiles();
    // Points one engine file at a path with no file written behind it, so that file alone fails to
    // load.
    files.Files[c.File] = f.dir.file("missing.hlsl").c_str();
    test::LogLines log;
    EXPECT_EQ(f.renderers->createRendererCtxAdv(files), nullptr);
    // The error must name the missing path exactly once, showing the context reports which file
    // stopped it.
    EXPECT_EQ(log.count(std::string(c.Message) + f.dir.file("missing.hlsl")), 1);
  }
}

}  // namespace
}  // namespace gv
