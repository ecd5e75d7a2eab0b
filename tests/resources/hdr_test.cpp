// Radiance HDR decoding: run-length and flat scanlines, the RGBE and half-float conversions,
// and refused files with their warnings.
#include "core/log.h"
#include "resources/image/hdr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace gv {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes header(const std::string& resolution) {
  std::string text = "#?RADIANCE\n# made by hand\nFORMAT=32-bit_rle_rgbe\n\n" + resolution + "\n";
  return Bytes(text.begin(), text.end());
}
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::uint16_t half(float value) { return gvFloatToHalf(value); }
// The texel a pixel (r, g, b, e) becomes.
std::vector<std::uint16_t> texel(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t e) {
  const std::uint8_t rgbe[4] = {r, g, b, e};
  float rgb[3];
  gvRgbeToFloat(rgbe, rgb);
  return {half(rgb[0]), half(rgb[1]), half(rgb[2]), half(1.0f)};
}
std::vector<std::uint16_t> row(const HdrImage& image, std::uint32_t y, std::uint32_t x) {
  const std::uint16_t* at = image.texels.data() + 4 * (std::size_t{y} * image.width + x);
  return std::vector<std::uint16_t>(at, at + 4);
}

std::string warningsOf(const Bytes& file, HdrImage& image, bool& decoded) {
  testing::internal::CaptureStdout();
  decoded = gvHdrDecode(file.data(), file.size(), "sky.hdr", image);
  return testing::internal::GetCapturedStdout();
}

TEST(HdrTest, ConvertsRgbeAndHalfFloats) {
  const std::uint8_t pixel[4] = {128, 64, 32, 128};
  float rgb[3];
  gvRgbeToFloat(pixel, rgb);
  EXPECT_NEAR(rgb[0], 0.50195f, 1e-5);
  EXPECT_NEAR(rgb[1], 0.25195f, 1e-5);
  EXPECT_NEAR(rgb[2], 0.12695f, 1e-5);
  const std::uint8_t black[4] = {200, 200, 200, 0};
  gvRgbeToFloat(black, rgb);
  EXPECT_EQ(rgb[0], 0.0f);

  struct Case {
    float value;
    std::uint16_t half;
  };
  const float inf = std::numeric_limits<float>::infinity();
  const Case cases[] = {
      {1.0f, 0x3C00},          {-2.0f, 0xC000},        {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},      {1e5f, 0x7C00},         {inf, 0x7C00},
      {-inf, 0xFC00},          {std::ldexp(1.0f, -14), 0x0400},
      {std::ldexp(1.0f, -24), 0x0001}, {std::ldexp(1.0f, -25), 0x0000},
      {std::ldexp(3.0f, -16), 0x0300},  // subnormal: 0.75 * 2^-14
      {std::nextafter(1.0009765625f, 0.0f), 0x3C00},  // just below the next half: cut, not rounded
      {0.0f, 0x0000},          {-0.0f, 0x8000},
  };
  for (const Case& c : cases) EXPECT_EQ(half(c.value), c.half) << c.value;
  EXPECT_EQ(half(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
  EXPECT_NE(half(std::numeric_limits<float>::quiet_NaN()) & 0x03FF, 0);
}

TEST(HdrTest, ReadsFlatScanlinesWithRepeats) {
  // "+Y 2 +X 4": two rows of four, read top to bottom.
  Bytes file = header("+Y 2 +X 4") +
               Bytes{128, 64, 32, 128, 1, 1, 1, 2, 10, 20, 30, 129} +  // row 0: p, p, p, q
               Bytes{0, 0, 0, 0, 255, 255, 255, 130, 1, 1, 1, 1, 7, 7, 7, 120};  // row 1
  HdrImage image;
  bool decoded;
  EXPECT_EQ(warningsOf(file, image, decoded), "");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(image.width, 4u);
  EXPECT_EQ(image.height, 2u);
  ASSERT_EQ(image.texels.size(), 4u * 8);
  EXPECT_EQ(row(image, 0, 0), texel(128, 64, 32, 128));
  EXPECT_EQ(row(image, 0, 2), texel(128, 64, 32, 128));
  EXPECT_EQ(row(image, 0, 3), texel(10, 20, 30, 129));
  EXPECT_EQ(row(image, 1, 0), (std::vector<std::uint16_t>{0, 0, 0, 0x3C00}));
  EXPECT_EQ(row(image, 1, 2), texel(255, 255, 255, 130));
  EXPECT_EQ(row(image, 1, 3), texel(7, 7, 7, 120));
}

TEST(HdrTest, ReadsRunLengthScanlines) {
  // Width 8: each channel as a run and literals, the exponent as one run of 8; a count of 0
  // adds nothing.
  Bytes scanline = Bytes{2, 2, 0, 8} +
                   Bytes{131, 50, 5, 1, 2, 3, 4, 5} +  // red: 50 50 50 1 2 3 4 5
                   Bytes{0, 136, 60} +                  // green: 60 x 8
                   Bytes{8, 0, 1, 2, 3, 4, 5, 6, 7} +   // blue: 0..7
                   Bytes{136, 129};                     // exponent 129
  Bytes file = header("-Y 2 +X 8") + scanline + scanline;
  HdrImage image;
  bool decoded;
  EXPECT_EQ(warningsOf(file, image, decoded), "");
  ASSERT_TRUE(decoded);
  EXPECT_EQ(image.width, 8u);
  EXPECT_EQ(image.height, 2u);
  EXPECT_EQ(row(image, 0, 0), texel(50, 60, 0, 129));
  EXPECT_EQ(row(image, 0, 3), texel(1, 60, 3, 129));
  EXPECT_EQ(row(image, 1, 7), texel(5, 60, 7, 129));
}

TEST(HdrTest, RefusesBadFilesWithTheirWarnings) {
  auto text = [](const std::string& s) { return Bytes(s.begin(), s.end()); };
  const Bytes rle = Bytes{2, 2, 0, 4};
  struct Case {
    const char* what;
    Bytes file;
    std::vector<const char*> warnings;
  };
  const Case cases[] = {
      {"nine bytes", text("#?RADIANC"), {"CGvImageLoaderHDR sky.hdr: wrong size"}},
      {"other signature", text("#?RGBE\n\n-Y 1 +X 1\n"), {"CGvImageLoaderHDR sky.hdr: wrong signature"}},
      {"signature line unended", text("#?RADIANCE"),
       {"CGvImageLoaderHDR sky.hdr: wrong signature end", "CGvImageLoaderHDR sky.hdr: comments issue"}},
      {"no blank line", text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n"), {"CGvImageLoaderHDR sky.hdr: comments issue"}},
      {"no resolution", text("#?RADIANCE\n\n"), {"CGvImageLoaderHDR sky.hdr: fail dimension read"}},
      {"one number", header("-Y 4"), {"CGvImageLoaderHDR sky.hdr: fail scan dimension"}},
      {"negative", header("-Y -4 +X 4"), {"CGvImageLoaderHDR sky.hdr: fail scan dimension"}},
      {"zero width", header("-Y 4 +X 0"), {"CGvImageLoaderHDR sky.hdr: zero dimension"}},
      {"data cut", header("-Y 1 +X 2") + Bytes{1, 2, 3, 4, 5, 6, 7},
       {"CGvImageLoaderHDR: readRLE error 'read_hdr(): unexpected EOF reading data\n' ",
        "CGvImageLoaderHDR sky.hdr: failed read data"}},
      {"run-length data cut", header("-Y 1 +X 4") + rle + Bytes{132, 1, 132, 2, 132},
       {"unexpected EOF reading data", "CGvImageLoaderHDR sky.hdr: failed read data"}},
      {"run past the scanline", header("-Y 1 +X 4") + rle + Bytes{133, 1},
       {"a run goes past the end of the scanline", "CGvImageLoaderHDR sky.hdr: failed read data"}},
      {"literals past the scanline", header("-Y 1 +X 4") + rle + Bytes{5, 1, 2, 3, 4, 5},
       {"a run goes past the end of the scanline", "CGvImageLoaderHDR sky.hdr: failed read data"}},
      {"repeat past the scanline", header("-Y 1 +X 4") + Bytes{9, 9, 9, 9, 1, 1, 1, 4},
       {"a run goes past the end of the scanline", "CGvImageLoaderHDR sky.hdr: failed read data"}},
      {"more pixels than any data could hold", header("-Y 4000000000 +X 4000000000") + Bytes(64, 1),
       {"unexpected EOF reading data", "CGvImageLoaderHDR sky.hdr: failed read data"}},
  };
  for (const Case& c : cases) {
    HdrImage image;
    bool decoded;
    std::string printed = warningsOf(c.file, image, decoded);
    EXPECT_FALSE(decoded) << c.what;
    EXPECT_TRUE(image.texels.empty()) << c.what;
    for (const char* warning : c.warnings)
      EXPECT_NE(printed.find(warning), std::string::npos) << c.what << ": '" << warning << "' not in\n" << printed;
  }
  EXPECT_TRUE(gvHdrHasSignature(header("-Y 1 +X 1").data(), 10));
  EXPECT_FALSE(gvHdrHasSignature(text("#?RADIANC").data(), 9));
}

}  // namespace
}  // namespace gv
