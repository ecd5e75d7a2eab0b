// Point-cache playback without the engine: the frame store a cache decodes into, the blend of
// two frames at fractional, clamped and wrapped frames, and the ".gpnts" point lookup.
#include "core/config.h"
#include "gf_test_util.h"
#include "scene/gmdd_encode.h"
#include "scene/mdd.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace gv::test {
namespace {

// Frame k, point i at (10k + i, -k, k / 2); every frame stored raw, so positions are exact.
std::string writeCache(const TempDir& dir, std::uint32_t frames, std::uint32_t points) {
  // The cache is built in memory and packed with gvGMDDEncode, so the tests need no stored fixture
  // file.
  SGvPointCache cache;
  cache.pointCount = points;
  for (std::uint32_t k = 0; k < frames; ++k) {
    // Frames are 0.04 s apart, so three frames run from time 0 to 0.08.
    cache.times.push_back(0.04f * static_cast<float>(k));
    for (std::uint32_t i = 0; i < points; ++i) {
      cache.positions.push_back(10.0f * static_cast<float>(k) + static_cast<float>(i));
      cache.positions.push_back(-static_cast<float>(k));
      cache.positions.push_back(0.5f * static_cast<float>(k));
    }
  }
  SGvGMDDEncodeOptions options;
  options.keyframeInterval = 1;
  std::vector<std::uint8_t> packed;
  std::string error;
  // EXPECT rather than ASSERT, because gtest's ASSERT macros cannot be used in a function that
  // returns a value.
  EXPECT_TRUE(gvGMDDEncode(cache, options, packed, error)) << error;
  // The returned path is what gvMDDLoadFrames and readWholeText take.
  return dir.write("cache.gmdd", std::string(packed.begin(), packed.end()));
}

// Computes the point writeCache stores for frame k and point i, with w set to 0; the float
// parameters let the blend cases pass frame numbers straight in.
SGvMDDPoint framePoint(float k, float i) { return SGvMDDPoint{10.0f * k + i, -k, 0.5f * k, 0.0f}; }
// A reference blend of two points by weight w, written independently of the code under test.
SGvMDDPoint lerp(const SGvMDDPoint& a, const SGvMDDPoint& b, float w) {
  return SGvMDDPoint{a.x + (b.x - a.x) * w, a.y + (b.y - a.y) * w, a.z + (b.z - a.z) * w, 0.0f};
}

TEST(MddFramesTest, BlendsClampsAndWraps) {
  TempDir dir;
  std::shared_ptr<const SGvMDD> mdd = gvMDDLoadFrames(writeCache(dir, 3, 2).c_str());
  ASSERT_TRUE(mdd);
  ASSERT_EQ(mdd->frameCount, 3u);
  // For a three-frame cache of two points, the store holds four frames of two points each.
  ASSERT_EQ(mdd->points.size(), 4u * 2u);
  struct Case {
    float frame;
    bool wrap;
    int from, to;  // the two frames blended
    float weight;
  };
  // Without wrap, frames below 0 or NaN read frame 0, and any frame at or past 2 reads frame 2.
  // With wrap, frame 2.5 blends frame 2 toward frame 0 by 0.5. Frame 1.25 gives the same result
  // either way: point 1 goes from (11,-1,0.5) toward (21,-2,1) by a quarter, which gives
  // (13.5,-1.25,0.625).
  const Case cases[] = {
      {-5, false, 0, 0, 0},   {0, false, 0, 0, 0},     {1.25f, false, 1, 2, 0.25f}, {2, false, 2, 2, 0},
      {2.5f, false, 2, 2, 0}, {7, false, 2, 2, 0},     {2, true, 2, 0, 0},          {2.5f, true, 2, 0, 0.5f},
      {3, true, 0, 0, 0},     {7, true, 0, 0, 0},      {1.25f, true, 1, 2, 0.25f},
      {std::numeric_limits<float>::quiet_NaN(), false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SGvMDDPoint out[2];
    // out needs room for every point of the cache, which is two here.
    gvMDDBlend(*mdd, c.frame, c.wrap, out);
    for (int i = 0; i < 2; ++i) {
      SGvMDDPoint want = lerp(framePoint(static_cast<float>(c.from), static_cast<float>(i)),
                              framePoint(static_cast<float>(c.to), static_cast<float>(i)), c.weight);
      EXPECT_FLOAT_EQ(out[i].x, want.x) << "frame " << c.frame << " wrap " << c.wrap << " point " << i;
      EXPECT_FLOAT_EQ(out[i].y, want.y) << "frame " << c.frame << " wrap " << c.wrap;
      EXPECT_FLOAT_EQ(out[i].z, want.z) << "frame " << c.frame << " wrap " << c.wrap;
      // The fourth component comes out as 0 in every case.
      EXPECT_EQ(out[i].w, 0.0f);
    }
  }
  EXPECT_EQ(gvMDDFrameTime(*mdd, 0), 0.0f);
  EXPECT_EQ(gvMDDFrameTime(*mdd, 1), 0.04f);
  EXPECT_EQ(gvMDDFrameTime(*mdd, 2), 0.08f);
  // A frame index past the last one returns the last frame's time.
  EXPECT_EQ(gvMDDFrameTime(*mdd, 9), 0.08f);
}

TEST(MddFramesTest, LoadFailuresNameTheCacheOrTheFrame) {
  TempDir dir;
  std::string missing = dir.file("missing.gmdd");
  // A missing file fails at the decoder's create step, and the message names the file.
  EXPECT_TRUE(contains(printedBy([&] { EXPECT_FALSE(gvMDDLoadFrames(missing.c_str())); }),
                       "CGvMDDMesh::setup: gmddc_uncompress_create failed filename=" + missing));
  std::string path = writeCache(dir, 3, 2);
  std::string bytes = readWholeText(path);
  // With the final byte dropped, loading fails, and the failure is reported on frame 2, the last
  // frame.
  std::string cut = dir.write("cut.gmdd", bytes.substr(0, bytes.size() - 1));
  EXPECT_TRUE(contains(printedBy([&] { EXPECT_FALSE(gvMDDLoadFrames(cut.c_str())); }),
                       "CGvMDDMesh::setup: gmddc_uncompress_frame failed frame=2"));
}

// Builds a .gpnts file by hand: FORM, the body size, the form type, a big-endian index count and
// the indices. The type can be overridden to produce a wrong form type.
Bytes gpnts(std::initializer_list<std::uint32_t> indices, const char* type = "GPNT") {
  Bytes body = textBytes(type) + bigEndian(static_cast<std::uint32_t>(indices.size()));
  for (std::uint32_t i : indices) body = body + bigEndian(i);
  return textBytes("FORM") + bigEndian(static_cast<std::uint32_t>(body.size())) + body;
}

TEST(PntsLookupTest, ReadsIndicesAndRefusesBadFiles) {
  std::vector<std::uint32_t> indices;
  Bytes good = gpnts({2, 0, 1});
  // The point count 3 bounds the indices: each index must be below it.
  EXPECT_TRUE(gvPntsParse(good.data(), good.size(), "ship.gpnts", 3, indices));
  EXPECT_EQ(indices, (std::vector<std::uint32_t>{2, 0, 1}));
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  // "count cut" keeps 14 bytes: the FORM tag, the size, the type and two of the count's four
  // bytes. "indices cut" loses the last byte of the last index, and an index of 3 fails against a
  // point count of 3.
  const Case cases[] = {
      {"not a FORM", textBytes("LIST") + Bytes(12, 0), "CGvMDDMesh::setup: LWLoad ship.gpnts ID_FORM not found"},
      {"other form type", gpnts({0}, "GPNX"), "CGvMDDMesh::setup: LWLoad ship.gpnts ID_GPNT not found"},
      {"count cut", Bytes(good.begin(), good.begin() + 14), "CGvMDDMesh::setup: LWLoad ship.gpnts failed "},
      {"indices cut", Bytes(good.begin(), good.end() - 1), "CGvMDDMesh::setup: LWLoad ship.gpnts failed "},
      {"index equal to the point count", gpnts({0, 3}),
       "CGvMDDMesh::setup: SGvPntsLookup::checkPnts failed for ship.gpnts"},
  };
  for (const Case& c : cases) {
    std::string printed = printedBy([&] { EXPECT_FALSE(gvPntsParse(c.file.data(), c.file.size(), "ship.gpnts", 3, indices)); });
    EXPECT_TRUE(contains(printed, c.message)) << c.what;
    // indices still held {2, 0, 1} from the good parse, so each refusal must also clear the list.
    EXPECT_TRUE(indices.empty()) << c.what;
  }
}

// Each vertex's file point selects an entry of the .gpnts list. The vertex list {0, 2, 2, 1}
// against {5, 4, 3} gives {5, 3, 3, 4}, and the single vertex of the third buffer, file point 1,
// gives 4.
TEST(PntsLookupTest, MapsEveryVertexThroughItsFilePoint) {
  TempDir dir;
  Bytes file = gpnts({5, 4, 3});
  std::string path = dir.write("ship.gpnts", std::string(file.begin(), file.end()));
  const std::uint32_t first[] = {0, 2, 2, 1};
  const std::uint32_t second[] = {1};
  SGvMeshFilePoints mesh = {{first, 4}, {nullptr, 0}, {second, 1}};
  // 6 is the cache's point count; every .gpnts index must be below it, and 5 is.
  std::shared_ptr<const SGvPntsLookup> lookup = gvPntsLookupLoad(path.c_str(), 6, mesh);
  ASSERT_TRUE(lookup);
  ASSERT_EQ(lookup->buffers.size(), 3u);
  EXPECT_EQ(lookup->buffers[0].points, (std::vector<std::uint32_t>{5, 3, 3, 4}));
  // A buffer given as null with count 0 stays in the lookup, with no vertices.
  EXPECT_EQ(lookup->buffers[1].vertexCount, 0u);
  EXPECT_EQ(lookup->buffers[2].points, (std::vector<std::uint32_t>{4}));

  // File point 3 is past the three .gpnts entries; the message names buffer 1 and vertex 2, both
  // counted from 0.
  const std::uint32_t pastEnd[] = {0, 1, 3};
  std::string printed = printedBy([&] {
    EXPECT_FALSE(gvPntsLookupLoad(path.c_str(), 6, {{first, 4}, {pastEnd, 3}}));
    // A null list with a nonzero count is refused as a mesh without vertex indices.
    EXPECT_FALSE(gvPntsLookupLoad(path.c_str(), 6, {{nullptr, 2}}));
    EXPECT_FALSE(gvPntsLookupLoad(dir.file("none.gpnts").c_str(), 6, mesh));
  });
  EXPECT_TRUE(contains(printed, "SGvPntsLookup:setup: MB 1, vertex 2: iI(3) >= numPnts(3) )"));
  EXPECT_TRUE(contains(printed, "CGvMDDMesh::setup: PntsLookup.setup failed for " + path));
  EXPECT_TRUE(contains(printed, "SGvPntsLookup:setup: OriginalVerticesIndices not found in mesh"));
  EXPECT_TRUE(contains(printed, "CGvMDDMesh::setup: failed to open gpnts file " + dir.file("none.gpnts")));
}

TEST(PntsLookupTest, SideFilesReplaceTheMeshExtension) {
  struct Case {
    const char* mesh;
    const char* side;
  };
  const Case cases[] = {
      {"objects/ship.x", "objects/ship.gpnts"},
      {"ship", "ship.gpnts"},
      {"../objects/ship", "../objects/ship.gpnts"},
      {"my.objects/ship.lwo", "my.objects/ship.gpnts"},
      {"ship.v2.x", "ship.v2.gpnts"},
  };
  // Only the extension of the last path component is replaced, or the new one is appended when
  // there is none; dots in directory names and earlier dots in the file name are kept.
  for (const Case& c : cases) EXPECT_EQ(gvSideFilePath(c.mesh, config::kPointLookupExtension), c.side);
}

}  // namespace
}  // namespace gv::test
