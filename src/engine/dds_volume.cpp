#include "engine/dds_volume.h"

#include <cstring>

namespace gv::engine {
namespace {

using irr::u32;
using irr::video::ECOLOR_FORMAT;

constexpr u32 kHeaderSize = 124;
constexpr u32 kPixelFormatSize = 32;
constexpr u32 kFlagDepth = 0x800000;
constexpr u32 kCaps2Cube = 0x200;
constexpr u32 kCaps2Volume = 0x200000;
constexpr u32 kPfAlphaPixels = 0x1;
constexpr u32 kPfFourCC = 0x4;
constexpr u32 kPfRgb = 0x40;
constexpr u32 kPfLuminance = 0x20000;

u32 readU32(const std::uint8_t* at) {
  return u32(at[0]) | u32(at[1]) << 8 | u32(at[2]) << 16 | u32(at[3]) << 24;
}

constexpr u32 fourCC(char a, char b, char c, char d) {
  return u32(std::uint8_t(a)) | u32(std::uint8_t(b)) << 8 | u32(std::uint8_t(c)) << 16 | u32(std::uint8_t(d)) << 24;
}

struct SPixelFormat {
  u32 Flags, FourCC, BitCount, RMask, GMask, BMask, AMask;
};

// How the file's texels become ours: copied as they are, or widened to A8R8G8B8.
enum class ETexelSource { Copy, Luminance8, Bgr24, Bgra32, Bgrx32, Rgba32, Rgbx32 };

bool formatOf(const SPixelFormat& pf, ECOLOR_FORMAT& format, ETexelSource& source, u32& fileBytes,
              std::string& error) {
  using namespace irr::video;
  if (pf.Flags & kPfFourCC) {
    source = ETexelSource::Copy;
    switch (pf.FourCC) {
      case 111: format = ECF_R16F; break;
      case 112: format = ECF_G16R16F; break;
      case 113: format = ECF_A16B16G16R16F; break;
      case 114: format = ECF_R32F; break;
      case 115: format = ECF_G32R32F; break;
      case 116: format = ECF_A32B32G32R32F; break;
      case fourCC('D', 'X', 'T', '1'):
      case fourCC('D', 'X', 'T', '3'):
      case fourCC('D', 'X', 'T', '5'):
        error = "compressed volume textures are not available in this build";
        return false;
      default: error = "unknown pixel format"; return false;
    }
    fileBytes = volumeTexelBytes(format);
    return true;
  }
  format = ECF_A8R8G8B8;
  const bool alpha = (pf.Flags & kPfAlphaPixels) && pf.AMask == 0xff000000u;
  if ((pf.Flags & kPfLuminance) && pf.BitCount == 8) {
    source = ETexelSource::Luminance8;
  } else if ((pf.Flags & kPfRgb) && pf.BitCount == 24 && pf.RMask == 0xff0000u && pf.GMask == 0xff00u &&
             pf.BMask == 0xffu) {
    source = ETexelSource::Bgr24;
  } else if ((pf.Flags & kPfRgb) && pf.BitCount == 32 && pf.RMask == 0xff0000u && pf.GMask == 0xff00u &&
             pf.BMask == 0xffu) {
    source = alpha ? ETexelSource::Bgra32 : ETexelSource::Bgrx32;
  } else if ((pf.Flags & kPfRgb) && pf.BitCount == 32 && pf.RMask == 0xffu && pf.GMask == 0xff00u &&
             pf.BMask == 0xff0000u) {
    source = alpha ? ETexelSource::Rgba32 : ETexelSource::Rgbx32;
  } else {
    error = "unsupported pixel format";
    return false;
  }
  fileBytes = pf.BitCount / 8;
  return true;
}

// One texel of the file as A8R8G8B8, stored as Irrlicht keeps it in memory (B, G, R, A).
void widen(ETexelSource source, const std::uint8_t* in, std::uint8_t* out) {
  switch (source) {
    case ETexelSource::Luminance8: out[0] = out[1] = out[2] = in[0]; out[3] = 255; break;
    case ETexelSource::Bgr24:
    case ETexelSource::Bgrx32: out[0] = in[0]; out[1] = in[1]; out[2] = in[2]; out[3] = 255; break;
    case ETexelSource::Bgra32: std::memcpy(out, in, 4); break;
    case ETexelSource::Rgba32:
    case ETexelSource::Rgbx32:
      out[0] = in[2]; out[1] = in[1]; out[2] = in[0];
      out[3] = source == ETexelSource::Rgba32 ? in[3] : 255;
      break;
    case ETexelSource::Copy: break;
  }
}

}  // namespace

u32 volumeTexelBytes(ECOLOR_FORMAT format) {
  using namespace irr::video;
  switch (format) {
    case ECF_A8R8G8B8: return 4;
    case ECF_R16F: return 2;
    case ECF_G16R16F: return 4;
    case ECF_A16B16G16R16F: return 8;
    case ECF_R32F: return 4;
    case ECF_G32R32F: return 8;
    case ECF_A32B32G32R32F: return 16;
    default: return 0;
  }
}

bool readDdsVolume(const std::uint8_t* data, std::size_t size, SGvVolumeImage& volume, std::string& error) {
  if (size < 4 + kHeaderSize || std::memcmp(data, "DDS ", 4) != 0) {
    error = "not a DDS file";
    return false;
  }
  const std::uint8_t* header = data + 4;
  if (readU32(header) != kHeaderSize || readU32(header + 72) != kPixelFormatSize) {
    error = "damaged DDS header";
    return false;
  }
  const u32 flags = readU32(header + 4);
  const u32 height = readU32(header + 8), width = readU32(header + 12);
  const u32 caps2 = readU32(header + 108);
  const bool isVolume = (caps2 & kCaps2Volume) && (flags & kFlagDepth);
  const u32 depth = isVolume ? readU32(header + 20) : 1;
  if (caps2 & kCaps2Cube) {
    error = "the file holds a cube map, not a volume";
    return false;
  }
  const SPixelFormat pf{readU32(header + 76), readU32(header + 80), readU32(header + 84), readU32(header + 88),
                        readU32(header + 92), readU32(header + 96), readU32(header + 100)};
  if ((pf.Flags & kPfFourCC) && pf.FourCC == fourCC('D', 'X', '1', '0')) {
    error = "DX10 DDS files are not available in this build";
    return false;
  }
  if (width == 0 || height == 0 || depth == 0 || width > kMaxVolumeEdge || height > kMaxVolumeEdge ||
      depth > kMaxVolumeEdge) {
    error = "volume size out of range";
    return false;
  }
  ECOLOR_FORMAT format{};
  ETexelSource source{};
  u32 fileBytes = 0;
  if (!formatOf(pf, format, source, fileBytes, error)) return false;
  const std::size_t texels = std::size_t(width) * height * depth;
  const std::size_t outBytes = volumeTexelBytes(format);
  if (texels * outBytes > kMaxVolumeBytes) {
    error = "volume too large";
    return false;
  }
  const std::size_t available = size - 4 - kHeaderSize;
  if (texels * fileBytes > available) {
    error = "file too short for its volume";
    return false;
  }
  const std::uint8_t* in = header + kHeaderSize;
  volume.Width = width;
  volume.Height = height;
  volume.Depth = depth;
  volume.Format = format;
  volume.Texels.resize(texels * outBytes);
  if (source == ETexelSource::Copy) {
    std::memcpy(volume.Texels.data(), in, volume.Texels.size());
    return true;
  }
  for (std::size_t i = 0; i < texels; ++i) widen(source, in + i * fileBytes, volume.Texels.data() + i * outBytes);
  return true;
}

}  // namespace gv::engine
