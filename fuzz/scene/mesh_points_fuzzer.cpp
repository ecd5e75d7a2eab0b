// Point lists of mesh files (.obj and text .x), as point caches and morph maps number them: the
// first byte picks the format, the rest is the file.
#include "scene/mesh_file_points.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* path = (data[0] & 1) ? "fuzz.x" : "fuzz.obj";
  std::vector<float> points;
  std::string error;
  const bool read = gvParseMeshFilePoints(path, data + 1, size - 1, points, error);
  if (read && points.size() % 3 != 0) std::abort();
  if (!read && error.empty()) std::abort();
  return 0;
}
