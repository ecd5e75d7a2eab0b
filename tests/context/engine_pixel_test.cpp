// The engine's renderer on the OpenGL driver (under an X virtual frame buffer): with the engine
// shaders the start takes the light pre-pass renderer; without them, or with one broken, it
// takes the simple renderer and says why; either way a frame rendered into the dummy target
// holds the backdrop.
#include "context/engine.h"

#include "core/environment.h"
#include "core/log.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "renderer/renderer_lpp.h"
#include "support/engine_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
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

// Starts a 160 x 120 engine, the log captured at INFO; false (the test skips) where the display
// offers no OpenGL window.
bool startCapturingLog(const SGvSetupParams& params, std::string& log) {
  SGvSetupParams p = params;
  p.width = 160;
  p.height = 120;
  p.vsync = 0;
  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_INFO);
  const int started = gvEngineStart(p);
  gvLogSetLevel(GVLOG_NONE);
  log = testing::internal::GetCapturedStdout();
  return started == 0;
}

// The backdrop in the dummy target after a frame rendered into it.
irr::u32 dummyTargetCorner() {
  SGvEngine& e = gvEngine();
  e.backdrop = irr::video::SColor(0xFF2040C0);
  if (!gvRenderToTexture(e.dummyRenderTarget, true)) return 0;
  gvEndRendering(false);
  const void* pixels = e.dummyRenderTarget->lock(irr::video::ETLM_READ_ONLY);
  if (!pixels) return 0;
  irr::u32 corner = 0;
  std::memcpy(&corner, pixels, sizeof corner);
  e.dummyRenderTarget->unlock();
  return corner & 0xFFFFFF;
}

TEST_F(EnginePixelTest, WithoutTheEngineShadersTheSimpleRendererStandsInAndSaysWhy) {
  gv::test::TempDir empty;
  SGvSetupParams params;
  params.baseDirectory = empty.path() + "/";
  std::string log;
  if (!startCapturingLog(params, log)) GV_END_TEST_ON_FAILED_START();
  EXPECT_EQ(occurrences(log, "WARN : gvIrrlicht: the light pre-pass renderer cannot start (CGvRenderLightBuffer: "
                             "failed to load LppLightPass.hlsl: Cannot open file), frames are drawn by the simple "
                             "renderer"),
            1u)
      << log;
  SGvEngine& e = gvEngine();
  EXPECT_NE(dynamic_cast<gv::CGvRendererSimple*>(e.currentRenderer), nullptr);
  EXPECT_FALSE(gvEngineFlags().advancedRenderer);
  ASSERT_NE(e.dummyRenderTarget, nullptr);
  EXPECT_EQ(e.dummyRenderTarget->getSize(), irr::core::dimension2du(32, 32));
  EXPECT_EQ(dummyTargetCorner(), 0x2040C0u);
  EXPECT_TRUE(gvEngineFlags().renderedTextures);
}

// A copy of the engine's shader folder in a temporary base directory.
class EngineShadersPixelTest : public EnginePixelTest {
 protected:
  void SetUp() override {
    EnginePixelTest::SetUp();
    if (IsSkipped()) return;
    std::filesystem::copy(std::string(GAVO_SOURCE_DIR) + "/data/shaders", dir.file("shaders"));
    params.baseDirectory = dir.path() + "/";
  }
  gv::test::TempDir dir;
  SGvSetupParams params;
};

TEST_F(EngineShadersPixelTest, WithTheEngineShadersTheLightPrePassDrawsTheFrames) {
  std::string log;
  if (!startCapturingLog(params, log)) GV_END_TEST_ON_FAILED_START();
  EXPECT_EQ(log.find("WARN"), std::string::npos) << log;
  EXPECT_EQ(occurrences(log, "is not available in this build"), 0u) << log;  // post-processing included
  EXPECT_NE(dynamic_cast<gv::CGvRendererLpp*>(gvEngine().currentRenderer), nullptr);
  EXPECT_TRUE(gvEngineFlags().advancedRenderer);
  EXPECT_EQ(dummyTargetCorner(), 0x2040C0u);
}

// Each broken or missing file refuses the light pre-pass with a WARN that names it.
TEST_F(EngineShadersPixelTest, ABrokenOrMissingShaderFileFallsBackNamingIt) {
  const struct {
    const char* File;
    const char* Text;  // null: the file is removed
    const char* Expected;
  } kCases[] = {
      {"LppLightPass.hlsl", nullptr, "CGvRenderLightBuffer: failed to load "},
      {"LppShadowDepth.hlsl", nullptr, "CGvRenderLightShadowMap failed to load "},
      {"VolumetricPointLight.hlsl", "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\nfloat4 vs_main() : POSITION { return nope; }\n",
       "VolumetricPointLight.hlsl"},
      {"LppDepthClear.hlsl", nullptr, "CGvRendererCtxAdv failed to load "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.File);
    const std::string path = dir.file("shaders/" + std::string(c.File));
    const std::string saved = path + ".saved";
    std::filesystem::rename(path, saved);
    if (c.Text) std::ofstream(path) << c.Text;
    std::string log;
    const bool started = startCapturingLog(params, log);
    gvEngineStop();
    std::filesystem::remove(path);
    std::filesystem::rename(saved, path);
    if (!started) GV_END_TEST_ON_FAILED_START();
    const std::size_t warning = log.find("WARN : gvIrrlicht: the light pre-pass renderer cannot start (");
    ASSERT_NE(warning, std::string::npos) << log;
    const std::string line = log.substr(warning, log.find('\n', warning) - warning);
    EXPECT_NE(line.find(c.Expected), std::string::npos) << line;
    EXPECT_NE(line.find(c.File), std::string::npos) << line;
  }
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
  if (started != 0) GV_END_TEST_ON_FAILED_START();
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
    // The two effects and the vertex stage they include.
    for (const char* file : {"cubemaptolatlong.hlsl", "ReflectionMapFilter.hlsl", "ScreenQuad.hlsli"}) {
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
    if (!c.broken && started != 0) GV_END_TEST_ON_FAILED_START();
    EXPECT_EQ(started, c.started) << c.what << "\n" << log;
    EXPECT_EQ(log.find("not found in the data folders"), std::string::npos) << c.what << "\n" << log;
    if (c.broken) {
      EXPECT_NE(std::string(gvStartupError()).find("fails to init ReflectionMapFilter.hlsl"), std::string::npos)
          << gvStartupError();
    }
  }
}

}  // namespace
