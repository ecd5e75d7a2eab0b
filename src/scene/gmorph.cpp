// Morph map files and the matching of their points to mesh vertices.
#include "scene/gmorph.h"

#include "core/log.h"
#include "resources/files/files.h"
#include "scene/gmdd_format.h"

#include <algorithm>
#include <cstring>
#include <optional>

using gv::gmdd::readF32;
using gv::gmdd::readU32;

namespace {

// Each IFF chunk begins with a four-byte identifier and a four-byte body size, which is read with
// readU32; the body comes right after these eight bytes.
constexpr std::size_t kChunkHeaderSize = 8;
// Longer names are cut to this many characters when they are copied into the target.
constexpr std::size_t kMaxNameLength = 127;
// Per point: its number, then three position and three normal offsets.
constexpr std::size_t kBytesPerPoint = 4 + 12 + 12;

}  // namespace

// Stores the reason for error() and returns false, so a caller can end with `return fail(...)`.
bool CGvLWGMorphReader::fail(const std::string& text) {
  error_ = text;
  return false;
}

// Looks for chunk `id` at offset `at` and sets its body and end offsets; the chunk must lie inside
// [at, limit). `missing` is the message used when the identifier is absent or the header does not
// fit. For example, at = 10 and limit = 16 leave 6 bytes, fewer than 8, so the call fails before
// reading past 16.
bool CGvLWGMorphReader::readChunk(const char* id, const char* missing, std::size_t at, std::size_t limit,
                                  Chunk& chunk) {
  // `at > limit` is tested first because otherwise the unsigned `limit - at` would wrap.
  if (at > limit || limit - at < kChunkHeaderSize || std::memcmp(bytes_ + at, id, 4) != 0) return fail(missing);
  std::size_t size = readU32(bytes_ + at + 4);
  chunk.body = at + kChunkHeaderSize;
  // The size is compared with the room that is left, because `chunk.body + size` can overflow when
  // the file holds a huge size.
  if (size > limit - chunk.body) return fail(std::string(id) + " chunk is cut short");
  chunk.end = chunk.body + size;
  return true;
}

// Only the pointer is kept, so `bytes` must stay alive until the last readNext. Reopening the
// reader resets the count of targets read.
bool CGvLWGMorphReader::open(const std::uint8_t* bytes, std::size_t size) {
  bytes_ = bytes;
  read_ = 0;
  Chunk form;
  if (!readChunk("FORM", "ID_FORM not found", 0, size, form)) return false;
  // The FORM body holds a 4-byte type and then two 4-byte counts, so 12 bytes are needed in all.
  if (form.end - form.body < 4 || std::memcmp(bytes + form.body, "GMOR", 4) != 0) return fail("ID_GMOR not found");
  if (form.end - form.body < 12) return fail("GMOR header is cut short");
  formEnd_ = form.end;
  morphCount_ = readU32(bytes + form.body + 4);
  maxPoints_ = readU32(bytes + form.body + 8);
  next_ = form.body + 12;
  gvLog(GVLOG_DEBUG, "CGvLWGMorphReader::open: morph_count = %d, max_points = %d", static_cast<int>(morphCount_),
        static_cast<int>(maxPoints_));
  error_.clear();
  return true;
}

// Reads VMOR chunks in file order; each holds NAME and then MMAP back to back. On failure next_
// and read_ do not move, so every later call fails the same way. `target` may already be partly
// overwritten.
bool CGvLWGMorphReader::readNext(SGvMorphTarget& target) {
  if (!bytes_ || read_ >= morphCount_) return fail("no more morphs");
  Chunk morph, name, map;
  if (!readChunk("VMOR", "ID_VMOR not found", next_, formEnd_, morph)) return false;
  if (!readChunk("NAME", "ID_NAME not found", morph.body, morph.end, name)) return false;
  if (!readChunk("MMAP", "ID_MMAP not found", name.end, morph.end, map)) return false;
  const char* text = reinterpret_cast<const char*>(bytes_ + name.body);
  // The name ends at its first NUL, or at the end of the chunk if it has none.
  std::size_t length = std::find(text, text + (name.end - name.body), '\0') - text;
  target.name.assign(text, std::min(length, kMaxNameLength));

  // The MMAP body holds a count, then `count` point numbers, then 3 * count position floats, then
  // 3 * count normal floats, as three separate arrays.
  if (map.end - map.body < 4) return fail("MMAP chunk is cut short");
  std::uint32_t count = readU32(bytes_ + map.body);
  if (count > maxPoints_) return fail("a morph has more points than the file announces");
  // Division is used so that count * 28 cannot overflow. For example, a 60-byte body leaves 56
  // bytes, room for 2 points, so a count of 3 fails.
  if ((map.end - map.body - 4) / kBytesPerPoint < count) return fail("MMAP chunk is cut short");
  const std::uint8_t* numbers = bytes_ + map.body + 4;
  const std::uint8_t* positions = numbers + 4 * std::size_t{count};
  const std::uint8_t* normals = positions + 12 * std::size_t{count};
  target.points.resize(count);
  target.positionOffsets.resize(3 * std::size_t{count});
  target.normalOffsets.resize(3 * std::size_t{count});
  for (std::size_t i = 0; i < count; ++i) {
    target.points[i] = readU32(numbers + 4 * i);
    // gvMorphMatch merges and binary-searches over these numbers, so it needs them to rise
    // strictly; equal neighbours are rejected as well.
    if (i > 0 && target.points[i] <= target.points[i - 1]) return fail("point numbers are not ascending");
  }
  for (std::size_t i = 0; i < 3 * std::size_t{count}; ++i) {
    target.positionOffsets[i] = readF32(positions + 4 * i);
    target.normalOffsets[i] = readF32(normals + 4 * i);
  }
  gvLog(GVLOG_DEBUG, "CGvLWGMorph::readNext: Morph %d: Name='%s' NumPoints=%d", static_cast<int>(read_),
        target.name.c_str(), static_cast<int>(count));
  ++read_;
  // The next VMOR starts where this one ends, so any extra chunks inside this VMOR are skipped.
  next_ = morph.end;
  return true;
}

// Buffers with zero or one vertex pass.
bool gvFilePointsOrdered(const SGvBufferFilePoints& buffer) {
  for (std::uint32_t k = 1; k < buffer.vertexCount; ++k)
    if (buffer.filePoints[k] <= buffer.filePoints[k - 1]) return false;
  return true;
}

namespace {

// w is padded with 0, so gvMorphApply can add all four components and leave w as it was.
SGvMorphEntry entryFor(const SGvMorphTarget& target, std::size_t point, std::uint32_t vertex) {
  const float* dp = &target.positionOffsets[3 * point];
  const float* dn = &target.normalOffsets[3 * point];
  return SGvMorphEntry{{dp[0], dp[1], dp[2], 0.0f}, {dn[0], dn[1], dn[2], 0.0f}, vertex};
}

}  // namespace

// Both paths produce entries in vertex order, because k only grows. The ordered path is a merge:
// with points {2, 5, 9} and file points {1, 2, 6, 9}, vertex 1 matches 2, the walk stops at 6 and
// finds no vertex for 5, and vertex 3 matches 9.
SGvMorphBufferEntries gvMorphMatch(const SGvMorphTarget& target, const SGvBufferFilePoints& buffer, bool ordered) {
  SGvMorphBufferEntries entries;
  const std::vector<std::uint32_t>& p = target.points;
  const std::uint32_t* b = buffer.filePoints;
  const std::uint32_t v = buffer.vertexCount;
  if (ordered) {
    std::uint32_t k = 0;
    for (std::size_t j = 0; j < p.size() && k < v; ++j) {
      while (k < v && b[k] < p[j]) ++k;
      if (k < v && b[k] == p[j]) entries.push_back(entryFor(target, j, k));
    }
    return entries;
  }
  // First tries the point after the last match, which is cheap when neighbouring vertices come
  // from consecutive points. Otherwise it does a binary search. Every vertex that shares a file
  // point gets its own entry.
  std::size_t next = 0;  // the point after the last one found
  for (std::uint32_t k = 0; k < v; ++k) {
    std::size_t found;
    if (next < p.size() && p[next] == b[k]) {
      found = next;
    } else {
      auto at = std::lower_bound(p.begin(), p.end(), b[k]);
      if (at == p.end() || *at != b[k]) {
        next = 0;
        continue;
      }
      found = static_cast<std::size_t>(at - p.begin());
    }
    entries.push_back(entryFor(target, found, k));
    next = found + 1;
  }
  return entries;
}

// `identifiers` and `weights` each hold `count` values. Each entry adds weight * offset to the
// four position and four normal floats at vertex * stride. The results add to whatever the buffers
// already hold. Buffers without a list in the morph are left alone, and so are lists without a
// buffer.
void gvMorphApply(const SGvMorphData& data, std::size_t count, const std::uint32_t* identifiers,
                  const float* weights, const std::vector<SGvMorphVertices>& buffers) {
  for (std::size_t m = 0; m < count; ++m) {
    const std::uint32_t id = identifiers[m];
    const float w = weights[m];
    // Identifiers are 1-based: identifier 1 reads data.morphs[0].
    if (id == 0 || id > data.morphs.size() || w == 0.0f) continue;
    const std::vector<SGvMorphBufferEntries>& morph = data.morphs[id - 1];
    for (std::size_t b = 0; b < morph.size() && b < buffers.size(); ++b) {
      const SGvMorphVertices& out = buffers[b];
      for (const SGvMorphEntry& entry : morph[b]) {
        float* position = out.position + entry.vertex * out.stride;
        float* normal = out.normal + entry.vertex * out.stride;
        for (int c = 0; c < 4; ++c) {
          position[c] += w * entry.position[c];
          normal[c] += w * entry.normal[c];
        }
      }
    }
  }
}

// Checks that every buffer has file points, finds each buffer's order once, and then matches each
// target against every buffer, so morphs[i][j] is target i on buffer j.
bool gvMorphMapCreate(const std::uint8_t* bytes, std::size_t size, const SGvMeshFilePoints& mesh, SGvMorphData& data,
                      std::string* readerError) {
  data.morphs.clear();
  std::vector<bool> ordered;
  for (const SGvBufferFilePoints& buffer : mesh) {
    if (buffer.vertexCount > 0 && !buffer.filePoints) {
      gvLog(GVLOG_ERROR, "CGvMorphMapLoader::createMorphMap: OriginalVerticesIndices not found in mesh");
      return false;
    }
  }
  for (std::size_t j = 0; j < mesh.size(); ++j) {
    ordered.push_back(gvFilePointsOrdered(mesh[j]));
    if (!ordered.back())
      gvLog(GVLOG_WARN,
            "CGvMorphMapLoader::createMorphMap: Warning, OriginalVerticesIndices are not ordered in meshbuffer %d, "
            "slower load",
            static_cast<int>(j));
  }
  CGvLWGMorphReader reader;
  // Empties `data` so that a failed load never leaves half-built morphs. It copies the reader's
  // text only when the caller asked for it.
  auto readerFailed = [&](const char* message) {
    gvLog(GVLOG_ERROR, "%s", message);
    if (readerError) *readerError = reader.error();
    data.morphs.clear();
    return false;
  };
  if (!reader.open(bytes, size)) return readerFailed("CGvMorphMapLoader: failed to open morphmap file");
  // A single target is reused for every read, so the storage of its vectors is reused too.
  SGvMorphTarget target;
  for (std::uint32_t i = 0; i < reader.morphCount(); ++i) {
    if (!reader.readNext(target)) return readerFailed("CGvMorphMapLoader: failed to read next morph");
    std::vector<SGvMorphBufferEntries> morph;
    for (std::size_t j = 0; j < mesh.size(); ++j) morph.push_back(gvMorphMatch(target, mesh[j], ordered[j]));
    data.morphs.push_back(std::move(morph));
  }
  return true;
}

bool gvMorphMapLoad(const char* path, const SGvMeshFilePoints& mesh, SGvMorphData& data) {
  // The whole file is held in memory, and gvMorphMapCreate works on offsets into it while it is
  // alive.
  std::optional<std::vector<std::uint8_t>> file = gv::readWholeFile(path);
  if (!file) {
    gvLog(GVLOG_ERROR, "CGvMorphMapLoader: failed to open morphmap file %s", path);
    return false;
  }
  if (!gvMorphMapCreate(file->data(), file->size(), mesh, data)) {
    gvLog(GVLOG_ERROR, "CGvMorphMapLoader: failed to read morphmap file %s", path);
    return false;
  }
  return true;
}
