#include "resources/image/picture_check.h"

#include <algorithm>
#include <cctype>

namespace gv {
namespace {

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::uint32_t u8(std::size_t at) const { return at < size ? data[at] : 0; }
  std::uint32_t u16(std::size_t at) const { return u8(at) | u8(at + 1) << 8; }
  std::uint32_t u32(std::size_t at) const { return u16(at) | u16(at + 2) << 16; }
};

bool endsWith(std::string name, const char* extension) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  const std::string tail(extension);
  return name.size() >= tail.size() && name.compare(name.size() - tail.size(), tail.size(), tail) == 0;
}

std::string tooLarge(std::uint32_t width, std::uint32_t height) {
  if (width <= kMaxPictureSide && height <= kMaxPictureSide) return "";
  return "it is larger than " + std::to_string(kMaxPictureSide) + " pixels";
}

// Run-length packets: a header byte, then one pixel repeated (high bit set) or count pixels.
std::string tgaRuns(const Bytes& b, std::size_t at, std::uint64_t pixels, std::uint32_t bytesPerPixel) {
  while (pixels > 0) {
    if (at >= b.size) return "its run-length pixels end early";
    const std::uint32_t header = b.u8(at++);
    const std::uint32_t count = (header & 0x7F) + 1;
    if (count > pixels) return "a run goes past the end of the picture";
    pixels -= count;
    at += (header & 0x80) ? bytesPerPixel : std::size_t{count} * bytesPerPixel;
  }
  return at <= b.size ? "" : "its run-length pixels end early";
}

std::string checkTga(const Bytes& b) {
  if (b.size < 18) return "its header is cut short";
  const std::uint32_t type = b.u8(2), width = b.u16(12), height = b.u16(14), bytesPerPixel = b.u8(16) / 8;
  if (std::string why = tooLarge(width, height); !why.empty()) return why;
  if (type < 9 || type > 11 || bytesPerPixel == 0) return "";
  std::size_t at = 18 + b.u8(0);
  if (b.u8(1) == 1) at += std::size_t{b.u16(5)} * (b.u8(7) / 8);  // the colour map
  return tgaRuns(b, at, std::uint64_t{width} * height, bytesPerPixel);
}

// RLE8 and RLE4 streams: pairs (count, value), or 0 and an escape: 0 end of line, 1 end of
// picture, 2 a move, 3 and more that many literal pixels (padded to whole words).
std::string bmpRuns(const Bytes& b, std::size_t at, std::size_t end, std::int64_t width, std::int64_t height,
                    bool fourBits) {
  std::int64_t x = 0, y = 0;
  auto past = [&] { return x > width || y >= height; };
  while (at + 1 < end) {
    const std::uint32_t count = b.u8(at), value = b.u8(at + 1);
    at += 2;
    if (count > 0) {
      x += count;
      if (past()) return "a run goes past the end of a row";
      continue;
    }
    if (value == 0) {
      x = 0, ++y;
    } else if (value == 1) {
      return "";
    } else if (value == 2) {
      if (at + 1 >= end) break;
      x += b.u8(at), y += b.u8(at + 1);
      at += 2;
      if (past()) return "a move goes past the end of the picture";
    } else {
      x += value;
      if (past()) return "a run goes past the end of a row";
      const std::size_t bytes = fourBits ? (value + 1) / 2 : value;
      at += (bytes + 1) & ~std::size_t{1};
    }
  }
  return at <= end ? "" : "its run-length pixels end early";
}

std::string checkBmp(const Bytes& b) {
  if (b.size < 54 || b.u8(0) != 'B' || b.u8(1) != 'M') return "";
  const std::uint32_t offset = b.u32(10), bitsPerPixel = b.u16(28), compression = b.u32(30), declared = b.u32(34);
  const std::int64_t width = static_cast<std::int32_t>(b.u32(18)), height = static_cast<std::int32_t>(b.u32(22));
  const std::int64_t absHeight = height < 0 ? -height : height;
  if (width < 0 || width > kMaxPictureSide || absHeight > kMaxPictureSide)
    return "it is larger than " + std::to_string(kMaxPictureSide) + " pixels";
  if (offset > b.size) return "its pixels lie past the end of the file";
  // The loader reads the declared size, or the rest of the file when none is declared.
  const std::size_t available = declared != 0 ? declared : b.size - offset;
  if (compression == 1 || compression == 2)
    return bmpRuns(b, offset, std::min<std::size_t>(b.size, std::size_t{offset} + available), width, absHeight,
                   compression == 2);
  if (compression != 0) return "";
  const std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
  if (rowBytes * std::uint64_t(absHeight) > available) return "its pixels end early";
  return "";
}

}  // namespace

std::string gvPictureRefusal(const std::string& fileName, const std::uint8_t* bytes, std::size_t size) {
  const Bytes b{bytes, size};
  if (endsWith(fileName, ".tga")) return checkTga(b);
  if (endsWith(fileName, ".bmp")) return checkBmp(b);
  return "";
}

}  // namespace gv
