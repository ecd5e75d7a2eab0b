// The look at TGA and BMP files before the engine's readers get them: whole pictures pass,
// run lengths and sizes that would take those readers past their buffers are refused.
#include "resources/image/picture_check.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string u16(unsigned v) { return {char(v & 0xFF), char(v >> 8 & 0xFF)}; }
std::string u32(unsigned v) { return u16(v & 0xFFFF) + u16(v >> 16); }

// A TGA header of the given type, size and bits per pixel, with a 10-byte id and no colour map.
std::string tga(int type, unsigned width, unsigned height, int bits) {
  return std::string("\x0a\0", 2) + char(type) + std::string(9, '\0') + u16(width) + u16(height) + char(bits) + '\0' +
         std::string(10, 'i');
}

// A BMP with a 40-byte info header and a palette of `colours` entries.
std::string bmp(int width, int height, int bits, int compression, const std::string& pixels, unsigned declared = 0,
                unsigned colours = 0) {
  const unsigned offset = 54 + 4 * colours;
  return "BM" + u32(offset + unsigned(pixels.size())) + u32(0) + u32(offset) + u32(40) + u32(unsigned(width)) +
         u32(unsigned(height)) + u16(1) + u16(unsigned(bits)) + u32(unsigned(compression)) + u32(declared) +
         std::string(16, '\0') + std::string(4 * colours, 'p') + pixels;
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
      {"shorter than a TGA footer", "a.tga", tga(2, 1, 1, 32).substr(0, 25), "it is too short to be a picture"},
      {"PNG shorter than a TGA footer", "a.png", "\x89PNG", "it is too short to be a picture"},
      {"TGA too large", "a.tga", tga(2, 20000, 1, 32), "it is larger than 16384 pixels"},
      {"TGA of too many pixels", "a.tga", tga(3, 14392, 14392, 8), "it has more than 67108864 pixels"},
      {"TGA of 56-bit pixels", "a.tga", tga(3, 2, 2, 56), "its pixels have 56 bits, which no TGA reader knows"},
      {"BMP 2x2, 24 bits", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0')), ""},
      {"BMP top-down", "a.bmp", bmp(2, -2, 24, 0, std::string(16, '\0')),
       "its rows run top-down, which the reader does not know"},
      {"BMP pixels cut", "a.bmp", bmp(2, 2, 24, 0, std::string(12, '\0')), "its pixels end early"},
      {"BMP declared too small", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0'), 8), "its pixels end early"},
      {"BMP declaring more than it holds", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0'), 0xD8000010u),
       "it declares more pixel bytes than it holds"},
      {"BMP header cut", "a.bmp", bmp(2, 2, 24, 0, "").substr(0, 40), "its header is cut short"},
      {"BMP pixels inside the header", "a.bmp", bmp(2, 2, 24, 0, std::string(16, '\0')).replace(10, 4, u32(20)),
       "its pixels overlap its header"},
      {"BMP without rows", "a.bmp", bmp(2, 0, 24, 0, std::string(16, '\0')), "it has no pixels"},
      {"BMP of 248-bit pixels", "a.bmp", bmp(2, 2, 248, 0, std::string(16, '\0')),
       "its pixels have 248 bits, which no BMP reader knows"},
      {"BMP too large", "a.bmp", bmp(100000, 100000, 24, 0, ""), "it is larger than 16384 pixels"},
      {"BMP RLE8", "a.bmp", bmp(4, 2, 8, 1, std::string("\x04\x01\x00\x00\x04\x02\x00\x01", 8), 0, 256),
       "run-length BMP pictures are not read"},
      {"BMP RLE4", "a.bmp", bmp(2, 2, 4, 2, std::string("\x02\x11\x00\x01", 4), 0, 16),
       "run-length BMP pictures are not read"},
      {"BMP 8 bits within a short palette", "a.bmp", bmp(4, 1, 8, 0, std::string("\x00\x01\x02\x01", 4), 0, 3), ""},
      {"BMP 8 bits past a short palette", "a.bmp", bmp(4, 1, 8, 0, std::string("\x00\x01\x03\x01", 4), 0, 3),
       "its pixels use colours its palette lacks"},
      {"BMP 4 bits past a short palette", "a.bmp", bmp(3, 1, 4, 0, std::string("\x01\x20\x00\x00", 4), 0, 2),
       "its pixels use colours its palette lacks"},
      {"BMP 4 bits, the row's padding ignored", "a.bmp", bmp(3, 1, 4, 0, std::string("\x01\x1f\xff\xff", 4), 0, 2),
       ""},
      {"other formats pass", "a.png", std::string(40, 'x'), ""},
      {"a BMP under another name", "a.tga", bmp(2, 2, 24, 0, std::string(12, '\0')), "its pixels end early"},
      {"a TGA with its footer under another name", "a.png",
       tga(10, 1, 1, 32) + "\x7f" + std::string(8, '\0') + "TRUEVISION-XFILE." + '\0',
       "a run goes past the end of the picture"},
      {"not a BMP inside", "a.bmp", std::string(60, 't'), ""},
  };
  for (const auto& c : cases) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(c.bytes.data());
    EXPECT_EQ(gv::gvPictureRefusal(c.name, bytes, c.bytes.size()), c.refusal) << c.what;
  }
}

}  // namespace
