#pragma once
// Mesh utilities that point-cache meshes and point-cloud nodes share: smooth vertex normals
// recomputed fast enough to run every frame, and point clouds scattered over a mesh's surface.
#include <irrlicht.h>

#include <cstdint>
#include <vector>

namespace gv {

// Most vertices a buffer may have for recalculateNormals.
constexpr irr::u32 kMeshManipulatorMaxVertices = 65536;

class CGvMeshManipulator {
 public:
  // Smooth normals for every buffer of the mesh (any vertex type, 16- or 32-bit indices): each
  // vertex gets the normalised sum of the unit normals of the triangles that use it, every
  // triangle with weight 1. Degenerate triangles and out-of-range indices add nothing; a
  // vertex that no usable triangle touches keeps its normal.
  void recalculateNormals(irr::scene::IMesh* mesh);
  void recalculateNormals(irr::scene::IMeshBuffer* buffer);

  // A new mesh (the caller owns the reference) with one point buffer of standard vertices per
  // source buffer, numVertices points in all, spread over the triangles by area. The same mesh
  // and count always give the same points.
  irr::scene::SMesh* createPointCloudMesh(irr::scene::IMesh* mesh, irr::u32 numVertices);

 private:
  // Normal accumulators, four floats per vertex, kept between calls.
  std::vector<float> accumulators_;
};

// The point-cloud generator's random numbers: a linear congruential sequence from 0.
class CGvPointCloudRandom {
 public:
  // 0 to 32767.
  irr::u32 next() {
    state_ = state_ * 214013u + 2531011u;
    return (state_ >> 16) & 0x7FFFu;
  }

 private:
  std::uint32_t state_ = 0;
};

}  // namespace gv
