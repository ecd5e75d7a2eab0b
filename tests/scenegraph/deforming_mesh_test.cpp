// Point-cache, morph and point-cloud meshes on the NULL driver: meshes loaded from .obj files
// written here, caches made with the GMDD encoder, morph maps built by hand; vertices checked
// against the positions their mesh-file points must take.
#include "mesh_test_support.h"
#include "scene/gf_test_util.h"
#include "scene/gmdd_encode.h"
#include "scenegraph/file_point_match.h"
#include "scenegraph/mesh_access.h"
#include "scenegraph/mdd_mesh.h"
#include "scenegraph/morph_mesh.h"
#include "scenegraph/point_cloud_node.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>

namespace gv::test {
namespace {

using irr::core::vector3df;

// Four points; point 0 is used twice, with two texture coordinates (two vertices).
const char* const kQuad =
    "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3\nf 1/4 3/3 4/4\n";
// Where the mesh loader puts the file points (it turns x around).
const vector3df kQuadPoints[4] = {{0, 0, 0}, {-2, 0, 0}, {-2, 2, 0}, {0, 2, 0}};

// Copies the bytes one for one into a string so that `dir.write` can take them; zero bytes are
// kept.
std::string bytesText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds a lookup file: a FORM chunk whose body is the tag "GPNT", a big-endian entry count and
// one big-endian cache index per file point. The tests read entry p as the cache point that file
// point p follows: with {3, 2, 1, 0}, file point 0 takes cache point 3.
Bytes gpnts(const std::vector<std::uint32_t>& indices) {
  Bytes body = textBytes("GPNT") + bigEndian(static_cast<std::uint32_t>(indices.size()));
  for (std::uint32_t i : indices) body = body + bigEndian(i);
  return chunk("FORM", body);
}

// Cache point c of frame f lies at (c, 10 f, 1).
std::string gmdd(std::uint32_t points, std::uint32_t frames) {
  // Positions are flattened as three floats per point per frame, with frame f timed at f / 30 s.
  // For 4 points and 3 frames that gives 36 floats and times 0, 1/30 and 2/30.
  SGvPointCache cache;
  cache.pointCount = points;
  for (std::uint32_t f = 0; f < frames; ++f) {
    cache.times.push_back(static_cast<float>(f) / 30);
    for (std::uint32_t c = 0; c < points; ++c) cache.positions.insert(cache.positions.end(), {float(c), 10.0f * f, 1});
  }
  std::vector<std::uint8_t> out;
  std::string error;
  // EXPECT rather than ASSERT, because ASSERT_* cannot be used in a function that returns a value.
  // If encoding fails, the bytes come back anyway and the load that follows fails where it can be
  // seen.
  EXPECT_TRUE(gvGMDDEncode(cache, SGvGMDDEncodeOptions{}, out, error)) << error;
  return std::string(out.begin(), out.end());
}

// The file point a rest-pose position belongs to.
int filePointAt(const vector3df& p) {
  // Linear search with a 1e-4 tolerance. A position that matches none of the four points gives -1,
  // which callers check before using it as an index.
  for (int i = 0; i < 4; ++i)
    if (p.equals(kQuadPoints[i], 1e-4f)) return i;
  return -1;
}

// Each test gets a fresh NULL-driver device, its own temporary directory and a freshly written
// quad.obj.
class DeformingMeshes : public testing::Test {
 protected:
  void SetUp() override {
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    scene = device->getSceneManager();
    quad = dir.write("quad.obj", kQuad);
  }
  void TearDown() override { device->drop(); }

  // The rest pose's file point of every vertex of buffer 0.
  std::vector<int> restFilePoints(const std::string& path) {
    // Reads buffer 0 of frame 0 of the mesh the scene manager returns for `path`. The result
    // gives, vertex by vertex, the index into kQuadPoints that later expectations use.
    irr::scene::IMeshBuffer* rest = scene->getMesh(path.c_str())->getMesh(0)->getMeshBuffer(0);
    mesh_access::VertexView vertices(rest);
    std::vector<int> points;
    for (irr::u32 k = 0; k < vertices.count(); ++k) points.push_back(filePointAt(vertices[k].Pos));
    return points;
  }

  TempDir dir;
  irr::IrrlichtDevice* device = nullptr;
  irr::scene::ISceneManager* scene = nullptr;
  std::string quad;
};

TEST_F(DeformingMeshes, FilePointsAreFoundByPositionAndABufferWithAStrayVertexHasNone) {
  // Buffer 0 holds (1,0,0), (0,0,0), (1,0,0). Buffer 1 holds (0,0,0) and (0.5,0,0), and the second
  // of those matches no file point. The flat list that follows gives three floats per file point,
  // so it names 3 points, and point 2 lies 1e-7 from point 0.
  irr::scene::SMesh* mesh = makeMesh({makeBuffer({{1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {0, 1, 2}),
                                      makeBuffer({{0, 0, 0}, {0.5f, 0, 0}}, {0, 1, 1})});
  // Points 0 and 2 coincide: the lower number wins.
  const SGvMeshFilePointStore store = gvMatchFilePoints(mesh, {1, 0, 0, 0, 0, 0, 1, 0, 1e-7f});
  const SGvMeshFilePoints view = store.view();
  ASSERT_EQ(view.size(), 2u);
  // Buffer 0 maps 1 → 0, 0 → 1 and 1 → 0, with 0 preferred over the coincident 2.
  ASSERT_NE(view[0].filePoints, nullptr);
  EXPECT_EQ(std::vector<std::uint32_t>(view[0].filePoints, view[0].filePoints + 3), (std::vector<std::uint32_t>{0, 1, 0}));
  // One unmatched vertex leaves the whole buffer without file points, yet its vertex count is
  // still reported.
  EXPECT_EQ(view[1].filePoints, nullptr);
  EXPECT_EQ(view[1].vertexCount, 2u);
  // Numbers that are no numbers match nothing, and break nothing.
  const float nan = std::nanf("");
  // Four points: (NaN,0,0), (inf,0,0), (1,0,0) and (0,0,0). The two non-finite points are passed
  // over, so buffer 0 maps to 2, 3, 2 and the matching goes on past them.
  const SGvMeshFilePointStore odd = gvMatchFilePoints(mesh, {nan, 0, 0, INFINITY, 0, 0, 1, 0, 0, 0, 0, 0});
  ASSERT_NE(odd.view()[0].filePoints, nullptr);
  EXPECT_EQ(odd.buffers[0], (std::vector<std::uint32_t>{2, 3, 2}));
  mesh->drop();
}

TEST_F(DeformingMeshes, APointCacheMovesEachVertexWithTheCachePointItsFilePointNames) {
  // The reversed lookup makes file point p follow cache point 3 - p, so every vertex is expected
  // at x = 3 - p, y = 10 × frame, z = 1.
  dir.write("quad.gpnts", bytesText(gpnts({3, 2, 1, 0})));
  const std::string cache = dir.write("quad.gmdd", gmdd(4, 3));
  IGvMDDMesh* mesh = loadMDDMesh(scene, quad, cache);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getFrameCount(), 3u);
  EXPECT_FLOAT_EQ(mesh->getFrameTime(1), 1.0f / 30);
  // Frame 9 is past the last of the 3 frames and reads as the time of frame 2.
  EXPECT_FLOAT_EQ(mesh->getFrameTime(9), 2.0f / 30);
  const std::vector<int> points = restFilePoints(quad);
  // Without wrap, frame 1.25 interpolates between y = 10 and y = 20 to give 12.5, frame -5 holds
  // frame 0, and frames past the last hold 20. With wrap on, frames past the last no longer hold
  // 20.
  struct Case {
    float frame;
    bool wrap;
    float y;
  } cases[] = {{1.25f, false, 12.5f}, {-5, false, 0}, {7, false, 20}, {2.5f, false, 20}, {2.5f, true, 10}, {7, true, 0}};
  for (const Case& c : cases) {
    mesh->setPostBehavior(c.wrap);
    mesh->setFrame(c.frame);
    mesh_access::VertexView vertices(mesh->getMeshBuffer(0));
    ASSERT_EQ(vertices.count(), points.size());
    for (irr::u32 k = 0; k < vertices.count(); ++k) {
      ASSERT_GE(points[k], 0);
      const vector3df expected(static_cast<float>(3 - points[k]), c.y, 1);
      EXPECT_TRUE(vertices[k].Pos.equals(expected, 1e-3f))
          << "frame " << c.frame << " wrap " << c.wrap << " vertex " << k << ": " << vertices[k].Pos.X << ","
          << vertices[k].Pos.Y << "," << vertices[k].Pos.Z;
      // Every moved point lies in the plane z = 1, so each recomputed normal must be ±Z. The
      // absolute value leaves the winding out of the test, since the loader turns x around.
      EXPECT_NEAR(std::fabs(vertices[k].Normal.Z), 1.0f, 1e-3f) << "normals follow the moved surface";
    }
  }
  // A copy shares the frames but has vertices of its own.
  IGvMDDMesh* copy = mesh->createCopy();
  copy->setFrame(0);
  mesh->setFrame(2);
  EXPECT_NEAR(mesh_access::VertexView(copy->getMeshBuffer(0))[0].Pos.Y, 0.0f, 1e-3f);
  EXPECT_NEAR(mesh_access::VertexView(mesh->getMeshBuffer(0))[0].Pos.Y, 20.0f, 1e-3f);
  copy->drop();
  mesh->drop();
}

// Each case loads the same quad.obj with a different lookup or cache and expects a null mesh plus
// exactly one log line containing the given text. "index past the cache" names cache point 4 while
// there are only 0..3. "file point past the lookup" gives 3 entries for 4 file points. "damaged
// cache" is a valid cache cut to its first 40 bytes.
TEST_F(DeformingMeshes, PointCachesThatDoNotFitTheMeshAreRefusedWithTheMessageThatSaysWhy) {
  const std::string cache = dir.write("quad.gmdd", gmdd(4, 2));
  struct Case {
    const char* what;
    Bytes lookup;  // empty: no lookup file
    std::string cachePath;
    std::string message;
  } cases[] = {
      {"index past the cache", gpnts({0, 1, 2, 4}), cache, "SGvPntsLookup::checkPnts failed for " + dir.file("quad.gpnts")},
      {"file point past the lookup", gpnts({0, 1, 2}), cache, "SGvPntsLookup:setup: MB 0, vertex "},
      {"no lookup", {}, cache, "CGvMDDMesh::setup: failed to open gpnts file " + dir.file("quad.gpnts")},
      {"not a lookup", chunk("FORM", textBytes("GPNX")), cache, "ID_GPNT not found"},
      {"no cache", gpnts({0, 1, 2, 3}), dir.file("none.gmdd"), "gmddc_uncompress_create failed filename="},
      {"damaged cache", gpnts({0, 1, 2, 3}), dir.write("bad.gmdd", gmdd(4, 2).substr(0, 40)), "CGvMDDMesh::setup: "},
  };
  for (const Case& c : cases) {
    // Removes the previous case's lookup first, so that "no lookup" really finds none.
    std::remove(dir.file("quad.gpnts").c_str());
    if (!c.lookup.empty()) dir.write("quad.gpnts", bytesText(c.lookup));
    // A capture per case keeps the message counts from adding up across cases.
    LogCapture log;
    EXPECT_EQ(loadMDDMesh(scene, quad, c.cachePath), nullptr) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
  }
}

// One morph target: a VMOR chunk with a zero-terminated NAME and an MMAP body. The MMAP body holds
// the point count, the file point indices, the same move triple for every point, and then a second
// triple per point fixed at (0, 0, 1).
Bytes morphTarget(const char* name, const std::vector<std::uint32_t>& points, const vector3df& move) {
  Bytes body = bigEndian(static_cast<std::uint32_t>(points.size()));
  for (std::uint32_t p : points) body = body + bigEndian(p);
  for (std::size_t j = 0; j < points.size(); ++j) body = body + floatWord(move.X) + floatWord(move.Y) + floatWord(move.Z);
  for (std::size_t j = 0; j < points.size(); ++j) body = body + floatWord(0) + floatWord(0) + floatWord(1);
  return chunk("VMOR", chunk("NAME", textBytes(name) + Bytes{0}) + chunk("MMAP", body));
}

Bytes morphMap(const std::vector<Bytes>& targets) {
  // The header is the tag "GMOR", the target count and a fixed word, followed by the targets in
  // order.
  Bytes body = textBytes("GMOR") + bigEndian(static_cast<std::uint32_t>(targets.size())) + bigEndian(4);
  for (const Bytes& t : targets) body = body + t;
  return chunk("FORM", body);
}

// Target ids start at 1, so id 1 is "lift" and id 2 is "slide". Lift at weight 0.5 adds 0.5 × (0,
// 0, 4) = z + 2 to points 0 and 2, and slide at weight 0 adds nothing.
TEST_F(DeformingMeshes, MorphWeightsAddTheirTargetsToEveryVertexOfAMovedPoint) {
  dir.write("quad.gmorph", bytesText(morphMap({morphTarget("lift", {0, 2}, {0, 0, 4}),
                                               morphTarget("slide", {1}, {1, 0, 0})})));
  IGvMorphMesh* mesh = loadMorphMap(scene, quad);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getMorphCount(), 2u);
  EXPECT_EQ(mesh->getFrameCount(), 0u);
  const std::vector<int> points = restFilePoints(quad);
  // Point 0 has to appear at two vertices, so that the loop below proves both of them receive the
  // lift.
  ASSERT_EQ(std::count(points.begin(), points.end(), 0), 2) << "point 0 makes two vertices";
  const irr::u32 ids[] = {1, 3, 2, 0};
  const float weights[] = {0.5f, 1, 0, 1};  // 3 and 0 name no morph; slide has weight 0
  // The last argument is the frame; this quad has no frames.
  mesh->setMorphs(4, ids, weights, 0);
  mesh_access::VertexView vertices(mesh->getMeshBuffer(0));
  for (irr::u32 k = 0; k < vertices.count(); ++k) {
    const bool lifted = points[k] == 0 || points[k] == 2;
    EXPECT_TRUE(vertices[k].Pos.equals(kQuadPoints[points[k]] + vector3df(0, 0, lifted ? 2.0f : 0.0f)))
        << "vertex " << k << " of point " << points[k];
  }
  // Every call starts from the rest pose.
  mesh->setMorphs(0, nullptr, nullptr, 0);
  for (irr::u32 k = 0; k < vertices.count(); ++k) EXPECT_TRUE(vertices[k].Pos.equals(kQuadPoints[points[k]]));
  mesh->drop();
}

// morph1 repeats the rest pose and morph2 moves point 2 to y = 3. Together the set yields a single
// morph, id 1, which lifts point 2 by 1.
TEST_F(DeformingMeshes, MeshFileSetsRecordWhatMovedAndAMorphMapFileWinsOverThem) {
  // Point 2 moves up by 1; point 3 by 1e-8, which is no move.
  const std::string moved = "v 0 0 0\nv 2 0 0\nv 2 3 0\nv 0.00000001 2 0\n" + std::string(std::strstr(kQuad, "vt"));
  dir.write("quad.morph1.obj", kQuad);
  dir.write("quad.morph2.obj", moved);
  ASSERT_TRUE(hasMorphData(quad));
  IGvMorphMesh* mesh = loadMorphMap(scene, quad);
  ASSERT_NE(mesh, nullptr);
  ASSERT_EQ(mesh->getMorphCount(), 1u);
  const std::vector<int> points = restFilePoints(quad);
  const irr::u32 id = 1;
  const float weight = 1;
  mesh->setMorphs(1, &id, &weight, 0);
  mesh_access::VertexView vertices(mesh->getMeshBuffer(0));
  for (irr::u32 k = 0; k < vertices.count(); ++k)
    EXPECT_TRUE(vertices[k].Pos.equals(kQuadPoints[points[k]] + vector3df(0, points[k] == 2 ? 1.0f : 0.0f, 0), 1e-6f))
        << "vertex " << k;
  mesh->drop();
  // With quad.gmorph present, the two targets it holds are loaded instead of the single morph from
  // the .obj set.
  dir.write("quad.gmorph", bytesText(morphMap({morphTarget("a", {0}, {1, 0, 0}), morphTarget("b", {1}, {1, 0, 0})})));
  mesh = loadMorphMap(scene, quad);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->getMorphCount(), 2u);
  mesh->drop();
  // A set with a file that is not a mesh, or a mesh of other vertices, fails as a whole.
  std::remove(dir.file("quad.gmorph").c_str());
  const struct {
    const char* content;
    std::string message;
  } broken[] = {
      {"not a mesh", "Failed to load morph mesh '" + dir.file("quad.morph3.obj") + "'"},
      {"v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "Morph mesh '" + dir.file("quad.morph3.obj") + "' does not have the vertices of"},
  };
  for (const auto& c : broken) {
    dir.write("quad.morph3.obj", c.content);
    // Clears the mesh cache so that quad.morph3.obj is read afresh rather than served from the
    // previous case.
    scene->getMeshCache()->clear();
    LogCapture log;
    EXPECT_EQ(loadMorphMap(scene, quad), nullptr) << c.content;
    EXPECT_EQ(log.count(c.message), 1) << c.content;
  }
}

// One triangle skinned to a bone that moves along z over 20 frames (5 units at frame 10).
const char* const kSkinnedTriangle =
    "xof 0303txt 0032\n"
    "Frame Root {\n FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n"
    " Frame Bone {\n  FrameTransformMatrix { 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;; }\n }\n"
    " Mesh Tri {\n  3;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  0.0;1.0;0.0;;\n  1;\n  3;0,1,2;;\n"
    "  XSkinMeshHeader { 1; 1; 1; }\n"
    "  SkinWeights {\n   \"Bone\";\n   3;\n   0,1,2;\n   1.0,1.0,1.0;\n"
    "   1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1;;\n  }\n }\n}\n"
    "AnimationSet Move {\n Animation {\n  { Bone }\n  AnimationKey {\n   2;\n   3;\n"
    "   0;3;0.0,0.0,0.0;;,\n   10;3;0.0,0.0,5.0;;,\n   20;3;0.0,0.0,10.0;;;\n  }\n }\n}\n";

// Skinning moves the bone, and with it all three vertices, to z = 0, 5 and 10 at frames 0, 10 and
// 20. The morph adds 2 × weight to y of the vertex at x = 1 first. At frame 20 with weight 0.5,
// that vertex lands at (1, 1, 10).
TEST_F(DeformingMeshes, MorphsApplyBeforeTheSkeletonMovesTheVertices) {
  const std::string skin = dir.write("skin.x", kSkinnedTriangle);
  // Point 1 (x = 1) rises by 2.
  dir.write("skin.gmorph", bytesText(morphMap({morphTarget("rise", {1}, {0, 2, 0})})));
  IGvMorphMesh* mesh = loadMorphMap(scene, skin);
  ASSERT_NE(mesh, nullptr);
  ASSERT_GT(mesh->getFrameCount(), 10u);
  const irr::u32 id = 1;
  struct Case {
    float frame, weight, z;
  } cases[] = {{0, 1, 0}, {10, 1, 5}, {10, 0, 5}, {20, 0.5f, 10}};
  for (const Case& c : cases) {
    mesh->setMorphs(1, &id, &c.weight, c.frame);
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
    ASSERT_EQ(buffer->getVertexCount(), 3u);
    int found = 0;
    // The vertex order is not assumed: each vertex scores 1 if it matches any of the three
    // expected positions, and all three must score.
    for (irr::u32 k = 0; k < 3; ++k) {
      const vector3df p = buffer->getPosition(k);
      found += p.equals({1, 2 * c.weight, c.z}, 1e-3f) || p.equals({0, 0, c.z}, 1e-3f) || p.equals({0, 1, c.z}, 1e-3f);
    }
    EXPECT_EQ(found, 3) << "frame " << c.frame << " weight " << c.weight;
  }
  mesh->drop();
}

// Counts how often the node asks for new vertices.
class CountingMorphMesh final : public IGvMorphMesh {
 public:
  void setMorphs(irr::u32 count, const irr::u32*, const irr::f32* weights, irr::f32 frame) override {
    ++calls;
    lastCount = count;
    // The weights are read only when the count is nonzero, so a call with a zero count and null
    // arrays is safe here.
    lastWeight = count ? weights[0] : 0;
    lastFrame = frame;
  }
  irr::u32 getMorphCount() const override { return 3; }
  irr::u32 getFrameCount() const override { return 20; }
  IGvMorphMesh* createCopy() const override { return nullptr; }
  int calls = 0;
  irr::u32 lastCount = 0;
  float lastWeight = 0, lastFrame = -1;

 protected:
  irr::scene::IMesh* shown() const override { return nullptr; }
};

TEST_F(DeformingMeshes, AMorphNodeClampsItsFramesAndRecomputesOnlyAfterAChange) {
  auto* mesh = new CountingMorphMesh;
  auto* node = new CGvMorphMeshSceneNode(mesh, scene->getRootSceneNode(), scene, -1);
  EXPECT_EQ(node->getType(), kGvMorphNodeType);
  // Start and end come in reversed and are stored in order: start 2, end 10.
  node->setFrameLoop(10, 2);
  EXPECT_EQ(node->getStartFrame(), 2);
  EXPECT_EQ(node->getEndFrame(), 10);
  // Frame 15 lies past the end and is clamped to 10.
  node->setCurrentFrame(15);
  EXPECT_FLOAT_EQ(node->getCurrentFrame(), 10);
  const irr::u32 ids[] = {1};
  const float weights[] = {0.25f};
  node->setMorphs(1, ids, weights);
  node->OnAnimate(0);
  // The morphs are set again with the same values and the frame is set to the frame the node
  // already has. Across the two OnAnimate calls, the mesh is asked for vertices only once.
  node->setMorphs(1, ids, weights);
  node->setCurrentFrame(10);
  node->OnAnimate(16);
  EXPECT_EQ(mesh->calls, 1);
  EXPECT_EQ(mesh->lastCount, 1u);
  EXPECT_FLOAT_EQ(mesh->lastWeight, 0.25f);
  EXPECT_FLOAT_EQ(mesh->lastFrame, 10);
  // Only a real change of frame makes the next OnAnimate ask again.
  node->setCurrentFrame(3);
  node->OnAnimate(32);
  EXPECT_EQ(mesh->calls, 2);
  EXPECT_FLOAT_EQ(mesh->lastFrame, 3);
  node->drop();
  mesh->drop();
  scene->clear();
}

TEST_F(DeformingMeshes, APointCacheNodeSetsAFrameOnceAndItsCloneKeepsItsOwnVertices) {
  // The identity lookup makes every vertex read y = 10 × frame.
  dir.write("quad.gpnts", bytesText(gpnts({0, 1, 2, 3})));
  CGvMDDMeshSceneNode* node = addMDDMeshSceneNode(scene, quad, dir.write("quad.gmdd", gmdd(4, 3)), nullptr, 7);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getType(), kGvMDDNodeType);
  EXPECT_EQ(node->getMaterialCount(), 1u);
  node->setCurrentFrame(2);
  node->OnAnimate(0);
  auto* clone = static_cast<CGvMDDMeshSceneNode*>(node->clone());
  ASSERT_NE(clone, nullptr);
  // The clone gets a mesh of its own, so frame 2 on the original and frame 1 on the clone give y =
  // 20 and y = 10 independently.
  EXPECT_NE(clone->getMesh(), node->getMesh());
  clone->setCurrentFrame(1);
  clone->OnAnimate(0);
  EXPECT_NEAR(mesh_access::VertexView(node->getMesh()->getMeshBuffer(0))[0].Pos.Y, 20.0f, 1e-3f);
  EXPECT_NEAR(mesh_access::VertexView(clone->getMesh()->getMeshBuffer(0))[0].Pos.Y, 10.0f, 1e-3f);
  scene->clear();
}

// A mesh node whose buffer holds the requested 100 points with the PointCloud material flag set. A
// count of 0, a count past kGvMaxPointCloudPoints (which logs why) and a missing mesh file each
// give null.
TEST_F(DeformingMeshes, APointCloudNodeIsAMeshNodeOfTheAskedPointCount) {
  irr::scene::ISceneNode* node = addPointCloudSceneNode(scene, quad, 100, nullptr, -1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getType(), irr::scene::ESNT_MESH);
  irr::scene::IMesh* mesh = static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh();
  EXPECT_EQ(mesh->getMeshBuffer(0)->getVertexCount(), 100u);
  EXPECT_TRUE(node->getMaterial(0).PointCloud);
  EXPECT_EQ(addPointCloudSceneNode(scene, quad, 0, nullptr, -1), nullptr);
  LogCapture log;
  EXPECT_EQ(addPointCloudSceneNode(scene, quad, kGvMaxPointCloudPoints + 1, nullptr, -1), nullptr);
  EXPECT_EQ(log.count("more than the 16777216 a cloud may have"), 1);
  EXPECT_EQ(addPointCloudSceneNode(scene, dir.file("none.obj"), 10, nullptr, -1), nullptr);
  scene->clear();
}

}  // namespace
}  // namespace gv::test
