#pragma once
// What ties a point cache or a morph map to a loaded mesh: the files beside the mesh file, and
// the mesh-file point each vertex of a mesh buffer was made from, as the mesh loader records it.
#include <cstdint>
#include <string>
#include <vector>

struct SGvBufferFilePoints {
  const std::uint32_t* filePoints = nullptr;  // nullptr when the loader did not record them
  std::uint32_t vertexCount = 0;
};
using SGvMeshFilePoints = std::vector<SGvBufferFilePoints>;

// The file beside a mesh file: the mesh path with its extension (the text from the last "."
// of the file name on) replaced by `extension`, or with `extension` appended when the name
// has none. Dots in folder names are not extensions.
inline std::string gvSideFilePath(const std::string& meshPath, const char* extension) {
  std::size_t dot = meshPath.find_last_of('.');
  std::size_t slash = meshPath.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return meshPath + extension;
  return meshPath.substr(0, dot) + extension;
}
