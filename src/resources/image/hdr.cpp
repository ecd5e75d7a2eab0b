// Radiance HDR decoding. Reads are checked against the bytes held, and a scanline's runs may
// not spill past its width: a cut or corrupted file fails with a warning.
#include "resources/image/hdr.h"

#include "core/log.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace gv {
namespace {

constexpr char kSignature[] = "#?RADIANCE";
constexpr std::size_t kSignatureSize = sizeof kSignature - 1;
// Any scanline form needs at least one byte per 64 pixels (a flat repeat covers 255 pixels
// with 4 bytes; a run covers 127 values of one channel with 2 bytes).
constexpr std::uint64_t kMostPixelsPerByte = 64;
constexpr const char* kEndOfData = "read_hdr(): unexpected EOF reading data\n";
constexpr const char* kOverrun = "read_hdr(): a run goes past the end of the scanline\n";

class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::size_t left() const { return size_ - at_; }
  bool take(std::uint8_t* out, std::size_t n) {
    if (left() < n) return false;
    std::memcpy(out, data_ + at_, n);
    at_ += n;
    return true;
  }
  // The next line without its line feed; false at the end of the data. `ended` says whether
  // a line feed closed it.
  bool line(std::string& text, bool& ended) {
    if (at_ >= size_) return false;
    const void* feed = std::memchr(data_ + at_, '\n', size_ - at_);
    std::size_t end = feed ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(feed) - data_) : size_;
    text.assign(reinterpret_cast<const char*>(data_ + at_), end - at_);
    ended = feed != nullptr;
    at_ = feed ? end + 1 : end;
    return true;
  }
  void skip(std::size_t n) { at_ += n; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// "-Y height +X width" and its variants: two words, each followed by a number.
int scanDimensions(const std::string& line, std::uint32_t& height, std::uint32_t& width) {
  std::uint32_t* targets[2] = {&height, &width};
  const char* at = line.c_str();
  for (int i = 0; i < 2; ++i) {
    at += std::strspn(at, " \t\r\f\v");
    std::size_t word = std::strcspn(at, " \t\r\f\v");
    if (word == 0) return i;
    at += word;
    char* end;
    unsigned long long value = std::strtoull(at, &end, 10);
    if (end == at || value > 0xFFFFFFFFull) return i;
    *targets[i] = static_cast<std::uint32_t>(value);
    at = end;
  }
  return 2;
}

// One scanline in the adaptive run-length form, channel by channel.
const char* readRunLengthRow(Bytes& in, std::uint8_t* row, std::uint32_t width) {
  for (int channel = 0; channel < 4; ++channel) {
    std::uint32_t x = 0;
    while (x < width) {
      std::uint8_t count;
      if (!in.take(&count, 1)) return kEndOfData;
      if (count > 128) {
        std::uint32_t n = count - 128u;
        std::uint8_t value;
        if (n > width - x) return kOverrun;
        if (!in.take(&value, 1)) return kEndOfData;
        for (std::uint32_t i = 0; i < n; ++i) row[4 * std::size_t{x + i} + channel] = value;
        x += n;
      } else {
        if (count > width - x) return kOverrun;
        for (std::uint32_t i = 0; i < count; ++i)
          if (!in.take(&row[4 * std::size_t{x + i} + channel], 1)) return kEndOfData;
        x += count;
      }
    }
  }
  return nullptr;
}

// The rest of a flat scanline whose first pixel is in place: pixels, or 1, 1, 1, n to repeat
// the previous one n times.
const char* readFlatRow(Bytes& in, std::uint8_t* row, std::uint32_t width) {
  for (std::uint32_t x = 1; x < width;) {
    std::uint8_t* pixel = row + 4 * std::size_t{x};
    if (!in.take(pixel, 4)) return kEndOfData;
    if (pixel[0] == 1 && pixel[1] == 1 && pixel[2] == 1) {
      std::uint32_t n = pixel[3];
      if (n > width - x) return kOverrun;
      for (std::uint32_t i = 0; i < n; ++i) std::memcpy(row + 4 * std::size_t{x + i}, pixel - 4, 4);
      x += n;
    } else {
      ++x;
    }
  }
  return nullptr;
}

const char* readRow(Bytes& in, std::uint8_t* row, std::uint32_t width) {
  if (!in.take(row, 4)) return kEndOfData;
  if (row[0] == 2 && row[1] == 2 && row[2] < 128) return readRunLengthRow(in, row, width);
  return readFlatRow(in, row, width);
}

bool warn(const char* format, const char* fileName) {
  gvLog(GVLOG_WARN, format, fileName);
  return false;
}

}  // namespace

bool gvHdrHasSignature(const std::uint8_t* bytes, std::size_t size) {
  return size >= kSignatureSize && std::memcmp(bytes, kSignature, kSignatureSize) == 0;
}

std::uint16_t gvFloatToHalf(float value) {
  std::uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  const std::uint32_t sign = (bits >> 16) & 0x8000u;
  const std::uint32_t exponent = (bits >> 23) & 0xFFu;
  const std::uint32_t mantissa = bits & 0x7FFFFFu;
  std::uint32_t half;
  if (exponent == 255)
    half = 0x7C00u | (mantissa >> 13);
  else if (exponent > 142)
    half = 0x7C00u;
  else if (exponent >= 113)
    half = ((exponent - 112) << 10) | (mantissa >> 13);
  else if (exponent >= 102)
    half = ((mantissa + 0x800000u) >> (113 - exponent)) >> 13;
  else
    half = 0;
  return static_cast<std::uint16_t>(sign | half);
}

void gvRgbeToFloat(const std::uint8_t rgbe[4], float rgb[3]) {
  if (rgbe[3] == 0) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  const double scale = std::ldexp(1.0, rgbe[3] - 136);
  for (int c = 0; c < 3; ++c) rgb[c] = static_cast<float>((rgbe[c] + 0.5) * scale);
}

bool gvHdrDecode(const std::uint8_t* bytes, std::size_t size, const char* fileName, HdrImage& image) {
  if (size <= 9) return warn("CGvImageLoaderHDR %s: wrong size", fileName);
  if (!gvHdrHasSignature(bytes, size)) return warn("CGvImageLoaderHDR %s: wrong signature", fileName);
  Bytes in(bytes, size);
  in.skip(kSignatureSize);
  std::string line;
  bool ended = false;
  if (!in.line(line, ended) || !ended) warn("CGvImageLoaderHDR %s: wrong signature end", fileName);
  do {
    if (!in.line(line, ended)) return warn("CGvImageLoaderHDR %s: comments issue", fileName);
  } while (!line.empty());
  if (!in.line(line, ended)) return warn("CGvImageLoaderHDR %s: fail dimension read", fileName);
  std::uint32_t width = 0, height = 0;
  if (scanDimensions(line, height, width) < 2) return warn("CGvImageLoaderHDR %s: fail scan dimension", fileName);
  if (width == 0 || height == 0) return warn("CGvImageLoaderHDR %s: zero dimension", fileName);

  const std::uint64_t pixels = std::uint64_t{width} * height;
  std::vector<std::uint8_t> row;
  const char* problem = pixels > kMostPixelsPerByte * in.left() ? kEndOfData : nullptr;
  if (!problem) {
    row.resize(4 * std::size_t{width});
    image.texels.resize(4 * pixels);
  }
  for (std::uint32_t y = 0; y < height && !problem; ++y) {
    problem = readRow(in, row.data(), width);
    std::uint16_t* texel = image.texels.data() + 4 * std::size_t{y} * width;
    for (std::uint32_t x = 0; x < width && !problem; ++x, texel += 4) {
      float rgb[3];
      gvRgbeToFloat(&row[4 * std::size_t{x}], rgb);
      for (int c = 0; c < 3; ++c) texel[c] = gvFloatToHalf(rgb[c]);
      texel[3] = gvFloatToHalf(1.0f);
    }
  }
  if (problem) {
    gvLog(GVLOG_WARN, "CGvImageLoaderHDR: readRLE error '%s' ", problem);
    image.texels.clear();
    return warn("CGvImageLoaderHDR %s: failed read data", fileName);
  }
  image.width = width;
  image.height = height;
  return true;
}

}  // namespace gv
