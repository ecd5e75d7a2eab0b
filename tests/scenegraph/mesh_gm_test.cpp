// The CPU skinning buffer on skinned meshes built by hand (NULL driver): eight influences
// against positions and normals worked out on paper, vertices without influences, weights
// that do not sum to 1, the ninth influence, reset and copy, and meshes that do not match.
#include "scenegraph/mesh_gm.h"

#include "mesh_test_support.h"

#include <gtest/gtest.h>

namespace {

using gv::CGvMeshGM;
using gv::test::LogCapture;
using irr::u32;
using irr::core::matrix4;
using irr::core::vector3df;
using irr::scene::ISkinnedMesh;

// Compares each axis separately with a 1e-5 tolerance, so float rounding in the blended sums still
// passes; `what` labels whichever axis fails.
void expectNear(const vector3df& actual, const vector3df& expected, const char* what) {
  EXPECT_NEAR(actual.X, expected.X, 1e-5f) << what;
  EXPECT_NEAR(actual.Y, expected.Y, 1e-5f) << what;
  EXPECT_NEAR(actual.Z, expected.Z, 1e-5f) << what;
}

// Each test starts with its own NULL-driver device and an empty skinned mesh from its scene
// manager. Buffers, joints and weights are added by hand, and TearDown drops both references.
class MeshGMTest : public testing::Test {
 protected:
  void SetUp() override {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.LoggingLevel = irr::ELL_NONE;
    device = irr::createDeviceEx(params);
    ASSERT_TRUE(device);
    mesh = device->getSceneManager()->createSkinnedMesh();
  }
  void TearDown() override {
    mesh->drop();
    device->drop();
  }

  // Appends a skin buffer of standard vertices built from the given position and normal, with
  // colour 0 and texture coordinates (0, 0); the vertex index is the position in the list.
  irr::scene::SSkinMeshBuffer* addBuffer(const std::vector<std::pair<vector3df, vector3df>>& vertices) {
    irr::scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
    for (const auto& [position, normal] : vertices)
      buffer->Vertices_Standard.push_back(irr::video::S3DVertex(position, normal, irr::video::SColor(0), {0, 0}));
    return buffer;
  }
  // Adds a joint with no parent. The inverse bind matrix defaults to identity, so the skinning
  // matrix is just `animated` unless a test passes one.
  ISkinnedMesh::SJoint* addJoint(const matrix4& animated, const matrix4& inversed = matrix4()) {
    ISkinnedMesh::SJoint* joint = mesh->addJoint(nullptr);
    joint->GlobalAnimatedMatrix = animated;
    joint->GlobalInversedMatrix = inversed;
    return joint;
  }
  // Stores the buffer and vertex indices exactly as given, with no range check, so tests can point
  // weights at buffers or vertices that do not exist.
  void weigh(ISkinnedMesh::SJoint* joint, irr::u16 buffer, u32 vertex, float strength) {
    ISkinnedMesh::SWeight* weight = mesh->addWeight(joint);
    weight->buffer_id = buffer;
    weight->vertex_id = vertex;
    weight->strength = strength;
  }
  // Reads back from the Irrlicht mesh itself, so these helpers see what skinMesh or copyToMesh
  // wrote, not CGvMeshGM's own records.
  vector3df position(u32 buffer, u32 vertex) { return mesh->getMeshBuffer(buffer)->getPosition(vertex); }
  vector3df normal(u32 buffer, u32 vertex) { return mesh->getMeshBuffer(buffer)->getNormal(vertex); }

  irr::IrrlichtDevice* device = nullptr;
  ISkinnedMesh* mesh = nullptr;
};

// Worked x: 0.05·1 + 0.1·2 + 0.15·3 + 0.2·4 + 0.1·5 + 0.1·6 + 0.2·7 + 0.1·8 = 4.8, and 4.8 times
// the original x of 1 gives 4.8. Worked y: the weights times i sum to 3.8, plus the original 2,
// gives 5.8.
TEST_F(MeshGMTest, EightInfluencesBlendTheirMatricesByWeight) {
  addBuffer({{{1, 2, 3}, {1, 0, 0}}, {{1, 2, 3}, {0, 1, 0}}, {{4, 5, 6}, {0, 0, 1}}});
  // Joint i scales x by 1 + i and moves by (0, i, 0); weights sum to 1.
  const float weights[8] = {0.05f, 0.1f, 0.15f, 0.2f, 0.1f, 0.1f, 0.2f, 0.1f};
  for (u32 i = 0; i < 8; ++i) {
    matrix4 m;
    m.setScale(vector3df(1.0f + float(i), 1, 1));
    m.setTranslation(vector3df(0, float(i), 0));
    ISkinnedMesh::SJoint* joint = addJoint(m);
    weigh(joint, 0, 0, weights[i]);
    weigh(joint, 0, 1, weights[i]);
  }
  CGvMeshGM skin;
  ASSERT_TRUE(skin.create(mesh));
  ASSERT_EQ(skin.jointCount(), 8u);
  EXPECT_EQ(skin.buffers()[0].vertices()[0].influenceCount, 8u);
  EXPECT_EQ(skin.buffers()[0].vertices()[2].influenceCount, 1u);
  // Index 8 equals jointCount(), one past the eight real joints, and an uninfluenced vertex points
  // at it.
  EXPECT_EQ(skin.buffers()[0].vertices()[2].joints[0], 8u) << "the identity joint";
  skin.updateJoints(mesh);
  // The change ID is taken before skinning so the later comparison shows that skinMesh bumped it.
  const irr::u32 changed = mesh->getMeshBuffer(0)->getChangedID_Vertex();
  ASSERT_TRUE(skin.skinMesh(mesh));
  // Sum of w(1+i) = 4.8 on x, sum of w i = 3.8 added to y; normals are not renormalised.
  expectNear(position(0, 0), {4.8f, 5.8f, 3}, "position");
  expectNear(normal(0, 0), {4.8f, 0, 0}, "normal along the scaled axis");
  expectNear(normal(0, 1), {0, 1, 0}, "normal ignores the translation");
  expectNear(position(0, 2), {4, 5, 6}, "no influence: unchanged");
  expectNear(normal(0, 2), {0, 0, 1}, "no influence: unchanged");
  EXPECT_GT(mesh->getMeshBuffer(0)->getChangedID_Vertex(), changed) << "marked dirty";
}

TEST_F(MeshGMTest, JointMatrixIsAnimatedTimesInverseAndWeightsAreNotNormalised) {
  addBuffer({{{1, 0, 0}, {0, 1, 0}}, {{1, 2, 3}, {0, 0, 1}}});
  matrix4 move, scale;
  move.setTranslation(vector3df(5, 0, 0));
  scale.setScale(vector3df(2, 1, 1));
  // Scale first (the inverse bind), then move: (1,0,0) -> (2,0,0) -> (7,0,0).
  weigh(addJoint(move, scale), 0, 0, 1.0f);
  // Two identity joints whose weights sum to 0.75 shrink the vertex.
  weigh(addJoint(matrix4()), 0, 1, 0.5f);
  weigh(addJoint(matrix4()), 0, 1, 0.25f);
  CGvMeshGM skin;
  ASSERT_TRUE(skin.create(mesh));
  skin.updateJoints(mesh);
  ASSERT_TRUE(skin.skinMesh(mesh));
  expectNear(position(0, 0), {7, 0, 0}, "animated times inverse");
  // 0.75 × (1, 2, 3) = (0.75, 1.5, 2.25), because the two identity matrices are blended without
  // dividing by the weight sum.
  expectNear(position(0, 1), {0.75f, 1.5f, 2.25f}, "weights summing to 0.75");
  expectNear(normal(0, 1), {0, 0, 0.75f}, "normal scaled the same");
}

// Vertices 0 and 1 each get nine weights of 0.1. Vertex 2 and buffer 1 probe a strength threshold
// between 0.0001 and 0.0002. The last two weights point outside the mesh, and create must still
// succeed.
TEST_F(MeshGMTest, TinyWeightsAreSkippedAndANinthInfluenceIsDroppedWithOneWarning) {
  addBuffer({{{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}}, {{0, 0, 0}, {0, 0, 1}}});
  addBuffer({{{0, 0, 0}, {0, 0, 1}}});
  for (u32 i = 0; i < 9; ++i) {
    matrix4 m;
    m.setTranslation(vector3df(float(i), 0, 0));
    ISkinnedMesh::SJoint* joint = addJoint(m);
    weigh(joint, 0, 0, 0.1f);  // nine joints on vertex 0 and vertex 1
    weigh(joint, 0, 1, 0.1f);
  }
  ISkinnedMesh::SJoint* last = mesh->getAllJoints()[8];
  weigh(last, 0, 2, 0.0001f);   // not above the threshold
  weigh(last, 1, 0, 0.0002f);   // above it, in the second buffer
  weigh(last, 0, 3, 1.0f);      // no such vertex
  weigh(last, 2, 0, 1.0f);      // no such buffer
  LogCapture log;
  CGvMeshGM skin;
  ASSERT_TRUE(skin.create(mesh));
  EXPECT_EQ(log.count("CGvMeshGM::create: Warning, too much joints > MAX 8 on MeshBuffer=0 Vertice=0"), 1);
  // Vertex 1 also has nine influences, yet the warning text appears once, so only one warning is
  // counted across the whole create.
  EXPECT_EQ(log.count("too much joints"), 1);
  const auto& first = skin.buffers()[0].vertices();
  for (u32 v = 0; v < 2; ++v) {
    ASSERT_EQ(first[v].influenceCount, 8u);
    for (u32 k = 0; k < 8; ++k) EXPECT_EQ(first[v].joints[k], k) << "the first eight in joint order";
  }
  // Index 9 is one past the nine joints, so a vertex whose only weight was skipped falls back to
  // the identity slot.
  EXPECT_EQ(first[2].joints[0], 9u) << "a skipped weight leaves the identity joint";
  EXPECT_EQ(skin.buffers()[1].vertices()[0].joints[0], 8u);
  EXPECT_FLOAT_EQ(skin.buffers()[1].vertices()[0].weights[0], 0.0002f);
  skin.updateJoints(mesh);
  ASSERT_TRUE(skin.skinMesh(mesh));
  // 0.1 x (0 + 1 + ... + 7) along x from the kept eight.
  expectNear(position(0, 0), {2.8f, 0, 0}, "ninth influence dropped");
}

// createStaticCopy snapshots the records before the edit. copyToMesh then writes the edited record
// (1, 2 + 1, 3) unskinned. reset restores (1, 2, 3) from the snapshot, and the +10 x translation
// gives (11, 2, 3).
TEST_F(MeshGMTest, ResetAndCopyWriteTheUnskinnedRecords) {
  addBuffer({{{1, 2, 3}, {0, 1, 0}}});
  matrix4 m;
  m.setTranslation(vector3df(10, 0, 0));
  weigh(addJoint(m), 0, 0, 1.0f);
  CGvMeshGM skin;
  ASSERT_TRUE(skin.create(mesh));
  std::vector<gv::CGvStaticMeshBufferGM> original;
  ASSERT_TRUE(CGvMeshGM::createStaticCopy(mesh, original));
  // A morph moves the record; copyToMesh writes it without skinning.
  skin.buffers()[0].vertices()[0].position[1] += 1.0f;
  ASSERT_TRUE(skin.copyToMesh(mesh));
  expectNear(position(0, 0), {1, 3, 3}, "copied record");
  ASSERT_TRUE(skin.reset(original));
  skin.updateJoints(mesh);
  ASSERT_TRUE(skin.skinMesh(mesh));
  expectNear(position(0, 0), {11, 2, 3}, "reset, then skinned");
  EXPECT_EQ(skin.buffers()[0].vertices()[0].influenceCount, 1u) << "reset keeps the influences";
}

// Each mismatch is tried with both skinMesh and copyToMesh. Each call must return false, log its
// exact message once and leave the other mesh's first vertex at (0, 0, 0).
TEST_F(MeshGMTest, MeshesThatDoNotMatchAreRefusedUntouched) {
  addBuffer({{{1, 2, 3}, {0, 1, 0}}, {{4, 5, 6}, {0, 1, 0}}});
  CGvMeshGM skin;
  ASSERT_TRUE(skin.create(mesh));
  struct Case {
    irr::scene::IMeshBuffer* buffer;  // the other mesh's only buffer (none when null)
    const char* problem;
  };
  const Case cases[] = {
      {nullptr, "not same number of buffers"},
      {gv::test::makeBuffer({{0, 0, 0}, {0, 0, 0}}, {}, irr::video::EVT_2TCOORDS), "not EVT_STANDARD vertex type"},
      {gv::test::makeBuffer({{0, 0, 0}}, {}), "not same number of vertices"},
  };
  for (const Case& c : cases) {
    // A null case uses an empty SMesh, zero buffers against the skin's one, which hits the
    // buffer-count check.
    irr::scene::SMesh* other = c.buffer ? gv::test::makeMesh({c.buffer}) : new irr::scene::SMesh;
    for (const char* operation : {"skinMesh", "copyToMesh"}) {
      LogCapture log;
      const bool done = std::string(operation) == "skinMesh" ? skin.skinMesh(other) : skin.copyToMesh(other);
      EXPECT_FALSE(done) << c.problem;
      EXPECT_EQ(log.count(std::string("CGvMeshGM::") + operation + ": " + c.problem), 1) << c.problem;
      if (c.buffer) expectNear(other->getMeshBuffer(0)->getPosition(0), {0, 0, 0}, "untouched");
    }
    other->drop();
  }
  // Three snapshot buffers against the skin's one buffer, so reset refuses and logs the count
  // mismatch.
  std::vector<gv::CGvStaticMeshBufferGM> wrong(3);
  LogCapture log;
  EXPECT_FALSE(skin.reset(wrong));
  EXPECT_EQ(log.count("CGvMeshGM::reset: not same number of buffers"), 1);
  // A null mesh makes create return false rather than build an empty skin.
  EXPECT_FALSE(skin.create(nullptr));
}

}  // namespace
