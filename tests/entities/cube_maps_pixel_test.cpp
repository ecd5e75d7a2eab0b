// Cube maps on the OpenGL driver (under an X virtual frame buffer): their textures, their
// renders standalone and inside a frame, clearing, and the cube-map table's messages.
#include "entities/cube_maps.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "platform/process.h"
#include "renderer/cube_map.h"
#include "../renderer/log_lines.h"

#include "support/engine_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(CubeMapLatLongSize, IsTwiceAsWideAsHighInStepsOf32) {
  const struct {
    irr::u32 Edge, Width, Height;
  } kCases[] = {{512, 704, 352}, {256, 320, 160}, {128, 128, 64}, {32, 2, 1}, {64, 64, 32}, {1, 2, 1}};
  for (const auto& c : kCases)
    EXPECT_EQ(gv::gvCubeMapLatLongSize(c.Edge), irr::core::dimension2du(c.Width, c.Height)) << c.Edge;
}

class CubeMapsOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    gvLogSetLevel(GVLOG_NONE);
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvRegisterEntityTables();
    SGvSetupParams p;
    p.width = 64;
    p.height = 64;
    p.vsync = 0;
    p.lightPrePass = 0;  // the simple renderer draws the faces
    // The unwrap and filter effects, seen from a base directory that takes the shader cache.
    std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/shaders", base.file("shaders"));
    p.baseDirectory = base.path() + "/";
    if (gvEngineStart(p) != 0) GV_END_TEST_ON_FAILED_START();
    CGvManager* manager = gvManager();
    services = {gvEngine().driver, manager->getTextureManager(), manager->getRenderServices(),
                manager->getVideoDriverExt()};
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
  gv::test::TempDir base;
  gv::SGvCubeMapServices services;
};

TEST_F(CubeMapsOnOpenGL, ACubeMapIsMadeOnce) {
  gv::test::LogLines log;
  gv::CGvCubeMap map(services);
  ASSERT_TRUE(map.init(32, irr::video::ECF_A8R8G8B8, false, true));
  ASSERT_NE(map.getCubeTexture(), nullptr);
  ASSERT_NE(map.getLatLongTexture(), nullptr);
  EXPECT_EQ(map.getTexture(), map.getLatLongTexture());
  EXPECT_EQ(map.getLatLongTexture()->getSize(), irr::core::dimension2du(2, 1));
  EXPECT_FALSE(map.init(32, irr::video::ECF_A8R8G8B8, false, true));
  EXPECT_EQ(log.count("ERROR : cubemap texture already created"), 1);
}

TEST_F(CubeMapsOnOpenGL, AFilteredLatLongMapOwnsNoCubeAndRendersOnlyStandalone) {
  gv::test::LogLines log;
  gv::CGvCubeMap map(services);
  ASSERT_TRUE(map.init(64, irr::video::ECF_A8R8G8B8, true, true));
  EXPECT_EQ(map.getCubeTexture(), nullptr);
  EXPECT_EQ(map.getTexture(), map.getLatLongTexture());
  ASSERT_TRUE(gvBeginRendering());
  EXPECT_FALSE(map.render(gvEngine().currentRenderer, {0, 0, 0}, false));
  gvEndRendering(false);
  EXPECT_FALSE(map.isRendered());
  EXPECT_EQ(log.count("ERROR : CGvCubeMap::render can only render filtered cubemap when renderStandalone=true"), 1);
  EXPECT_TRUE(map.render(gvEngine().currentRenderer, {1, 2, 3}, true));
  EXPECT_TRUE(map.isRendered());
  EXPECT_EQ(map.getPosition(), irr::core::vector3df(1, 2, 3));
  EXPECT_EQ(map.getCubeTexture(), nullptr) << "the temporary cube is gone";
}

TEST_F(CubeMapsOnOpenGL, ClearingLeavesZerosAndANotRenderedMap) {
  gv::CGvCubeMap map(services);
  ASSERT_TRUE(map.init(16, irr::video::ECF_A8R8G8B8, false, false));
  gvEngine().rendererCtx->getHeader().BackgroundColour = irr::video::SColor(0xFF808080);
  ASSERT_TRUE(map.render(gvEngine().currentRenderer, {0, 0, 0}, true));
  gv::SGvLockRecord face;
  gv::IGvVideoDriverExt* ext = services.DriverExt;
  gv::SGvTextureLock* lock = ext->lockTextureCube(map.getCubeTexture(), gv::EGV_LOCK_READ_ONLY, 0, 2, face);
  ASSERT_NE(lock, nullptr);
  EXPECT_NE(*static_cast<const irr::u32*>(face.Bits) & 0xFFFFFF, 0u) << "the backdrop reached the face";
  ext->unlock(lock);
  map.clear();
  EXPECT_FALSE(map.isRendered());
  lock = ext->lockTextureCube(map.getCubeTexture(), gv::EGV_LOCK_READ_ONLY, 0, 2, face);
  ASSERT_NE(lock, nullptr);
  EXPECT_EQ(*static_cast<const irr::u32*>(face.Bits), 0u);
  ext->unlock(lock);
}

TEST_F(CubeMapsOnOpenGL, MapsOfOneSizeShareTheScratchTarget) {
  const irr::u32 before = gvEngine().driver->getTextureCount();
  gv::CGvCubeMap first(services), second(services);
  ASSERT_TRUE(first.init(16, irr::video::ECF_A8R8G8B8, false, false));
  const irr::u32 afterFirst = gvEngine().driver->getTextureCount();
  ASSERT_TRUE(second.init(16, irr::video::ECF_A8R8G8B8, false, false));
  EXPECT_EQ(gvEngine().driver->getTextureCount(), afterFirst) << "no second scratch target";
  EXPECT_EQ(afterFirst, before + 1) << "one scratch target for the size";
}

TEST_F(CubeMapsOnOpenGL, TheTableReportsWithTheEntityMessages) {
  const struct {
    const char* What;
    int (*Call)();
    int Result;
    const char* Message;
  } kCases[] = {
      {"number out of range", [] { return gv::makeCubeMap(5000, 32, true, false); }, -1, "invalid CubeMap ID 5000 : "},
      {"edge 0", [] { return gv::makeCubeMap(3, 0, true, false); }, -1, "Failed to create cube map"},
      {"clear a free number", [] { return gv::clearCubeMap(4); }, -1, "CubeMap ID 4 does not exist. "},
      {"render a free number", [] { return gv::renderCubeMap(4, 0, 0, 0, true); }, -1, "CubeMap ID 4 does not exist. "},
      {"delete a free number", [] { return gv::deleteCubeMap(4); }, 0, ""},
  };
  for (const auto& c : kCases) {
    gvLogClearLastError();
    EXPECT_EQ(c.Call(), c.Result) << c.What;
    const char* recorded = gvLogLastError(nullptr);
    const std::string message = recorded ? recorded : "";
    EXPECT_EQ(message.rfind(c.Message, 0), 0u) << c.What << ": " << message;
  }
  EXPECT_FALSE(gv::cubeMapExists(3)) << "a failed make frees the number";

  ASSERT_EQ(gv::makeCubeMap(3, 32, true, false), 0);
  EXPECT_NE(gv::makeCubeMap(3, 32, true, false), 0) << "the number is taken";
  EXPECT_FALSE(gv::isCubeMapRendered(3));
  ASSERT_EQ(gv::renderCubeMap(3, 0, 0, 0, false), 0) << "a live render inside the frame";
  gvEndRendering(false);
  EXPECT_TRUE(gv::isCubeMapRendered(3));
  EXPECT_TRUE(gvEngineFlags().renderedTextures);
  ASSERT_EQ(gv::clearCubeMap(3), 0);
  EXPECT_FALSE(gv::isCubeMapRendered(3));
  // Left numbered and held by a node: the engine stop releases it before its services go.
  irr::scene::ISceneNode* node = gvEngine().sceneManager->addEmptySceneNode();
  gvManager()->getSceneManager()->getNodeExt(node)->setCubeMap(gv::getCubeMap(3));
}

}  // namespace
