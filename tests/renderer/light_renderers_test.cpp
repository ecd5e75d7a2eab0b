// The light renderers' choices that need no pictures: which effect draws a light, which shadow
// map a light gets, which volumetric variant draws a shaft, and how a light sees the scene.
#include "renderer/light_renderers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using irr::video::E_LIGHT_TYPE;

TEST(LightEffectSlot, FollowsTheLightKindAndTheShadowFuzz) {
  const struct {
    irr::s32 Type;
    bool Shadowed;
    float Fuzz;
    irr::s32 Slot;
  } kCases[] = {
      {irr::video::ELT_DIRECTIONAL, false, 0, 0},
      {irr::video::ELT_POINT, false, 0, 8},
      {irr::video::ELT_POINT, true, 3.5f, 8},  // point lights never draw shadowed
      {irr::video::ELT_DIRECTIONAL, true, 3.5f, 0},
      {irr::video::ELT_SPOT, false, 40, 16},
      {irr::video::ELT_SPOT, true, 0, 17},     // USE_SH0
      {irr::video::ELT_SPOT, true, 1, 18},     // USE_SH1
      {irr::video::ELT_SPOT, true, 3.5f, 19},  // USE_SH2
      {irr::video::ELT_SPOT, true, 7.9f, 20},  // USE_SH4
      {irr::video::ELT_SPOT, true, 31.9f, 22}, // USE_SH16
      {irr::video::ELT_SPOT, true, 40, 23},    // USE_SH32
      {irr::video::ELT_SPOT, true, -1, 17},
      {3, false, 0, -1},
      {-1, false, 0, -1},
  };
  for (const auto& c : kCases)
    EXPECT_EQ(gv::gvLightEffectSlot(c.Type, c.Shadowed, c.Fuzz), c.Slot)
        << "type " << c.Type << " shadowed " << c.Shadowed << " fuzz " << c.Fuzz;
}

TEST(VolumetricSpotVariant, CombinesQualityShadowAndProjectionImage) {
  EXPECT_EQ(gv::gvVolumetricSpotVariant(false, false, 3), -1);
  EXPECT_EQ(gv::gvVolumetricSpotVariant(false, true, 1), 0);
  EXPECT_EQ(gv::gvVolumetricSpotVariant(true, false, 1), 1);
  EXPECT_EQ(gv::gvVolumetricSpotVariant(true, true, 2), 5);
  EXPECT_EQ(gv::gvVolumetricSpotVariant(true, true, 9), 11);   // quality clamped to 4
  EXPECT_EQ(gv::gvVolumetricSpotVariant(true, false, 0), 1);   // and to 1
}

// A texture that only has a size, standing in for a shadow-map target.
class SizedTexture final : public irr::video::ITexture {
 public:
  explicit SizedTexture(irr::u32 edge) : ITexture("sized"), size_(edge, edge) {}
  void* lock(irr::video::E_TEXTURE_LOCK_MODE, irr::u32) override { return nullptr; }
  void unlock() override {}
  const irr::core::dimension2du& getOriginalSize() const override { return size_; }
  const irr::core::dimension2du& getSize() const override { return size_; }
  irr::video::E_DRIVER_TYPE getDriverType() const override { return irr::video::EDT_NULL; }
  irr::video::ECOLOR_FORMAT getColorFormat() const override { return irr::video::ECF_R32F; }
  irr::u32 getPitch() const override { return 0; }
  void regenerateMipMapLevels(void*) override {}

 private:
  irr::core::dimension2du size_;
};

class ShadowMapChoice : public testing::Test {
 protected:
  void SetUp() override {
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    for (irr::u32 edge : {256u, 512u, 512u, 1024u}) {
      textures.push_back(new SizedTexture(edge));
      maps.push_back({textures.back(), nullptr});
    }
  }
  void TearDown() override {
    for (SizedTexture* t : textures) t->drop();
    if (device) device->drop();
  }
  // A light whose extension has the volumetric switch as given.
  irr::scene::ILightSceneNode* light(bool volumetric) {
    irr::scene::ILightSceneNode* node = device->getSceneManager()->addLightSceneNode();
    gv::IGvLightSceneNodeExt* ext = gv::gvCreateLightNodeExt(node);
    node->addAnimator(ext);
    ext->drop();
    ext->getData().VolumetricOn = volumetric ? 1 : 0;
    return node;
  }
  irr::IrrlichtDevice* device = nullptr;
  std::vector<SizedTexture*> textures;
  std::vector<gv::SGvShadowMapEntry> maps;
};

TEST_F(ShadowMapChoice, TakesTheMapOfTheSizeOrTheNextSmallerOne) {
  const struct {
    irr::s32 Size;
    irr::s32 Entry;
  } kCases[] = {{256, 0}, {512, 1}, {1024, 3}, {2048, 3}, {300, 0}, {100, 0}, {600, 2}};
  for (const auto& c : kCases) EXPECT_EQ(gv::gvChooseShadowMap(maps, c.Size), c.Entry) << c.Size;
  EXPECT_EQ(gv::gvChooseShadowMap({}, 512), -1);
}

TEST_F(ShadowMapChoice, AMapKeptForAVolumetricLightIsPassedOver) {
  maps[1].User = light(true);
  EXPECT_EQ(gv::gvChooseShadowMap(maps, 512), 2) << "the second volumetric spot light takes ShadowMap.512.1";
  maps[1].User = light(false);
  EXPECT_EQ(gv::gvChooseShadowMap(maps, 512), 1) << "a plain light's map is free again";
  for (gv::SGvShadowMapEntry& entry : maps) entry.User = light(true);
  EXPECT_EQ(gv::gvChooseShadowMap(maps, 512), 1) << "all kept: chosen by size alone";
}

TEST_F(ShadowMapChoice, TheLightCameraLooksAlongTheLight) {
  irr::scene::ILightSceneNode* spot = light(false);
  spot->setLightType(irr::video::ELT_SPOT);
  spot->getLightData().OuterCone = 30;
  spot->getLightData().Radius = 20;
  spot->setPosition({0, 10, 0});
  spot->setRotation({90, 0, 0});  // straight down: the usual up vector would be parallel
  spot->updateAbsolutePosition();
  gv::SGvLightCamera camera = gv::gvLightCamera(spot);
  EXPECT_FLOAT_EQ(camera.Far, 20);
  EXPECT_FLOAT_EQ(camera.Near, 0.01f);
  irr::core::vector3df below(0, 0, 0);
  (camera.Projection * camera.View).transformVect(below);
  for (float v : {below.X, below.Y, below.Z}) EXPECT_TRUE(std::isfinite(v));
  irr::core::vector3df inView(0, 0, 0);
  camera.View.transformVect(inView);
  EXPECT_NEAR(inView.Z, 10, 1e-4) << "the floor under the light lies 10 units ahead";
  EXPECT_NEAR(inView.X, 0, 1e-4);

  spot->setLightType(irr::video::ELT_DIRECTIONAL);
  camera = gv::gvLightCamera(spot);
  EXPECT_FLOAT_EQ(camera.Far, 1) << "a directional light reports a far value of 1";
}

}  // namespace

namespace {

using irr::core::vector3df;

// Every point of a point light's reach seen from the eye lies behind the disc drawn for it, on a
// ray that passes through the disc's inner circle (which its polygon contains).
void expectDiscCoversSphere(const vector3df& eye, const vector3df& target, const vector3df& centre, float reach) {
  irr::core::matrix4 view, world, inverse;
  const vector3df look = target - eye;
  view.buildCameraLookAtMatrixLH(eye, target, std::abs(look.X) + std::abs(look.Z) < 1e-6f ? vector3df(0, 0, 1) : vector3df(0, 1, 0));
  ASSERT_TRUE(gv::gvPointLightDisc(eye, centre, reach, view, 0.1f, world));
  ASSERT_TRUE(world.getInverse(inverse));
  vector3df from = eye;
  inverse.transformVect(from);
  for (int i = 0; i <= 24; ++i)
    for (int j = 0; j < 48; ++j) {
      const float theta = irr::core::PI * static_cast<float>(i) / 24, phi = irr::core::PI * static_cast<float>(j) / 24;
      vector3df point = centre + vector3df(std::sin(theta) * std::cos(phi), std::cos(theta), std::sin(theta) * std::sin(phi)) * reach;
      inverse.transformVect(point);
      // Where the ray from the eye to the point crosses the disc's plane (z = 0 in its frame).
      const float s = from.Z / (from.Z - point.Z);
      ASSERT_GT(s, 0.f);
      EXPECT_LE(s, 1.f + 1e-4f) << "a point of the reach in front of the disc: " << i << ", " << j;
      const vector3df crossing = from + (point - from) * s;
      EXPECT_LE(crossing.X * crossing.X + crossing.Y * crossing.Y, 1.f + 1e-4f)
          << "a point of the reach outside the disc: " << i << ", " << j;
    }
}

TEST(PointLightDisc, CoversTheReachSeenFromTheEyeAndStaysBehindTheNearPlane) {
  const struct {
    vector3df Eye, Target, Centre;
    float Reach;
  } kCovered[] = {
      {{0, 40, 0}, {0, 0, 0}, {0, 1, 0}, 11},          // straight below the camera
      {{0, 40, 0}, {0, 0, 0}, {28, 1, -14}, 11},       // towards a corner of the screen
      {{0, 0, 0}, {0, 0, 10}, {3, -2, 12}, 2},          // a small light ahead
      {{5, 5, 5}, {-5, 5, 5}, {-30, 0, 20}, 9},         // seen at a slant
      {{0, 10, 0}, {0, 0, 1}, {0, 0, 0}, 9.5f},         // nearly filling the view
  };
  for (const auto& c : kCovered) {
    SCOPED_TRACE(testing::Message() << "light at " << c.Centre.X << ", " << c.Centre.Y << ", " << c.Centre.Z);
    expectDiscCoversSphere(c.Eye, c.Target, c.Centre, c.Reach);
  }

  irr::core::matrix4 view, world;
  view.buildCameraLookAtMatrixLH({0, 8, 0}, {0, 0, 0}, {0, 0, 1});
  EXPECT_FALSE(gv::gvPointLightDisc({0, 8, 0}, {0, 2, 0}, 7, view, 0.1f, world)) << "the eye inside the reach";
  EXPECT_FALSE(gv::gvPointLightDisc({0, 8, 0}, {6, 2, 0}, 5, view, 1.f, world))
      << "off to the side and near: the disc's rim would cross the near plane";
  EXPECT_TRUE(gv::gvPointLightDisc({0, 8, 0}, {6, 2, 0}, 5, view, 0.1f, world)) << "the same with a closer near plane";
}

}  // namespace
