// A demo packaged under a display carries every compiled program its effects need, so that
// the packaged demo compiles no shader when it first starts; packaged without a display it
// carries the builder's cache as it is.
#include "app/demo_modes.h"
#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "demo/demo.h"
#include "demo/demo_player.h"
#include "demo/engine_demo_services.h"
#include "entities/entity_tables.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "resources/package/loaded_package.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> logLines;
void keepLogLine(const char* text) { logLines.push_back(text); }

constexpr const char* kRedScene =
    "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 30\n frameStep I4 1\n framesPerSecond FP 30\n"
    " renderCamera FP 0\n }\n"
    " { Cameras\n { Camera\n position FP 0 0 -10\n rotation FP 0 0 0\n zoomFactor FP 1\n }\n }\n"
    " { BackdropInfo\n zenith FP 1 0 0\n }\n"
    " { Objects\n { Object\n  xfilename STR \"cube.x\"\n  filename STR \"cube.lwo\"\n }\n }\n"
    " { SceneObjects\n { SceneObject\n  filename STR \"cube.lwo\"\n  { Surfaces\n { Surface\n  name STR \"Default\"\n"
    "  { Parameters\n { BaseColor\n value FP 0.8 0.3 0.2\n }\n }\n }\n }\n }\n }\n}\n";

constexpr const char* kTintedDemo =
    "[setup]\nshadersdirectory = shaders\n"
    "[part1]\ntime = 0\ndirectory = scenes\nfilename = red.gscn\nshader.0.name = warm_tint.fx\nshader.0.time = 0\nshader.0.length = 100\n"
    "[end part]\ntime = 100\n";

class PackageWarmTest : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvRegisterEntityTables();
    // An engine of its own, whose compiled-shader cache starts empty.
    fs::create_directories(dir.file("engine"));
    fs::copy_file(GAVO_EXECUTABLE, dir.file("engine/gavo"));
    for (const char* data : {"shaders", "textures"})
      fs::create_directory_symlink(fs::path(GAVO_EXECUTABLE).parent_path() / data, dir.file(std::string("engine/") + data));
    dir.write("demo/scenes/red.gscn", kRedScene);
    // A cube whose surface the renderer draws with its own effect.
    fs::copy_file(GAVO_SOURCE_DIR "/examples/scenes/cube.x", dir.file("demo/scenes/cube.x"));
    fs::create_directories(dir.file("demo/shaders"));
    fs::copy_file(GAVO_SOURCE_DIR "/examples/intro/shaders/warm_tint.fx", dir.file("demo/shaders/warm_tint.fx"));
    dir.write("demo/tinted.demo.ini", kTintedDemo);
  }
  void TearDown() override {
    gvEngineStop();
    gv::setDirectory("");
    gvLogReset();
  }

  // Loads the packaged demo as its player would on first start with the renderer
  // `lightPrePass` picks; the programs it compiled.
  std::vector<std::string> compiledOnFirstStart(const std::string& executable, s32 lightPrePass) {
    std::unique_ptr<gv::LoadedPackage> package = gv::LoadedPackage::load(executable);
    if (!package || package->mount() != 0) return {"the package does not mount"};
    logLines.clear();
    gvLogSetLevel(GVLOG_DEBUG);
    GvLogSink previous = gvLogSetSink(keepLogLine);
    SGvSetupParams p;
    p.width = 160;
    p.height = 120;
    p.vsync = 0;
    p.lightPrePass = lightPrePass;
    const fs::path here = fs::current_path();
    fs::create_directories(dir.file("elsewhere"));
    fs::current_path(dir.file("elsewhere"));
    int loaded = -1;
    if (gvEngineStart(p) == 0) {
      IGvDemoPlayServices& services = gvEngineDemoServices();
      SGvDemo demo;
      SGvDemoCounters counters;
      loaded = gvDemoLoad(demo, "gavo.demo.ini", counters, services);
      if (loaded == 0) {
        gvDemoPrepare(demo, services);
        gvDemoFree(demo, services);
      }
      gvEngineStop();
    }
    fs::current_path(here);
    gvLogSetSink(previous);
    gvLogSetLevel(GVLOG_ERROR);
    if (loaded != 0) return {"the packaged demo does not load"};
    std::vector<std::string> compiled;
    for (const std::string& line : logLines)
      if (line.find("GvGPU: compile shader") != std::string::npos) compiled.push_back(line);
    return compiled;
  }

  gv::test::TempDir dir;
};

TEST_F(PackageWarmTest, APackageBuiltUnderADisplayCompilesNoShaderOnItsFirstStart) {
  const struct {
    const char* how;
    const char* environment;
    bool warmed;
  } cases[] = {
      {"under a display", "", true},
      {"headless", "GAVO_NULL_DRIVER=1 ", false},
  };
  for (const auto& c : cases) {
    const std::string package = dir.file(std::string("shipped-") + (c.warmed ? "warm" : "cold"));
    gv::test::CommandResult made = gv::test::runCommand(
        "cd '" + dir.path() + "' && SDL_AUDIODRIVER=dummy GAVO_NO_BOXES=1 " + c.environment + "'" +
        dir.file("engine/gavo") + "' -demoexe '" + package + "' demo/tinted.demo.ini 2>&1");
    ASSERT_EQ(made.status, 0) << c.how << ": " << made.output;
    EXPECT_EQ(made.output.find("No display: the package carries the shader cache as it is") == std::string::npos,
              c.warmed)
        << c.how << ": " << made.output;
    // The player's settings, beside it where the builder cannot see them, may pick either
    // renderer: the programs warmed with the default one serve both.
    for (s32 lightPrePass : {1, 0}) {
      const std::vector<std::string> compiled = compiledOnFirstStart(package, lightPrePass);
      if (c.warmed) {
        EXPECT_TRUE(compiled.empty()) << c.how << ", light pre-pass " << lightPrePass << ": " << compiled.size()
                                      << " compiled, first: " << compiled.front();
      } else {
        // The proof that the first case means something: without the warm cache there is work.
        EXPECT_FALSE(compiled.empty()) << c.how << ", light pre-pass " << lightPrePass;
      }
    }
  }
}

// The example demo, packaged, plays from another folder: a capture at one frame a second
// renders its whole length from inside the package.
TEST_F(PackageWarmTest, ThePackagedExampleDemoPlaysFromAnotherFolder) {
  const std::string package = dir.file("shipped/intro");
  fs::create_directories(dir.file("shipped"));
  gv::test::CommandResult made = gv::test::runCommand("cd '" + dir.path() + "' && SDL_AUDIODRIVER=dummy GAVO_NO_BOXES=1 '" +
                                                      dir.file("engine/gavo") + "' -demoexe '" + package + "' '" +
                                                      GAVO_SOURCE_DIR "/examples/intro/intro.demo.ini' 2>&1");
  ASSERT_EQ(made.status, 0) << made.output;
  std::unique_ptr<gv::LoadedPackage> mounted = gv::LoadedPackage::load(package);
  ASSERT_TRUE(mounted && mounted->mount() == 0);
  SGvSetupParams p;
  p.width = 160;
  p.height = 120;
  p.vsync = 0;
  ASSERT_EQ(gvEngineStart(p), 0) << gvStartupError();
  fs::create_directories(dir.file("elsewhere"));
  fs::create_directories(dir.file("shots"));
  const fs::path here = fs::current_path();
  fs::current_path(dir.file("elsewhere"));
  const int result = gvDemoCapture("gavo.demo.ini", dir.file("shots/intro"), 1);
  fs::current_path(here);
  ASSERT_EQ(result, 0);
  // 0 to 23 s and the end marker's frame at 24 s.
  std::size_t images = 0;
  for (const auto& entry : fs::directory_iterator(dir.file("shots"))) images += entry.path().extension() == ".bmp";
  EXPECT_EQ(images, 25u);
  // At 5 s the first part's scene is on screen, faded in.
  irr::video::IImage* frame = gvEngine().driver->createImageFromFile(gvCaptureFileName(dir.file("shots/intro"), 5).c_str());
  ASSERT_NE(frame, nullptr);
  const irr::video::SColor corner = frame->getPixel(0, 0);
  std::size_t differing = 0;
  for (irr::u32 y = 0; y < 120; y += 4)
    for (irr::u32 x = 0; x < 160; x += 4) differing += frame->getPixel(x, y) != corner;
  frame->drop();
  EXPECT_GT(differing, 20u);
}

}  // namespace
