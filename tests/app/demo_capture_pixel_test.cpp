// Capturing demos with the real engine under an X virtual frame buffer: numbered images at
// the capture rate, a video with the music as its audio track (checked with ffprobe), and the
// failures: a missing folder, an encoder that is missing or fails.
#include "demo_capture_fixture.h"

#include "engine/frame_readback.h"

namespace {

namespace fs = std::filesystem;
using gv::test::DemoCapturePixelTest;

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

TEST_F(DemoCapturePixelTest, ARelativePrefixIsTakenFromWhereTheCaptureStarted) {
  fs::create_directories(dir.file("here/shots"));
  fs::current_path(dir.file("here"));
  auto [result, log] = capture("shots/f", 25);
  ASSERT_EQ(result, 0) << log;
  EXPECT_TRUE(fs::exists(dir.file("here/shots/f_000025.bmp")));
  EXPECT_FALSE(fs::exists(dir.file("demo/shots")));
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

// Frames come back from the pixel buffers two behind, in the order they were shown, each with
// its own picture; the ones still in flight come out when drained.
TEST_F(DemoCapturePixelTest, BufferedReadBackHandsOutEveryFrameInOrder) {
  for (int depth : {0, 2}) {
    gv::engine::FrameReadback reader(depth);
    gvSetFrameReader([&](irr::video::IVideoDriver* driver) { EXPECT_TRUE(reader.queue(driver)); });
    std::vector<int> reds;
    gv::engine::ReadFrame frame;
    auto collect = [&](bool drain) {
      while (reader.take(frame, drain)) {
        ASSERT_EQ(frame.bgra.size(), 160u * 120u * 4u);
        EXPECT_EQ(frame.width, 160);
        reds.push_back(frame.bgra[2]);  // BGRA: red third
      }
    };
    for (int n = 0; n < 6; ++n) {
      gvEngine().backdrop = irr::video::SColor(255, 40 * n, 0, 0);
      gvSync();
      collect(false);
      EXPECT_EQ(reds.size(), static_cast<std::size_t>(std::max(0, n + 1 - depth))) << "depth " << depth;
    }
    collect(true);
    gvSetFrameReader(nullptr);
    reader.release();
    EXPECT_EQ(reds, (std::vector<int>{0, 40, 80, 120, 160, 200})) << "depth " << depth;
  }
}

}  // namespace
