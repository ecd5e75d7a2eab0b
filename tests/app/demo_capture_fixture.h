#pragma once
// Capturing demos with the real engine under an X virtual frame buffer: the engine started
// on OpenGL at 160x120 and a demo of music alone in a temporary folder.
#include "app/demo_modes.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "support/engine_start.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace gv::test {

namespace fs = std::filesystem;

// Music from 0; a clock reset at 600 ms; the end marker 400 ms later: the capture clock ends
// at 1000 ms.
constexpr const char* kMusicDemo =
    "[setup]\nmusicdirectory = music\n"
    "[part1]\ntime = 0\nmusic = intro.mp3\n"
    "[part2]\ntime = 600\ntimereset = 1\n"
    "[end part]\ntime = 400\n";

class DemoCapturePixelTest : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});  // OpenGL
    gvLogReset();
    gvLogSetLevel(GVLOG_ERROR);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvRegisterEntityTables();
    SGvSetupParams p;
    p.width = 160;
    p.height = 120;
    p.vsync = 0;
    if (gvEngineStart(p) != 0) GV_END_TEST_ON_FAILED_START();
    fs::create_directories(dir.file("demo/music"));
    fs::copy_file(GAVO_SOURCE_DIR "/examples/intro/music/intro.mp3", dir.file("demo/music/intro.mp3"));
    demo = dir.write("demo/test.demo.ini", kMusicDemo);
  }
  void TearDown() override {
    gvEngineStop();
    gv::setDirectory("");
    fs::current_path(fs::temp_directory_path());  // the demo's folder goes with the test
    gvLogReset();
  }
  // The capture's result and what it logged.
  std::pair<int, std::string> capture(const std::string& prefix, double rate) {
    testing::internal::CaptureStdout();
    const int result = gvDemoCapture(demo, prefix, rate);
    return {result, testing::internal::GetCapturedStdout()};
  }
  std::size_t imagesIn(const std::string& folder) {
    std::size_t count = 0;
    for (const auto& entry : fs::directory_iterator(folder)) count += entry.path().extension() == ".bmp";
    return count;
  }

  gv::test::TempDir dir;
  std::string demo;
};

}  // namespace gv::test
