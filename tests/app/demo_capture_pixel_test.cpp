// Capturing demos with the real engine under an X virtual frame buffer: numbered images at
// the capture rate, a video with the music as its audio track (checked with ffprobe), and the
// failures: a missing folder, an encoder that is missing or fails.
#include "demo_capture_fixture.h"

#include "demo/demo_player.h"
#include "demo/engine_demo_services.h"
#include "engine/frame_readback.h"
#include "entities/draw2d.h"

#include <GL/gl.h>

#include <cstring>
#include <iterator>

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

std::vector<char> bytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A frame written through the capture's writer holds exactly the bytes a screenshot of the
// same frame holds: four boxes of their own colours in the corners show any flip, mirror or
// swapped channel.
TEST_F(DemoCapturePixelTest, ACapturedFrameIsByteForByteTheScreenshotOfIt) {
  auto drawCorners = [] {
    gv::queue2DBox(0, 0, 40, 30, 0xFFFF0000u);
    gv::queue2DBox(120, 0, 160, 30, 0xFF00FF00u);
    gv::queue2DBox(0, 90, 40, 120, 0xFF0000FFu);
    gv::queue2DBox(120, 90, 160, 120, 0xFFFFFF80u);
    gvSync();
  };
  CGvImageFrameSink sink(gvEngineDemoServices());
  ASSERT_EQ(sink.begin(SGvDemo(), 25), 0);
  drawCorners();
  ASSERT_EQ(sink.writeFrame(0, 0, dir.file("captured.bmp"), true), 0);
  ASSERT_EQ(sink.finish(1, 25), 0);  // waits until the frame is written
  drawCorners();
  ASSERT_EQ(gvScreenShot(dir.file("shot.bmp").c_str()), 0);

  const std::vector<char> captured = bytesOf(dir.file("captured.bmp"));
  const std::vector<char> shot = bytesOf(dir.file("shot.bmp"));
  ASSERT_EQ(shot.size(), 54u + 160u * 120u * 3u);
  EXPECT_TRUE(captured == shot);
  // The screenshot itself shows the corners: rows bottom first, blue-green-red.
  auto pixel = [&](int x, int y) {
    const std::size_t at = 54 + (static_cast<std::size_t>(119 - y) * 160 + x) * 3;
    return std::vector<int>{static_cast<unsigned char>(shot[at]), static_cast<unsigned char>(shot[at + 1]),
                            static_cast<unsigned char>(shot[at + 2])};
  };
  EXPECT_EQ(pixel(5, 5), (std::vector<int>{0, 0, 255}));
  EXPECT_EQ(pixel(150, 5), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(pixel(5, 110), (std::vector<int>{255, 0, 0}));
  EXPECT_EQ(pixel(150, 110), (std::vector<int>{128, 255, 255}));
}

// Each image holds the frame its step rendered, whether frames come back at once or from the
// pixel buffers two behind; the end marker's image repeats the last frame, and finishing
// writes the frames still in flight.
TEST_F(DemoCapturePixelTest, EachImageHoldsTheFrameItsStepRendered) {
  using gv::engine::EPixelBuffers;
  for (EPixelBuffers use : {EPixelBuffers::WhereTheyHelp, EPixelBuffers::Always}) {
    const std::string prefix = dir.file(use == EPixelBuffers::Always ? "buffered" : "direct");
    CGvImageFrameSink sink(gvEngineDemoServices(), use);
    ASSERT_EQ(sink.begin(SGvDemo(), 25), 0);
    for (int n = 0; n < 5; ++n) {
      gvEngine().backdrop = irr::video::SColor(255, 20 + 40 * n, 0, 0);
      gvSync();
      ASSERT_EQ(sink.writeFrame(n, 40 * n, gvCaptureFileName(prefix, n), true), 0);
    }
    ASSERT_EQ(sink.writeFrame(5, 200, gvCaptureFileName(prefix, 5), false), 0);
    ASSERT_EQ(sink.finish(6, 25), 0);
    for (int n = 0; n < 6; ++n) {
      const std::vector<char> image = bytesOf(gvCaptureFileName(prefix, n));
      ASSERT_EQ(image.size(), 54u + 160u * 120u * 3u) << n;
      EXPECT_EQ(static_cast<unsigned char>(image[54 + 2]), 20 + 40 * std::min(n, 4)) << "frame " << n;
    }
  }
}

// A frame that cannot be written (its name is taken by a folder) ends the capture with the
// screenshot's message, told once; the frames before it stay whole and none after is written.
TEST_F(DemoCapturePixelTest, AFrameThatCannotBeWrittenEndsTheCaptureAndTheFramesBeforeStay) {
  fs::create_directories(dir.file("shots/demo_000005.bmp"));
  auto [result, log] = capture(dir.file("shots/demo"), 25);
  EXPECT_EQ(result, -1);
  const std::string message = "failed to save screenshot to file '" + dir.file("shots/demo_000005.bmp") + "'";
  const std::size_t told = log.find(message);
  EXPECT_NE(told, std::string::npos) << log;
  EXPECT_EQ(log.find(message, told + 1), std::string::npos) << "told twice:\n" << log;
  for (int n = 0; n < 5; ++n)
    EXPECT_EQ(fs::file_size(dir.file("shots/" + gvCaptureFileName("demo", n))), 54u + 160u * 120u * 3u) << n;
  EXPECT_EQ(imagesIn(dir.file("shots")), 6u);  // the five and the folder in the way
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
// its own picture; the ones still in flight come out when drained. Frames read at once come
// out at once: on Mesa's software rasteriser, which the pixel buffers would only slow down,
// that is what a reader asking for two behind gets.
TEST_F(DemoCapturePixelTest, BufferedReadBackHandsOutEveryFrameInOrder) {
  const char* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const bool software = renderer && std::strstr(renderer, "llvmpipe");
  struct Case {
    int depth;
    gv::engine::EPixelBuffers use;
    int behind;
  };
  const Case cases[] = {
      {0, gv::engine::EPixelBuffers::WhereTheyHelp, 0},
      {2, gv::engine::EPixelBuffers::Always, 2},
      {2, gv::engine::EPixelBuffers::WhereTheyHelp, software ? 0 : 2},
  };
  for (const Case& c : cases) {
    gv::engine::FrameReadback reader(c.depth, c.use);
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
      EXPECT_EQ(reds.size(), static_cast<std::size_t>(std::max(0, n + 1 - c.behind))) << "depth " << c.depth;
    }
    collect(true);
    gvSetFrameReader(nullptr);
    reader.release();
    EXPECT_EQ(reds, (std::vector<int>{0, 40, 80, 120, 160, 200})) << "depth " << c.depth;
  }
}

}  // namespace
