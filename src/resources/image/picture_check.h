#pragma once
// A bounded look at a picture file before the engine's image loaders read it: Irrlicht 1.8's
// TGA and BMP readers trust the run lengths and sizes a file declares and write past their
// buffers on damaged files. Files of other formats, and whole ones, pass.
#include <cstddef>
#include <cstdint>
#include <string>

namespace gv {

// Largest width or height a picture may declare.
constexpr std::uint32_t kMaxPictureSide = 16384;

// Empty when the engine's loader can read the bytes safely, else why not. `fileName` picks
// the format by its extension (".tga", ".bmp"; case does not matter).
std::string gvPictureRefusal(const std::string& fileName, const std::uint8_t* bytes, std::size_t size);

}  // namespace gv
