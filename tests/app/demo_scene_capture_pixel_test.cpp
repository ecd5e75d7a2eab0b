// Capturing demos of real scenes under an X virtual frame buffer: the part scenes, their
// faders and the clock reset seen in the frames.
#include "demo_capture_fixture.h"

#include "demo/demo_player.h"

#include <algorithm>

namespace {

namespace fs = std::filesystem;
using gv::test::DemoCapturePixelTest;

// An empty scene whose backdrop fills the frame with one colour.
std::string colourScene(const char* zenith) {
  return std::string("{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 30\n frameStep I4 1\n"
                     " framesPerSecond FP 30\n renderCamera FP 0\n }\n"
                     " { Cameras\n { Camera\n position FP 0 0 -10\n rotation FP 0 0 0\n zoomFactor FP 1\n }\n }\n"
                     " { BackdropInfo\n zenith FP ") +
         zenith + "\n }\n}\n";
}

// Red, fading out to black from 200 ms over 400 ms until the switch at 600 ms; blue from
// there on a restarted clock; at 200 ms on that clock a white fade-in of 200 ms; the end
// marker 200 ms later.
constexpr const char* kTwoColourDemo =
    "[part1 red]\ntime = 0\nfilename = red.gscn\n"
    "fader.0.time = 200\nfader.0.length = 400\nfader.0.fadelength = 400\nfader.0.color = 0x000000\n"
    "[part2 blue]\ntime = 600\ntimereset = 1\nfilename = blue.gscn\n"
    "[part3 white]\ntime = 200\n"
    "fader.0.time = 200\nfader.0.length = 200\nfader.0.fadelength = 200\nfader.0.color = 0xFFFFFF\n"
    "fader.0.fadein = 1\n"
    "[end part]\ntime = 400\n";

// What frame `n` at 25 frames a second shows: the scene's colour under the fader's share.
irr::video::SColor expectedColour(int n) {
  const int t = n * 40;
  auto mix = [](int from, int to, double share) { return static_cast<irr::u32>(from + (to - from) * share + 0.5); };
  if (t < 200) return {255, 255, 0, 0};
  if (t < 600) return {255, mix(255, 0, (t - 200) / 400.0), 0, 0};
  if (t < 800) return {255, 0, 0, 255};
  const double white = 1.0 - (std::min(t, 960) - 800) / 200.0;  // the end marker's frame repeats
  return {255, mix(0, 255, white), mix(0, 255, white), 255};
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

TEST_F(DemoCapturePixelTest, FramesShowEachPartsSceneUnderItsFaderOnTheCaptureClock) {
  dir.write("demo/red.gscn", colourScene("1 0 0"));
  dir.write("demo/blue.gscn", colourScene("0 0 1"));
  demo = dir.write("demo/colours.demo.ini", kTwoColourDemo);
  fs::create_directories(dir.file("shots"));
  auto [result, log] = capture(dir.file("shots/c"), 25);
  ASSERT_EQ(result, 0) << log;
  ASSERT_EQ(imagesIn(dir.file("shots")), 26u);
  irr::video::IVideoDriver* driver = gvEngine().driver;
  for (int n = 0; n < 26; ++n) {
    const std::string file = gvCaptureFileName(dir.file("shots/c"), n);
    irr::video::IImage* image = driver->createImageFromFile(file.c_str());
    ASSERT_NE(image, nullptr) << file;
    const irr::video::SColor seen = image->getPixel(80, 60);
    image->drop();
    const irr::video::SColor want = expectedColour(n);
    const int channels[3][2] = {{static_cast<int>(seen.getRed()), static_cast<int>(want.getRed())},
                                {static_cast<int>(seen.getGreen()), static_cast<int>(want.getGreen())},
                                {static_cast<int>(seen.getBlue()), static_cast<int>(want.getBlue())}};
    for (const auto& [got, expected] : channels)
      EXPECT_NEAR(got, expected, 8) << "frame " << n << " (" << n * 40 << " ms) shows " << seen.getRed() << ","
                                    << seen.getGreen() << "," << seen.getBlue();
  }
}

}  // namespace
