/*
 * Recomputes smooth vertex normals and scatters point clouds over a mesh's surface.
 * recalculateNormals adds unit face normals into accumulators_ (four floats per vertex, the fourth
 * unused), then normalises each sum into its vertex. createPointCloudMesh first has planPoints
 * share the point count among triangles by area. It then samples that many points per triangle
 * with a generator that starts from the same state on every call, interpolating position, normal
 * and texture coordinates, so the output depends only on the mesh and the count.
 */
#include "scenegraph/mesh_manipulator.h"

#include "core/log.h"
#include "scenegraph/mesh_access.h"

#include <cmath>
#include <cstring>

namespace gv {

using irr::u16;
using irr::u32;
using irr::core::vector3df;
using irr::scene::IMeshBuffer;

namespace {

using mesh_access::IndexView;
using mesh_access::VertexView;

// Scales v to unit length; false (v untouched) when it has no usable length.
bool normalise(float& x, float& y, float& z) {
  const float lengthSq = x * x + y * y + z * z;
  // !(lengthSq > 0) rejects zero and NaN, and isfinite rejects sums that overflowed to infinity.
  if (!(lengthSq > 0.0f) || !std::isfinite(lengthSq)) return false;
  const float inverse = 1.0f / std::sqrt(lengthSq);
  x *= inverse, y *= inverse, z *= inverse;
  return true;
}

// Index is u16 or u32 to match the buffer's index width. A triangle with any index at or past the
// vertex count is skipped. Each face normal is normalised before it is added, so a large triangle
// weighs no more than a small one.
template <typename Index>
void accumulateFaceNormals(const VertexView& vertices, const Index* indices, u32 triangles, float* acc) {
  const u32 count = vertices.count();
  for (u32 t = 0; t < triangles; ++t) {
    const u32 a = indices[t * 3], b = indices[t * 3 + 1], c = indices[t * 3 + 2];
    if (a >= count || b >= count || c >= count) continue;
    const vector3df& pa = vertices[a].Pos;
    const vector3df e1 = vertices[b].Pos - pa, e2 = vertices[c].Pos - pa;
    // The cross product e1 × e2, whose direction follows the triangle's winding a, b, c.
    float nx = e1.Y * e2.Z - e1.Z * e2.Y, ny = e1.Z * e2.X - e1.X * e2.Z, nz = e1.X * e2.Y - e1.Y * e2.X;
    if (!normalise(nx, ny, nz)) continue;
    for (u32 v : {a, b, c}) {
      float* sum = acc + std::size_t{v} * 4;
      sum[0] += nx, sum[1] += ny, sum[2] += nz;
    }
  }
}

// sqrt(u) for u in [0, 1] as u times the classic inverse-square-root estimate refined twice;
// kept bit for bit so that point clouds are the same on every machine.
float estimatedSqrt(float u) {
  // memcpy reinterprets the float's bits without breaking aliasing rules.
  std::uint32_t bits;
  std::memcpy(&bits, &u, sizeof bits);
  bits = 0x5F3759DFu - (bits >> 1);
  float y;
  std::memcpy(&y, &bits, sizeof y);
  const float half = 0.5f * u;
  y = y * (1.5f - half * y * y);
  y = y * (1.5f - half * y * y);
  return u * y;
}

// Half the length of the cross product of two edges.
float triangleArea(const VertexView& vertices, const u32 (&v)[3]) {
  const vector3df& p0 = vertices[v[0]].Pos;
  return (vertices[v[1]].Pos - p0).crossProduct(vertices[v[2]].Pos - p0).getLength() * 0.5f;
}

// Points per triangle of every buffer; a triangle with an index out of range gets none.
struct PointPlan {
  std::vector<std::vector<u32>> counts;
};

// The first pass stores each triangle's area, with invalid triangles and non-finite areas counted
// as 0, and sums them in long double. The second pass gives each triangle floor(numVertices × area
// / total). Example: areas 1, 1 and 2 with numVertices 10 give 2.5, 2.5 and 5, truncated to 2, 2
// and 5; the sum is 9, so the last valid triangle gets 6.
PointPlan planPoints(irr::scene::IMesh* mesh, u32 numVertices) {
  const u32 bufferCount = mesh->getMeshBufferCount();
  std::vector<std::vector<float>> areas(bufferCount);
  std::vector<std::vector<bool>> valid(bufferCount);
  long double total = 0;
  for (u32 b = 0; b < bufferCount; ++b) {
    IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    const VertexView vertices(buffer);
    const IndexView indices(buffer);
    for (u32 t = 0; t < indices.triangleCount(); ++t) {
      u32 v[3];
      const bool ok = indices.triangle(t, vertices.count(), v);
      const float area = ok ? triangleArea(vertices, v) : 0.0f;
      areas[b].push_back(std::isfinite(area) ? area : 0.0f);
      valid[b].push_back(ok);
      total += areas[b].back();
    }
  }
  PointPlan plan;
  plan.counts.resize(bufferCount);
  long long sum = 0;
  u32* last = nullptr;  // the last triangle that can take points
  for (u32 b = 0; b < bufferCount; ++b) {
    plan.counts[b].resize(areas[b].size());
    for (std::size_t t = 0; t < areas[b].size(); ++t) {
      // When the total area is 0, every share is 0 and the last valid triangle ends up with all
      // numVertices points.
      const long double share = total > 0 ? static_cast<long double>(numVertices) * areas[b][t] / total : 0;
      plan.counts[b][t] = static_cast<u32>(share);
      sum += plan.counts[b][t];
      if (valid[b][t]) last = &plan.counts[b][t];
    }
  }
  if (last) {
    // It settles the difference that truncation leaves.
    const long long settled = static_cast<long long>(*last) + numVertices - sum;
    *last = static_cast<u32>(settled < 0 ? 0 : settled);
  }
  return plan;
}

}  // namespace

void CGvMeshManipulator::recalculateNormals(irr::scene::IMesh* mesh) {
  // A null mesh changes nothing.
  if (!mesh) return;
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) recalculateNormals(mesh->getMeshBuffer(b));
}

void CGvMeshManipulator::recalculateNormals(IMeshBuffer* buffer) {
  if (!buffer) return;
  const VertexView vertices(buffer);
  // A buffer over the limit keeps its normals, and only a warning is logged.
  if (vertices.count() > kMeshManipulatorMaxVertices) {
    gvLog(GVLOG_WARN, "CGvMeshManipulator::recalculateNormals : Too many vertices %d. Does not support more than 65536",
          static_cast<int>(vertices.count()));
    return;
  }
  // assign zeroes the accumulators and reuses their capacity between calls.
  accumulators_.assign(std::size_t{vertices.count()} * 4, 0.0f);
  const IndexView indices(buffer);
  // IndexView supplies only the triangle count here, which is 0 when the buffer has no index data,
  // so nothing is accumulated.
  const void* raw = buffer->getIndices();
  if (buffer->getIndexType() == irr::video::EIT_32BIT)
    accumulateFaceNormals(vertices, static_cast<const u32*>(raw), indices.triangleCount(), accumulators_.data());
  else
    accumulateFaceNormals(vertices, static_cast<const u16*>(raw), indices.triangleCount(), accumulators_.data());
  for (u32 i = 0; i < vertices.count(); ++i) {
    float* sum = accumulators_.data() + std::size_t{i} * 4;
    // A vertex whose sum is zero keeps its old normal. That happens when no usable triangle
    // touches it or when its face normals cancel.
    if (normalise(sum[0], sum[1], sum[2])) vertices[i].Normal.set(sum[0], sum[1], sum[2]);
  }
  buffer->setDirty(irr::scene::EBT_VERTEX);
}

irr::scene::SMesh* CGvMeshManipulator::createPointCloudMesh(irr::scene::IMesh* mesh, u32 numVertices) {
  if (!mesh) return nullptr;
  const PointPlan plan = planPoints(mesh, numVertices);
  long long total = 0;
  for (const auto& counts : plan.counts)
    for (u32 c : counts) total += c;
  // The totals differ when no triangle is valid, because then no triangle takes the leftover.
  if (total != numVertices)
    gvLog(GVLOG_WARN, "CGvMeshManipulator::createPointCloudMesh : Warning, total=%lld different from expected numVertices=%u",
          total, numVertices);

  // A fresh generator on each call is what makes the points repeatable.
  CGvPointCloudRandom random;
  u32 pointNumber = 0;
  auto* cloud = new irr::scene::SMesh;
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    IMeshBuffer* source = mesh->getMeshBuffer(b);
    const VertexView vertices(source);
    const IndexView indices(source);
    auto* points = new irr::scene::SMeshBuffer;
    points->Material = source->getMaterial();
    u32 bufferPoints = 0;
    for (u32 c : plan.counts[b]) bufferPoints += c;
    points->Vertices.reallocate(bufferPoints);
    // Triangles are walked in the same order as in planPoints, so plan.counts[b][t] belongs to
    // triangle t.
    for (u32 t = 0; t < indices.triangleCount(); ++t) {
      u32 v[3];
      if (!plan.counts[b][t] || !indices.triangle(t, vertices.count(), v)) continue;
      const irr::video::S3DVertex &v0 = vertices[v[0]], &v1 = vertices[v[1]], &v2 = vertices[v[2]];
      for (u32 k = 0; k < plan.counts[b][t]; ++k) {
        // u and w lie in [0, 1]. The weights sum to 1, and using the square root of u spreads the
        // points evenly over the area instead of crowding them at v0. Example: u = 0.25 and w =
        // 0.5 give s of about 0.5 and weights of about 0.5, 0.25 and 0.25.
        const float u = static_cast<float>(random.next()) / 32767.0f;
        const float w = static_cast<float>(random.next()) / 32767.0f;
        const float s = estimatedSqrt(u);
        const float w0 = 1.0f - s, w1 = s * (1.0f - w), w2 = s * w;
        irr::video::S3DVertex point;
        point.Pos = v0.Pos * w0 + v1.Pos * w1 + v2.Pos * w2;
        point.Normal = v0.Normal * w0 + v1.Normal * w1 + v2.Normal * w2;
        // The interpolated normal is rescaled to unit length; if it has no usable length it is
        // left as interpolated.
        normalise(point.Normal.X, point.Normal.Y, point.Normal.Z);
        point.TCoords = v0.TCoords * w0 + v1.TCoords * w1 + v2.TCoords * w2;
        // The running point number, counted from 0 across all buffers, is packed into the colour,
        // so each point carries its own index.
        point.Color = irr::video::SColor(pointNumber++);
        points->Vertices.push_back(point);
      }
    }
    points->recalculateBoundingBox();
    cloud->addMeshBuffer(points);
    // The mesh grabs each buffer it is given, so this drop leaves it as the only holder.
    points->drop();
  }
  cloud->recalculateBoundingBox();
  // The returned mesh carries one reference for the caller.
  return cloud;
}

}  // namespace gv
