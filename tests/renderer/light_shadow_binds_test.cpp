// The light family's view conversion fed by the light renderer's own light camera: a point as
// the camera sees it must land where the shadow-map pass drew that point.
#include "../effects/binds/bind_fixture.h"
#include "renderer/light_renderers.h"

#include <cmath>

namespace gv::test {
namespace {

using irr::core::matrix4;
using irr::core::vector3df;

struct SClipPoint {
  f32 X, Y, Z;
};
SClipPoint projected(const matrix4& m, const vector3df& point) {
  f32 clip[4];
  m.transformVect(clip, point);
  return {clip[0] / clip[3], clip[1] / clip[3], clip[2] / clip[3]};
}

class LightShadowBindTest : public TransformKeepingFixture {
 protected:
  void SetUp() override {
    TransformKeepingFixture::SetUp();
    sources.ShadowMatrices = &shadows;
    createFamilies();
    light = scene->addLightSceneNode(nullptr, {3, 10, -2});
    light->setLightType(irr::video::ELT_SPOT);
    light->getLightData().OuterCone = 30;
    light->getLightData().Radius = 40;
    light->setRotation({90, 0, 0});  // looking straight down
    light->updateAbsolutePosition();
    cameraView.buildCameraLookAtMatrixLH({0, 5, -10}, {0, 0, 0}, {0, 1, 0});
    driver->setTransform(irr::video::ETS_VIEW, cameraView);
  }

  matrix4 viewConvert(const char* semantic) {
    const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT4X4, semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBindLight");
    const std::vector<SConstantWrite> writes = draw(constant);
    matrix4 m;
    if (writes.size() == 1 && writes[0].Floats.size() == 16) m.setM(writes[0].Floats.data());
    else ADD_FAILURE() << "no matrix written for " << semantic;
    return m;
  }

  vector3df seenByCamera(vector3df world) const {
    cameraView.transformVect(world);
    return world;
  }

  CGvLightShadowMatrices shadows;
  irr::scene::ILightSceneNode* light = nullptr;
  matrix4 cameraView;
};

TEST_F(LightShadowBindTest, ViewConvertTakesCameraSpaceIntoTheLightsShadowMap) {
  const SGvLightCamera lightCamera = gvLightCamera(light);
  const matrix4 lightViewProjection = lightCamera.Projection * lightCamera.View;
  const vector3df worldPoints[] = {{3, 0, -2}, {4, 0, -1}, {1, 2, -4}, {3, 9, -2}};
  for (const char* semantic : {"LightViewConvert0", "Light[0].ViewConvert"}) {
    const matrix4 convert = viewConvert(semantic);
    for (const vector3df& world : worldPoints) {
      SCOPED_TRACE(::testing::Message() << semantic << " at " << world.X << ", " << world.Y << ", "
                                        << world.Z);
      const SClipPoint got = projected(convert, seenByCamera(world));
      const SClipPoint expected = projected(lightViewProjection, world);
      EXPECT_NEAR(got.X, expected.X, 1e-3f);
      EXPECT_NEAR(got.Y, expected.Y, 1e-3f);
      EXPECT_NEAR(got.Z, expected.Z, 1e-3f);
    }
  }
  const SClipPoint underTheLight =
      projected(viewConvert("LightViewConvert0"), seenByCamera({3, 0, -2}));
  EXPECT_NEAR(underTheLight.X, 0, 1e-3f) << "the floor under a spot light is the map's centre";
  EXPECT_NEAR(underTheLight.Y, 0, 1e-3f);
  EXPECT_GT(underTheLight.Z, 0);
  EXPECT_LT(underTheLight.Z, 1);
}

TEST_F(LightShadowBindTest, EveryLightKindHasALightCamera) {
  for (const auto kind : {irr::video::ELT_POINT, irr::video::ELT_DIRECTIONAL, irr::video::ELT_SPOT}) {
    SCOPED_TRACE(kind);
    light->setLightType(kind);
    const matrix4 convert = viewConvert("LightViewConvert0");
    for (int i = 0; i < 16; ++i) EXPECT_TRUE(std::isfinite(convert[i]));
  }
  matrix4 view, projection;
  EXPECT_FALSE(shadows.getShadowMatrices(nullptr, view, projection));
}

}  // namespace
}  // namespace gv::test
