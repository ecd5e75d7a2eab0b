// The renderer manager, the simple renderer and the colour-format numbers on Irrlicht's NULL
// driver, which refuses every render target.
#include "renderer/renderer_manager.h"

#include "log_lines.h"

#include <gtest/gtest.h>

namespace {

using gv::test::LogLines;

// Counts how often the scene manager animated the scene, which it does in every drawAll.
class CountingAnimator final : public irr::scene::ISceneNodeAnimator {
 public:
  void animateNode(irr::scene::ISceneNode*, irr::u32) override { ++frames; }
  irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode*, irr::scene::ISceneManager*) override {
    return nullptr;
  }
  int frames = 0;
};

class RendererTest : public testing::Test {
 protected:
  void SetUp() override {
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    driver = device->getVideoDriver();
    manager = std::make_unique<gv::CGvRendererManager>(device, nullptr);
    irr::scene::ISceneNode* node = device->getSceneManager()->addEmptySceneNode();
    counter = new CountingAnimator;
    node->addAnimator(counter);
    counter->drop();
  }
  void TearDown() override {
    manager.reset();
    if (device) device->drop();
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<gv::CGvRendererManager> manager;
  CountingAnimator* counter = nullptr;
};

TEST(ColourFormatNumbers, NumberTheFormatsAndRefuseTheGaps) {
  struct Case {
    irr::s32 number;
    irr::video::ECOLOR_FORMAT format;
  } known[] = {{0, irr::video::ECF_A1R5G5B5},     {1, irr::video::ECF_R5G6B5},
               {2, irr::video::ECF_R8G8B8},       {3, irr::video::ECF_A8R8G8B8},
               {10, irr::video::ECF_R16F},        {11, irr::video::ECF_G16R16F},
               {12, irr::video::ECF_A16B16G16R16F}, {13, irr::video::ECF_R32F},
               {14, irr::video::ECF_G32R32F},     {15, irr::video::ECF_A32B32G32R32F},
               {16, irr::video::ECF_UNKNOWN}};
  for (const Case& c : known) {
    irr::video::ECOLOR_FORMAT format = irr::video::ECF_R8G8B8;
    EXPECT_TRUE(gv::gvColourFormatFromNumber(c.number, format)) << c.number;
    EXPECT_EQ(format, c.format) << c.number;
  }
  for (irr::s32 gap : {-1, 4, 9, 17}) {
    irr::video::ECOLOR_FORMAT format = irr::video::ECF_R8G8B8;
    EXPECT_FALSE(gv::gvColourFormatFromNumber(gap, format)) << gap;
    EXPECT_EQ(format, irr::video::ECF_R8G8B8) << gap;
  }
}

// A driver without render targets: the start's ERROR, a plain false, and nothing left behind.
TEST_F(RendererTest, RefusedRenderTargetsFailCleanly) {
  LogLines log;
  const irr::u32 texturesBefore = driver->getTextureCount();
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
  EXPECT_FALSE(manager->createRenderTargets(irr::video::ECF_A16B16G16R16F, {1280, 720}));
  EXPECT_EQ(log.count("ERROR : CGvRenderTargets failed to create render targets"), 1);
  EXPECT_EQ(driver->getTextureCount(), texturesBefore);
  EXPECT_EQ(driver->findTexture("BackRTT[0]"), nullptr);
  EXPECT_TRUE(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS)) << "the caller's choice comes back";
  EXPECT_EQ(gv::gvCreateDummyRenderTarget(driver), nullptr);
}

TEST_F(RendererTest, TheSimpleRendererHoldsItsContextAndDrawsTheScene) {
  gv::IGvRendererCtx* ctx = manager->createRendererCtx();
  ASSERT_NE(ctx, nullptr);
  EXPECT_EQ(ctx->getHeader().BackgroundColour.color, 0u);
  EXPECT_EQ(ctx->getHeader().ShowRenderTargets, 0u);
  gv::IGvRenderer* renderer = manager->createRendererSimple(ctx);
  ASSERT_NE(renderer, nullptr);
  EXPECT_EQ(ctx->getReferenceCount(), 2);

  // The frame buffer: the scene is drawn even where nothing can be cleared.
  EXPECT_TRUE(renderer->render(nullptr));
  EXPECT_EQ(counter->frames, 1);
  // A texture that cannot be a target: nothing is drawn anywhere.
  irr::video::ITexture* plain = driver->addTexture({16, 16}, "plain");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(renderer->render(plain));
  EXPECT_EQ(counter->frames, 1);

  renderer->drop();
  EXPECT_EQ(ctx->getReferenceCount(), 1);
  ctx->drop();
}

// Materials keep their own renderers under the simple renderer, whatever their type.
TEST_F(RendererTest, TheSimpleRendererNamesNoMaterialEffect) {
  gv::IGvRenderer* renderer = manager->createRendererSimple(nullptr);
  for (irr::s32 materialType : {0, 13}) {
    irr::core::stringc file = "left over";
    gv::SShaderMacro macros[4];
    irr::u32 count = 4;
    EXPECT_TRUE(renderer->getMaterialEffect(file, macros, count, materialType)) << materialType;
    EXPECT_EQ(file, "") << materialType;
    EXPECT_EQ(count, 0u) << materialType;
  }
  EXPECT_TRUE(renderer->render(nullptr)) << "no context: a black background";
  renderer->drop();
}

TEST_F(RendererTest, ACommandRendererWithoutRenderServicesIsRefused) {
  LogLines log;
  gv::IGvRendererCtx* ctx = manager->createRendererCtx();
  EXPECT_EQ(manager->createRendererCmds(ctx, {"Lpp.hlsl", "Forward.hlsl", {}}), nullptr) << "no render services";
  EXPECT_EQ(log.count("ERROR : CGvRendererManager::createRendererCmds the render services are not set"), 1);
  EXPECT_EQ(ctx->getReferenceCount(), 1);
  ctx->drop();
  ASSERT_NE(manager->getLastFrameInfo(), nullptr);
  EXPECT_TRUE(manager->getLastFrameInfo()->getRestart());
}

// Without the effect manager and render services, and with a simple context, the advanced
// parts refuse plainly and leave what they were given untouched.
TEST_F(RendererTest, TheAdvancedPartsNeedTheirServicesAndAnAdvancedContext) {
  LogLines log;
  gv::IGvRendererCtx* ctx = manager->createRendererCtx();
  EXPECT_EQ(manager->createRendererCtxAdv(gv::SGvRendererFileList{}), nullptr);
  EXPECT_EQ(log.count("ERROR : CGvRendererManager::createRendererCtxAdv the advanced render context needs the effect manager, the render services and the driver extension"), 1);
  EXPECT_EQ(manager->createRendererLpp(ctx, {"Lpp.hlsl", "Forward.hlsl"}), nullptr);
  EXPECT_EQ(manager->getLastFailure(), "the light pre-pass renderer needs an advanced render context");
  EXPECT_EQ(ctx->getReferenceCount(), 1);
  ctx->drop();
}

}  // namespace
