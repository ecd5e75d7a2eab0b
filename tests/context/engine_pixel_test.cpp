// The engine's renderer on the OpenGL driver (under an X virtual frame buffer): the start
// takes the simple renderer and says once that the light pre-pass renderer is missing, and a
// frame rendered into the dummy target holds the backdrop.
#include "context/engine.h"

#include "core/environment.h"
#include "core/log.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace {

class EnginePixelTest : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});  // OpenGL
    gvLogReset();
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
};

std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

TEST_F(EnginePixelTest, TheSimpleRendererStandsInAndDrawsIntoTheDummyTarget) {
  SGvSetupParams p;
  p.width = 160;
  p.height = 120;
  p.vsync = 0;
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_INFO);
  const int started = gvEngineStart(p);
  gvLogSetLevel(GVLOG_NONE);
  const std::string log = testing::internal::GetCapturedStdout();
  if (started != 0) GTEST_SKIP() << "the display offers no OpenGL window: " << gvStartupError();
  EXPECT_EQ(occurrences(log, "INFO : gvIrrlicht: the light pre-pass renderer is not available in this build"), 1u)
      << log;
  SGvEngine& e = gvEngine();
  EXPECT_NE(dynamic_cast<gv::CGvRendererSimple*>(e.currentRenderer), nullptr);
  ASSERT_NE(e.dummyRenderTarget, nullptr);
  EXPECT_EQ(e.dummyRenderTarget->getSize(), irr::core::dimension2du(32, 32));

  e.backdrop = irr::video::SColor(0xFF2040C0);
  ASSERT_TRUE(gvRenderToTexture(e.dummyRenderTarget, true));
  gvEndRendering(false);
  EXPECT_TRUE(gvEngineFlags().renderedTextures);
  const void* pixels = e.dummyRenderTarget->lock(irr::video::ETLM_READ_ONLY);
  ASSERT_NE(pixels, nullptr);
  irr::u32 corner = 0;
  std::memcpy(&corner, pixels, sizeof corner);
  e.dummyRenderTarget->unlock();
  EXPECT_EQ(corner & 0xFFFFFF, 0x2040C0u) << std::hex << corner;
}

// A setup without the light pre-pass asks for no stand-in and says nothing about it.
TEST_F(EnginePixelTest, WithoutTheLightPrePassNothingIsMissing) {
  SGvSetupParams p;
  p.width = 160;
  p.height = 120;
  p.vsync = 0;
  p.lightPrePass = 0;
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_INFO);
  const int started = gvEngineStart(p);
  gvLogSetLevel(GVLOG_NONE);
  const std::string log = testing::internal::GetCapturedStdout();
  if (started != 0) GTEST_SKIP() << "the display offers no OpenGL window: " << gvStartupError();
  EXPECT_EQ(log.find("light pre-pass"), std::string::npos) << log;
  EXPECT_NE(dynamic_cast<gv::CGvRendererSimple*>(gvEngine().currentRenderer), nullptr);
}

// The start loads the cube-map converter and the reflection filters from the data folders; one
// that is there but does not build fails the start with its name.
TEST_F(EnginePixelTest, TheStartLoadsTheResourceEffectsFromTheDataFolders) {
  const std::string savedBase = gv::baseDirectory();
  struct Case {
    const char* what;
    bool broken;
    int started;
  } cases[] = {{"the engine's own files", false, 0}, {"a filter that does not build", true, -1}};
  for (const Case& c : cases) {
    gv::test::TempDir base;
    for (const char* file : {"cubemaptolatlong.hlsl", "ReflectionMapFilter.hlsl"}) {
      std::ifstream in(std::string(GAVO_SOURCE_DIR "/data/shaders/") + file);
      const std::string shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      ASSERT_FALSE(shipped.empty()) << file;
      const bool spoil = c.broken && std::strcmp(file, "ReflectionMapFilter.hlsl") == 0;
      base.write(std::string("shaders/") + file, spoil ? shipped + "\nfloat4 broken(" : shipped);
    }
    SGvSetupParams p;
    p.width = 64;
    p.height = 48;
    p.vsync = 0;
    p.baseDirectory = base.path() + "/";
    testing::internal::CaptureStdout();
    gvLogSetLevel(GVLOG_WARN);
    const int started = gvEngineStart(p);
    gvLogSetLevel(GVLOG_NONE);
    const std::string log = testing::internal::GetCapturedStdout();
    gvEngineStop();
    gv::setBaseDirectory(savedBase);
    if (!c.broken && started != 0) GTEST_SKIP() << "the display offers no OpenGL window: " << gvStartupError();
    EXPECT_EQ(started, c.started) << c.what << "\n" << log;
    EXPECT_EQ(log.find("not found in the data folders"), std::string::npos) << c.what << "\n" << log;
    if (c.broken) {
      EXPECT_NE(std::string(gvStartupError()).find("fails to init ReflectionMapFilter.hlsl"), std::string::npos)
          << gvStartupError();
    }
  }
}

}  // namespace
