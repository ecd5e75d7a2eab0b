#include "resources/image/picture_check.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>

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

std::string tooLarge(std::uint64_t width, std::uint64_t height) {
  if (width > kMaxPictureSide || height > kMaxPictureSide)
    return "it is larger than " + std::to_string(kMaxPictureSide) + " pixels";
  if (width * height > kMaxPicturePixels) return "it has more than " + std::to_string(kMaxPicturePixels) + " pixels";
  return "";
}

bool oneOf(std::uint32_t value, std::initializer_list<std::uint32_t> known) {
  return std::find(known.begin(), known.end(), value) != known.end();
}

std::string unknownPixelSize(std::uint32_t bits, const char* format) {
  return "its pixels have " + std::to_string(bits) + " bits, which no " + format + " reader knows";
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

bool hasTgaFooter(const Bytes& b) {
  static const char kSignature[] = "TRUEVISION-XFILE.";
  return std::equal(kSignature, kSignature + sizeof kSignature, b.data + b.size - 18);
}

std::string checkTga(const Bytes& b) {
  const std::uint32_t type = b.u8(2), width = b.u16(12), height = b.u16(14), bits = b.u8(16);
  const std::uint32_t bytesPerPixel = bits / 8;
  if (std::string why = tooLarge(width, height); !why.empty()) return why;
  if (!oneOf(bits, {8, 15, 16, 24, 32})) return unknownPixelSize(bits, "TGA");
  if (type < 9 || type > 11 || bytesPerPixel == 0) return "";
  std::size_t at = 18 + b.u8(0);
  if (b.u8(1) == 1) at += std::size_t{b.u16(5)} * (b.u8(7) / 8);  // the colour map
  return tgaRuns(b, at, std::uint64_t{width} * height, bytesPerPixel);
}

// The highest index of uncompressed pixels of 1, 4 or 8 bits.
std::uint32_t highestIndex(const Bytes& b, std::size_t at, std::uint64_t rowBytes, std::int64_t width,
                           std::int64_t height, std::uint32_t bits) {
  std::uint32_t highest = 0;
  const std::uint32_t mask = (1u << bits) - 1;
  for (std::int64_t y = 0; y < height; ++y, at += rowBytes)
    for (std::int64_t x = 0; x < width && highest < mask; ++x) {
      const std::uint64_t bit = std::uint64_t(x) * bits;
      highest = std::max(highest, b.u8(at + bit / 8) >> (8 - bits - bit % 8) & mask);
    }
  return highest;
}

std::string checkBmp(const Bytes& b) {
  if (b.u8(0) != 'B' || b.u8(1) != 'M') return "";
  if (b.size < 54) return "its header is cut short";
  const std::uint32_t offset = b.u32(10), bitsPerPixel = b.u16(28), compression = b.u32(30), declared = b.u32(34);
  const std::int64_t width = static_cast<std::int32_t>(b.u32(18)), height = static_cast<std::int32_t>(b.u32(22));
  // The reader takes the height as a row count: a top-down picture (negative) would be huge.
  if (height < 0) return "its rows run top-down, which the reader does not know";
  if (width <= 0 || height == 0) return "it has no pixels";
  if (std::string why = tooLarge(std::uint64_t(width), std::uint64_t(height)); !why.empty()) return why;
  if (!oneOf(bitsPerPixel, {1, 4, 8, 16, 24, 32})) return unknownPixelSize(bitsPerPixel, "BMP");
  // Irrlicht's run-length decoders (RLE8, RLE4) write past their buffers.
  if (compression == 1 || compression == 2) return "run-length BMP pictures are not read";
  if (offset < 54) return "its pixels overlap its header";
  if (offset > b.size) return "its pixels lie past the end of the file";
  if (declared > b.size - offset) return "it declares more pixel bytes than it holds";
  // The reader reads (and first allocates) the declared size, or the rest of the file; the
  // palette is what lies between the header and the pixels, and every colour index is looked
  // up in it.
  const std::size_t available = declared != 0 ? declared : b.size - offset;
  const std::uint64_t rowBytes = (std::uint64_t(width) * bitsPerPixel + 31) / 32 * 4;
  if (rowBytes * std::uint64_t(height) > available) return "its pixels end early";
  const std::uint32_t paletteEntries = (offset - 54) / 4;
  if (bitsPerPixel <= 8 && paletteEntries < (1u << bitsPerPixel) &&
      highestIndex(b, offset, rowBytes, width, height, bitsPerPixel) >= paletteEntries)
    return "its pixels use colours its palette lacks";
  return "";
}

}  // namespace

std::string gvPictureRefusal(const std::string& fileName, const std::uint8_t* bytes, std::size_t size) {
  // When a file's own reader fails, Irrlicht asks every reader whether the bytes are theirs;
  // the TGA reader then reads a 26-byte footer, past the end of a shorter file in memory.
  if (size < kMinPictureSize) return "it is too short to be a picture";
  const Bytes b{bytes, size};
  // The BMP reader also takes files of any name that begin with its signature, the TGA reader
  // those that end with its footer.
  if (std::string why = checkBmp(b); !why.empty()) return why;
  if (endsWith(fileName, ".tga") || hasTgaFooter(b)) return checkTga(b);
  return "";
}

}  // namespace gv
