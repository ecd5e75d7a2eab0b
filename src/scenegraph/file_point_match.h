#pragma once
// Which mesh-file point each vertex of a loaded mesh was made from. Irrlicht 1.8's loaders do
// not record it, so it is found by position: every vertex takes the file point that lies where
// it lies (the lowest-numbered one where several points coincide). A buffer with a vertex
// that no file point explains gets no file points, which the point-cache and morph loaders
// report as a mesh without them.
#include "scene/file_points.h"

#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gv {

// The file points of every buffer, owned; view() is what the point-cache and morph readers take.
struct SGvMeshFilePointStore {
  std::vector<std::vector<std::uint32_t>> buffers;
  std::vector<bool> found;
  SGvMeshFilePoints view() const;
};

// Matches every vertex of `mesh` against `points` (x, y, z per file point).
SGvMeshFilePointStore gvMatchFilePoints(irr::scene::IMesh* mesh, const std::vector<float>& points);
// Reads the points of the mesh file (logged at WARN with the reason when it cannot) and
// matches them; buffers stay without file points when the file cannot be read.
SGvMeshFilePointStore gvMeshFilePoints(irr::scene::IMesh* mesh, const std::string& meshPath);

}  // namespace gv
