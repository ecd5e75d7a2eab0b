#pragma once
// A flat grid of quads as .obj text, for benchmarks that load many meshes: `cells` x `cells`
// quads (2 x cells² triangles), moved `shift` units along x so that no two files are alike.
#include <string>

namespace gv::bench {

inline std::string gridObjText(int cells, int shift) {
  std::string obj;
  for (int y = 0; y <= cells; ++y)
    for (int x = 0; x <= cells; ++x) obj += "v " + std::to_string(x + shift) + " " + std::to_string(y) + " 0\n";
  const int row = cells + 1;
  for (int y = 0; y < cells; ++y)
    for (int x = 0; x < cells; ++x) {
      const int a = y * row + x + 1;
      obj += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + row + 1) + " " +
             std::to_string(a + row) + "\n";
    }
  return obj;
}

}  // namespace gv::bench
