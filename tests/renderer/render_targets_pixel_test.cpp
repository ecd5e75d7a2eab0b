// The shared render targets on the OpenGL driver: the table's sizes and formats for a
// 1280 x 720 screen, and shadow maps that keep a depth buffer of their own.
#include "renderer/renderer_manager.h"

#include "support/gl_frame.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using irr::core::dimension2du;
using irr::video::ECOLOR_FORMAT;

class RenderTargetsTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = gv::test::createOpenGLTestDevice(64, 64, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    driver = device->getVideoDriver();
    manager = std::make_unique<gv::CGvRendererManager>(device, nullptr);
  }
  void TearDown() override {
    manager.reset();
    if (device) device->drop();
  }

  // Draws a quad over the whole target at depth `z` (clip space, -1 nearest) in `colour`.
  void drawQuadAt(irr::f32 z, irr::video::SColor colour) {
    const irr::video::S3DVertex corners[] = {{-1, -1, z, 0, 0, 1, colour, 0, 1},
                                             {1, -1, z, 0, 0, 1, colour, 1, 1},
                                             {1, 1, z, 0, 0, 1, colour, 1, 0},
                                             {-1, 1, z, 0, 0, 1, colour, 0, 0}};
    const irr::u16 indices[] = {0, 2, 1, 0, 3, 2};
    irr::video::SMaterial material = gv::test::quadMaterial(irr::video::EMT_SOLID);
    material.ZBuffer = irr::video::ECFN_LESSEQUAL;
    material.ZWriteEnable = true;
    for (auto transform : {irr::video::ETS_WORLD, irr::video::ETS_VIEW, irr::video::ETS_PROJECTION})
      driver->setTransform(transform, irr::core::IdentityMatrix);
    driver->setMaterial(material);
    driver->drawIndexedTriangleList(corners, 4, indices, 2);
  }

  // Draws near into `first`, then far into `second` without clearing it again; the red that
  // reaches `second` is 255 when its depth was its own.
  irr::u32 redAfterDrawingInTurns(irr::video::ITexture* first, irr::video::ITexture* second) {
    driver->beginScene(false, false);
    driver->setRenderTarget(second, true, true, irr::video::SColor(255, 0, 0, 0));
    driver->setRenderTarget(first, true, true, irr::video::SColor(255, 0, 0, 0));
    drawQuadAt(-0.5f, irr::video::SColor(255, 0, 255, 0));
    driver->setRenderTarget(second, false, false);
    drawQuadAt(0.5f, irr::video::SColor(255, 255, 0, 0));
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
    void* pixels = second->lock(irr::video::ETLM_READ_ONLY);
    if (!pixels) return 1000;
    irr::u32 first_pixel = 0;
    std::memcpy(&first_pixel, pixels, sizeof first_pixel);
    second->unlock();
    return (first_pixel >> 16) & 0xFF;
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<gv::CGvRendererManager> manager;
};

TEST_F(RenderTargetsTest, TheTableForA1280By720Screen) {
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
  ASSERT_TRUE(manager->createRenderTargets(irr::video::ECF_A16B16G16R16F, {1280, 720}));
  EXPECT_TRUE(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS));
  const ECOLOR_FORMAT c = irr::video::ECF_A16B16G16R16F, r32f = irr::video::ECF_R32F;
  struct Row {
    const char* name;
    dimension2du size;
    ECOLOR_FORMAT format;
  } rows[] = {
      {"BackRTT[0]", {1280, 720}, c},          {"BackRTT[3]", {1280, 720}, c},
      {"DepthRTT", {1280, 720}, r32f},         {"NormalRTT", {1280, 720}, c},
      {"LightRTT", {1280, 720}, c},            {"HalfScreen[2]", {640, 360}, c},
      {"QuarterScreen[1]", {320, 180}, c},     {"EighthScreen[0]", {160, 90}, c},
      {"SixTeenthScreen[1]", {80, 45}, c},     {"ThirtyTwothScreen[0]", {40, 22}, c},
      {"SixtyFourthScreen[0]", {20, 11}, c},   {"SixtyFourthScreen[1]", {20, 11}, c},
      {"QuarterScreenR32F", {320, 180}, r32f}, {"EighthScreenR32F", {160, 90}, r32f},
      {"ShadowMap.256", {256, 256}, r32f},     {"ShadowMap.512", {512, 512}, r32f},
      {"ShadowMap.512.1", {512, 512}, r32f},   {"ShadowMap.1024", {1024, 1024}, r32f},
  };
  for (const Row& row : rows) {
    irr::video::ITexture* target = driver->findTexture(row.name);
    ASSERT_NE(target, nullptr) << row.name;
    EXPECT_TRUE(target->isRenderTarget()) << row.name;
    EXPECT_EQ(target->getSize(), row.size) << row.name;
    EXPECT_EQ(target->getColorFormat(), row.format) << row.name;
    EXPECT_FALSE(target->hasMipMaps()) << row.name;
  }

  // A second call keeps what exists.
  irr::video::ITexture* back = driver->findTexture("BackRTT[0]");
  const irr::u32 count = driver->getTextureCount();
  ASSERT_TRUE(manager->createRenderTargets(irr::video::ECF_A16B16G16R16F, {1280, 720}));
  EXPECT_EQ(driver->findTexture("BackRTT[0]"), back);
  EXPECT_EQ(driver->getTextureCount(), count);
}

TEST_F(RenderTargetsTest, UnknownMeansA8R8G8B8AndNoSizeMeansTheScreen) {
  ASSERT_TRUE(manager->createRenderTargets(irr::video::ECF_UNKNOWN, {0, 0}));
  irr::video::ITexture* back = driver->findTexture("BackRTT[1]");
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->getColorFormat(), irr::video::ECF_A8R8G8B8);
  EXPECT_EQ(back->getSize(), driver->getScreenSize());
  EXPECT_EQ(driver->findTexture("SixtyFourthScreen[0]")->getSize(), dimension2du(1, 1))
      << "a screen narrower than 64 still gets a pixel";
  irr::video::ITexture* dummy = gv::gvCreateDummyRenderTarget(driver);
  ASSERT_NE(dummy, nullptr);
  EXPECT_EQ(dummy->getSize(), dimension2du(32, 32));
  EXPECT_EQ(dummy->getColorFormat(), irr::video::ECF_A8R8G8B8);
}

// Irrlicht gives targets of one size one depth buffer; the two 512 shadow maps, drawn in
// turns, must not see each other's depth.
TEST_F(RenderTargetsTest, ShadowMapsKeepTheirOwnDepth) {
  ASSERT_TRUE(manager->createRenderTargets(irr::video::ECF_A8R8G8B8, {64, 64}));
  EXPECT_EQ(redAfterDrawingInTurns(driver->findTexture("ShadowMap.512"), driver->findTexture("ShadowMap.512.1")),
            255u);
  // The same drawing between two ordinary targets of one size shows the shared depth.
  EXPECT_EQ(redAfterDrawingInTurns(driver->findTexture("HalfScreen[0]"), driver->findTexture("HalfScreen[1]")),
            0u);
}

}  // namespace
