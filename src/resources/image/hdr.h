#pragma once
// Radiance HDR (RGBE) images decoded to half-float RGBA texels, without the engine: the
// engine's image loader wraps this to give ".hdr" environment maps to the video driver.
// Rows come top to bottom, pixels left to right; both the run-length and the flat scanline
// forms are read.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace gv {

struct HdrImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint16_t> texels;  // red, green, blue, alpha (1) as IEEE half floats, row by row
};

// Whether the bytes start with the Radiance signature "#?RADIANCE".
bool gvHdrHasSignature(const std::uint8_t* bytes, std::size_t size);
// Decodes a whole file held in memory. false after a warning that names `fileName`.
bool gvHdrDecode(const std::uint8_t* bytes, std::size_t size, const char* fileName, HdrImage& image);

// The half float nearest below a float's magnitude (the mantissa is cut, never rounded);
// infinities and NaNs stay what they are, tiny values become subnormal halves or zero.
std::uint16_t gvFloatToHalf(float value);
// One RGBE pixel as linear colour: black for exponent 0, else (byte + 0.5) * 2^(e - 136).
void gvRgbeToFloat(const std::uint8_t rgbe[4], float rgb[3]);

}  // namespace gv
