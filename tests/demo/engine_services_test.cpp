// Loading a demo with the engine's own services: music loads, scenes are not in this build.
#include "demo/demo.h"
#include "demo/engine_demo_services.h"
#include "demo/demo_player.h"
#include "context/engine.h"

#include "demo_fixture.h"
#include "entities/music.h"

#include <cstdlib>
#include <filesystem>

namespace {

using gv::test::DemoTest;

class EngineServicesTest : public DemoTest {
 protected:
  void SetUp() override {
    DemoTest::SetUp();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gv::createMusicTable();
    std::filesystem::create_directories(dir.file("demo/music"));
    std::filesystem::copy_file(GAVO_SOURCE_DIR "/examples/intro/music/intro.mp3", dir.file("demo/music/intro.mp3"));
  }
  void TearDown() override {
    gv::destroyMusicTable();
    unsetenv("SDL_AUDIODRIVER");
    DemoTest::TearDown();
  }
  SGvDemo demo;
  SGvDemoCounters counters;
};

TEST_F(EngineServicesTest, MusicLoadsAndIsFreedWithTheDemo) {
  std::string path = writeDemo("[setup]\nmusicdirectory=music\n[part1]\ntime=0\nmusic=intro.mp3\n"
                               "[part2]\ntime=8000\ntimereset=1\nmusic=intro.mp3\n");
  ASSERT_EQ(gvDemoLoad(demo, path, counters, gvEngineDemoServices()), 0) << lastBox();
  EXPECT_EQ(demo.parts[0].musicNumber, 1);
  EXPECT_EQ(demo.parts[1].musicNumber, 2);
  EXPECT_TRUE(gv::musicExists(1) && gv::musicExists(2));
  EXPECT_EQ(gv::playMusic(1), 0);
  gvDemoFree(demo, gvEngineDemoServices());
  EXPECT_FALSE(gv::musicExists(1) || gv::musicExists(2));
}

TEST_F(EngineServicesTest, APartSceneThatFailsToLoadStopsTheDemoBeforeAnyMusicLoads) {
  std::string path = writeDemo("[setup]\nmusicdirectory=music\n[part1]\ntime=0\nmusic=intro.mp3\n"
                               "[part2]\ntime=8000\ndirectory=scenes\nfilename=city.gscn\n");
  SGvSetupParams headless;
  headless.nullDriver = 1;
  ASSERT_EQ(gvEngineStart(headless), 0);
  gvLogSetLevel(GVLOG_ERROR);
  testing::internal::CaptureStdout();
  EXPECT_EQ(gvDemoLoad(demo, path, counters, gvEngineDemoServices()), -1);
  std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("city.gscn"), std::string::npos) << printed;
  gvEngineStop();
  EXPECT_EQ(lastBox(), "Fail to load scene city.gscn");
  EXPECT_FALSE(gv::musicExists(1));
}

// A demo named by a relative path: loading its scene moves into the scene's folder, and the
// music beside the demo is still found.
TEST_F(EngineServicesTest, TheDemosFoldersStayFoundAfterASceneLoadMovedTheCurrentFolder) {
  dir.write("demo/scenes/empty.gscn", "{ Scene\n  { SceneInfo\n    frameStart I4 0\n    frameEnd I4 10\n  }\n}\n");
  writeDemo("[setup]\nmusicdirectory=music\n[part1]\ntime=0\nmusic=intro.mp3\ndirectory=scenes\n"
            "filename=empty.gscn\n");
  std::error_code ignored;  // an earlier test may have left the process in a folder since removed
  const std::filesystem::path started = std::filesystem::current_path(ignored);
  std::filesystem::current_path(dir.path());
  SGvSetupParams headless;
  headless.nullDriver = 1;
  ASSERT_EQ(gvEngineStart(headless), 0);
  EXPECT_EQ(gvDemoLoad(demo, "demo/test.demo.ini", counters, gvEngineDemoServices()), 0) << lastBox();
  EXPECT_TRUE(gv::musicExists(1));
  gvDemoFree(demo, gvEngineDemoServices());
  gvEngineStop();
  if (!started.empty()) std::filesystem::current_path(started, ignored);
}

// On the NULL driver: the show plays on the engine timer to its end marker, and a capture
// fails at its first frame, which cannot be grabbed.
TEST_F(EngineServicesTest, PlaysToTheEndMarkerThroughItsFaders) {
  SGvSetupParams headless;
  headless.nullDriver = 1;
  ASSERT_EQ(gvEngineStart(headless), 0);
  std::string path = writeDemo("[setup]\nmusicdirectory=music\n[part1]\ntime=0\nmusic=intro.mp3\n"
                               "fader.0.time=0\nfader.0.length=50\nfader.0.fadein=1\n"
                               "fader.1.time=200\nfader.1.length=200\n[end part]\ntime=600\n");
  gvLogSetLevel(GVLOG_WARN);
  testing::internal::CaptureStdout();
  const std::int32_t started = gvTimeMs();
  EXPECT_EQ(gvDemoRun(path, nullptr, gvEngineDemoServices()), 0);
  EXPECT_GE(gvTimeMs() - started, 600);
  SGvDemoCapture capture{dir.file("shot"), 25, nullptr};
  EXPECT_EQ(gvDemoRun(path, &capture, gvEngineDemoServices()), -1);
  std::string printed = testing::internal::GetCapturedStdout();
  gvEngineStop();
  EXPECT_EQ(printed.find("not available"), std::string::npos) << printed;
  EXPECT_NE(printed.find("failed to grab the screen"), std::string::npos) << printed;
  EXPECT_FALSE(gv::musicExists(1));
}

}  // namespace
