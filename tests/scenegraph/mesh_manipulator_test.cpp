// Smooth normals and point clouds on hand-built meshes: known normals of a cube and a grid in
// every vertex type and index width, shared against split vertices, degenerate and broken
// triangles, the vertex limit; point counts, placement on the surface and repeatability.
#include "scenegraph/mesh_manipulator.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

namespace {

using gv::CGvMeshManipulator;
using gv::test::LogCapture;
using gv::test::makeBuffer;
using gv::test::makeMesh;
using irr::u32;
using irr::core::vector3df;
using irr::scene::IMeshBuffer;

constexpr float kNormalTolerance = 1e-5f;

void expectNear(const vector3df& actual, const vector3df& expected, float tolerance, const char* what) {
  EXPECT_NEAR(actual.X, expected.X, tolerance) << what;
  EXPECT_NEAR(actual.Y, expected.Y, tolerance) << what;
  EXPECT_NEAR(actual.Z, expected.Z, tolerance) << what;
}

vector3df normalOf(IMeshBuffer* buffer, u32 vertex) { return buffer->getNormal(vertex); }

// A unit cube of eight shared corners; every face is split along the diagonal from its corner
// nearest the origin, wound so that the face normal points out.
IMeshBuffer* makeCube() {
  std::vector<vector3df> corners;
  for (u32 i = 0; i < 8; ++i) corners.emplace_back(float(i & 1), float((i >> 1) & 1), float((i >> 2) & 1));
  std::vector<u32> indices;
  for (u32 axis = 0; axis < 3; ++axis) {
    const u32 a = 1u << ((axis + 1) % 3), b = 1u << ((axis + 2) % 3);
    for (u32 side = 0; side < 2; ++side) {
      const u32 base = side << axis;
      u32 quad[4] = {base, base | a, base | a | b, base | b};
      float out[3] = {0, 0, 0};
      out[axis] = side ? 1.0f : -1.0f;
      const vector3df outward(out[0], out[1], out[2]);
      const vector3df n = (corners[quad[1]] - corners[quad[0]]).crossProduct(corners[quad[2]] - corners[quad[0]]);
      if (n.dotProduct(outward) < 0) std::swap(quad[1], quad[3]);
      indices.insert(indices.end(), {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]});
    }
  }
  return makeBuffer(corners, indices);
}

TEST(RecalculateNormals, CubeCornersWeighEveryTriangleOnce) {
  IMeshBuffer* cube = makeCube();
  CGvMeshManipulator().recalculateNormals(cube);
  const float third = 1.0f / std::sqrt(3.0f), sixth = 1.0f / std::sqrt(6.0f);
  // Corners on every face's diagonal take both triangles of each of their three faces.
  expectNear(normalOf(cube, 0), vector3df(-third, -third, -third), kNormalTolerance, "corner 0,0,0");
  expectNear(normalOf(cube, 7), vector3df(third, third, third), kNormalTolerance, "corner 1,1,1");
  // (1,0,0): both triangles of the +X face, one each of the -Y and -Z faces.
  expectNear(normalOf(cube, 1), vector3df(2 * sixth, -sixth, -sixth), kNormalTolerance, "corner 1,0,0");
  cube->drop();
}

// A flat grid of n by n vertices in the z = 0 plane, wound counter-clockwise.
std::pair<std::vector<vector3df>, std::vector<u32>> flatGrid(u32 n) {
  std::vector<vector3df> positions;
  std::vector<u32> indices;
  for (u32 y = 0; y < n; ++y)
    for (u32 x = 0; x < n; ++x) positions.emplace_back(float(x) * 0.5f, float(y) * (1.0f + 0.1f * float(x)), 0.0f);
  for (u32 y = 0; y + 1 < n; ++y)
    for (u32 x = 0; x + 1 < n; ++x) {
      const u32 v = y * n + x;
      indices.insert(indices.end(), {v, v + 1, v + n + 1, v, v + n + 1, v + n});
    }
  return {positions, indices};
}

class FlatGridNormals : public testing::TestWithParam<std::tuple<irr::video::E_VERTEX_TYPE, irr::video::E_INDEX_TYPE>> {};

TEST_P(FlatGridNormals, PointStraightUpInEveryVertexTypeAndIndexWidth) {
  const auto [type, indexType] = GetParam();
  const auto [positions, indices] = flatGrid(6);
  IMeshBuffer* grid = makeBuffer(positions, indices, type, indexType);
  irr::scene::SMesh* mesh = makeMesh({grid});
  CGvMeshManipulator().recalculateNormals(mesh);
  for (u32 i = 0; i < grid->getVertexCount(); ++i) expectNear(normalOf(grid, i), {0, 0, 1}, kNormalTolerance, "grid");
  mesh->drop();
}

INSTANTIATE_TEST_SUITE_P(AllLayouts, FlatGridNormals,
                         testing::Combine(testing::Values(irr::video::EVT_STANDARD, irr::video::EVT_2TCOORDS,
                                                          irr::video::EVT_TANGENTS),
                                          testing::Values(irr::video::EIT_16BIT, irr::video::EIT_32BIT)));

// A hinge: a large triangle in the z = 0 plane and a small one in the x = 0 plane, sharing the
// edge from (0,0,0) to (0,1,0) or each holding its own copy of it.
TEST(RecalculateNormals, SharedVerticesAverageUnitNormalsSplitOnesKeepTheirFace) {
  const vector3df big(100, 0, 0), small(0, 0, 0.01f);
  // Shared: 0 and 1 on the edge, 2 on the big triangle, 3 on the small one.
  IMeshBuffer* shared = makeBuffer({{0, 0, 0}, {0, 1, 0}, big, small}, {0, 2, 1, 0, 1, 3});
  // Split: the same triangles with vertices of their own.
  IMeshBuffer* split = makeBuffer({{0, 0, 0}, {0, 1, 0}, big, {0, 0, 0}, {0, 1, 0}, small}, {0, 2, 1, 3, 4, 5});
  CGvMeshManipulator manipulator;
  manipulator.recalculateNormals(shared);
  manipulator.recalculateNormals(split);
  const float h = 1.0f / std::sqrt(2.0f);
  expectNear(normalOf(shared, 0), {h, 0, h}, kNormalTolerance, "shared edge vertex");
  expectNear(normalOf(shared, 1), {h, 0, h}, kNormalTolerance, "shared edge vertex");
  expectNear(normalOf(shared, 2), {0, 0, 1}, kNormalTolerance, "big triangle only");
  expectNear(normalOf(shared, 3), {1, 0, 0}, kNormalTolerance, "small triangle only");
  expectNear(normalOf(split, 0), {0, 0, 1}, kNormalTolerance, "split, big side");
  expectNear(normalOf(split, 3), {1, 0, 0}, kNormalTolerance, "split, small side");
  shared->drop();
  split->drop();
}

TEST(RecalculateNormals, DegenerateAndBrokenTrianglesAddNothing) {
  // 0-2: a good triangle. 3: only in a collinear and a repeated-vertex triangle. 4: unused.
  // A triangle names vertex 99, and two trailing indices make no triangle.
  IMeshBuffer* buffer = makeBuffer({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 0, 0}, {5, 5, 5}},
                                   {0, 1, 2, 3, 0, 1, 3, 3, 2, 0, 1, 99, 0, 3}, irr::video::EVT_STANDARD,
                                   irr::video::EIT_16BIT, {0, 1, 0});
  CGvMeshManipulator().recalculateNormals(buffer);
  for (u32 i = 0; i < 3; ++i) expectNear(normalOf(buffer, i), {0, 0, 1}, kNormalTolerance, "good triangle");
  for (u32 i = 3; i < 5; ++i) expectNear(normalOf(buffer, i), {0, 1, 0}, 0, "untouched vertex keeps its normal");
  buffer->drop();
}

TEST(RecalculateNormals, HandlesUpTo65536VerticesAndLeavesLargerBuffersAlone) {
  for (const u32 count : {65536u, 65537u}) {
    std::vector<vector3df> positions(count, vector3df(0, 0, 0));
    positions[1].set(1, 0, 0);
    positions[count - 1].set(0, 1, 0);
    IMeshBuffer* buffer = makeBuffer(positions, {0, 1, count - 1}, irr::video::EVT_STANDARD, irr::video::EIT_32BIT);
    LogCapture log;
    CGvMeshManipulator().recalculateNormals(buffer);
    const bool handled = count <= gv::kMeshManipulatorMaxVertices;
    EXPECT_EQ(log.count("CGvMeshManipulator::recalculateNormals : Too many vertices 65537. Does not support more than 65536"),
              handled ? 0 : 1);
    expectNear(normalOf(buffer, count - 1), handled ? vector3df(0, 0, 1) : vector3df(9, 9, 9), kNormalTolerance, "last vertex");
    buffer->drop();
  }
}

// --- point clouds ---

// Whether p lies on triangle (a, b, c) within eps.
bool onTriangle(const vector3df& p, const vector3df& a, const vector3df& b, const vector3df& c, float eps) {
  const vector3df e1 = b - a, e2 = c - a, d = p - a;
  const vector3df n = e1.crossProduct(e2);
  const float area2 = n.getLength();
  if (area2 == 0) return false;
  if (std::fabs(d.dotProduct(n)) / area2 > eps) return false;
  const float n2 = n.dotProduct(n);
  const float w1 = d.crossProduct(e2).dotProduct(n) / n2, w2 = e1.crossProduct(d).dotProduct(n) / n2;
  const float edgeTolerance = eps / std::max(e1.getLength(), e2.getLength());
  return w1 >= -edgeTolerance && w2 >= -edgeTolerance && w1 + w2 <= 1 + edgeTolerance;
}

bool onMesh(const vector3df& p, irr::scene::IMesh* mesh, float eps) {
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    const void* raw = buffer->getIndices();
    const bool wide = buffer->getIndexType() == irr::video::EIT_32BIT;
    auto index = [&](u32 i) -> u32 { return wide ? static_cast<const u32*>(raw)[i] : static_cast<const irr::u16*>(raw)[i]; };
    for (u32 i = 0; i + 2 < buffer->getIndexCount(); i += 3) {
      const u32 v0 = index(i), v1 = index(i + 1), v2 = index(i + 2);
      if (onTriangle(p, buffer->getPosition(v0), buffer->getPosition(v1), buffer->getPosition(v2), eps)) return true;
    }
  }
  return false;
}

u32 pointCount(irr::scene::IMesh* cloud) {
  u32 n = 0;
  for (u32 b = 0; b < cloud->getMeshBufferCount(); ++b) n += cloud->getMeshBuffer(b)->getVertexCount();
  return n;
}

TEST(PointCloud, RandomSequenceStartsWithTheKnownPair) {
  gv::CGvPointCloudRandom random;
  EXPECT_EQ(random.next(), 38u);
  EXPECT_EQ(random.next(), 7719u);
}

TEST(PointCloud, TwoEqualTrianglesShareThePointsEvenlyAndRepeatably) {
  irr::scene::SMesh* mesh = makeMesh({makeBuffer({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}}, {0, 1, 2}),
                                      makeBuffer({{5, 5, 1}, {7, 5, 1}, {5, 7, 1}}, {0, 1, 2})});
  CGvMeshManipulator manipulator;
  irr::scene::SMesh* first = manipulator.createPointCloudMesh(mesh, 1000);
  irr::scene::SMesh* second = manipulator.createPointCloudMesh(mesh, 1000);
  ASSERT_EQ(first->getMeshBufferCount(), 2u);
  u32 number = 0;
  for (u32 b = 0; b < 2; ++b) {
    auto* points = static_cast<irr::scene::SMeshBuffer*>(first->getMeshBuffer(b));
    auto* again = static_cast<irr::scene::SMeshBuffer*>(second->getMeshBuffer(b));
    ASSERT_EQ(points->getVertexCount(), 500u);
    EXPECT_EQ(points->getIndexCount(), 0u);
    for (u32 i = 0; i < points->getVertexCount(); ++i) {
      const irr::video::S3DVertex& p = points->Vertices[i];
      EXPECT_EQ(p.Pos, again->Vertices[i].Pos);
      EXPECT_EQ(p.Color.color, number++) << "running point number";
      EXPECT_TRUE(onMesh(p.Pos, mesh, 1e-4f)) << p.Pos.X << " " << p.Pos.Y << " " << p.Pos.Z;
      EXPECT_TRUE(points->getBoundingBox().isPointInside(p.Pos));
    }
  }
  // The first point from the pair (38, 7719): t = sqrt(38/32767), v = 7719/32767.
  const float t = std::sqrt(38.0f / 32767.0f), v = 7719.0f / 32767.0f;
  expectNear(static_cast<irr::scene::SMeshBuffer*>(first->getMeshBuffer(0))->Vertices[0].Pos,
             vector3df(2 * t * (1 - v), 2 * t * v, 0), 1e-5f, "first point");
  first->drop();
  second->drop();
  mesh->drop();
}

TEST(PointCloud, PointsFollowAreaAndInterpolateNormalsAndTextureCoordinates) {
  // Areas 1 : 3 in one buffer; normals differ per corner.
  IMeshBuffer* buffer = makeBuffer({{0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {3, 0, 0}, {3, 3, 0}}, {0, 1, 2, 1, 3, 4});
  for (u32 i = 0; i < 5; ++i) buffer->getNormal(i) = i % 2 ? vector3df(0, 0, 1) : vector3df(1, 0, 0);
  irr::scene::SMesh* mesh = makeMesh({buffer});
  irr::scene::SMesh* cloud = CGvMeshManipulator().createPointCloudMesh(mesh, 1000);
  auto* points = static_cast<irr::scene::SMeshBuffer*>(cloud->getMeshBuffer(0));
  ASSERT_EQ(points->getVertexCount(), 1000u);
  u32 inFirst = 0;
  for (u32 i = 0; i < 1000; ++i) {
    const irr::video::S3DVertex& p = points->Vertices[i];
    inFirst += onTriangle(p.Pos, {0, 0, 0}, {1, 0, 0}, {0, 2, 0}, 1e-5f);
    EXPECT_NEAR(p.Normal.getLength(), 1.0f, 1e-5f);
    EXPECT_NEAR(p.TCoords.X, p.Pos.X, 1e-4f);
    EXPECT_NEAR(p.TCoords.Y, p.Pos.Y, 1e-4f);
  }
  EXPECT_EQ(inFirst, 250u);
  cloud->drop();
  mesh->drop();
}

TEST(PointCloud, IrregularMeshGivesExactlyTheRequestedCountOnItsSurface) {
  // A bent strip of triangles of many sizes across three buffers of different layouts.
  std::vector<IMeshBuffer*> buffers;
  const irr::video::E_VERTEX_TYPE types[] = {irr::video::EVT_STANDARD, irr::video::EVT_2TCOORDS, irr::video::EVT_TANGENTS};
  for (u32 b = 0; b < 3; ++b) {
    std::vector<vector3df> positions;
    std::vector<u32> indices;
    for (u32 i = 0; i < 12; ++i) {
      const float x = float(i) * (0.3f + 0.2f * float(b)), bend = std::sin(float(i + b));
      positions.emplace_back(x, 0, bend);
      positions.emplace_back(x + 0.1f * float(i % 3), 1.0f + float(i % 4), bend * float(b));
      if (i) indices.insert(indices.end(), {2 * i - 2, 2 * i, 2 * i - 1, 2 * i - 1, 2 * i, 2 * i + 1});
    }
    buffers.push_back(makeBuffer(positions, indices, types[b], b == 1 ? irr::video::EIT_32BIT : irr::video::EIT_16BIT));
  }
  irr::scene::SMesh* mesh = makeMesh(buffers);
  for (const u32 requested : {0u, 1u, 997u, 5000u}) {
    LogCapture log;
    irr::scene::SMesh* cloud = CGvMeshManipulator().createPointCloudMesh(mesh, requested);
    ASSERT_EQ(cloud->getMeshBufferCount(), 3u);
    EXPECT_EQ(pointCount(cloud), requested);
    EXPECT_EQ(log.count("different from expected"), 0);
    for (u32 b = 0; b < 3; ++b)
      for (u32 i = 0; i < cloud->getMeshBuffer(b)->getVertexCount(); ++i)
        ASSERT_TRUE(onMesh(cloud->getMeshBuffer(b)->getPosition(i), mesh, 1e-4f)) << "buffer " << b << " point " << i;
    cloud->drop();
  }
  mesh->drop();
}

TEST(PointCloud, MeshesWithoutSurfaceNeverPlacePointsOffIt) {
  LogCapture log;
  CGvMeshManipulator manipulator;
  // Only a degenerate triangle: the points all land on it.
  irr::scene::SMesh* flat = makeMesh({makeBuffer({{1, 1, 1}, {2, 2, 2}, {3, 3, 3}}, {0, 1, 2})});
  irr::scene::SMesh* cloud = manipulator.createPointCloudMesh(flat, 10);
  ASSERT_EQ(pointCount(cloud), 10u);
  for (u32 i = 0; i < 10; ++i) {
    const vector3df p = cloud->getMeshBuffer(0)->getPosition(i);
    EXPECT_TRUE(std::isfinite(p.X) && std::fabs(p.X - p.Y) < 1e-5f && p.X >= 1 && p.X <= 3);
  }
  cloud->drop();
  flat->drop();
  // No triangle that can take points: a warning and an empty point buffer.
  irr::scene::SMesh* broken = makeMesh({makeBuffer({{0, 0, 0}, {1, 0, 0}}, {0, 1, 7})});
  cloud = manipulator.createPointCloudMesh(broken, 10);
  EXPECT_EQ(pointCount(cloud), 0u);
  EXPECT_EQ(log.count("CGvMeshManipulator::createPointCloudMesh : Warning, total=0 different from expected numVertices=10"), 1);
  cloud->drop();
  broken->drop();
  EXPECT_EQ(manipulator.createPointCloudMesh(nullptr, 10), nullptr);
}

}  // namespace
