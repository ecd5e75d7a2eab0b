#pragma once
// Point-cache animation without the engine: a GMDD cache decoded once into a frame store, the
// blend of two stored frames that a shown frame needs, and the ".gpnts" lookup that ties each
// vertex of a mesh to the cache point that moves it. The point-cache mesh of the engine floors
// is a thin layer over these.
#include "scene/file_points.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One point of the frame store and of the blended output: x, y, z and 0, four-wide aligned.
struct alignas(16) SGvMDDPoint {
  float x, y, z, w;
};

// Every frame of a cache. Entry 0 is the base frame, entry k (1..F) frame k - 1. Shared by all
// copies of one point-cache mesh.
struct SGvMDD {
  std::uint32_t frameCount = 0;  // F
  std::uint32_t pointCount = 0;  // N
  std::vector<float> times;      // F + 1 entries
  std::vector<SGvMDDPoint> points;  // (F + 1) * N

  const SGvMDDPoint* entry(std::uint32_t index) const { return points.data() + std::size_t{index} * pointCount; }
};

// Decodes the whole cache at `cachePath` (through the file layer). nullptr on failure, after
// the message that names the cache or the frame that failed.
std::shared_ptr<const SGvMDD> gvMDDLoadFrames(const char* cachePath);

// The positions shown at `frame` into `out` (N points): frame 0 is the first stored frame, a
// fractional frame blends its two neighbours, frames below 0 show frame 0 and frames from
// F - 1 on hold the last frame. With `wrap`, frames between F - 1 and F blend the last frame
// into frame 0 and frames from F on show frame 0.
void gvMDDBlend(const SGvMDD& mdd, float frame, bool wrap, SGvMDDPoint* out);
// The time of frame k, and of the last frame for k >= F - 1.
float gvMDDFrameTime(const SGvMDD& mdd, std::uint32_t frame);

// For each point of a mesh file, the cache point that drives it, as a ".gpnts" file holds it.
// `path` names the file in the messages. Empty with the message when the file cannot be read
// or names a point at or past `cachePoints`.
bool gvPntsParse(const std::uint8_t* bytes, std::size_t size, const char* path, std::uint32_t cachePoints,
                 std::vector<std::uint32_t>& indices);
bool gvPntsRead(const char* path, std::uint32_t cachePoints, std::vector<std::uint32_t>& indices);

struct SGvPntsLookupMB {
  std::uint32_t vertexCount = 0;
  std::vector<std::uint32_t> points;  // the cache point of each vertex
};

// The cache point of every vertex of every mesh buffer. Shared by copies of one mesh.
struct SGvPntsLookup {
  std::vector<SGvPntsLookupMB> buffers;

  // Maps each vertex through its file point and `indices`. false, with a message naming the
  // buffer and vertex, when a buffer lacks file points or a file point has no index.
  bool setup(const std::vector<std::uint32_t>& indices, const SGvMeshFilePoints& mesh);
};

// Reads the ".gpnts" file at `lookupPath` and builds the lookup for `mesh`. nullptr on
// failure, after the messages that name the file.
std::shared_ptr<const SGvPntsLookup> gvPntsLookupLoad(const char* lookupPath, std::uint32_t cachePoints,
                                                      const SGvMeshFilePoints& mesh);
