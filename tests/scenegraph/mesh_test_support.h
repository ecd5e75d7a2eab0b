#pragma once
// Small meshes built by hand and the log lines they cause, for the mesh utility tests.
#include "core/log.h"

#include <irrlicht.h>

#include <string>
#include <vector>

namespace gv::test {

using irr::core::vector3df;

// A buffer of any vertex type and index width with the given positions and triangles; every
// normal starts as `normal`, texture coordinates as the position's x and y.
inline irr::scene::CDynamicMeshBuffer* makeBuffer(const std::vector<vector3df>& positions,
                                                 const std::vector<irr::u32>& indices,
                                                 irr::video::E_VERTEX_TYPE type = irr::video::EVT_STANDARD,
                                                 irr::video::E_INDEX_TYPE indexType = irr::video::EIT_16BIT,
                                                 vector3df normal = {9, 9, 9}) {
  auto* buffer = new irr::scene::CDynamicMeshBuffer(type, indexType);
  // The vertex buffer reads a whole vertex of its own type from what it is given.
  for (const vector3df& p : positions) {
    const irr::video::S3DVertex2TCoords twoCoords(p, normal, irr::video::SColor(0xFFFFFFFF), {p.X, p.Y}, {0, 0});
    const irr::video::S3DVertexTangents tangents(p, normal, irr::video::SColor(0xFFFFFFFF), {p.X, p.Y});
    buffer->getVertexBuffer().push_back(type == irr::video::EVT_TANGENTS ? static_cast<const irr::video::S3DVertex&>(tangents)
                                                                          : twoCoords);
  }
  for (irr::u32 i : indices) buffer->getIndexBuffer().push_back(i);
  return buffer;
}

// A mesh holding the buffers (it takes the references).
inline irr::scene::SMesh* makeMesh(const std::vector<irr::scene::IMeshBuffer*>& buffers) {
  auto* mesh = new irr::scene::SMesh;
  for (auto* buffer : buffers) {
    mesh->addMeshBuffer(buffer);
    buffer->drop();
  }
  return mesh;
}

// Records the log's lines while alive.
class LogCapture {
 public:
  LogCapture() : previous_(gvLogSetSink([](const char* text) { lines().push_back(text); })) { lines().clear(); }
  ~LogCapture() { gvLogSetSink(previous_); }
  static std::vector<std::string>& lines() {
    static std::vector<std::string> recorded;
    return recorded;
  }
  int count(const std::string& part) const {
    int n = 0;
    for (const auto& line : lines()) n += line.find(part) != std::string::npos;
    return n;
  }

 private:
  GvLogSink previous_;
};

}  // namespace gv::test
