#pragma once
// Reading the vertices and indices of any Irrlicht mesh buffer: the three vertex types and
// both index widths, for the mesh utilities and the skinning buffer.
#include <irrlicht.h>

#include <cstddef>

namespace gv::mesh_access {

using irr::u16;
using irr::u32;
using irr::scene::IMeshBuffer;

// Every vertex type begins with the standard vertex's fields, so one view reads all three.
class VertexView {
 public:
  explicit VertexView(IMeshBuffer* buffer)
      : base_(static_cast<irr::u8*>(buffer->getVertices())),
        pitch_(irr::video::getVertexPitchFromType(buffer->getVertexType())),
        count_(buffer->getVertexCount()) {}
  u32 count() const { return count_; }
  irr::video::S3DVertex& operator[](u32 i) const {
    return *reinterpret_cast<irr::video::S3DVertex*>(base_ + std::size_t{i} * pitch_);
  }

 private:
  irr::u8* base_;
  u32 pitch_;
  u32 count_;
};

class IndexView {
 public:
  explicit IndexView(const IMeshBuffer* buffer)
      : data_(buffer->getIndices()), wide_(buffer->getIndexType() == irr::video::EIT_32BIT),
        count_(data_ ? buffer->getIndexCount() : 0) {}
  // Whole triangles only: a trailing partial one is ignored.
  u32 triangleCount() const { return count_ / 3; }
  u32 operator[](u32 i) const {
    return wide_ ? static_cast<const u32*>(data_)[i] : static_cast<const u16*>(data_)[i];
  }
  bool triangle(u32 t, u32 vertexCount, u32 (&v)[3]) const {
    for (u32 k = 0; k < 3; ++k) {
      v[k] = (*this)[t * 3 + k];
      if (v[k] >= vertexCount) return false;
    }
    return true;
  }

 private:
  const void* data_;
  bool wide_;
  u32 count_;
};

// Draws a buffer with the material already set. Irrlicht 1.8 draws a buffer as indexed
// triangles only; one without indices but with vertices (a point cloud's) is drawn as points.
inline void drawBuffer(irr::video::IVideoDriver* driver, IMeshBuffer* buffer) {
  if (buffer->getIndexCount() > 0 || buffer->getVertexCount() == 0) return driver->drawMeshBuffer(buffer);
  // No index list: the 32-bit index type keeps the driver from warning about large clouds.
  driver->drawVertexPrimitiveList(buffer->getVertices(), buffer->getVertexCount(), nullptr, buffer->getVertexCount(),
                                  buffer->getVertexType(), irr::scene::EPT_POINTS, irr::video::EIT_32BIT);
}

}  // namespace gv::mesh_access
