// The families fed by the video driver and the device: transforms, time, screen.
#include <cmath>

#include "bind_fixture.h"

namespace gv::test {
namespace {

using irr::core::matrix4;
using irr::core::vector3df;

// A world matrix with rotation, translation and a non-uniform scale, so both its transpose and its
// inverse differ from it. Under the product order that ProductsApplyWorldThenViewThenProjection
// checks, the scale applies before the rotation and translation.
matrix4 worldMatrix() {
  matrix4 rotation, scale;
  rotation.setRotationDegrees({10, 20, 30});
  rotation.setTranslation({1, 2, 3});
  scale.setScale({2, 3, 4});
  return rotation * scale;
}
matrix4 viewMatrix() {
  matrix4 view;
  view.buildCameraLookAtMatrixLH({4, 5, -6}, {0, 1, 2}, {0, 1, 0});
  return view;
}
// A left-handed perspective with a field of view of 1 radian, aspect 4:3 and depth 0.5 to 100, so
// the projection is not affine.
matrix4 projectionMatrix() {
  matrix4 projection;
  projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 4.0f / 3.0f, 0.5f, 100.0f);
  return projection;
}
// Fails the test when m has no inverse, instead of passing an unchanged matrix on as the expected
// value.
matrix4 inverse(const matrix4& m) {
  matrix4 result;
  EXPECT_TRUE(m.getInverse(result));
  return result;
}

class TransformBindTest : public TransformKeepingFixture {
 protected:
  // Sets all three driver transforms, which the families read from the driver when the test draws.
  void setTransforms(const matrix4& world) {
    driver->setTransform(irr::video::ETS_WORLD, world);
    driver->setTransform(irr::video::ETS_VIEW, viewMatrix());
    driver->setTransform(irr::video::ETS_PROJECTION, projectionMatrix());
  }

  // Writes the semantic by name and by register from both program stages and checks the
  // floats: a plain semantic by name in stored order and by register transposed, a
  // "...Transpose" semantic the other way round.
  void expectMatrix(const std::string& semantic, const matrix4& expected) {
    SCOPED_TRACE(semantic);
    // A semantic counts as transposed only when it is longer than the nine letters of "Transpose"
    // and ends in them. "WorldTranspose" (14 letters) qualifies; the bare "Transpose" (9) does
    // not.
    const bool transposed =
        semantic.size() > 9 && semantic.rfind("Transpose") == semantic.size() - 9;
    const std::vector<float> stored = floatsOf(expected);
    const std::vector<float> swapped = floatsOf(expected.getTransposed());
    for (s32 stage : {ESS_VERTEX, ESS_PIXEL}) {
      const SGvFxConstBind byName = bind(stage, EPT_FLOAT4X4, semantic.c_str());
      ASSERT_EQ(familyOf(byName), "CGvEffectBindTransform");
      auto writes = draw(byName);
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].Vertex, stage == ESS_VERTEX);
      EXPECT_EQ(writes[0].Name, "constant");
      EXPECT_THAT(writes[0].Floats, floatsNear(transposed ? swapped : stored, 1e-4f));

      // By register, the write starts at register 8 over four registers and must report both
      // numbers back.
      writes = draw(bind(stage, EPT_FLOAT4X4, semantic.c_str(), 8, 4));
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].Vertex, stage == ESS_VERTEX);
      EXPECT_EQ(writes[0].Register, 8);
      EXPECT_EQ(writes[0].RegisterCount, 4);
      EXPECT_THAT(writes[0].Floats, floatsNear(transposed ? stored : swapped, 1e-4f));
    }
  }
};

TEST_F(TransformBindTest, EverySemanticWritesItsMatrixByNameAndByRegister) {
  setTransforms(worldMatrix());
  // Products are written right to left: v * w applies w first, then v, as the next test checks on
  // a point.
  const matrix4 w = worldMatrix(), v = viewMatrix(), p = projectionMatrix();
  const struct {
    const char* Semantic;
    matrix4 Expected;
  } rows[] = {
      {"View", v},
      {"ViewInverse", inverse(v)},
      {"World", w},
      {"WorldInverse", inverse(w)},
      {"Projection", p},
      {"WorldView", v * w},
      {"WorldViewInverse", inverse(v * w)},
      {"ViewProjection", p * v},
      {"WorldViewProjection", p * v * w},
  };
  for (const auto& row : rows) {
    expectMatrix(row.Semantic, row.Expected);
    // Each row is checked twice, plain and with the Transpose suffix, against the same matrix;
    // expectMatrix swaps the layouts.
    expectMatrix(std::string(row.Semantic) + "Transpose", row.Expected);
  }
}

TEST_F(TransformBindTest, ProductsApplyWorldThenViewThenProjection) {
  setTransforms(worldMatrix());
  const auto writes = draw(bind(ESS_VERTEX, EPT_FLOAT4X4, "WorldViewProjection"));
  ASSERT_EQ(writes.size(), 1u);
  matrix4 written;
  // setM loads the 16 written floats in stored order, so written is the matrix that the by-name
  // write carries.
  written.setM(writes[0].Floats.data());
  // stepped goes through world and view as a 3D point (w = 1) and then through the projection into
  // four components. direct applies the written product in one step, and the two must agree within
  // 1e-4.
  vector3df point(0.3f, -0.2f, 0.7f), stepped = point;
  worldMatrix().transformVect(stepped);
  viewMatrix().transformVect(stepped);
  float direct[4], stepwise[4];
  written.transformVect(direct, point);
  projectionMatrix().transformVect(stepwise, stepped);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(direct[i], stepwise[i], 1e-4f);
}

TEST_F(TransformBindTest, AnInverseThatCannotBeFormedLeavesTheMatrixUnchanged) {
  matrix4 flat = worldMatrix();
  flat[1] = flat[5] = flat[9] = 0;  // every point lands on one plane: no inverse
  setTransforms(flat);
  // When the inverse cannot be formed, the expected value is the input itself. WorldInverse writes
  // flat unchanged, and WorldViewInverseTranspose writes v * flat, transposed by name.
  expectMatrix("WorldInverse", flat);
  expectMatrix("WorldViewInverseTranspose", viewMatrix() * flat);
}

TEST_F(TransformBindTest, AFarAwayOrTinyMatrixStillHasItsInverse) {
  // A translation of a million units and a uniform scale of 1e-3 (3x3 determinant 1e-9) must both
  // still yield their inverses.
  matrix4 far = worldMatrix(), tiny;
  far.setTranslation({1e6f, -2e6f, 5e5f});
  tiny.setScale({1e-3f, 1e-3f, 1e-3f});
  for (const matrix4& world : {far, tiny}) {
    setTransforms(world);
    const auto writes = draw(bind(ESS_VERTEX, EPT_FLOAT4X4, "WorldInverse"));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(floatsOf(inverse(world))));
  }
}

TEST_F(TransformBindTest, OtherStagesWriteNothingAndSimilarNamesAreNotTransforms) {
  setTransforms(worldMatrix());
  // Stage 3 is neither ESS_VERTEX nor ESS_PIXEL, and nothing is written for it.
  EXPECT_TRUE(draw(bind(3, EPT_FLOAT4X4, "World")).empty());
  // Names match exactly and with case. A lower-case name, the bare suffix, a doubled suffix and a
  // truncated name are all left to other families.
  for (const char* semantic : {"world", "Transpose", "WorldTransposeTranspose", "Worl"})
    EXPECT_NE(familyOf(bind(ESS_VERTEX, EPT_FLOAT4X4, semantic)), "CGvEffectBindTransform")
        << semantic;
}

struct SSceneTime final : IGvSceneTimeSource {
  s32 getSceneTime() const override { return 2500; }
};

TEST_F(BindFixture, TimeIsTheDeviceTimerOrTheSceneTimeInSeconds) {
  // Stopping the timer keeps the device time at 12345 while the draws run, so the expected 12.345
  // s (12345 / 1000) does not drift.
  device->getTimer()->stop();
  device->getTimer()->setTime(12345);
  for (const char* semantic : {"Time", "Time0_X"}) {
    SCOPED_TRACE(semantic);
    const SGvFxConstBind byName = bind(ESS_PIXEL, EPT_FLOAT, semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindTime");
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear({12.345f}, 1e-5f));
    // By register, at register 3 over one register, the value fills x, and y, z and w are padded
    // with 0.
    writes = draw(bind(ESS_VERTEX, EPT_FLOAT, semantic, 3, 1));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Register, 3);
    EXPECT_THAT(writes[0].Floats, floatsNear({12.345f, 0, 0, 0}, 1e-5f));
  }

  SSceneTime sceneTime;
  sources.SceneTime = &sceneTime;
  // The families are recreated after the scene time source is set. TimeScene then reads 2500 from
  // it and writes 2.5, again in seconds.
  createFamilies();
  const SGvFxConstBind scene = bind(ESS_PIXEL, EPT_FLOAT, "TimeScene");
  EXPECT_EQ(familyOf(scene), "CGvEffectBindTime");
  const auto writes = draw(scene);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_THAT(writes[0].Floats, floatsNear({2.5f}, 1e-6f));
}

TEST_F(BindFixture, ScreenRowsWriteSizesAndPixelSizes) {
  // The NULL driver draws into its 640 x 480 screen: render target and screen agree.
  const float w = 640, h = 480;
  // Worked values: PixelSize is 1/640 = 0.0015625, and a half pixel is half that. The HalfScreen
  // rows match a 320 x 240 screen, giving 2/640 and 1/640; the Quarter rows match 160 x 120,
  // giving 4/640 and 2/640.
  const struct {
    const char* Semantic;
    float X, Y;
  } rows[] = {
      {"TargetSize", w, h},
      {"PixelSize", 1 / w, 1 / h},
      {"HalfPixelSize", 0.5f / w, 0.5f / h},
      {"ScreenSize", w, h},
      {"ScreenPixelSize", 1 / w, 1 / h},
      {"ScreenHalfPixelSize", 0.5f / w, 0.5f / h},
      {"HalfScreenPixelSize", 2 / w, 2 / h},
      {"HalfScreenHalfPixelSize", 1 / w, 1 / h},
      {"QuarterScreenPixelSize", 4 / w, 4 / h},
      {"QuarterScreenHalfPixelSize", 2 / w, 2 / h},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind byName = bind(ESS_PIXEL, EPT_FLOAT2, row.Semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindScreen");
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Name, "constant");
    EXPECT_THAT(writes[0].Floats, floatsNear({row.X, row.Y}, 1e-7f));
    // In the vertex stage, by register at register 5 over one register, the two floats are padded
    // to four.
    writes = draw(bind(ESS_VERTEX, EPT_FLOAT2, row.Semantic, 5, 1));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].Vertex);
    EXPECT_EQ(writes[0].Register, 5);
    EXPECT_THAT(writes[0].Floats, floatsNear({row.X, row.Y, 0.0f, 0.0f}, 1e-7f));
  }
}

}  // namespace
}  // namespace gv::test
