// Command renderers by number on the OpenGL driver, built from the example scene's command
// list: its texture, history ring and passes draw a trail; refused lists leave the renderer
// that draws alone.
#include "entities/renderers.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/effects.h"
#include "entities/entity_tables.h"
#include "platform/process.h"
#include "support/engine_start.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace gv {
namespace {

// The renderer draws into a 64 by 48 target of the same size as the window, so pixel (x, y) sits
// at x + y * 64 in the locked texture.
constexpr irr::u32 kWidth = 64, kHeight = 48;
// The scene's effects are loaded at 10, 11 and so on, in the order of its effect list;
// makeRenderer and convertRenderCommands are then told to look from 10 on.
constexpr std::int32_t kFirstEffect = 10;
const char* const kExampleDirectory = GAVO_SOURCE_DIR "/examples/scenes/";

// Lets unique_ptr free a scene description through gvSceneDescFree.
struct DescFree {
  void operator()(SGvSceneDesc* desc) const { gvSceneDescFree(desc); }
};

class RenderersPixelTest : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});  // OpenGL
    gvLogReset();
    if (!platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvRegisterEntityTables();
    SGvSetupParams p;
    p.width = kWidth;
    p.height = kHeight;
    p.vsync = 0;
    if (gvEngineStart(p) != 0) GV_END_TEST_ON_FAILED_START();
    desc.reset(gvSceneDescLoad((std::string(kExampleDirectory) + "trails.gscn").c_str()));
    ASSERT_NE(desc, nullptr) << gvSceneDescError();
    // Effect i of trails.gscn is loaded as number 10 + i, the numbering convertRenderCommands
    // expects when given kFirstEffect.
    for (std::size_t i = 0; i < desc->effects.size(); ++i) {
      const std::string file = std::string(kExampleDirectory) + desc->effects[i].filename;
      ASSERT_EQ(loadEffect(file, kFirstEffect + static_cast<std::int32_t>(i), -1, nullptr), 0) << file;
    }
    irr::scene::ISceneManager* scene = gvEngine().sceneManager;
    // A camera at z -30 looking at the origin sees the 10-unit cube in the middle of the frame.
    // Lighting is off and every vertex colour is white, so the cube draws pure white.
    scene->setActiveCamera(scene->addCameraSceneNode(nullptr, {0, 0, -30}, {0, 0, 0}));
    irr::scene::IMeshSceneNode* cube = scene->addCubeSceneNode(10.f);
    cube->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    scene->getMeshManipulator()->setVertexColors(cube->getMesh(), irr::video::SColor(255, 255, 255, 255));
    target = gvEngine().driver->addRenderTargetTexture({kWidth, kHeight}, "shown", irr::video::ECF_A8R8G8B8);
    ASSERT_NE(target, nullptr);
  }
  void TearDown() override {
    desc.reset();
    gvEngineStop();
    gvLogReset();
  }

  // One frame through the current renderer; the pixel at (x, y) as 0xRRGGBB.
  irr::u32 frame(irr::video::SColor backdrop, irr::u32 x, irr::u32 y) {
    gvEngine().backdrop = backdrop;
    EXPECT_TRUE(gvRenderToTexture(target, true));
    gvEndRendering(false);
    const auto* pixels = static_cast<const irr::u32*>(target->lock(irr::video::ETLM_READ_ONLY));
    // Alpha is masked off, leaving 0xRRGGBB. If the lock fails the result is 0xDEAD, which matches
    // none of the expected colours.
    const irr::u32 pixel = pixels ? pixels[y * kWidth + x] & 0xFFFFFF : 0xDEAD;
    target->unlock();
    return pixel;
  }

  std::unique_ptr<SGvSceneDesc, DescFree> desc;
  irr::video::ITexture* target = nullptr;
};

// Shift 16 gives red, 8 gives green and 0 gives blue.
int channel(irr::u32 pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

TEST_F(RenderersPixelTest, TheExampleSceneDrawsATrailThroughItsHistoryRing) {
  ASSERT_EQ(makeRendererTextures(desc->renderCommands), 0);
  ASSERT_EQ(makeRenderer(5, kFirstEffect, 0, desc->renderCommands), 0) << gvLogLastError(nullptr);
  activateRenderer(5);
  const irr::video::SColor red(255, 255, 0, 0), blue(255, 0, 0, 255);
  // Eight red frames fill the history ring with red before the first reading.
  for (int i = 0; i < 8; ++i) frame(red, 1, 1);
  EXPECT_GE(channel(frame(red, 1, 1), 16), 250) << "the blend has settled on red";
  const irr::u32 cube = frame(red, kWidth / 2, kHeight / 2);
  EXPECT_GE(channel(cube, 8), 250) << "the white cube: " << std::hex << cube;
  const irr::u32 mixed = frame(blue, 1, 1);
  EXPECT_NEAR(channel(mixed, 16), 128, 4) << std::hex << mixed;
  EXPECT_NEAR(channel(mixed, 0), 128, 4) << std::hex << mixed;
  const irr::u32 later = frame(blue, 1, 1);
  EXPECT_NEAR(channel(later, 16), 64, 4) << "halves again: " << std::hex << later;

  // Taken numbers and refused lists leave the renderer that draws.
  IGvRenderer* drawing = gvEngine().currentRenderer;
  // Number 5 is already taken, so the same list is refused.
  EXPECT_EQ(makeRenderer(5, kFirstEffect, 0, desc->renderCommands), -1);
  std::vector<SGvRenderCommandDesc> unknown = desc->renderCommands;
  // Renaming the last command to one the renderer does not know makes the whole list fail, and
  // number 6 stays free.
  unknown.back().cmd = "Blur";
  EXPECT_EQ(makeRenderer(6, kFirstEffect, 0, unknown), -1);
  EXPECT_STREQ(gvLogLastError(nullptr), "Failed to create renderer");
  EXPECT_FALSE(rendererExists(6));
  EXPECT_EQ(gvEngine().currentRenderer, drawing);
  EXPECT_NEAR(channel(frame(blue, 1, 1), 0), 255 - 32, 4) << "still the trail";

  // Deleting the renderer that draws makes the engine fall back to its default renderer, which
  // shows the plain backdrop.
  deleteRenderer(5);
  EXPECT_EQ(gvEngine().currentRenderer, gvEngine().defaultRenderer);
  EXPECT_EQ(frame(blue, 1, 1), 0x0000FFu) << "the simple renderer: the backdrop";
}

// Effects are found from the first effect number on; one that is not there leaves its
// parameter out, and a "Shader" without an effect draws nothing.
TEST_F(RenderersPixelTest, MissingEffectsLeaveTheirParametersOut) {
  gvLogDisableBoxes();
  // With effects looked up from 500, where none is loaded, command 5 loses its Shader parameter,
  // but no command is dropped: the sizes still match.
  const std::vector<SGvRenderCommand> converted = convertRenderCommands(desc->renderCommands, 500, 0);
  ASSERT_EQ(converted.size(), desc->renderCommands.size());
  EXPECT_EQ(converted[5].find("Shader", EGVCP_EFFECT), nullptr);
  // From 10 on, command 6's Shader parameter points at the effect loaded as 11.
  const std::vector<SGvRenderCommand> found = convertRenderCommands(desc->renderCommands, kFirstEffect, 0);
  const SGvCommandParameter* present = found[6].find("Shader", EGVCP_EFFECT);
  ASSERT_NE(present, nullptr);
  EXPECT_EQ(present->Effect, existingEffect(kFirstEffect + 1));

  ASSERT_EQ(makeRendererTextures(desc->renderCommands), 0);
  // The renderer is still built when its effects are missing; only its effect-less passes draw
  // nothing over the cleared green target.
  ASSERT_EQ(makeRenderer(7, 500, 0, desc->renderCommands), 0) << "built without its effects";
  activateRenderer(7);
  EXPECT_EQ(frame(irr::video::SColor(255, 0, 255, 0), 1, 1), 0x00FF00u) << "no pass drew over the cleared target";
  deleteRenderer(7);
}

}  // namespace
}  // namespace gv
