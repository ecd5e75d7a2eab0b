// Scripts on the OpenGL driver, run under an X virtual frame buffer (./test starts one).
// Without a display that offers OpenGL the tests skip and say why.
#include "script/script.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "support/engine_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <unistd.h>
#include <vector>

namespace {

using gv::test::TempDir;

// pixels holds width * height entries in row-major order.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, top row first
};

// Reads `bytes` bytes starting at `at` as a little-endian number, high byte first into the shift;
// the bytes 0x36 0x00 give 54.
std::uint32_t little(const std::vector<unsigned char>& b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Reads an uncompressed 24-bit BMP; an empty image for anything else.
Image readBmp(const std::string& path) {
  // Byte 10 holds the pixel-data offset, 18 the width and 22 the height, while 28 holds the bits
  // per pixel. 54 is the size of both headers together.
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Image image;
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M' || little(b, 28, 2) != 24) return image;
  std::size_t offset = little(b, 10, 4);
  int width = static_cast<int>(little(b, 18, 4));
  // Height is signed: a positive value means the rows are stored bottom-up.
  int height = static_cast<std::int32_t>(little(b, 22, 4));
  bool bottomUp = height > 0;
  height = std::abs(height);
  // Rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and pads to 16, while
  // 320 gives exactly 960.
  std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t(3);
  // A truncated pixel block yields the empty image, which then fails the size asserts.
  if (b.size() < offset + stride * height) return image;
  image.width = width;
  image.height = height;
  for (int y = 0; y < height; ++y) {
    // Bottom-up files are flipped so that row 0 of the result is the top of the picture.
    std::size_t row = offset + stride * (bottomUp ? height - 1 - y : y);
    for (int x = 0; x < width; ++x) {
      const unsigned char* p = &b[row + x * 3];
      // BMP stores each pixel as blue, green, red, so p[2] becomes the high byte.
      image.pixels.push_back((p[2] << 16) | (p[1] << 8) | p[0]);
    }
  }
  return image;
}

class ScriptPixelTest : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});  // OpenGL
    gvLogReset();
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvLogSetLevel(GVLOG_NONE);
    // A trial start and stop confirms that OpenGL works before any script runs.
    if (gvEngineStart(SGvSetupParams{}) != 0) GV_END_TEST_ON_FAILED_START();
    gvEngineStop();
    // The working directory is saved because scripts change into their own folder; TearDown
    // restores it.
    char buffer[4096];
    ASSERT_NE(getcwd(buffer, sizeof buffer), nullptr);
    workingDirectory = buffer;
    // Scripts run in their own folder; the engine's caches go to the base directory, which
    // must not be the examples' folder.
    gv::setBaseDirectory(base.path() + "/");
  }
  void TearDown() override {
    gv::setBaseDirectory("");
    // This stays empty when SetUp skipped before reading the working directory, so no chdir is
    // attempted.
    if (!workingDirectory.empty()) {
      EXPECT_EQ(chdir(workingDirectory.c_str()), 0);
    }
    gvEngineStop();
    gvLogReset();
  }
  std::string workingDirectory;
  TempDir base;
};

// The alpha byte of 0xFF336699 is absent from the 24-bit shot, so each file must be entirely
// 0x336699 or 0xCC2211.
TEST_F(ScriptPixelTest, AScreenshotHoldsTheBackdropTheScriptSet) {
  TempDir dir;
  dir.write("shot.lua",
            "gv.Setup(320, 240)\n"
            "gv.ColorBackdrop(0xFF336699)\n"
            "for frame = 1, 3 do gv.Sync() end\n"
            "gv.ScreenShot('shot.bmp')\n"
            "gv.ColorBackdrop(0xFFCC2211)\n"
            "gv.Sync()\n"
            "gv.ScreenShot('second.bmp')\n");
  // Stderr is captured so that a failing status prints what the script reported.
  testing::internal::CaptureStderr();
  int status = runScript(dir.file("shot.lua"), false);
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << errors;

  struct Expected {
    const char* file;
    std::uint32_t colour;
  } shots[] = {{"shot.bmp", 0x336699}, {"second.bmp", 0xCC2211}};
  for (const Expected& shot : shots) {
    Image image = readBmp(dir.file(shot.file));
    ASSERT_EQ(image.width, 320) << shot.file;
    ASSERT_EQ(image.height, 240) << shot.file;
    std::size_t wrong = 0;
    for (std::uint32_t pixel : image.pixels) wrong += pixel != shot.colour;
    EXPECT_EQ(wrong, 0u) << shot.file << ": first pixel " << std::hex << image.pixels[0];
  }
}

TEST_F(ScriptPixelTest, TheExampleScriptRunsAndEndsCleanly) {
  // The variable is set only around this run and removed afterwards, so later tests never see it.
  setenv("GAVO_EXAMPLE_SECONDS", "0.5", 1);
  testing::internal::CaptureStderr();
  int status = runScript(GAVO_EXAMPLES_DIR "/scripts/backdrop.lua", false);
  std::string errors = testing::internal::GetCapturedStderr();
  unsetenv("GAVO_EXAMPLE_SECONDS");
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "");
  // Once the example returns, the engine is no longer ready.
  EXPECT_FALSE(gvEngineReady());
}

TEST_F(ScriptPixelTest, TheParticleExampleRunsAndEndsCleanly) {
  setenv("GAVO_EXAMPLE_SECONDS", "0.5", 1);
  testing::internal::CaptureStderr();
  int status = runScript(GAVO_EXAMPLES_DIR "/scripts/particles.lua", false);
  std::string errors = testing::internal::GetCapturedStderr();
  unsetenv("GAVO_EXAMPLE_SECONDS");
  EXPECT_EQ(status, 0) << errors;
  EXPECT_EQ(errors, "");
  EXPECT_FALSE(gvEngineReady());
}

// The example's crate through its effect: lit by light 1 over the ambient, not black (an
// effect whose light constants reach no program draws it black).
TEST_F(ScriptPixelTest, TheExampleCrateIsLitThroughItsEffect) {
  // Light 0 is hidden, so only light 1 and the ambient light can brighten the crate.
  TempDir dir;
  const std::string examples = GAVO_EXAMPLES_DIR;
  dir.write("crate.lua",
            "gv.Setup(320, 240)\n"
            "gv.HideLight(0) gv.MakeLight(1) gv.SetPointLight(1, -4, 3, -4) gv.SetLightRange(1, 50)\n"
            "gv.ColorAmbientLight(0x303030) gv.ColorBackdrop(0x102030)\n"
            "gv.LoadEffect('" + examples + "/scripts/lit_tint.fx', 1)\n"
            "gv.LoadObject('" + examples + "/models/crate.obj', 1)\n"
            "gv.SetObjectSurfaceEffect(1, 0, 1)\n"
            "gv.PositionCamera(0, 1.5, -6) gv.RotateCamera(14, 0, 0) gv.RotateObject(1, 20, 30, 0)\n"
            "for frame = 1, 3 do gv.Sync() end\n"
            "gv.ScreenShot('crate.bmp')\n");
  testing::internal::CaptureStderr();
  int status = runScript(dir.file("crate.lua"), false);
  std::string errors = testing::internal::GetCapturedStderr();
  ASSERT_EQ(status, 0) << errors;
  Image image = readBmp(dir.file("crate.bmp"));
  ASSERT_EQ(image.width, 320);
  // Samples a 40 by 40 window around the centre (160, 120) for the highest red + green + blue sum.
  // The backdrop sums to 0x10 + 0x20 + 0x30 = 96, so a value above 300 needs a clearly lit face.
  std::uint32_t brightest = 0;
  for (int y = 100; y < 140; ++y)
    for (int x = 140; x < 180; ++x) {
      const std::uint32_t pixel = image.pixels[static_cast<std::size_t>(y) * 320 + x];
      brightest = std::max(brightest, ((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
    }
  EXPECT_GT(brightest, 300u) << "the crate's lit face";
}

}  // namespace
