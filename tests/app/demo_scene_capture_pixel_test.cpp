// Capturing a demo of real scenes under an X virtual frame buffer; skips, saying so, while
// the build cannot load scenes.
#include "demo_capture_fixture.h"

namespace {

namespace fs = std::filesystem;
using gv::test::DemoCapturePixelTest;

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
