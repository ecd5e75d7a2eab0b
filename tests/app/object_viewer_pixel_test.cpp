// The object viewer on the OpenGL driver under an X virtual frame buffer: the example crate is
// loaded, lit and framed in front of the backdrop; a missing mesh ends the viewer with -1.
#include "app/scene_viewer.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "entities/objects.h"
#include "support/gl_frame.h"

#include <gtest/gtest.h>

namespace {

using irr::video::SColor;

class ObjectViewerOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    gvLogSetLevel(GVLOG_NONE);
    std::string whyNot;
    irr::IrrlichtDevice* probe = gv::test::createOpenGLTestDevice(8, 8, whyNot);
    if (!probe) GTEST_SKIP() << whyNot;
    probe->closeDevice();
    probe->drop();
    gvRegisterEntityTables();
    SGvSetupParams params;
    params.width = 96;
    params.height = 96;
    ASSERT_EQ(gvEngineStart(params), 0);
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
};

TEST_F(ObjectViewerOnOpenGL, ShowsTheCrateInFrontOfTheBackdrop) {
  const std::string picture = std::string(GAVO_PICTURE_DIR) + "/object_viewer_crate.png";
  int frames = 0;
  const int result = gv::gvObjectViewer(std::string(GAVO_SOURCE_DIR) + "/examples/models/crate.obj", [&] {
    if (++frames < 3) return true;
    EXPECT_EQ(gvScreenShot(picture.c_str()), 0);
    return false;
  });
  ASSERT_EQ(result, 0);
  EXPECT_EQ(frames, 3);
  EXPECT_FALSE(gv::objectExists(1));  // the viewer deletes its object as it ends
  irr::video::IImage* shot = gvEngine().driver->createImageFromFile(picture.c_str());
  ASSERT_NE(shot, nullptr);
  const SColor corner = shot->getPixel(2, 2), middle = shot->getPixel(48, 48);
  EXPECT_EQ(corner, SColor(255, 0x11, 0x33, 0x66));  // the viewer's backdrop
  EXPECT_NE(middle, corner);                          // the crate covers the middle
  shot->drop();
}

TEST_F(ObjectViewerOnOpenGL, AMissingMeshEndsTheViewer) {
  EXPECT_EQ(gv::gvObjectViewer("no-such-mesh.obj", [] { return false; }), -1);
}

}  // namespace
