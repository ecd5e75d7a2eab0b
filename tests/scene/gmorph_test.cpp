// Morph map files: targets read from hand-built files, refused files with the reader's and
// the loader's texts, and the matching of morph points to mesh vertices.
#include "gf_test_util.h"
#include "scene/gmorph.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace gv::test {
namespace {

// One morph target as the helpers below encode it: a name, the mesh file point numbers it moves,
// and a base that every offset is derived from, so expected values can be worked out by hand.
struct Target {
  std::string name;
  std::vector<std::uint32_t> points;
  float offset;  // point j moves by (offset + j, 0, -1), its normal by (0, offset, 0)
};

// Builds the MMAP chunk in this order: the point count, every point number, then all position
// offsets at three floats per point, then all normal offsets. Positions and normals form two
// separate runs and are not interleaved per point. For kSmile (points 1 and 3, offset 10) the
// positions are (10,0,-1) and (11,0,-1), and both normals are (0,10,0), which are the values the
// first test expects.
Bytes mmap(const Target& t) {
  Bytes body = bigEndian(static_cast<std::uint32_t>(t.points.size()));
  for (std::uint32_t p : t.points) body = body + bigEndian(p);
  for (std::size_t j = 0; j < t.points.size(); ++j)
    body = body + floatWord(t.offset + static_cast<float>(j)) + floatWord(0) + floatWord(-1);
  for (std::size_t j = 0; j < t.points.size(); ++j) body = body + floatWord(0) + floatWord(t.offset) + floatWord(0);
  return chunk("MMAP", body);
}

// The name is written with a terminating zero byte; the long-name case further down writes one
// without it.
Bytes vmor(const Target& t) { return chunk("VMOR", chunk("NAME", textBytes(t.name) + Bytes{0}) + mmap(t)); }

// Wraps morph chunks in a GMOR form whose header holds the announced morph count and the per-morph
// point limit. A count of 0 stands for the number of chunks passed, so a nonzero count can
// announce more morphs than the file holds. maxPoints lets a case set a limit below a target's
// point count, such as 2 against kBlink's three points.
Bytes gmorph(const std::vector<Bytes>& morphs, std::uint32_t maxPoints = 8, std::uint32_t count = 0) {
  Bytes body = textBytes("GMOR") + bigEndian(count ? count : static_cast<std::uint32_t>(morphs.size())) +
               bigEndian(maxPoints);
  for (const Bytes& m : morphs) body = body + m;
  return chunk("FORM", body);
}

// kNothing has no points at all, so both the reader and the matcher also run on an empty map.
const Target kSmile{"smile", {1, 3}, 10};
const Target kBlink{"blink", {0, 2, 3}, 20};
const Target kNothing{"nothing", {}, 0};

TEST(GmorphTest, ReadsTargets) {
  Bytes file = gmorph({vmor(kSmile), vmor(kNothing), vmor(kBlink)});
  CGvLWGMorphReader reader;
  // On failure the reader's error() text is shown; this is the same text the loader hands back
  // through its readerError out-parameter.
  ASSERT_TRUE(reader.open(file.data(), file.size())) << reader.error();
  EXPECT_EQ(reader.morphCount(), 3u);
  EXPECT_EQ(reader.maxPoints(), 8u);
  SGvMorphTarget target;
  ASSERT_TRUE(reader.readNext(target)) << reader.error();
  EXPECT_EQ(target.name, "smile");
  EXPECT_EQ(target.points, (std::vector<std::uint32_t>{1, 3}));
  EXPECT_EQ(target.positionOffsets, (std::vector<float>{10, 0, -1, 11, 0, -1}));
  EXPECT_EQ(target.normalOffsets, (std::vector<float>{0, 10, 0, 0, 10, 0}));
  ASSERT_TRUE(reader.readNext(target)) << reader.error();
  EXPECT_EQ(target.name, "nothing");
  EXPECT_TRUE(target.points.empty());
  ASSERT_TRUE(reader.readNext(target)) << reader.error();
  EXPECT_EQ(target.points.size(), 3u);
  // All three announced morphs have been read, so a fourth call returns false.
  EXPECT_FALSE(reader.readNext(target));

  // A 300-byte name with no terminating zero, behind a header whose point limit is 0, which
  // kNothing's zero points do not exceed; the reader keeps 127 characters of the name.
  Bytes longName = chunk("FORM", textBytes("GMOR") + bigEndian(1) + bigEndian(0) +
                                     chunk("VMOR", chunk("NAME", Bytes(300, 'n')) + mmap(kNothing)));
  // The same reader object is opened again on a second buffer, so open() must not carry anything
  // over from the first file.
  ASSERT_TRUE(reader.open(longName.data(), longName.size()));
  ASSERT_TRUE(reader.readNext(target)) << reader.error();
  EXPECT_EQ(target.name, std::string(127, 'n'));
}

TEST(GmorphTest, RefusesBadFilesWithTheReadersText) {
  Bytes good = gmorph({vmor(kSmile)});
  Bytes descending = gmorph({vmor(Target{"down", {3, 1}, 0})});
  struct Case {
    const char* what;
    Bytes file;
    const char* loaderMessage;
    const char* readerError;
  };
  // The loader prints kOpen for faults in the form or header and kNext for faults inside a morph;
  // the reader's own text is checked separately.
  const char* const kOpen = "CGvMorphMapLoader: failed to open morphmap file";
  const char* const kNext = "CGvMorphMapLoader: failed to read next morph";
  // Each "cut" case drops bytes that a length field still counts: the form loses one byte but
  // keeps its full size, the header stops after the morph count, the map announces one point but
  // carries no offsets, and the name's size field reaches past the end of its VMOR chunk.
  const Case cases[] = {
      {"empty", {}, kOpen, "ID_FORM not found"},
      {"other form type", chunk("FORM", textBytes("GMOX") + bigEndian(0) + bigEndian(0)), kOpen, "ID_GMOR not found"},
      {"form longer than the file", Bytes(good.begin(), good.end() - 1), kOpen, "FORM chunk is cut short"},
      {"header cut", chunk("FORM", textBytes("GMOR") + bigEndian(1)), kOpen, "GMOR header is cut short"},
      {"fewer morphs than announced", gmorph({vmor(kSmile)}, 8, 2), kNext, "ID_VMOR not found"},
      {"no name", gmorph({chunk("VMOR", mmap(kSmile))}), kNext, "ID_NAME not found"},
      {"no map", gmorph({chunk("VMOR", chunk("NAME", textBytes("a")))}), kNext, "ID_MMAP not found"},
      {"more points than announced", gmorph({vmor(kBlink)}, 2), kNext, "a morph has more points than the file announces"},
      {"points not ascending", descending, kNext, "point numbers are not ascending"},
      {"map cut", gmorph({chunk("VMOR", chunk("NAME", textBytes("a")) + chunk("MMAP", bigEndian(1) + bigEndian(0)))}),
       kNext, "MMAP chunk is cut short"},
      {"name past its morph", gmorph({chunk("VMOR", Bytes{'N', 'A', 'M', 'E', 0, 0, 1, 0})}), kNext,
       "NAME chunk is cut short"},
  };
  // One mesh buffer whose vertices are file points 0 to 3 in order, so every point any case names
  // has a vertex.
  const std::uint32_t filePoints[] = {0, 1, 2, 3};
  for (const Case& c : cases) {
    SGvMorphData data;
    std::string readerError;
    // Collects what the call prints, since the loader's message is printed rather than returned.
    std::string printed = printedBy([&] {
      EXPECT_FALSE(gvMorphMapCreate(c.file.data(), c.file.size(), {{filePoints, 4}}, data, &readerError)) << c.what;
    });
    EXPECT_TRUE(contains(printed, c.loaderMessage)) << c.what;
    EXPECT_EQ(readerError, c.readerError) << c.what;
    // A refused file leaves no partly built morphs in data.
    EXPECT_TRUE(data.morphs.empty()) << c.what;
  }
}

// Reduces a buffer's entries to their vertex numbers, keeping the entry order.
std::vector<std::uint32_t> vertices(const SGvMorphBufferEntries& entries) {
  std::vector<std::uint32_t> out;
  for (const SGvMorphEntry& e : entries) out.push_back(e.vertex);
  return out;
}

// Entries are listed per mesh buffer in vertex order. In the ordered buffer, smile's points 1 and
// 3 sit at vertices 1 and 2, and blink's point 2 has no vertex, leaving {0, 2}. In the unordered
// buffer, point 3 is vertex 0 and point 1 is vertices 1 and 2, which gives smile {0, 1, 2} and
// blink (points 2 and 3) {0, 3}.
TEST(GmorphTest, MatchesPointsToVertices) {
  Bytes file = gmorph({vmor(kSmile), vmor(kNothing), vmor(kBlink)});
  const std::uint32_t ordered[] = {0, 1, 3, 5};     // point 2 is not in this buffer
  const std::uint32_t unordered[] = {3, 1, 1, 2};  // 1 follows 1: both get point 1's offsets
  SGvMorphData data;
  std::string printed = printedBy([&] {
    // The empty middle buffer, a null list with count 0, is accepted and still gets its own entry
    // list in every morph; a null list with a nonzero count is refused in the last test.
    ASSERT_TRUE(gvMorphMapCreate(file.data(), file.size(), {{ordered, 4}, {nullptr, 0}, {unordered, 4}}, data));
  });
  // Only the buffer whose vertex list is not ascending draws the warning, and the load still
  // succeeds.
  EXPECT_TRUE(contains(printed,
                       "CGvMorphMapLoader::createMorphMap: Warning, OriginalVerticesIndices are not ordered in "
                       "meshbuffer 2, slower load"));
  EXPECT_FALSE(contains(printed, "meshbuffer 0"));
  ASSERT_EQ(data.morphs.size(), 3u);
  // Each morph has three entry lists, one per mesh buffer, the empty buffer included.
  for (const auto& morph : data.morphs) ASSERT_EQ(morph.size(), 3u);
  EXPECT_EQ(vertices(data.morphs[0][0]), (std::vector<std::uint32_t>{1, 2}));
  EXPECT_EQ(vertices(data.morphs[0][2]), (std::vector<std::uint32_t>{0, 1, 2}));
  EXPECT_TRUE(data.morphs[1][0].empty());
  EXPECT_EQ(vertices(data.morphs[2][0]), (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(vertices(data.morphs[2][2]), (std::vector<std::uint32_t>{0, 3}));
  // Vertex 0 of the unordered buffer is point 3: the second point of "smile".
  const SGvMorphEntry& moved = data.morphs[0][2][0];
  // Entries hold position and normal as four floats with a zero fourth; smile's second point has
  // the x offset 10 + 1 = 11.
  EXPECT_EQ(std::vector<float>(moved.position, moved.position + 4), (std::vector<float>{11, 0, -1, 0}));
  EXPECT_EQ(std::vector<float>(moved.normal, moved.normal + 4), (std::vector<float>{0, 10, 0, 0}));
  // Both vertices made from point 1 move by its offsets.
  EXPECT_EQ(data.morphs[0][2][1].position[0], 10.0f);
  EXPECT_EQ(data.morphs[0][2][2].position[0], 10.0f);
}

// Morph identifiers count from 1: 1 is smile and 2 is blink. Offsets are scaled by their weight
// and added onto what the buffer already holds, starting from 1 everywhere. Vertex 3 (point 3)
// gets smile's second offset at half weight and blink's third in full: x is 1 + 0.5 * 11 + 22 =
// 28.5 and z is 1 - 0.5 - 1 = -0.5.
TEST(GmorphTest, WeightsSumTargetsIntoPositionsAndNormals) {
  Bytes file = gmorph({vmor(kSmile), vmor(kBlink)});
  const std::uint32_t filePoints[] = {0, 1, 2, 3};
  SGvMorphData data;
  ASSERT_TRUE(gvMorphMapCreate(file.data(), file.size(), {{filePoints, 4}}, data));
  std::vector<float> vertices(4 * 8, 1.0f);  // position then normal per vertex
  // A buffer is given as a position pointer, a normal pointer four floats further on, and a stride
  // of 8 floats between vertices.
  const std::vector<SGvMorphVertices> buffers = {{vertices.data(), vertices.data() + 4, 8}};
  // Identifier 3 is past the two morphs, 0 names none, and a zero weight does nothing.
  const std::uint32_t ids[] = {1, 3, 0, 2, 2};
  const float weights[] = {0.5f, 1.0f, 1.0f, 0.0f, 1.0f};
  // Identifier 2 appears twice, with weights 0 and 1, and blink shows up in the results once at
  // full weight.
  gvMorphApply(data, 5, ids, weights, buffers);
  auto vertex = [&](int k) { return std::vector<float>(vertices.begin() + 8 * k, vertices.begin() + 8 * k + 8); };
  // The fourth float of each position and normal stays at 1, since the offsets' fourth components
  // are zero.
  EXPECT_EQ(vertex(0), (std::vector<float>{21, 1, 0, 1, 1, 21, 1, 1}));          // blink point 0
  EXPECT_EQ(vertex(1), (std::vector<float>{6, 1, 0.5f, 1, 1, 6, 1, 1}));         // smile point 1, halved
  EXPECT_EQ(vertex(2), (std::vector<float>{22, 1, 0, 1, 1, 21, 1, 1}));          // blink point 2
  EXPECT_EQ(vertex(3), (std::vector<float>{28.5f, 1, -0.5f, 1, 1, 26, 1, 1}));   // both
  const std::uint32_t none[] = {1};
  const float zero[] = {0.0f};
  // Applying smile again at weight zero leaves vertex 3 at its morphed 28.5, so the buffers are
  // not rewritten from their starting values.
  gvMorphApply(data, 1, none, zero, buffers);
  EXPECT_EQ(vertex(3)[0], 28.5f);
}

TEST(GmorphTest, LoaderMessagesNameTheFile) {
  TempDir dir;
  // A point limit of 1 against smile's two points lets the file open but makes it fail on its
  // first morph.
  Bytes bad = gmorph({vmor(kSmile)}, 1);
  std::string path = dir.write("ship.gmorph", std::string(bad.begin(), bad.end()));
  const std::uint32_t filePoints[] = {0, 1};
  SGvMorphData data;
  std::string printed = printedBy([&] {
    EXPECT_FALSE(gvMorphMapLoad(path.c_str(), {{filePoints, 2}}, data));
    EXPECT_FALSE(gvMorphMapLoad(dir.file("none.gmorph").c_str(), {{filePoints, 2}}, data));
    // A null vertex list with count 2 fails at matching, not at reading, and has its own message.
    EXPECT_FALSE(gvMorphMapLoad(path.c_str(), {{nullptr, 2}}, data));
  });
  EXPECT_TRUE(contains(printed, "CGvMorphMapLoader: failed to read morphmap file " + path));
  EXPECT_TRUE(contains(printed, "CGvMorphMapLoader: failed to open morphmap file " + dir.file("none.gmorph")));
  EXPECT_TRUE(contains(printed, "CGvMorphMapLoader::createMorphMap: OriginalVerticesIndices not found in mesh"));
}

}  // namespace
}  // namespace gv::test
