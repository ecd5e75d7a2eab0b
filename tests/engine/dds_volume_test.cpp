// The DDS volume reader: the formats it widens or copies, and the damaged and unsupported files
// it refuses without reading past their end.
#include "engine/dds_volume.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using gv::engine::SGvVolumeImage;

// The fields are in the order the cases' brace lists fill them, so reordering them changes every
// case. The defaults describe a 2x2x2 volume of 32-bit texels, with the channel masks of the first
// case.
struct SDds {
  irr::u32 width = 2, height = 2, depth = 2;
  bool volume = true;
  irr::u32 pfFlags = 0x41, fourCC = 0, bits = 32;
  irr::u32 r = 0xff0000, g = 0xff00, b = 0xff, a = 0xff000000;
  irr::u32 caps2 = 0;
};

void put(std::vector<std::uint8_t>& out, std::size_t at, irr::u32 value) {
  // Writes four bytes, little-endian; `out` must already reach at+4.
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A file with the header of `d` followed by `payload` bytes counting up from 0.
std::vector<std::uint8_t> ddsFile(const SDds& d, std::size_t payload) {
  // The payload follows a 128-byte block: a 4-byte tag, then 124 header bytes whose own size field
  // is written at byte 4.
  std::vector<std::uint8_t> file(128 + payload, 0);
  std::memcpy(file.data(), "DDS ", 4);
  put(file, 4, 124);
  // For a volume, an extra bit is set here and in the field at byte 112.
  put(file, 8, 0x1007 | (d.volume ? 0x800000 : 0));
  put(file, 12, d.height);
  put(file, 16, d.width);
  put(file, 24, d.depth);
  put(file, 76, 32);
  put(file, 80, d.pfFlags);
  put(file, 84, d.fourCC);
  put(file, 88, d.bits);
  put(file, 92, d.r);
  put(file, 96, d.g);
  put(file, 100, d.b);
  put(file, 104, d.a);
  put(file, 112, d.caps2 | (d.volume ? 0x200000 : 0));
  // Payload bytes count up from 0 and wrap at 256, so the first texel arrives as 0, 1, 2, 3 before
  // any conversion.
  for (std::size_t i = 0; i < payload; ++i) file[128 + i] = static_cast<std::uint8_t>(i);
  return file;
}

bool read(const std::vector<std::uint8_t>& file, SGvVolumeImage& volume, std::string& error) {
  return gv::engine::readDdsVolume(file.data(), file.size(), volume, error);
}

TEST(DdsVolume, ReadsEachFormatIntoTheEnginesLayout) {
  struct Case {
    const char* what;
    SDds header;
    std::size_t payload;
    irr::video::ECOLOR_FORMAT format;
    irr::u32 depth;
    // These are the first four bytes the reader outputs.
    std::vector<std::uint8_t> firstTexel;  // B, G, R, A in memory for A8R8G8B8
  } cases[] = {
      {"A8R8G8B8 as is", {}, 32, irr::video::ECF_A8R8G8B8, 2, {0, 1, 2, 3}},
      {"X8R8G8B8 opaque", {2, 2, 2, true, 0x40}, 32, irr::video::ECF_A8R8G8B8, 2, {0, 1, 2, 255}},
      {"A8B8G8R8 swapped", {2, 2, 2, true, 0x41, 0, 32, 0xff, 0xff00, 0xff0000}, 32, irr::video::ECF_A8R8G8B8, 2,
       {2, 1, 0, 3}},
      {"R8G8B8 widened", {2, 2, 2, true, 0x40, 0, 24, 0xff0000, 0xff00, 0xff, 0}, 24, irr::video::ECF_A8R8G8B8, 2,
       {0, 1, 2, 255}},
      {"L8 grey", {2, 2, 2, true, 0x20000, 0, 8, 0xff, 0, 0, 0}, 8, irr::video::ECF_A8R8G8B8, 2, {0, 0, 0, 255}},
      {"R32F copied", {2, 2, 2, true, 0x4, 114}, 32, irr::video::ECF_R32F, 2, {0, 1, 2, 3}},
      {"A16B16G16R16F copied", {2, 2, 2, true, 0x4, 113}, 64, irr::video::ECF_A16B16G16R16F, 2, {0, 1, 2, 3}},
      {"flat file: one slice", {2, 2, 7, false}, 16, irr::video::ECF_A8R8G8B8, 1, {0, 1, 2, 3}},
  };
  for (const Case& c : cases) {
    SGvVolumeImage volume;
    std::string error;
    ASSERT_TRUE(read(ddsFile(c.header, c.payload), volume, error)) << c.what << ": " << error;
    EXPECT_EQ(volume.Format, c.format) << c.what;
    EXPECT_EQ(volume.Depth, c.depth) << c.what;
    // Each slice holds 2x2 = 4 texels, so the size is 4 times the depth times the format's bytes
    // per texel.
    EXPECT_EQ(volume.Texels.size(), 4u * volume.Depth * gv::engine::volumeTexelBytes(c.format)) << c.what;
    EXPECT_EQ(std::vector<std::uint8_t>(volume.Texels.begin(), volume.Texels.begin() + 4), c.firstTexel) << c.what;
  }
}

TEST(DdsVolume, RefusesDamagedAndUnsupportedFiles) {
  SDds huge;
  // The header of a 1024-cube volume is refused, even though only 32 payload bytes follow it.
  huge.width = huge.height = huge.depth = 1024;
  SDds cube;
  cube.volume = false;
  cube.caps2 = 0xfe00;
  SDds dxt;
  dxt.pfFlags = 0x4;
  dxt.fourCC = 0x35545844;  // DXT5
  SDds noDepth;
  noDepth.depth = 0;
  SDds odd;
  odd.bits = 16;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> file;
    const char* error;
  } cases[] = {
      {"empty", {}, "not a DDS file"},
      {"short", ddsFile({}, 31), "file too short for its volume"},
      {"huge", ddsFile(huge, 32), "volume too large"},
      {"zero depth", ddsFile(noDepth, 32), "volume size out of range"},
      {"cube", ddsFile(cube, 32), "the file holds a cube map, not a volume"},
      {"compressed", ddsFile(dxt, 32), "compressed volume textures are not available in this build"},
      {"16-bit", ddsFile(odd, 32), "unsupported pixel format"},
  };
  // Replaces the empty file with three bytes, too short even for the tag.
  cases[0].file = {'D', 'D', 'S'};
  for (Case& c : cases) {
    SGvVolumeImage volume;
    std::string error;
    EXPECT_FALSE(read(c.file, volume, error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::vector<std::uint8_t> badSize = ddsFile({}, 32);
  // The header size field no longer reads 124.
  badSize[4] = 100;
  SGvVolumeImage volume;
  std::string error;
  EXPECT_FALSE(read(badSize, volume, error));
  EXPECT_EQ(error, "damaged DDS header");
}

}  // namespace
