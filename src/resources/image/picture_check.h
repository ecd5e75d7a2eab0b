#pragma once
// A bounded look at a picture file before the engine's image loaders read it: Irrlicht 1.8's
// TGA and BMP readers trust the run lengths and sizes a file declares and write past their
// buffers on damaged files. Whole files of any format pass.
#include <cstddef>
#include <cstdint>
#include <string>

namespace gv {

// Smallest file taken for a picture (the size of a TGA footer).
constexpr std::size_t kMinPictureSize = 26;
// Largest width or height a picture may declare, and most pixels in all.
constexpr std::uint32_t kMaxPictureSide = 16384;
constexpr std::uint64_t kMaxPicturePixels = 8192ull * 8192ull;

// Empty when the engine's loaders can read the bytes safely, else why not. BMP files are
// known by their signature; TGA files by the extension of `fileName` (any case) or their
// footer.
std::string gvPictureRefusal(const std::string& fileName, const std::uint8_t* bytes, std::size_t size);

}  // namespace gv
