#include "scenegraph/file_point_match.h"

#include "core/log.h"
#include "scene/mesh_file_points.h"
#include "scenegraph/mesh_access.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace gv {
namespace {

// File points on a grid of cells as wide as the matching distance: a vertex looks in its own
// cell and the 26 around it.
class PointGrid {
 public:
  PointGrid(const std::vector<float>& points, float cell) : points_(points), cell_(cell) {
    for (std::uint32_t i = 0; i * 3 + 2 < points.size(); ++i) cells_[key(cellOf(&points[i * 3]))].push_back(i);
  }
  // The nearest file point within one cell width (lowest number on ties), or -1.
  std::int64_t nearest(const irr::core::vector3df& p) const {
    const float at[3] = {p.X, p.Y, p.Z};
    const Cell centre = cellOf(at);
    std::int64_t best = -1;
    float bestDistance = cell_ * cell_;
    for (int dx = -1; dx <= 1; ++dx)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dz = -1; dz <= 1; ++dz) {
          auto found = cells_.find(key({centre.x + dx, centre.y + dy, centre.z + dz}));
          if (found == cells_.end()) continue;
          for (std::uint32_t i : found->second) {
            const float* q = &points_[i * 3];
            const float d = (q[0] - at[0]) * (q[0] - at[0]) + (q[1] - at[1]) * (q[1] - at[1]) + (q[2] - at[2]) * (q[2] - at[2]);
            if (d < bestDistance || (d == bestDistance && best >= 0 && i < best)) {
              bestDistance = d;
              best = i;
            }
          }
        }
    return best;
  }

 private:
  struct Cell {
    std::int64_t x, y, z;
  };
  Cell cellOf(const float* p) const {
    // Numbers that are not finite share one far cell (they match nothing finite).
    auto c = [this](float v) {
      const double q = std::floor(static_cast<double>(v) / cell_);
      return q > -1e15 && q < 1e15 ? static_cast<std::int64_t>(q) : std::int64_t{1} << 60;
    };
    return {c(p[0]), c(p[1]), c(p[2])};
  }
  static std::uint64_t key(const Cell& c) {
    return (static_cast<std::uint64_t>(c.x) * 73856093u) ^ (static_cast<std::uint64_t>(c.y) * 19349663u) ^
           (static_cast<std::uint64_t>(c.z) * 83492791u);
  }
  const std::vector<float>& points_;
  float cell_;
  std::unordered_map<std::uint64_t, std::vector<std::uint32_t>> cells_;
};

// How far apart a vertex and its file point may lie: text numbers read by two different
// parsers differ in the last bits, relative to the mesh's size.
float matchDistance(const std::vector<float>& points) {
  float extent = 1.0f;
  for (float v : points)
    if (std::isfinite(v)) extent = std::max(extent, std::fabs(v));
  return extent * 1e-5f;
}

}  // namespace

SGvMeshFilePoints SGvMeshFilePointStore::view() const {
  SGvMeshFilePoints result(buffers.size());
  for (std::size_t i = 0; i < buffers.size(); ++i) {
    result[i].vertexCount = static_cast<std::uint32_t>(buffers[i].size());
    result[i].filePoints = found[i] ? buffers[i].data() : nullptr;
  }
  return result;
}

SGvMeshFilePointStore gvMatchFilePoints(irr::scene::IMesh* mesh, const std::vector<float>& points) {
  SGvMeshFilePointStore store;
  const PointGrid grid(points, matchDistance(points));
  for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    mesh_access::VertexView vertices(mesh->getMeshBuffer(b));
    std::vector<std::uint32_t> numbers(vertices.count());
    bool all = true;
    for (irr::u32 k = 0; k < vertices.count() && all; ++k) {
      const std::int64_t point = grid.nearest(vertices[k].Pos);
      all = point >= 0;
      numbers[k] = all ? static_cast<std::uint32_t>(point) : 0;
    }
    store.buffers.push_back(std::move(numbers));
    store.found.push_back(all);
  }
  return store;
}

SGvMeshFilePointStore gvMeshFilePoints(irr::scene::IMesh* mesh, const std::string& meshPath) {
  std::vector<float> points;
  std::string why;
  if (!gvReadMeshFilePoints(meshPath, points, why)) {
    gvLog(GVLOG_WARN, "%s: no point numbers: %s", meshPath.c_str(), why.c_str());
    points.clear();
  }
  return gvMatchFilePoints(mesh, points);
}

}  // namespace gv
