#include "context/engine.h"

#include "context/input.h"
#include "core/environment.h"
#include "core/log.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "resources/files/files.h"
#include "support/temp_dir.h"

namespace {

// Start parameters for the NULL driver: no window, no display needed.
SGvSetupParams headless() {
  SGvSetupParams p;
  p.nullDriver = 1;
  return p;
}

class EngineTest : public testing::Test {
 protected:
  void SetUp() override {
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
};

TEST_F(EngineTest, UnsetParametersTakeTheDefaults) {
  SGvSetupParams p = gvResolvedSetupParams(headless());
  irr::SIrrlichtCreationParameters c = gvDeviceParameters(p);
  EXPECT_EQ(c.WindowSize, irr::core::dimension2d<irr::u32>(640, 480));
  EXPECT_EQ(c.Bits, 32);
  EXPECT_FALSE(c.Fullscreen);
  EXPECT_TRUE(c.Vsync);
  EXPECT_EQ(c.AntiAlias, 0);  // the light pre-pass is on
  EXPECT_EQ(c.ZBufferBits, 16);
  EXPECT_TRUE(c.Stencilbuffer);
  EXPECT_EQ(c.DriverType, irr::video::EDT_NULL);
  EXPECT_EQ(c.EventReceiver, &gvEventReceiver());
  EXPECT_EQ(p.stereo, 0);

  // Unless the parameters choose, the environment read at start does.
  EXPECT_EQ(gvDeviceParameters(gvResolvedSetupParams(SGvSetupParams{})).DriverType, irr::video::EDT_OPENGL);
  SGvEnvironment environment;
  environment.nullDriver = true;
  gvApplyEnvironment(environment);
  EXPECT_EQ(gvDeviceParameters(gvResolvedSetupParams(SGvSetupParams{})).DriverType, irr::video::EDT_NULL);
  gvApplyEnvironment(SGvEnvironment{});

  struct Case {
    s32 antialias, lightPrePass;
    irr::u8 samples;
  } cases[] = {{-1, 0, 4}, {1, 0, 4}, {0, 0, 0}, {1, 1, 0}, {1, -1, 0}};
  for (const Case& k : cases) {
    SGvSetupParams q;
    q.antialias = k.antialias;
    q.lightPrePass = k.lightPrePass;
    EXPECT_EQ(gvDeviceParameters(gvResolvedSetupParams(q)).AntiAlias, k.samples)
        << k.antialias << " " << k.lightPrePass;
  }
  SGvSetupParams fullScreen;
  fullScreen.windowed = 0;
  fullScreen.vsync = 0;
  EXPECT_TRUE(gvDeviceParameters(gvResolvedSetupParams(fullScreen)).Fullscreen);
  EXPECT_FALSE(gvDeviceParameters(gvResolvedSetupParams(fullScreen)).Vsync);
}

TEST_F(EngineTest, StartFillsTheContext) {
  ASSERT_FALSE(gvEngineReady());
  ASSERT_EQ(gvEngineStart(headless()), 0);
  SGvEngine& e = gvEngine();
  EXPECT_TRUE(gvEngineReady());
  EXPECT_EQ(e.screenWidth, 640);
  EXPECT_EQ(e.screenHeight, 480);
  EXPECT_EQ(e.colourDepth, 32);
  EXPECT_EQ(e.lightPrePass, 1);
  EXPECT_EQ(e.reflectionFiltering, 1);
  EXPECT_EQ(e.backdrop.color, 0u);
  ASSERT_NE(e.camera, nullptr);
  EXPECT_FLOAT_EQ(e.camera->getNearValue(), 0.1f);
  EXPECT_FLOAT_EQ(e.camera->getFarValue(), 1000.0f);
  EXPECT_EQ(e.sceneManager->getActiveCamera(), e.camera);
  ASSERT_NE(gvManager(), nullptr);
  ASSERT_NE(gvManager()->getEffectManager(), nullptr);
  EXPECT_EQ(gvManager()->getEffectManager()->findTechniqueId("depth"), 0);
  EXPECT_EQ(gvManager()->getEffectManager()->findTechniqueId("glow"), -1);
  EXPECT_NE(gvManager()->getTechniqueLookup(), nullptr);
  for (const auto& table : e.tables) {
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->capacity(), 1000);
  }
}

// The manager's scene manager extension and surface manager serve the engine's nodes.
TEST_F(EngineTest, StartCreatesTheSceneAndSurfaceManagers) {
  ASSERT_EQ(gvEngineStart(headless()), 0);
  ASSERT_NE(gvManager()->getSceneManager(), nullptr);
  ASSERT_NE(gvManager()->getSurfaceManager(), nullptr);
  gv::IGvSurface* surface = gvManager()->getSurfaceManager()->createSurface("lightwave");
  ASSERT_NE(surface, nullptr);
  irr::scene::IMeshSceneNode* node = gvEngine().sceneManager->addCubeSceneNode();
  gv::IGvSceneNodeExt* extension = gvManager()->getSceneManager()->getNodeExt(node);
  ASSERT_NE(extension, nullptr);
  extension->setMaterialSurface(0, surface);
  EXPECT_EQ(extension->getMaterialSurface(0), surface);
  surface->drop();
  gvManager()->getSceneManager()->setTime(1500);
  EXPECT_EQ(gvManager()->getSceneManager()->getTime(), 1500u);
}

// Compiled programs go to "shadersCache" under the base directory, made on the first start,
// and the curl-noise field to its cache file there.
TEST_F(EngineTest, StartMakesItsCachesUnderTheBaseDirectory) {
  gv::test::TempDir base;
  SGvSetupParams p = headless();
  p.baseDirectory = base.path() + "/";
  const std::string savedBase = gv::baseDirectory();
  ASSERT_EQ(gvEngineStart(p), 0);
  gv::setBaseDirectory(savedBase);
  EXPECT_TRUE(std::filesystem::is_directory(base.file("shadersCache")));
  EXPECT_EQ(std::filesystem::file_size(base.file("curlNoise3D.cache")), 64u * 64 * 64 * 3);
  EXPECT_NE(gvManager()->getGPUProgrammingServices(), nullptr);
}

std::string logged;
void keepLogLine(const char* text) { logged += text; }

// Every texture load (materials, effects, lights, the loading screen) goes through the driver:
// a picture that would make the engine's readers write past their buffers gives a 1x1 black
// stand-in and a warning naming it; sound pictures load as they are, whatever their name.
TEST_F(EngineTest, DamagedPicturesGiveAStandInTextureAndAWarning) {
  ASSERT_EQ(gvEngineStart(headless()), 0);
  gv::test::TempDir dir;
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::IImage* good = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 2});
  good->fill(irr::video::SColor(255, 0, 255, 0));
  ASSERT_TRUE(driver->writeImageToFile(good, dir.file("good.bmp").c_str()));
  good->drop();
  std::filesystem::copy_file(dir.file("good.bmp"), dir.file("good-named.png"));
  const struct {
    const char* name;
    std::string content;  // empty: written above
    irr::u32 width;
  } cases[] = {
      {"runs.tga", std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x20\0", 18) + "\x7f" + std::string(512, 'x'), 1},
      {"header.bmp", std::string("BM") + std::string(40, '\xff'), 1},
      {"empty.png", "", 1},
      {"good.bmp", "", 4},
      {"good-named.png", "", 4},
  };
  gvLogSetLevel(GVLOG_WARN);
  GvLogSink previous = gvLogSetSink(keepLogLine);
  for (const auto& c : cases) {
    if (!std::filesystem::exists(dir.file(c.name))) dir.write(c.name, c.content);
    logged.clear();
    // The loaders behind getTexture (the NULL driver's textures have no size to look at).
    irr::video::IImage* image = driver->createImageFromFile(dir.file(c.name).c_str());
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(image->getDimension().Width, c.width) << c.name;
    image->drop();
    EXPECT_NE(driver->getTexture(dir.file(c.name).c_str()), nullptr) << c.name;
    EXPECT_EQ(logged.find(dir.file(c.name) + ": ") != std::string::npos, c.width == 1) << c.name << ": " << logged;
  }
  gvLogSetSink(previous);
}

TEST_F(EngineTest, CameraRangeFallsBackWhenNearEqualsFar) {
  SGvSetupParams p = headless();
  p.cameraNear = 5;
  p.cameraFar = 5;
  ASSERT_EQ(gvEngineStart(p), 0);
  EXPECT_FLOAT_EQ(gvEngine().camera->getNearValue(), 0.1f);
  EXPECT_FLOAT_EQ(gvEngine().camera->getFarValue(), 1000.0f);
  gvSetCameraRange(2, 300);
  EXPECT_FLOAT_EQ(gvEngine().camera->getNearValue(), 2.0f);
  EXPECT_FLOAT_EQ(gvEngine().camera->getFarValue(), 300.0f);
}

TEST_F(EngineTest, ASecondStartDiscardsEverythingOfTheFirst) {
  ASSERT_EQ(gvEngineStart(headless()), 0);
  int record = 7;
  ASSERT_EQ(gvEngine().tables[EGV_OBJECTS]->add(12, &record), 0);
  gvEngine().backdrop = irr::video::SColor(0xFF112233);
  irr::scene::ISceneNode* node = gvEngine().sceneManager->addEmptySceneNode();
  node->setID(42);

  SGvSetupParams p = headless();
  p.width = 320;
  ASSERT_EQ(gvEngineStart(p), 0);
  EXPECT_EQ(gvEngine().screenWidth, 320);
  EXPECT_EQ(gvEngine().tables[EGV_OBJECTS]->get(12), nullptr);
  EXPECT_EQ(gvEngine().backdrop.color, 0u);
  EXPECT_EQ(gvEngine().sceneManager->getSceneNodeFromId(42), nullptr);
  gvEngineStop();
  EXPECT_FALSE(gvEngineReady());
  EXPECT_EQ(gvEngine().device, nullptr);
  gvEngineStop();  // a stopped engine is left alone
}

TEST_F(EngineTest, AFailedStartIsReportedAndLeavesNoEngine) {
  unsetenv("DISPLAY");
  unsetenv("WAYLAND_DISPLAY");
  SGvSetupParams openGl;
  openGl.nullDriver = 0;
  EXPECT_EQ(gvEngineStart(openGl), -1);
  EXPECT_FALSE(gvEngineReady());
  std::int32_t value = 0;
  ASSERT_NE(gvLogLastError(&value), nullptr);
  EXPECT_STREQ(gvLogLastError(&value), "Setup failed: fails to createDevice");
  EXPECT_EQ(value, -1);
}

TEST_F(EngineTest, FramesOnTheNullDriver) {
  ASSERT_EQ(gvEngineStart(headless()), 0);
  gvSync();
  EXPECT_FALSE(gvEngineFlags().rendering);
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_WARN);
  gvEndRendering(true);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARN : endRendering called while not in Rendering\n\n");
  gvLogSetLevel(GVLOG_NONE);
  EXPECT_TRUE(gvBeginRendering());
  EXPECT_TRUE(gvBeginRendering());  // already begun
  gvEndRendering(true);
  EXPECT_FALSE(gvEngineFlags().rendering);
  // The NULL driver has no frame buffer to read.
  EXPECT_EQ(gvScreenShot("never.png"), -1);
  std::int32_t value = 0;
  EXPECT_STREQ(gvLogLastError(&value), "failed to grab the screen\n");
  EXPECT_EQ(value, 1);
}

// Records the frames it is asked to draw and the background its context had then.
class RecordingRenderer final : public gv::IGvRenderer {
 public:
  bool render(irr::video::ITexture* target) override {
    targets.push_back(target);
    backgrounds.push_back(gvEngine().rendererCtx->getHeader().BackgroundColour.color);
    return true;
  }
  std::vector<irr::video::ITexture*> targets;
  std::vector<irr::u32> backgrounds;
};

TEST_F(EngineTest, AnotherDriverThanOpenGlGetsTheSimpleRendererSilently) {
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_DEBUG);
  ASSERT_EQ(gvEngineStart(headless()), 0);  // the light pre-pass is on
  gvLogSetLevel(GVLOG_NONE);
  EXPECT_EQ(testing::internal::GetCapturedStdout().find("light pre-pass"), std::string::npos);
  SGvEngine& e = gvEngine();
  ASSERT_NE(e.rendererCtx, nullptr);
  EXPECT_NE(dynamic_cast<gv::CGvRendererSimple*>(e.defaultRenderer), nullptr);
  EXPECT_EQ(e.currentRenderer, e.defaultRenderer);
  EXPECT_EQ(e.dummyRenderTarget, nullptr) << "the NULL driver has no render targets";
  ASSERT_NE(gvManager()->getRendererManager(), nullptr);
  EXPECT_NE(gvManager()->getRendererManager()->getLastFrameInfo(), nullptr);
}

TEST_F(EngineTest, FramesGoThroughTheCurrentRenderer) {
  ASSERT_EQ(gvEngineStart(headless()), 0);
  gv::IGvLastFrameInfo* lastFrame = gvManager()->getRendererManager()->getLastFrameInfo();
  EXPECT_TRUE(lastFrame->getRestart());
  auto* recording = new RecordingRenderer;
  gvSetCurrentRenderer(recording);
  EXPECT_EQ(recording->getReferenceCount(), 2);
  gvEngine().backdrop = irr::video::SColor(0xFF102030);
  gvSync();
  ASSERT_EQ(recording->targets.size(), 1u);
  EXPECT_EQ(recording->targets[0], nullptr) << "the frame buffer";
  EXPECT_EQ(recording->backgrounds[0], 0xFF102030u);
  EXPECT_FALSE(lastFrame->getRestart()) << "the shown frame was recorded";

  // No target, or one the driver refuses: an ERROR, nothing drawn, no rendered textures.
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_ERROR);
  EXPECT_FALSE(gvRenderToTexture(nullptr, true));
  EXPECT_FALSE(gvEngineFlags().rendering);
  irr::video::ITexture* plain = gvEngine().driver->addTexture({8, 8}, "plain");
  EXPECT_FALSE(gvRenderToTexture(plain, true));
  gvLogSetLevel(GVLOG_NONE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "ERROR : gvRenderToTexture called without a target texture\n\n"
            "ERROR : gvRenderToTexture failed to set the render target\n\n");
  EXPECT_EQ(recording->targets.size(), 1u);
  EXPECT_FALSE(gvEngineFlags().renderedTextures);
  gvEndRendering(false);

  gvSetCurrentRenderer(nullptr);
  EXPECT_EQ(gvEngine().currentRenderer, gvEngine().defaultRenderer);
  EXPECT_EQ(recording->getReferenceCount(), 1);
  gvSync();
  EXPECT_EQ(recording->targets.size(), 1u);
  recording->drop();
}

TEST_F(EngineTest, BeginningAFrameWithoutAnEngineFails) {
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_WARN);
  EXPECT_FALSE(gvBeginRendering());
  gvLogSetLevel(GVLOG_NONE);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "WARN : beginScene failed\n\n");
  EXPECT_FALSE(gvEngineFlags().rendering);
}

TEST(EngineTime, TheFirstCallReturnsZero) {
  EXPECT_EQ(gvTimeMs(), 0);
  gvSleep(2);
  EXPECT_GE(gvTimeMs(), 2);
}

}  // namespace
