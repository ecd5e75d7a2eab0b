// The look at TGA and BMP files before the engine's readers get them: whole pictures pass,
// run lengths and sizes that would take those readers past their buffers are refused.
#include "resources/image/picture_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string u16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string u32(unsigned v) { return u16(v & 0xFFFF) + u16(v >> 16); }

// A TGA header of the given type, size and bits per pixel, without colour map or id.
std::string tga(int type, unsigned width, unsigned height, int bits) {
  return std::string("\0\0", 2) + char(type) + std::string(9, '\0') + u16(width) + u16(height) + char(bits) + '\0';
}

// A BMP with a 40-byte info header and no palette.
std::string bmp(int width, int height, int bits, int compression, const std::string& pixels, unsigned declared = 0) {
  return "BM" + u32(54 + unsigned(pixels.size())) + u32(0) + u32(54) + u32(40) + u32(unsigned(width)) +
         u32(unsigned(height)) + u16(1) + u16(unsigned(bits)) + u32(unsigned(compression)) + u32(declared) +
         std::string(16, '\0') + pixels;
}

TEST(PictureCheck, RefusesWhatTheEnginesReadersWouldOverrun) {
  const std::string rgba = "abcd";
  const struct {
    const char* what;
    std::string name, bytes, refusal;
  } cases[] = {
      {"TGA flat", "a.tga", tga(2, 2, 1, 32) + rgba + rgba, ""},
      {"TGA runs filling the picture", "a.TGA", tga(10, 3, 1, 32) + "\x81" + rgba + std::string(1, '\0') + rgba, ""},
      {"TGA raw packet too long", "a.tga", tga(10, 1, 1, 32) + "\x7f" + std::string(512, 'x'),
       "a run goes past the end of the picture"},
      {"TGA repeat too long", "a.tga", tga(10, 2, 2, 32) + "\x84" + rgba, "a run goes past the end of the picture"},
      {"TGA grey runs too long", "a.tga", tga(11, 2, 1, 8) + "\x82" + "x", "a run goes past the end of the picture"},
      {"TGA runs cut short", "a.tga", tga(10, 4, 1, 32) + "\x81" + rgba, "its run-length pixels end early"},
      {"TGA header cut", "a.tga", tga(2, 1, 1, 32).substr(0, 10), "its header is cut short"},
      {"TGA too large", "a.tga", tga(2, 20000, 1, 32), "it is larger than 16384 pixels"},
      {"BMP 2x2, 24 bits", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0')), ""},
      {"BMP top-down", "a.bmp", bmp(2, -2, 24, 0, std::string(16, '\0')), ""},
      {"BMP pixels cut", "a.bmp", bmp(2, 2, 24, 0, std::string(12, '\0')), "its pixels end early"},
      {"BMP declared too small", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0'), 8), "its pixels end early"},
      {"BMP too large", "a.bmp", bmp(100000, 100000, 24, 0, ""), "it is larger than 16384 pixels"},
      {"BMP RLE8 whole", "a.bmp", bmp(4, 2, 8, 1, std::string("\x04\x01\x00\x00\x02\x07\x02\x08\x00\x01", 10)), ""},
      {"BMP RLE8 run past a row", "a.bmp", bmp(2, 2, 8, 1, std::string("\xc8\x01\x00\x01", 4)),
       "a run goes past the end of a row"},
      {"BMP RLE8 literal past a row", "a.bmp", bmp(2, 2, 8, 1, std::string("\x00\x03xyz\x00\x00\x01", 8)),
       "a run goes past the end of a row"},
      {"BMP RLE8 rows past the end", "a.bmp", bmp(2, 1, 8, 1, std::string("\x00\x00\x02\x01\x00\x01", 6)),
       "a run goes past the end of a row"},
      {"BMP RLE8 move past the end", "a.bmp", bmp(2, 2, 8, 1, std::string("\x00\x02\x00\x05", 4)),
       "a move goes past the end of the picture"},
      {"BMP RLE4 run past a row", "a.bmp", bmp(2, 2, 4, 2, std::string("\x03\x11\x00\x01", 4)),
       "a run goes past the end of a row"},
      {"other formats pass", "a.png", "anything", ""},
      {"not a BMP inside", "a.bmp", "plain text", ""},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(gv::gvPictureRefusal(c.name, bytes, c.bytes.size()), c.refusal) << c.what;
  }
}

}  // namespace
