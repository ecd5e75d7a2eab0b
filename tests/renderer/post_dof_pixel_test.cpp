// Depth of field and gamma on the OpenGL driver: a striped picture over a depth buffer whose
// left half lies at the focus and right half far behind it, blurred by the physical lens and
// by the artist's ranges; settings out of range; the sRGB curve; the command renderer's
// "Depth of Field" and "Gamma" commands on the advanced context.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "log_lines.h"
#include "renderer/post_dof.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "renderer/render_commands.h"
#include "support/render_command_records.h"
#include "support/render_manager_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::ITexture;
using irr::video::SColor;
using test::integer;
using test::shader;
using test::command;

constexpr irr::u32 kWidth = 128, kHeight = 96;
constexpr f32 kNaN = std::numeric_limits<f32>::quiet_NaN();
constexpr f32 kFocus = 5, kFar = 50;

// A full-screen pass of the test's own: `pixel` is the body of ps_main(uv).
std::string passSource(const std::string& pixel) {
  return "/*\n[GAVO_BEGIN]\n"
         "// float Near : 0 : pixel\n// float Far : 0 : pixel\n"
         "// float Value : 0 : pixel\n// texture 0 : : clamp_to_edge filterPoint noMipMap\n"
         "[GAVO_END]\n*/\n"
         "float Near; float Far; float Value;\n"
         "sampler2D Source : register(s0);\n"
         "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
         "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
         "  VsOut o; o.position = position; o.uv = uv; return o;\n}\n"
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n" +
         pixel + "\n}\n";
}
// Vertical stripes four pixels wide, white and black.
const std::string kStripesSource =
    "return fmod(floor(uv.x * " + std::to_string(kWidth) + "), 8) < 4 ? float4(1, 1, 1, 1) : float4(0, 0, 0, 1);";
const char* const kStripes = kStripesSource.c_str();
// The view depth: Near on the left half, Far on the right.
const char* const kSplitDepth = "return float4(uv.x < 0.5 ? Near : Far, 0, 0, 1);";
const char* const kConstant = "return float4(Value, Value, Value, 1);";
// Red where a channel of the target in layer 0 is not a finite number, green elsewhere.
const char* const kFiniteProbe =
    "float4 c = tex2D(Source, float2(uv.x, 1 - uv.y));\n"
    "bool bad = any(isnan(c)) || any(isinf(c));\n"
    "return bad ? float4(1, 0, 0, 1) : float4(0, 1, 0, 1);";

struct Fixture : test::RenderManagerStack {
  CGvRendererCtxAdv* ctx = nullptr;
  irr::scene::ICameraSceneNode* camera = nullptr;
  test::TempDir dir;
  ITexture* back[4] = {};
  ITexture* depth = nullptr;

  bool start(std::string& whyNot) {
    if (!startRenderers(kWidth, kHeight, irr::video::ECF_A16B16G16R16F, whyNot)) return false;
    ctx = createAdvancedContext(whyNot);
    if (!ctx) return false;
    const char* names[4] = {"BackRTT[0]", "BackRTT[1]", "BackRTT[2]", "BackRTT[3]"};
    for (u32 i = 0; i < 4; ++i) back[i] = driver->findTexture(names[i]);
    depth = driver->findTexture("DepthRTT");
    // A narrow lens (10 degrees: about 137 mm on 35 mm film) gives a shallow depth of field.
    camera = device->getSceneManager()->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
    camera->setFOV(10.f * irr::core::DEGTORAD);
    return true;
  }
  ~Fixture() {
    if (ctx) ctx->drop();
  }
  // Draws one of the test's passes into `target` (null: the frame buffer).
  void draw(ITexture* target, const char* pixel, f32 value = 0, ITexture* input = nullptr, f32 nearDepth = kFocus,
            f32 farDepth = kFar) {
    CGvPostEffect pass;
    static int made = 0;
    ASSERT_TRUE(pass.load(effects.get(), dir.write("pass" + std::to_string(made++) + ".hlsl", passSource(pixel)).c_str()))
        << effects->getLastError().c_str();
    pass.setFloat("Near", nearDepth);
    pass.setFloat("Far", farDepth);
    pass.setFloat("Value", value);
    driver->setRenderTarget(target, false, false);
    pass.draw(services.get(), input);
  }
  // The striped picture in "BackRTT[0]", the split depth in "DepthRTT".
  void paintScene() {
    draw(back[0], kStripes);
    draw(depth, kSplitDepth);
  }
  // Runs `drawing` inside a frame and returns what it left on the screen (dropped by the caller).
  template <typename Drawing>
  irr::video::IImage* frame(Drawing&& drawing) {
    return presentFrame(SColor(255, 40, 40, 40), [&] {
      ctx->updateFrameValues();
      drawing();
      driver->setRenderTarget(nullptr, false, false);
    });
  }
};

// The largest difference in red along the middle row between two columns.
int contrast(irr::video::IImage* shot, u32 from, u32 to) {
  int low = 255, high = 0;
  for (u32 x = from; x < to; ++x) {
    const int red = static_cast<int>(shot->getPixel(x, kHeight / 2).getRed());
    low = std::min(low, red);
    high = std::max(high, red);
  }
  return high - low;
}
// Stripes on the focused (left) and far (right) half, away from the edge between them.
int focusedContrast(irr::video::IImage* shot) { return contrast(shot, 8, kWidth / 2 - 16); }
int farContrast(irr::video::IImage* shot) { return contrast(shot, kWidth / 2 + 16, kWidth - 8); }

#define START_OR_SKIP(f)                      \
  Fixture f;                                  \
  {                                           \
    std::string whyNot;                       \
    if (!f.start(whyNot)) GTEST_SKIP() << whyNot; \
  }

TEST(PostDofPixels, TheFarHalfIsBlurredAndTheFocusedHalfStaysSharp) {
  START_OR_SKIP(f);
  CGvPostDof* dof = f.ctx->getDof();
  ASSERT_NE(dof, nullptr);
  SGvRendererSettings& settings = f.ctx->getSettings();
  settings.FocalDistance = kFocus;
  settings.FStop = 1;
  settings.FocalRangeMin = 2;
  settings.FocalRangeFocused = kFocus;
  settings.FocalRangeMax = 20;
  struct Case {
    const char* what;
    bool artist;
    f32 radiusScale;
    bool blurred;
  } cases[] = {
      {"physical lens, f/1 focused at 5", false, 1, true},
      {"artist's ranges 2-5-20", true, 1, true},
      {"artist's ranges with radius scale 0", true, 0, false},
  };
  for (const Case& c : cases) {
    irr::video::IImage* shot = f.frame([&] {
      f.paintScene();
      // Straight to the frame buffer, so the picture read back is the pass's output.
      if (c.artist)
        EXPECT_TRUE(dof->renderArtist(nullptr, f.back[0], f.depth, f.back[2], c.radiusScale)) << c.what;
      else
        EXPECT_TRUE(dof->renderPhysical(nullptr, f.back[0], f.depth, f.back[2])) << c.what;
    });
    ASSERT_NE(shot, nullptr);
    if (c.artist && c.blurred) f.driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/dof_artist.png").c_str());
    if (!c.artist) f.driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/dof_physical.png").c_str());
    EXPECT_GT(focusedContrast(shot), 230) << c.what;
    EXPECT_GT(contrast(shot, kWidth / 2 - 8, kWidth / 2), 230) << c.what << ": the background spilled over";
    if (c.blurred)
      EXPECT_LT(farContrast(shot), 90) << c.what;
    else
      EXPECT_GT(farContrast(shot), 230) << c.what;
    shot->drop();
  }
}

// A blurred foreground (left, 1 unit from the camera) spreads over the sharp picture behind it.
TEST(PostDofPixels, ABlurredForegroundSpillsOverTheFocusedPicture) {
  START_OR_SKIP(f);
  CGvPostDof* dof = f.ctx->getDof();
  ASSERT_NE(dof, nullptr);
  SGvRendererSettings& settings = f.ctx->getSettings();
  settings.FocalDistance = kFocus;
  settings.FStop = 1;
  irr::video::IImage* shot = f.frame([&] {
    f.draw(f.back[0], kStripes);
    f.draw(f.depth, kSplitDepth, 0, nullptr, 1.f, kFocus);
    EXPECT_TRUE(dof->renderPhysical(nullptr, f.back[0], f.depth, f.back[2]));
  });
  ASSERT_NE(shot, nullptr);
  EXPECT_LT(focusedContrast(shot), 90) << "the foreground is blurred";
  EXPECT_GT(farContrast(shot), 230) << "the focused half, away from the edge";
  EXPECT_LT(contrast(shot, kWidth / 2, kWidth / 2 + 6), 200) << "the foreground reaches over the edge";
  shot->drop();
}

// Settings a scene channel or script can produce: no blur pass may write a non-finite value.
TEST(PostDofPixels, SettingsOutOfRangeNeverWriteNaN) {
  START_OR_SKIP(f);
  CGvPostDof* dof = f.ctx->getDof();
  ASSERT_NE(dof, nullptr);
  const f32 inf = std::numeric_limits<f32>::infinity();
  struct Case {
    const char* what;
    bool artist;
    f32 focus, fStop, rangeMin, rangeFocused, rangeMax, radiusScale;
  } cases[] = {
      {"zero f-stop", false, kFocus, 0, 0, 0, 0, 1},
      {"focus at 0, negative f-stop", false, 0, -2, 0, 0, 0, 1},
      {"NaN focus and f-stop", false, kNaN, kNaN, 0, 0, 0, 1},
      {"infinite focus", false, inf, 2, 0, 0, 0, 1},
      {"empty ranges", true, 0, 0, kFocus, kFocus, kFocus, 1},
      {"reversed ranges", true, 0, 0, 20, kFocus, 2, 1},
      {"NaN ranges and radius scale", true, 0, 0, kNaN, kNaN, kNaN, kNaN},
      {"negative radius scale", true, 0, 0, 2, kFocus, 20, -4},
  };
  for (const Case& c : cases) {
    SGvRendererSettings& settings = f.ctx->getSettings();
    settings.FocalDistance = c.focus;
    settings.FStop = c.fStop;
    settings.FocalRangeMin = c.rangeMin;
    settings.FocalRangeFocused = c.rangeFocused;
    settings.FocalRangeMax = c.rangeMax;
    irr::video::IImage* shot = f.frame([&] {
      f.paintScene();
      if (c.artist)
        dof->renderArtist(f.back[1], f.back[0], f.depth, f.back[2], c.radiusScale);
      else
        dof->renderPhysical(f.back[1], f.back[0], f.depth, f.back[2]);
      f.draw(nullptr, kFiniteProbe, 0, f.back[1]);
    });
    ASSERT_NE(shot, nullptr);
    u32 bad = 0;
    for (u32 y = 0; y < kHeight; ++y)
      for (u32 x = 0; x < kWidth; ++x) bad += shot->getPixel(x, y).getRed() > 128;
    EXPECT_EQ(bad, 0u) << c.what;
    EXPECT_GT(shot->getPixel(kWidth / 2, kHeight / 2).getGreen(), 128) << c.what << ": the probe drew";
    shot->drop();
  }
}

TEST(PostDofPixels, TexturesThatCannotWorkAreRefused) {
  START_OR_SKIP(f);
  CGvPostDof* dof = f.ctx->getDof();
  ASSERT_NE(dof, nullptr);
  struct Case {
    const char* what;
    ITexture *output, *source, *depth, *work;
    const char* message;
  } cases[] = {
      {"no work texture", f.back[1], f.back[0], f.depth, nullptr, "CGvPostDof: missing work texture"},
      {"no depth", f.back[1], f.back[0], nullptr, f.back[2], "CGvPostDof: missing depth texture"},
      {"output is the source", f.back[0], f.back[0], f.depth, f.back[2], "must be four different textures"},
      {"work is the source", f.back[1], f.back[0], f.depth, f.back[0], "must be four different textures"},
  };
  for (const Case& c : cases) {
    test::LogLines log;
    EXPECT_FALSE(dof->renderPhysical(c.output, c.source, c.depth, c.work)) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
  }
}

// The exact sRGB curve, with values a float target can hold but a display cannot.
TEST(PostDofPixels, GammaEncodesLinearLightAsSrgb) {
  START_OR_SKIP(f);
  const CGvPostEffect* gamma = f.ctx->getGamma();
  ASSERT_NE(gamma, nullptr);
  struct Case {
    f32 linear;
    f32 srgb;
  } cases[] = {{0.5f, 0.7354f}, {0.2f, 0.4845f}, {0.002f, 0.02584f}, {0, 0}, {1, 1}, {4, 1}, {-1, 0}, {kNaN, 0}};
  for (const Case& c : cases) {
    irr::video::IImage* shot = f.frame([&] {
      f.draw(f.back[0], kConstant, c.linear);
      f.driver->setRenderTarget(nullptr, false, false);
      gamma->draw(f.services.get(), f.back[0]);
    });
    ASSERT_NE(shot, nullptr);
    const SColor pixel = shot->getPixel(kWidth / 2, kHeight / 2);
    EXPECT_NEAR(pixel.getRed(), c.srgb * 255, 1.5) << "linear " << c.linear;
    EXPECT_EQ(pixel.getRed(), pixel.getBlue()) << "linear " << c.linear;
    shot->drop();
  }
}

// The "Gamma" and "Depth of Field" commands draw with the context's passes and follow its
// settings; off, they copy their source. Each case is a new renderer whose "Shader" commands
// paint its input into the target the last case's passes drew into.
TEST(PostDofPixels, TheCommandsFollowTheContextsSettings) {
  START_OR_SKIP(f);
  auto effect = [&](const char* name, const char* pixel, f32 value) {
    IGvEffect* made = f.effects->createEffect(f.dir.write(name, passSource(pixel)).c_str(), -1, nullptr, nullptr);
    EXPECT_NE(made, nullptr) << f.effects->getLastError().c_str();
    if (made) made->setFloatByName("Value", value), made->setFloatByName("Near", kFocus), made->setFloatByName("Far", kFar);
    return made;
  };
  IGvEffect* grey = effect("grey.hlsl", kConstant, 0.5f);
  IGvEffect* stripes = effect("stripes.hlsl", kStripes, 0);
  IGvEffect* depth = effect("depth.hlsl", kSplitDepth, 0);
  ASSERT_TRUE(grey && stripes && depth);
  SGvRendererSettings& settings = f.ctx->getSettings();
  settings.FocalDistance = kFocus;
  settings.FStop = 1;
  struct Case {
    const char* what;
    const char* cmd;
    irr::s32 when;
    bool settingOn;
    int expected;  // gamma: the grey read back; depth of field: the far half's contrast at most
  } cases[] = {
      {"gamma", "Gamma", 0, false, 188},
      {"gamma when on, off", "Gamma", 1, false, 128},
      {"gamma when on, on", "Gamma", 1, true, 188},
      {"depth of field on", "Depth of Field", 0, true, 90},
      {"depth of field off", "Depth of Field", 0, false, 256},
  };
  for (const Case& c : cases) {
    const bool gamma = std::string(c.cmd) == "Gamma";
    settings.GammaOn = gamma && c.settingOn;
    settings.DepthOfFieldOn = !gamma && c.settingOn;
    std::vector<SGvRenderCommand> commands;
    if (gamma) {
      commands = {command("Shader", {}, {{"Color0", "BackRTT[0]"}}, {shader(grey)}),
                  command("Gamma", {{"in", "BackRTT[0]"}}, {{"out", "Display"}}, {integer("When", c.when)})};
    } else {
      commands = {command("Shader", {}, {{"Color0", "BackRTT[0]"}}, {shader(stripes)}),
                  command("Shader", {}, {{"Color0", "DepthRTT"}}, {shader(depth)}),
                  command("Depth of Field", {{"Source", "BackRTT[0]"}, {"Depth", "DepthRTT"}, {"Work", "BackRTT[2]"}},
                          {{"out", "Display"}}),
                  };
    }
    IGvRenderer* renderer = f.renderers->createRendererCmds(f.ctx, {"Lpp.hlsl", "Forward.hlsl", commands});
    ASSERT_NE(renderer, nullptr) << c.what;
    irr::video::IImage* shot = f.frame([&] { EXPECT_TRUE(renderer->render(nullptr)); });
    ASSERT_NE(shot, nullptr);
    if (gamma) {
      EXPECT_NEAR(shot->getPixel(kWidth / 2, kHeight / 2).getRed(), c.expected, 1.5) << c.what;
    } else {
      EXPECT_GT(focusedContrast(shot), 230) << c.what;
      if (c.settingOn) EXPECT_LT(farContrast(shot), c.expected) << c.what;
      else EXPECT_GT(farContrast(shot), 230) << c.what;
    }
    shot->drop();
    renderer->drop();
  }
  for (IGvEffect* made : {grey, stripes, depth}) made->drop();
}

// The light pre-pass renderer: an unlit floor of grey (0.5) and black stripes fills the view;
// nothing writes its depth, so it counts as far background.
TEST(PostDofPixels, TheLightPrePassBlursAndEncodesItsFrame) {
  START_OR_SKIP(f);
  irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
  for (u32 y = 0; y < 8; ++y)
    for (u32 x = 0; x < 8; ++x) image->setPixel(x, y, y < 4 ? SColor(255, 128, 128, 128) : SColor(255, 0, 0, 0));
  ITexture* stripeTexture = f.driver->addTexture("floor stripes", image);
  image->drop();
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  irr::scene::IMesh* plane =
      smgr->getGeometryCreator()->createHillPlaneMesh({40, 40}, {1, 1}, nullptr, 0, {0, 0}, {8, 8});
  irr::scene::IMeshSceneNode* floor = smgr->addMeshSceneNode(plane);
  plane->drop();
  floor->setMaterialFlag(irr::video::EMF_LIGHTING, false);
  floor->setMaterialTexture(0, stripeTexture);
  floor->getMaterial(0).TextureLayer[0].BilinearFilter = false;
  f.camera->setFOV(irr::core::PI / 2.5f);
  f.camera->setPosition({0, 20, -0.01f});
  f.camera->setTarget({0, 0, 0});
  IGvRenderer* renderer = f.renderers->createRendererLpp(f.ctx, {"Lpp.hlsl", "Forward.hlsl"});
  ASSERT_NE(renderer, nullptr);
  SGvRendererSettings& settings = f.ctx->getSettings();
  // A wide lens focused 10 cm away at f/0.5: the background gets the widest blur.
  settings.FocalDistance = 0.1f;
  settings.FStop = 0.5f;
  struct Case {
    const char* what;
    bool dof, gamma;
    int brightest;
    bool blurred;
  } cases[] = {
      {"plain", false, false, 128, false},
      {"gamma", false, true, 188, false},
      {"depth of field", true, false, 128, true},
  };
  for (const Case& c : cases) {
    settings.DepthOfFieldOn = c.dof;
    settings.GammaOn = c.gamma;
    irr::video::IImage* shot = f.frame([&] { EXPECT_TRUE(renderer->render(nullptr)); });
    ASSERT_NE(shot, nullptr);
    if (c.dof) f.driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/dof_lpp.png").c_str());
    const int spread = contrast(shot, 8, kWidth - 8);
    if (c.blurred) {
      EXPECT_LT(spread, 50) << c.what;
    } else {
      EXPECT_NEAR(spread, c.brightest, 3) << c.what;
    }
    shot->drop();
  }
  renderer->drop();
}

}  // namespace
}  // namespace gv
