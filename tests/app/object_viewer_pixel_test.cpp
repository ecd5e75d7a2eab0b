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
    if (!gv::test::openGLAvailable(whyNot)) GTEST_SKIP() << whyNot;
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

// Input as the window would deliver it, through the engine's event receiver.
void postMouse(irr::EMOUSE_INPUT_EVENT kind, irr::s32 x, irr::s32 y, bool leftDown, irr::f32 wheel = 0) {
  irr::SEvent event;
  event.EventType = irr::EET_MOUSE_INPUT_EVENT;
  event.MouseInput.Event = kind;
  event.MouseInput.X = x;
  event.MouseInput.Y = y;
  event.MouseInput.Wheel = wheel;
  event.MouseInput.ButtonStates = leftDown ? irr::EMBSM_LEFT : 0;
  event.MouseInput.Shift = event.MouseInput.Control = false;
  gvEngine().device->postEventFromUser(event);
}

void postKey(irr::EKEY_CODE key, bool down) {
  irr::SEvent event;
  event.EventType = irr::EET_KEY_INPUT_EVENT;
  event.KeyInput.Key = key;
  event.KeyInput.PressedDown = down;
  event.KeyInput.Char = 0;
  event.KeyInput.Shift = event.KeyInput.Control = false;
  gvEngine().device->postEventFromUser(event);
}

TEST_F(ObjectViewerOnOpenGL, DraggingTurnsTheObjectAndTheWheelMovesTheCamera) {
  irr::core::vector3df rotation, camera;
  float size = 0;
  int frames = 0;
  const int result = gv::gvObjectViewer(std::string(GAVO_SOURCE_DIR) + "/examples/models/crate.obj", [&] {
    switch (++frames) {
      case 1: postMouse(irr::EMIE_LMOUSE_PRESSED_DOWN, 10, 10, true); return true;  // the drag starts
      case 2: postMouse(irr::EMIE_MOUSE_MOVED, 30, 16, true); return true;         // 20 right, 6 down
      case 3:
        postMouse(irr::EMIE_LMOUSE_LEFT_UP, 30, 16, false);
        camera = gvEngine().camera->getPosition();
        size = gv::getObjectRadius(1);
        postMouse(irr::EMIE_MOUSE_WHEEL, 30, 16, false, 4);
        postKey(irr::KEY_LEFT, true);
        return true;
      default:
        postKey(irr::KEY_LEFT, false);
        rotation = gv::existingObject(1)->getRotation();
        return false;
    }
  });
  ASSERT_EQ(result, 0);
  EXPECT_FLOAT_EQ(rotation.Y, -10.f + 1.f);  // -0.5 per pixel right, +1 for the Left key
  EXPECT_FLOAT_EQ(rotation.X, -3.f);         // -0.5 per pixel down
  EXPECT_NEAR(camera.Z, -1.5f * size, 1e-4);  // framed at one and a half radii
  EXPECT_NEAR(gvEngine().camera->getPosition().Z, camera.Z + 4 * size / 20, 1e-4);  // 4 wheel steps
}

TEST_F(ObjectViewerOnOpenGL, AMissingMeshEndsTheViewer) {
  EXPECT_EQ(gv::gvObjectViewer("no-such-mesh.obj", [] { return false; }), -1);
}

}  // namespace
