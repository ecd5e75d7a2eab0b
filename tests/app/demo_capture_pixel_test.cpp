// Capturing demos with the real engine under an X virtual frame buffer: numbered images at
// the capture rate, a video with the music as its audio track (checked with ffprobe), and the
// failures: a missing folder, an encoder that is missing or fails.
#include "app/demo_modes.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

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
    if (gvEngineStart(p) != 0) GTEST_SKIP() << "the display offers no OpenGL window: " << gvStartupError();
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

TEST_F(DemoCapturePixelTest, ImagesFollowTheCaptureClock) {
  for (const auto& [rate, frames] : {std::pair{25.0, 26u}, std::pair{30.0, 31u}, std::pair{0.0, 31u}}) {
    const std::string folder = dir.file("shots" + std::to_string(static_cast<int>(rate)));
    fs::create_directories(folder);
    auto [result, log] = capture(folder + "/demo", rate);
    ASSERT_EQ(result, 0) << log;
    EXPECT_EQ(imagesIn(folder), frames) << "rate " << rate;
    EXPECT_TRUE(fs::exists(folder + "/demo_" + std::string(6 - std::to_string(frames - 1).size(), '0') +
                           std::to_string(frames - 1) + ".bmp"));
  }
}

TEST_F(DemoCapturePixelTest, AMissingFolderEndsTheCaptureWithTheMessage) {
  auto [result, log] = capture(dir.file("missing/demo"), 25);
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("failed to save screenshot to file '" + dir.file("missing/demo_000000.bmp") + "'"),
            std::string::npos)
      << log;
  std::tie(result, log) = capture(dir.file("missing/demo.mp4"), 25);
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("the folder '" + dir.file("missing") + "' does not exist"), std::string::npos) << log;
}

std::string probe(const std::string& file, const std::string& stream, const std::string& entry) {
  gv::test::CommandResult r =
      gv::test::runCommand("ffprobe -v error -count_frames -select_streams " + stream + " -show_entries stream=" +
                           entry + " -of default=noprint_wrappers=1:nokey=1 '" + file + "'");
  return r.status == 0 ? r.output : "ffprobe failed: " + r.output;
}

TEST_F(DemoCapturePixelTest, AVideoHoldsEveryFrameAndTheMusicForTheDemosLength) {
  if (gv::test::runCommand("ffprobe -version > /dev/null 2>&1").status != 0)
    GTEST_SKIP() << "ffmpeg is not installed (scripts/setup.sh installs it)";
  const std::string video = dir.file("intro.mp4");
  auto [result, log] = capture(video, 25);
  ASSERT_EQ(result, 0) << log;
  EXPECT_EQ(std::stoi(probe(video, "v:0", "nb_read_frames")), 26);
  EXPECT_NEAR(std::stod(probe(video, "a:0", "duration")), 1.04, 0.05);
  // Only the video is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
}

TEST_F(DemoCapturePixelTest, AnEncoderThatIsMissingOrFailsEndsTheCaptureWithAClearMessage) {
  const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
  fs::create_directories(dir.file("bin"));
  setenv("PATH", dir.file("bin").c_str(), 1);
  auto [result, log] = capture(dir.file("a.mp4"), 25);
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("Video capture needs ffmpeg (not found): install the Debian package ffmpeg"), std::string::npos)
      << log;

  // An encoder that stops reading at once: the capture ends, no hang, its words are shown.
  const std::string fake = dir.write("bin/ffmpeg", "#!/bin/sh\necho 'Unknown encoder' >&2\nexit 3\n");
  fs::permissions(fake, fs::perms::owner_all);
  std::tie(result, log) = capture(dir.file("b.mp4"), 25);
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(result, -1);
  EXPECT_NE(log.find("ffmpeg failed (exit status 3) writing '" + dir.file("b.mp4") + "':\n  Unknown encoder"),
            std::string::npos)
      << log;
}

// Two parts on the example scene (the second restarts the clock) and the end marker.
TEST_F(DemoCapturePixelTest, ScenesShowBeforeAndAfterThePartSwitch) {
  fs::create_directories(dir.file("demo/scenes"));
  for (const char* file : {"first_light.gscn", "cube.x"})
    fs::copy_file(std::string(GAVO_SOURCE_DIR "/examples/intro/scenes/") + file, dir.file(std::string("demo/scenes/") + file));
  demo = dir.write("demo/scenes.demo.ini",
                   "[part1]\ntime = 0\ndirectory = scenes\nfilename = first_light.gscn\ncamerarange = 1 5000\n"
                   "[part2]\ntime = 200\ntimereset = 1\ndirectory = scenes\nfilename = first_light.gscn\n"
                   "reuseobjects = 1\ncamerarange = 1 5000\n"
                   "[end part]\ntime = 200\n");
  fs::create_directories(dir.file("shots"));
  auto [result, log] = capture(dir.file("shots/s"), 25);
  if (result != 0 && log.find("scene loading is not available in this build") != std::string::npos)
    GTEST_SKIP() << "scene loading is not available in this build";
  ASSERT_EQ(result, 0) << log;
  EXPECT_EQ(imagesIn(dir.file("shots")), 11u);
  irr::video::IVideoDriver* driver = gvEngine().driver;
  for (int frame : {0, 4, 5, 9}) {
    const std::string file = dir.file("shots/s_00000" + std::to_string(frame) + ".bmp");
    irr::video::IImage* image = driver->createImageFromFile(file.c_str());
    ASSERT_NE(image, nullptr) << file;
    const irr::core::dimension2du size = image->getDimension();
    const irr::video::SColor corner = image->getPixel(0, 0);
    bool drawn = false;
    for (irr::u32 y = 0; y < size.Height && !drawn; y += 4)
      for (irr::u32 x = 0; x < size.Width && !drawn; x += 4) drawn = image->getPixel(x, y) != corner;
    image->drop();
    EXPECT_TRUE(drawn) << "frame " << frame << " shows only the backdrop";
  }
}

}  // namespace
