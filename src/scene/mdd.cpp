// The frame store, the blend of two frames and the point lookup of point-cache meshes.
#include "scene/mdd.h"

#include "core/log.h"
#include "resources/files/files.h"
#include "scene/gmdd_format.h"
#include "scene/gmddc.h"

#include <cmath>
#include <cstring>
#include <exception>
#include <optional>

namespace {

// Lets the unique_ptr free the stream on every return, including a failure in the middle of
// decoding.
struct StreamDeleter {
  void operator()(gmddc_stream* stream) const { gmddc_uncompress_free(stream); }
};

}  // namespace

// Decodes each frame once, in ascending order from -1 (the order the stream decodes most cheaply),
// and puts frame f into entry f + 1.
std::shared_ptr<const SGvMDD> gvMDDLoadFrames(const char* cachePath) {
  std::string why;
  std::unique_ptr<gmddc_stream, StreamDeleter> stream(gmddc_uncompress_create(cachePath, &why));
  if (!stream) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: gmddc_uncompress_create failed filename=%s", cachePath);
    gvLog(GVLOG_DEBUG, "gmddc: %s: %s", cachePath, why.c_str());
    return nullptr;
  }
  auto mdd = std::make_shared<SGvMDD>();
  mdd->frameCount = gmddc_frame_count(stream.get());
  mdd->pointCount = gmddc_point_count(stream.get());
  const std::size_t n = mdd->pointCount;
  try {
    // The sizes come from the cache's counts and can be very large; for example, 100000 frames of
    // 100000 points need about 10^10 sixteen-byte points. The extra entry is the base frame.
    // times[0] stays 0 because the base frame has no time.
    mdd->times.assign(std::size_t{mdd->frameCount} + 1, 0.0f);
    mdd->points.resize((std::size_t{mdd->frameCount} + 1) * n);
  } catch (const std::exception&) {  // bad_alloc, or length_error past the address space
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: gmddc_uncompress_create failed filename=%s", cachePath);
    gvLog(GVLOG_DEBUG, "gmddc: %s: not enough memory for %u frames of %u points", cachePath, mdd->frameCount,
          mdd->pointCount);
    return nullptr;
  }
  // Decodes F + 1 frames: -1 and then 0 .. F-1.
  for (int frame = -1; frame < static_cast<int>(mdd->frameCount); ++frame) {
    const float *x, *y, *z;
    if (gmddc_uncompress_frame(stream.get(), frame, &x, &y, &z) != 0) {
      gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: gmddc_uncompress_frame failed frame=%d", frame);
      gvLog(GVLOG_DEBUG, "gmddc: %s: %s", cachePath, gmddc_error(stream.get()));
      return nullptr;
    }
    // x, y and z are valid only until the next decode, so they are copied right away.
    std::uint32_t index = static_cast<std::uint32_t>(frame + 1);
    if (frame >= 0) mdd->times[index] = gmddc_frame_time(stream.get(), static_cast<std::uint32_t>(frame));
    SGvMDDPoint* points = mdd->points.data() + index * n;
    for (std::size_t i = 0; i < n; ++i) points[i] = SGvMDDPoint{x[i], y[i], z[i], 0.0f};
  }
  return mdd;
}

// Shifts the frame onto entries with t = frame + 1, clamped to [1, F + 1]; i = floor(t), j = i +
// 1, and w is the fraction. For example, with F = 10 and frame 3.25, t = 4.25 blends entries 4 and
// 5 (frames 3 and 4) with w = 0.25. Without wrap, frame 9.5 gives i = 10 and j = 11, which is
// clamped to 10, so the last frame is held.
void gvMDDBlend(const SGvMDD& mdd, float frame, bool wrap, SGvMDDPoint* out) {
  const float last = static_cast<float>(mdd.frameCount) + 1.0f;
  float t = frame + 1.0f;
  // Negative frames go to entry 1 (frame 0), never to the base frame in entry 0.
  if (!(t >= 1.0f)) t = 1.0f;  // also a frame that is not a number
  if (t > last) t = last;
  std::uint32_t i = static_cast<std::uint32_t>(std::floor(t));
  std::uint32_t j = i + 1;
  float w = t - static_cast<float>(i);
  if (wrap) {
    // With F = 10, frame 9.5 blends entry 10 and entry 1 halfway.
    if (j > mdd.frameCount) j = 1;
    // t reaches `last` only for frames at F or beyond, because it is clamped there. Those frames
    // show entry 1 exactly.
    if (t == last) i = j = 1, w = 0.0f;
  }
  // Without wrap, t = F + 1 gives i = F + 1, which is one past the last entry.
  if (i > mdd.frameCount) i = mdd.frameCount;
  if (j > mdd.frameCount) j = mdd.frameCount;
  const SGvMDDPoint* a = mdd.entry(i);
  const SGvMDDPoint* b = mdd.entry(j);
  for (std::uint32_t k = 0; k < mdd.pointCount; ++k) {
    out[k].x = a[k].x + (b[k].x - a[k].x) * w;
    out[k].y = a[k].y + (b[k].y - a[k].y) * w;
    out[k].z = a[k].z + (b[k].z - a[k].z) * w;
    out[k].w = a[k].w + (b[k].w - a[k].w) * w;
  }
}

float gvMDDFrameTime(const SGvMDD& mdd, std::uint32_t frame) {
  // Frame k reads entry k + 1; any later frame reads entry F, the last frame.
  std::uint32_t entry = frame < mdd.frameCount ? frame + 1 : mdd.frameCount;
  return mdd.times[entry];
}

bool gvPntsParse(const std::uint8_t* bytes, std::size_t size, const char* path, std::uint32_t cachePoints,
                 std::vector<std::uint32_t>& indices) {
  using gv::gmdd::readU32;
  indices.clear();
  if (size < 4 || std::memcmp(bytes, "FORM", 4) != 0) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: LWLoad %s ID_FORM not found", path);
    return false;
  }
  if (size < 12 || std::memcmp(bytes + 8, "GPNT", 4) != 0) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: LWLoad %s ID_GPNT not found", path);
    return false;
  }
  std::uint32_t count = size >= 16 ? readU32(bytes + 12) : 0;
  // Division avoids overflow; for example, 24 bytes hold 2 indices, so a count of 3 fails.
  if (size < 16 || (size - 16) / 4 < count) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: LWLoad %s failed ", path);
    return false;
  }
  indices.resize(count);
  bool inRange = true;
  for (std::uint32_t i = 0; i < count; ++i) {
    indices[i] = readU32(bytes + 16 + 4 * std::size_t{i});
    // Keeps reading after an out-of-range value; the whole list is cleared once the loop ends.
    inRange = inRange && indices[i] < cachePoints;
  }
  if (!inRange) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: SGvPntsLookup::checkPnts failed for %s", path);
    indices.clear();
  }
  return inRange;
}

bool gvPntsRead(const char* path, std::uint32_t cachePoints, std::vector<std::uint32_t>& indices) {
  std::optional<std::vector<std::uint8_t>> file = gv::readWholeFile(path);
  if (!file) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: failed to open gpnts file %s", path);
    return false;
  }
  return gvPntsParse(file->data(), file->size(), path, cachePoints, indices);
}

// Vertex k of a buffer takes indices[filePoints[k]]. Any failure clears `buffers`, so a partial
// lookup is never kept.
bool SGvPntsLookup::setup(const std::vector<std::uint32_t>& indices, const SGvMeshFilePoints& mesh) {
  buffers.clear();
  const std::uint32_t known = static_cast<std::uint32_t>(indices.size());
  for (std::size_t j = 0; j < mesh.size(); ++j) {
    const SGvBufferFilePoints& buffer = mesh[j];
    SGvPntsLookupMB lookup;
    lookup.vertexCount = buffer.vertexCount;
    if (buffer.vertexCount > 0 && !buffer.filePoints) {
      gvLog(GVLOG_ERROR, "SGvPntsLookup:setup: OriginalVerticesIndices not found in mesh");
      buffers.clear();
      return false;
    }
    lookup.points.resize(buffer.vertexCount);
    for (std::uint32_t k = 0; k < buffer.vertexCount; ++k) {
      std::uint32_t filePoint = buffer.filePoints[k];
      // A file point must be smaller than the number of entries in the ".gpnts" file.
      if (filePoint >= known) {
        gvLog(GVLOG_ERROR, "SGvPntsLookup:setup: MB %d, vertex %d: iI(%d) >= numPnts(%d) )", static_cast<int>(j),
              static_cast<int>(k), static_cast<int>(filePoint), static_cast<int>(known));
        buffers.clear();
        return false;
      }
      lookup.points[k] = indices[filePoint];
    }
    buffers.push_back(std::move(lookup));
  }
  return true;
}

std::shared_ptr<const SGvPntsLookup> gvPntsLookupLoad(const char* lookupPath, std::uint32_t cachePoints,
                                                      const SGvMeshFilePoints& mesh) {
  std::vector<std::uint32_t> indices;
  if (!gvPntsRead(lookupPath, cachePoints, indices)) return nullptr;
  auto lookup = std::make_shared<SGvPntsLookup>();
  if (!lookup->setup(indices, mesh)) {
    gvLog(GVLOG_ERROR, "CGvMDDMesh::setup: PntsLookup.setup failed for %s", lookupPath);
    return nullptr;
  }
  return lookup;
}
