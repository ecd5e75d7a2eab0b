#pragma once
// The CPU skinning buffer of morph meshes: per vertex a position, a normal and up to eight
// joint influences. Each frame the records are reset from an unskinned copy, morphed, then
// either skinned into an Irrlicht mesh (with the joint matrices of its animated skeleton) or
// copied into it unchanged.
#include <irrlicht.h>

#include <cstddef>
#include <new>
#include <vector>

namespace gv {

constexpr irr::u32 kMeshGMMaxInfluences = 8;

// Vector storage on 64-byte boundaries (one cache line per record start for SIMD loops).
template <typename T>
struct SGvAlignedAllocator64 {
  using value_type = T;
  SGvAlignedAllocator64() = default;
  template <typename U>
  SGvAlignedAllocator64(const SGvAlignedAllocator64<U>&) {}
  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t{64})); }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t{64}); }
  template <typename U>
  bool operator==(const SGvAlignedAllocator64<U>&) const { return true; }
  template <typename U>
  bool operator!=(const SGvAlignedAllocator64<U>&) const { return false; }
};
template <typename T>
using GvAlignedVector = std::vector<T, SGvAlignedAllocator64<T>>;

// One vertex of the skinning buffer: position (w = 1), normal (w = 0), influences.
struct SGvVertexGM {
  float position[4];
  float normal[4];
  irr::u32 influenceCount;
  irr::u32 padding[3];
  irr::u32 joints[kMeshGMMaxInfluences];
  float weights[kMeshGMMaxInfluences];
};
static_assert(sizeof(SGvVertexGM) == 112, "skinning records are 112 bytes");

// One vertex of the unskinned copy every frame starts from.
struct SGvStaticVertexGM {
  float position[4];
  float normal[4];
};
static_assert(sizeof(SGvStaticVertexGM) == 32, "static records are 32 bytes");

// The unskinned positions and normals of one mesh buffer.
class CGvStaticMeshBufferGM {
 public:
  bool create(irr::scene::IMeshBuffer* buffer);
  const GvAlignedVector<SGvStaticVertexGM>& vertices() const { return vertices_; }

 private:
  GvAlignedVector<SGvStaticVertexGM> vertices_;
};

// The skinning records of one mesh buffer.
class CGvMeshBufferGM {
 public:
  // Positions and normals from the buffer, no influences yet.
  bool create(irr::scene::IMeshBuffer* buffer);
  // Positions and normals from the unskinned copy; influences stay.
  bool reset(const CGvStaticMeshBufferGM& source);
  // False when the vertex already holds the most influences.
  bool addInfluence(irr::u32 vertex, irr::u32 joint, float weight);
  // Vertices without any influence follow `joint` with weight 1.
  void completeInfluences(irr::u32 joint);

  GvAlignedVector<SGvVertexGM>& vertices() { return vertices_; }
  const GvAlignedVector<SGvVertexGM>& vertices() const { return vertices_; }

 private:
  GvAlignedVector<SGvVertexGM> vertices_;
};

class CGvMeshGM {
 public:
  CGvMeshGM();

  // Records for every buffer of the mesh and the influences of its joints' weights (not
  // normalised). Weights of 0.0001 or less are skipped; a vertex keeps its first eight.
  bool create(irr::scene::ISkinnedMesh* skinnedMesh);
  // The unskinned copy of a mesh's buffers that reset starts from.
  static bool createStaticCopy(irr::scene::IMesh* mesh, std::vector<CGvStaticMeshBufferGM>& copy);
  bool reset(const std::vector<CGvStaticMeshBufferGM>& copy);
  // Matrix i := joint i's global animated matrix times its global inverse; the last stays identity.
  void updateJoints(irr::scene::ISkinnedMesh* skinnedMesh);
  // Writes the skinned positions and normals (normals not renormalised) into the mesh's
  // standard-vertex buffers and marks it dirty.
  bool skinMesh(irr::scene::IMesh* mesh);
  // Writes the records' positions and normals unchanged.
  bool copyToMesh(irr::scene::IMesh* mesh);

  irr::u32 jointCount() const { return jointCount_; }
  std::vector<CGvMeshBufferGM>& buffers() { return buffers_; }
  const GvAlignedVector<irr::core::matrix4>& matrices() const { return matrices_; }

 private:
  bool matchesMesh(irr::scene::IMesh* mesh, const char* operation) const;

  std::vector<CGvMeshBufferGM> buffers_;
  irr::u32 jointCount_ = 0;
  GvAlignedVector<irr::core::matrix4> matrices_;  // jointCount_ + 1
};

}  // namespace gv
