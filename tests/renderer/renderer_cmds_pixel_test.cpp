// The command renderer on the OpenGL driver: a scene drawn into a named texture and inverted
// onto the screen, a history ring that shows the last frame, a timed pass that runs only in
// the frame whose time crosses its start.
#include <gtest/gtest.h>

#include <limits>

#include "core/log.h"
#include "log_lines.h"
#include "effects/runtime/effect_manager.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "renderer/texture_manager.h"
#include "scenegraph/node_ext.h"
#include "support/render_command_records.h"
#include "support/render_manager_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;
using test::integer;
using test::number;
using test::colour;
using test::text;
using test::node;
using test::shader;
using test::command;

constexpr irr::u32 kWidth = 64, kHeight = 48;

std::string effectSource(const char* pixel) {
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
const char* const kInvertPixel = "return float4(1 - tex2D(Source, uv).rgb, 1);";
const char* const kCopyPixel = "return float4(tex2D(Source, uv).rgb, 1);";
const char* const kGreenPixel = "return float4(0, 1, 0, 1);";

// The engine's services on one OpenGL device, and a renderer manager that builds with them.
struct Fixture : test::RenderManagerStack {
  IGvRendererCtx* ctx = nullptr;
  test::TempDir dir;
  std::vector<IGvEffect*> made;

  bool start(std::string& whyNot) {
    ctx = new CGvRendererCtx;
    return startRenderers(kWidth, kHeight, irr::video::ECF_A8R8G8B8, whyNot);
  }
  ~Fixture() {
    for (IGvEffect* effect : made) effect->drop();
    if (ctx) ctx->drop();
  }
  IGvEffect* effect(const char* name, const char* pixel) {
    IGvEffect* effect = effects->createEffect(dir.write(name, effectSource(pixel)).c_str(), -1, nullptr, nullptr);
    if (effect) made.push_back(effect);
    return effect;
  }
  // The advanced context, with the light renderers, in place of the simple one.
  bool useAdvancedContext() {
    std::string whyNot;
    IGvRendererCtx* advanced = createAdvancedContext(whyNot);
    if (!advanced) return false;
    ctx->drop();
    ctx = advanced;
    return true;
  }
  // The textures of the list, then the renderer (null when refused).
  IGvRenderer* build(const std::vector<SGvRenderCommand>& commands) {
    if (!renderers->createTextures(commands)) return nullptr;
    return renderers->createRendererCmds(ctx, {"Lpp.hlsl", "Forward.hlsl", commands});
  }
  // One frame through the renderer; the shown picture (dropped by the caller).
  irr::video::IImage* frame(IGvRenderer* renderer) {
    irr::video::IImage* shot =
        presentFrame(SColor(255, 0, 0, 0), [&] { EXPECT_TRUE(renderer->render(nullptr)); });
    renderers->getLastFrameInfo()->update();
    return shot;
  }
};

// A render target of the screen's size.
SGvRenderCommand createTexture(const char* name, irr::s32 doNotReset = 0) {
  return command("Create Texture", {}, {},
                 {text("Name", name), integer("ColorFormat", 4), integer("Size", 1), integer("SizeWidth", 0),
                  integer("SizeHeight", 0), integer("OwnZBuffer", 0), integer("DoNotReset", doNotReset)});
}

std::string picture(const char* name) { return std::string(GAVO_PICTURE_DIR) + "/" + name; }

irr::u32 opaque(SColor colour) { return colour.color | 0xff000000u; }

TEST(RendererCmdsPixels, SceneIntoATextureThenInvertedOntoTheScreen) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 0, -30}, {0, 0, 0});
  irr::scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(10.f);
  cube->setMaterialFlag(irr::video::EMF_LIGHTING, false);
  smgr->getMeshManipulator()->setVertexColors(cube->getMesh(), SColor(255, 255, 0, 0));
  IGvEffect* invert = f.effect("invert.fx", kInvertPixel);
  ASSERT_NE(invert, nullptr) << f.effects->getLastError().c_str();

  IGvRenderer* renderer = f.build({
      createTexture("SceneTex"),
      command("Clear", {}, {{"Color0", "SceneTex"}},
              {integer("ClearTarget", 1), integer("ClearZBuffer", 1), colour("ClearColor", 0, 0, 1)}),
      command("Render Objects", {}, {{"Color0", "SceneTex"}}, {integer("RenderList", 0)}),
      command("Shader", {{"s0", "SceneTex"}}, {{"Color0", "Display"}}, {shader(invert)}),
  });
  ASSERT_NE(renderer, nullptr);
  irr::video::IImage* shot = f.frame(renderer);
  ASSERT_NE(shot, nullptr);
  f.driver->writeImageToFile(shot, picture("command_renderer_inverted.png").c_str());
  EXPECT_EQ(opaque(shot->getPixel(kWidth / 2, kHeight / 2)), SColor(255, 0, 255, 255).color) << "red cube: cyan";
  EXPECT_EQ(opaque(shot->getPixel(2, 2)), SColor(255, 255, 255, 0).color) << "blue background: yellow";
  shot->drop();
  renderer->drop();
}

// A scene file may give any float as a clear colour: each channel is held to [0, 1] (NaN as 0)
// before it becomes a byte, where an overflowing conversion would give a wrong colour.
TEST(RendererCmdsPixels, ClearColoursOutsideTheUnitRangeAreHeldToIt) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  const irr::f32 inf = std::numeric_limits<irr::f32>::infinity(), nan = std::numeric_limits<irr::f32>::quiet_NaN();
  const struct Case {
    const char* what;
    irr::f32 r, g, b;
    SColor expected;
  } cases[] = {{"huge, negative, in range", 2.55e10f, -5.f, 0.2f, SColor(255, 255, 0, 51)},
               {"NaN, infinity, minus infinity", nan, inf, -inf, SColor(255, 0, 255, 0)}};
  for (const Case& c : cases) {
    IGvRenderer* renderer = f.build(
        {command("Clear", {}, {{"Color0", "Display"}}, {integer("ClearTarget", 1), colour("ClearColor", c.r, c.g, c.b)})});
    ASSERT_NE(renderer, nullptr) << c.what;
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(opaque(shot->getPixel(kWidth / 2, kHeight / 2)), c.expected.color) << c.what;
    shot->drop();
    renderer->drop();
  }
}

// Two cubes above the centre, selected by masks 1 (left) and 2 (right), drawn straight to the
// screen with the selection and view parameters of "Render Objects".
TEST(RendererCmdsPixels, RenderObjectsFollowsSelectionAndView) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 0, -30}, {0, 0, 0});
  const irr::s32 sides[2] = {-8, 8};
  for (u32 i = 0; i < 2; ++i) {
    irr::scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(6.f, nullptr, -1, irr::core::vector3df(sides[i], 6, 0));
    cube->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    smgr->getMeshManipulator()->setVertexColors(cube->getMesh(), SColor(255, 255, 255, 255));
    f.scene->getNodeExt(cube)->setSelectionMask(1u << i);
  }
  // A spot light high above, looking straight down: its shadow camera sees the cubes side by
  // side across the middle of the picture (world +X to the right).
  irr::scene::ILightSceneNode* spot = smgr->addLightSceneNode(nullptr, {0, 20, 0});
  spot->getLightData().Type = irr::video::ELT_SPOT;
  spot->getLightData().OuterCone = 45.f;
  spot->setRotation({90, 0, 0});
  spot->updateAbsolutePosition();
  struct Case {
    const char* what;
    std::vector<SGvCommandParameter> parameters;
    bool leftTop, rightTop, leftBottom, sidesMiddle;
  } cases[] = {
      {"everything", {}, true, true, false, false},
      {"hide mask 1", {integer("HideSet", 1)}, false, true, false, false},
      {"show mask 1", {integer("ShowSet", 1)}, true, false, false, false},
      {"mirrored view", {integer("View", 1)}, false, false, true, false},
      {"the light's view", {integer("View", 2), node("ViewNode", spot)}, false, false, false, true},
      {"a light view without a light", {integer("View", 2), node("ViewNode", smgr->getActiveCamera())}, true, true,
       false, false},
  };
  const u32 left = kWidth / 2 - 9, right = kWidth / 2 + 9, top = kHeight / 2 - 7, bottom = kHeight / 2 + 7;
  const u32 farLeft = kWidth / 2 - 18, farRight = kWidth / 2 + 18, middle = kHeight / 2;
  for (const Case& c : cases) {
    std::vector<SGvCommandParameter> parameters = c.parameters;
    parameters.push_back(integer("RenderList", 0));
    IGvRenderer* renderer = f.build({
        command("Clear", {}, {{"Color0", "Display"}}, {integer("ClearTarget", 1), integer("ClearZBuffer", 1)}),
        command("Render Objects", {}, {{"Color0", "Display"}}, parameters),
    });
    ASSERT_NE(renderer, nullptr) << c.what;
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getPixel(left, top).getGreen() > 128, c.leftTop) << c.what;
    EXPECT_EQ(shot->getPixel(right, top).getGreen() > 128, c.rightTop) << c.what;
    EXPECT_EQ(shot->getPixel(left, bottom).getGreen() > 128, c.leftBottom) << c.what;
    EXPECT_EQ(shot->getPixel(farLeft, middle).getGreen() > 128, c.sidesMiddle) << c.what;
    EXPECT_EQ(shot->getPixel(farRight, middle).getGreen() > 128, c.sidesMiddle) << c.what;
    if (c.sidesMiddle) f.driver->writeImageToFile(shot, picture("command_renderer_light_view.png").c_str());
    shot->drop();
    renderer->drop();
  }
}

// Two commands that read and write Frame[]: the first reads member 0 and writes member 1, the
// second reads member 1 and writes member 0, which the last one shows.
TEST(RendererCmdsPixels, CommandsOnOneRingReadOneMemberAndWriteTheNext) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvEffect* copy = f.effect("copy.fx", kCopyPixel);
  IGvEffect* invert = f.effect("invert.fx", kInvertPixel);
  ASSERT_TRUE(copy && invert) << f.effects->getLastError().c_str();
  IGvRenderer* renderer = f.build({
      createTexture("Frame[0]"),
      createTexture("Frame[1]"),
      command("Clear", {}, {{"Color0", "Frame[0]"}}, {integer("ClearTarget", 1), colour("ClearColor", 1, 0, 0)}),
      command("Clear", {}, {{"Color0", "Frame[1]"}}, {integer("ClearTarget", 1), colour("ClearColor", 0, 0, 1)}),
      command("Shader", {{"s0", "Frame[]"}}, {{"Color0", "Frame[]"}}, {shader(copy)}),
      command("Shader", {{"s0", "Frame[]"}}, {{"Color0", "Frame[]"}}, {shader(invert)}),
      command("Shader", {{"s0", "Frame[]"}}, {{"Color0", "Display"}}, {shader(copy)}),
  });
  ASSERT_NE(renderer, nullptr);
  for (int frame = 0; frame < 2; ++frame) {
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(opaque(shot->getPixel(kWidth / 2, kHeight / 2)), SColor(255, 0, 255, 255).color)
        << "red copied forward, then inverted back into member 0; frame " << frame;
    shot->drop();
  }
  renderer->drop();
}

// Each frame copies a texture cleared to the background colour into the history ring and
// shows the ring's other member: the colour of the frame before.
TEST(RendererCmdsPixels, AHistoryRingShowsTheLastFramesContent) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvEffect* copy = f.effect("copy.fx", kCopyPixel);
  ASSERT_NE(copy, nullptr) << f.effects->getLastError().c_str();
  const auto list = [&](irr::s32 doNotReset) {
    return std::vector<SGvRenderCommand>{
        createTexture("Now"),
        createTexture("Hist[0]", doNotReset),
        createTexture("Hist[1]", doNotReset),
        command("Clear", {}, {{"Color0", "Now"}}, {integer("ClearTarget", 1), integer("UseBgColor", 1)}),
        command("Shader", {{"s0", "Now"}, {"s1", "Hist[]"}}, {{"Color0", "Hist[]"}}, {shader(copy)}),
        command("Shader", {{"s0", "Hist[1:0-1]"}}, {{"Color0", "Display"}}, {shader(copy)}),
    };
  };
  IGvRenderer* history = f.build(list(1));
  ASSERT_NE(history, nullptr);
  const SColor colours[] = {SColor(255, 255, 0, 0), SColor(255, 0, 255, 0), SColor(255, 0, 0, 255),
                            SColor(255, 255, 255, 0)};
  for (std::size_t i = 0; i < 4; ++i) {
    f.ctx->getHeader().BackgroundColour = colours[i];
    irr::video::IImage* shot = f.frame(history);
    ASSERT_NE(shot, nullptr);
    if (i == 2) f.driver->writeImageToFile(shot, picture("command_renderer_history.png").c_str());
    if (i > 0) {
      EXPECT_EQ(opaque(shot->getPixel(kWidth / 2, kHeight / 2)), colours[i - 1].color) << "frame " << i;
    }
    shot->drop();
  }
  history->drop();

  // Without the do-not-reset mark every frame reads the member no frame writes.
  IGvRenderer* forgetful = f.build(list(0));
  ASSERT_NE(forgetful, nullptr);
  SColor first(0);
  for (std::size_t i = 0; i < 3; ++i) {
    f.ctx->getHeader().BackgroundColour = colours[i];
    irr::video::IImage* shot = f.frame(forgetful);
    ASSERT_NE(shot, nullptr);
    if (i == 0) first = shot->getPixel(kWidth / 2, kHeight / 2);
    EXPECT_EQ(shot->getPixel(kWidth / 2, kHeight / 2).color, first.color) << "frame " << i;
    shot->drop();
  }
  forgetful->drop();
}

TEST(RendererCmdsPixels, ATimedPassRunsOnlyInItsFrame) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvEffect* green = f.effect("green.fx", kGreenPixel);
  ASSERT_NE(green, nullptr) << f.effects->getLastError().c_str();
  struct Timing {
    const char* what;
    irr::s32 mode;
    irr::u32 times[5];
    bool runs[5];
  } timings[] = {
      {"crossing 10 s", 2, {9500, 9900, 10200, 10600, 11000}, {false, false, true, false, false}},
      {"between 9.9 s and 10.6 s", 1, {9500, 9900, 10200, 10600, 11000}, {false, true, true, false, false}},
      {"crossing backwards", 2, {10600, 10200, 9900, 9500, 9400}, {false, false, true, false, false}},
  };
  for (const Timing& timing : timings) {
    const irr::f32 start = timing.mode == 2 ? 10.f : 9.9f;
    IGvRenderer* renderer = f.build({
        command("Clear", {}, {{"Color0", "Display"}}, {integer("ClearTarget", 1)}),
        command("Shader", {}, {{"Color0", "Display"}},
                {shader(green), integer("UseStartEnd", timing.mode), number("StartTime", start),
                 number("EndTime", 10.6f)}),
    });
    ASSERT_NE(renderer, nullptr) << timing.what;
    for (int i = 0; i < 5; ++i) {
      f.scene->setTime(timing.times[i]);
      irr::video::IImage* shot = f.frame(renderer);
      ASSERT_NE(shot, nullptr);
      EXPECT_EQ(shot->getPixel(kWidth / 2, kHeight / 2).getGreen() == 255, timing.runs[i])
          << timing.what << ", frame at " << timing.times[i] << " ms";
      shot->drop();
    }
    renderer->drop();
  }
}

// A floor seen from above under a point light: a depth and normal pass, the light pass into
// the light buffer and a pass that shows the light buffer, on the advanced context.
TEST(RendererCmdsPixels, TheLightPassLightsTheFloorUnderAPointLight) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  ASSERT_TRUE(f.useAdvancedContext()) << f.renderers->getLastFailure().c_str();

  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 20, -0.01f}, {0, 0, 0});
  irr::scene::IMesh* plane = smgr->getGeometryCreator()->createHillPlaneMesh({40, 40}, {1, 1}, nullptr, 0, {0, 0},
                                                                               {1, 1});
  irr::scene::IMeshSceneNode* floor = smgr->addMeshSceneNode(plane);
  plane->drop();
  IGvEffect* surface =
      f.effects->createEffect((std::string(GAVO_SOURCE_DIR) + "/data/shaders/Lpp.hlsl").c_str(), -1, nullptr, nullptr);
  ASSERT_NE(surface, nullptr) << f.effects->getLastError().c_str();
  f.made.push_back(surface);
  f.scene->getNodeExt(floor)->setMaterialEffect(0, surface, 0, 0);
  smgr->addLightSceneNode(nullptr, {0, 4, 0}, irr::video::SColorf(1, 1, 1), 12.f);
  IGvEffect* copy = f.effect("copy.fx", kCopyPixel);
  ASSERT_NE(copy, nullptr) << f.effects->getLastError().c_str();

  struct Case {
    const char* what;
    const char* lightCommand;
    bool lit;
  } cases[] = {{"light pass", "Light Pass", true}, {"light buffer only cleared", "Clear", false}};
  for (const Case& c : cases) {
    IGvRenderer* renderer = f.build({
        command("Clear", {}, {{"Color0", "NormalRTT"}}, {integer("ClearTarget", 1), integer("ClearZBuffer", 1)}),
        command("Clear", {}, {{"Color0", "DepthRTT"}}, {integer("ClearTarget", 1)}),
        command("Render Objects", {}, {{"Color0", "NormalRTT"}, {"Color1", "DepthRTT"}},
                {integer("RenderList", 1), text("Technique", "depth")}),
        command(c.lightCommand, {}, {{"Color0", "LightRTT"}}, {integer("ClearTarget", 1)}),
        command("Shader", {{"s0", "LightRTT"}}, {{"Color0", "Display"}}, {shader(copy)}),
    });
    ASSERT_NE(renderer, nullptr) << c.what;
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    if (c.lit) f.driver->writeImageToFile(shot, picture("command_renderer_light_pass.png").c_str());
    const SColor centre = shot->getPixel(kWidth / 2, kHeight / 2), corner = shot->getPixel(1, 1);
    EXPECT_EQ(centre.getRed() > 64, c.lit) << c.what << ": centre " << centre.getRed();
    if (c.lit) {
      EXPECT_GT(centre.getRed(), corner.getRed() + 32) << "brightest under the light";
    }
    shot->drop();
    renderer->drop();
  }
}

// A volumetric point light in front of the camera adds its glow onto what the target holds:
// the cleared blue stays, the glow's colour adds up in the middle, nothing is drawn for a
// light whose volumetric switch is off.
TEST(RendererCmdsPixels, AVolumetricLightAddsItsGlowOntoTheTarget) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  ASSERT_TRUE(f.useAdvancedContext()) << f.renderers->getLastFailure().c_str();
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 0, -30}, {0, 0, 0});
  irr::scene::ILightSceneNode* light = smgr->addLightSceneNode(nullptr, {0, 0, 0}, irr::video::SColorf(1, 0.5f, 0), 8.f);
  IGvLightSceneNodeExt* extension = gvCreateLightNodeExt(light);
  light->addAnimator(extension);
  extension->drop();

  struct Case {
    const char* what;
    u32 volumetric;
    bool glows;
  } cases[] = {{"volumetric on", 1, true}, {"volumetric off", 0, false}};
  for (const Case& c : cases) {
    extension->getData().VolumetricOn = c.volumetric;
    IGvRenderer* renderer = f.build({
        command("Clear", {}, {{"Color0", "DepthRTT"}}, {integer("ClearTarget", 1)}),
        command("Clear", {}, {{"Color0", "Display"}}, {integer("ClearTarget", 1), colour("ClearColor", 0, 0, 0.5f)}),
        command("Light Volumetric", {}, {{"Color0", "Display"}}, {}),
    });
    ASSERT_NE(renderer, nullptr) << c.what;
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    if (c.glows) f.driver->writeImageToFile(shot, picture("command_renderer_volumetric.png").c_str());
    const SColor centre = shot->getPixel(kWidth / 2, kHeight / 2), corner = shot->getPixel(1, 1);
    EXPECT_EQ(centre.getRed() > 40, c.glows) << c.what << ": centre red " << centre.getRed();
    if (c.glows) {
      EXPECT_GT(centre.getRed(), centre.getGreen()) << "the light's orange";
    }
    EXPECT_NEAR(centre.getBlue(), 128, 2) << c.what << ": the cleared blue stays under the glow";
    EXPECT_EQ(corner, SColor(255, 0, 0, 128)) << c.what << ": outside the light's sphere";
    shot->drop();
    renderer->drop();
  }
}

// On the simple context the light stages have no light renderers: each says so once, and the
// frame still draws.
TEST(RendererCmdsPixels, LightStagesOnTheSimpleContextSayWhyOnce) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvEffect* green = f.effect("green.fx", kGreenPixel);
  ASSERT_NE(green, nullptr) << f.effects->getLastError().c_str();
  test::LogLines log;
  IGvRenderer* renderer = f.build({
      command("Light Pass", {}, {{"Color0", "LightRTT"}}, {}),
      command("Light Volumetric", {}, {{"Color0", "Display"}}, {}),
      command("Shader", {}, {{"Color0", "Display"}}, {shader(green)}),
  });
  ASSERT_NE(renderer, nullptr);
  for (int i = 0; i < 2; ++i) {
    irr::video::IImage* shot = f.frame(renderer);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(shot->getPixel(kWidth / 2, kHeight / 2).getGreen(), 255) << "frame " << i;
    shot->drop();
  }
  EXPECT_EQ(log.count("CGvRendererCmds command 'my Light Pass': the light pass needs the advanced render context"), 1);
  EXPECT_EQ(log.count("CGvRendererCmds command 'my Light Volumetric': the volumetric light pass needs the advanced "
                      "render context"),
            1);
  renderer->drop();
}

// A list the renderer cannot build is refused whole; the textures it made stay usable.
TEST(RendererCmdsPixels, CreatedTexturesAreReusedOnlyWhenTheSame) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  ASSERT_TRUE(f.renderers->createTextures({createTexture("Same")}));
  EXPECT_TRUE(f.renderers->createTextures({createTexture("Same")})) << "the same again";
  irr::video::ITexture* made = f.driver->findTexture("Same");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->getSize(), irr::core::dimension2du(kWidth, kHeight));

  SGvRenderCommand quarter = createTexture("Quarter");
  quarter.Parameters[2].Integer = 3;  // Size: a quarter
  ASSERT_TRUE(f.renderers->createTextures({quarter}));
  EXPECT_EQ(f.driver->findTexture("Quarter")->getSize(), irr::core::dimension2du(kWidth / 4, kHeight / 4));

  struct Case {
    const char* what;
    std::size_t parameter;
    irr::s32 value;
    const char* message;
  } cases[] = {
      {"format", 1, 7, "Create texture 'my Create Texture' failed: texture 'Same' already exist with different color "
                       "format. Restart engine may be necessary"},
      {"size", 2, 2, "Create texture 'my Create Texture' failed: texture 'Same' already exist with different "
                     "dimension. Restart engine may be necessary"},
      {"depth", 5, 1, "Create texture 'my Create Texture' failed: texture 'Same' already exist with different own "
                      "z-buffer.  Restart engine may be necessary"},
  };
  for (const Case& c : cases) {
    test::LogLines log;
    SGvRenderCommand changed = createTexture("Same");
    changed.Parameters[c.parameter].Integer = c.value;
    EXPECT_FALSE(f.renderers->createTextures({changed})) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
  }
  {
    test::LogLines log;
    irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
    f.driver->addTexture("Plain", image);
    image->drop();
    EXPECT_FALSE(f.renderers->createTextures({createTexture("Plain")}));
    EXPECT_EQ(log.count("Create texture 'my Create Texture' failed: texture 'Plain' already exist but is not a render "
                        "target. Use another name"),
              1);
  }
  SGvRenderCommand mipMapped = createTexture("Same");
  mipMapped.Parameters.push_back(integer("MipMap", 1));
  EXPECT_FALSE(f.renderers->createTextures({mipMapped}));

  SGvRenderCommand incomplete = createTexture("Other");
  incomplete.Parameters.erase(incomplete.Parameters.begin() + 3);
  {
    test::LogLines log;
    EXPECT_FALSE(f.renderers->createTextures({incomplete}));
    EXPECT_EQ(log.count("Create texture 'my Create Texture' failed : missing parameters"), 1);
  }
  EXPECT_EQ(f.driver->findTexture("Other"), nullptr);
  SGvRenderCommand huge = createTexture("Huge");
  huge.Parameters[2].Integer = 0;
  huge.Parameters[3].Integer = 1 << 30;
  huge.Parameters[4].Integer = 4;
  EXPECT_FALSE(f.renderers->createTextures({huge})) << "larger than the device holds";

  // A list refused as a whole leaves no renderer.
  EXPECT_EQ(f.build({createTexture("Same"), command("Blur", {}, {{"Color0", "Same"}}, {})}), nullptr);
}

}  // namespace
}  // namespace gv
