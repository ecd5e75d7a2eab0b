#pragma once
// A reader for DirectDraw Surface files that hold volume textures (Irrlicht reads only flat
// ones). It takes the top mip level of uncompressed files: 8-bit luminance, 24- and 32-bit
// RGB(A) in either channel order, and the 16- and 32-bit float formats. Every size is checked
// against the file before a byte is read.
#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gv::engine {

// Texels of a volume, slice after slice, row after row, tightly packed.
struct SGvVolumeImage {
  irr::u32 Width = 0;
  irr::u32 Height = 0;
  irr::u32 Depth = 0;
  irr::video::ECOLOR_FORMAT Format = irr::video::ECF_A8R8G8B8;
  std::vector<std::uint8_t> Texels;
};

// Bytes per texel of the formats volumes come in; 0 for any other.
irr::u32 volumeTexelBytes(irr::video::ECOLOR_FORMAT format);

// The largest edge accepted; larger volumes are refused rather than allocated.
constexpr irr::u32 kMaxVolumeEdge = 1024;
constexpr std::size_t kMaxVolumeBytes = std::size_t(256) << 20;

// Reads a DDS file held in memory. A flat DDS is read as a volume of depth 1. False with the
// reason in `error` for anything else.
bool readDdsVolume(const std::uint8_t* data, std::size_t size, SGvVolumeImage& volume, std::string& error);

}  // namespace gv::engine
