#pragma once
// Morph map files (".gmorph"): the morph targets (endomorphs) of a mesh, each as the mesh-file
// points it moves with their position and normal offsets, and the per-buffer vertex lists
// that a morph mesh adds, weighted, to its rest pose. Plain records: the morph mesh of the
// engine floors applies them.
#include "scene/file_points.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// One target as the file holds it.
struct SGvMorphTarget {
  std::string name;
  std::vector<std::uint32_t> points;   // mesh-file point numbers, strictly ascending
  std::vector<float> positionOffsets;  // x, y, z per point
  std::vector<float> normalOffsets;    // x, y, z per point
};

// Reads the targets of a morph map file held in memory, one at a time. The file is an IFF
// FORM of type GMOR: the morph count and the largest point count, then one VMOR chunk (a NAME
// and an MMAP chunk) per target. error() says what was wrong.
class CGvLWGMorphReader {
 public:
  bool open(const std::uint8_t* bytes, std::size_t size);
  bool readNext(SGvMorphTarget& target);
  std::uint32_t morphCount() const { return morphCount_; }
  std::uint32_t maxPoints() const { return maxPoints_; }
  const std::string& error() const { return error_; }

 private:
  struct Chunk {
    std::size_t body = 0;
    std::size_t end = 0;
  };
  bool readChunk(const char* id, const char* missing, std::size_t at, std::size_t limit, Chunk& chunk);
  bool fail(const std::string& text);

  const std::uint8_t* bytes_ = nullptr;
  std::size_t formEnd_ = 0;
  std::size_t next_ = 0;  // where the next VMOR chunk starts
  std::uint32_t morphCount_ = 0;
  std::uint32_t maxPoints_ = 0;
  std::uint32_t read_ = 0;
  std::string error_ = "Failed to open Lightwave Load";
};

// What one morph does to one mesh buffer: the vertices it moves, in increasing order, with
// their offsets (x, y, z, 0), ready for four-wide arithmetic.
struct alignas(16) SGvMorphEntry {
  float position[4];
  float normal[4];
  std::uint32_t vertex;
};
using SGvMorphBufferEntries = std::vector<SGvMorphEntry>;

// Morph i (0-based here; callers number them from 1) holds one entry list per mesh buffer.
struct SGvMorphData {
  std::vector<std::vector<SGvMorphBufferEntries>> morphs;
};

// Where a morph writes one mesh buffer's vertices: four floats of position and four of normal
// per vertex, `stride` floats from one vertex to the next.
struct SGvMorphVertices {
  float* position = nullptr;
  float* normal = nullptr;
  std::size_t stride = 8;
};

// Adds the weighted morphs to the vertices (normals are not renormalised): for each pair of
// a morph identifier (1-based) and a weight, in order. Identifier 0, identifiers past the
// morph count and zero weights are skipped; `buffers` has one entry per mesh buffer.
void gvMorphApply(const SGvMorphData& data, std::size_t count, const std::uint32_t* identifiers,
                  const float* weights, const std::vector<SGvMorphVertices>& buffers);

// Whether a buffer's file points rise strictly from vertex to vertex (empty buffers do).
bool gvFilePointsOrdered(const SGvBufferFilePoints& buffer);
// The entries of `target` for one buffer: a merge for ordered buffers, a search per vertex
// otherwise (where every vertex made from a moved point gets its offsets).
SGvMorphBufferEntries gvMorphMatch(const SGvMorphTarget& target, const SGvBufferFilePoints& buffer, bool ordered);

// Builds the morph data of a mesh from a morph map file in memory; false after the loader's
// message. `readerError` (optional) gets the reader's own text when the file is at fault.
bool gvMorphMapCreate(const std::uint8_t* bytes, std::size_t size, const SGvMeshFilePoints& mesh, SGvMorphData& data,
                      std::string* readerError = nullptr);
// The same for the file at `path`, through the file layer.
bool gvMorphMapLoad(const char* path, const SGvMeshFilePoints& mesh, SGvMorphData& data);
