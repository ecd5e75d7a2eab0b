// The ride camera: placing from the stored pose, and flight driven by synthetic keys, cursor
// and clock on the NULL driver.
#include "scenegraph/ride_camera.h"

#include <gtest/gtest.h>
#include <cmath>
#include <memory>

namespace {

using gv::CGvSceneNodeAnimatorCamera;
using gv::SCamKeyMap;
using irr::core::vector3df;

constexpr irr::u32 kWidth = 800, kHeight = 600;

class FakeCursor : public irr::gui::ICursorControl {
 public:
  void setVisible(bool) override {}
  bool isVisible() const override { return true; }
  void setPosition(const irr::core::position2d<irr::f32>& p) override { setPosition(p.X, p.Y); }
  void setPosition(irr::f32 x, irr::f32 y) override { relative.set(x, y); }
  void setPosition(const irr::core::position2d<irr::s32>& p) override { setPosition(p.X, p.Y); }
  void setPosition(irr::s32 x, irr::s32 y) override {
    relative.set(static_cast<irr::f32>(x) / kWidth, static_cast<irr::f32>(y) / kHeight);
  }
  const irr::core::position2d<irr::s32>& getPosition() override {
    absolute.set(static_cast<irr::s32>(std::floor(relative.X * kWidth)),
                 static_cast<irr::s32>(std::floor(relative.Y * kHeight)));
    return absolute;
  }
  irr::core::position2d<irr::f32> getRelativePosition() override { return relative; }
  void setReferenceRect(irr::core::rect<irr::s32>*) override {}

  irr::core::position2d<irr::f32> relative{0.5f, 0.5f};
  irr::core::position2d<irr::s32> absolute;
};

// The window's focus is the test's to give and take.
class TestAnimator : public CGvSceneNodeAnimatorCamera {
 public:
  using CGvSceneNodeAnimatorCamera::CGvSceneNodeAnimatorCamera;
  bool focused = true;

 protected:
  bool windowFocused() const override { return focused; }
};

class RideCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    irr::SIrrlichtCreationParameters params;
    params.DriverType = irr::video::EDT_NULL;
    params.WindowSize = {kWidth, kHeight};
    params.LoggingLevel = irr::ELL_NONE;
    device = irr::createDeviceEx(params);
    ASSERT_TRUE(device);
    camera = device->getSceneManager()->addCameraSceneNode(nullptr, {0, 0, 0}, {0, 0, 100}, -1, true);
    cursor = new FakeCursor;
    animator = new TestAnimator(device, cursor, 100.0f, 0.01f, 0.0f, nullptr, 0, false, false);
  }
  void TearDown() override {
    animator->drop();
    cursor->drop();
    device->drop();
  }

  void key(irr::EKEY_CODE code, bool down) {
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = code;
    event.KeyInput.PressedDown = down;
    animator->OnEvent(event);
  }
  void mouse(irr::EMOUSE_INPUT_EVENT what) {
    irr::SEvent event{};
    event.EventType = irr::EET_MOUSE_INPUT_EVENT;
    event.MouseInput.Event = what;
    animator->OnEvent(event);
  }
  void moveCursor(irr::f32 x, irr::f32 y) {
    cursor->relative.set(x, y);
    mouse(irr::EMIE_MOUSE_MOVED);
  }
  // Animates frames `frameMs` apart until `untilMs`, starting after `now`.
  void run(irr::u32 frameMs, irr::u32 untilMs) {
    for (; now + frameMs <= untilMs; now += frameMs) {
      animator->animateNode(camera, now + frameMs);
      camera->updateAbsolutePosition();
    }
  }
  // Degrees of yaw of the camera's view, 0 along +Z, 90 along +X.
  float yaw() const {
    vector3df look = camera->getTarget() - camera->getAbsolutePosition();
    return std::atan2(look.X, look.Z) * irr::core::RADTODEG;
  }
  void startFlying(irr::s32 mode) {
    animator->setMode(mode);
    animator->animateNode(camera, now);
    camera->updateAbsolutePosition();
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::scene::ICameraSceneNode* camera = nullptr;
  FakeCursor* cursor = nullptr;
  TestAnimator* animator = nullptr;
  irr::u32 now = 1000;
};

TEST_F(RideCameraTest, StoredPosesPlaceTheCameraWhetherActiveOrNot) {
  device->getSceneManager()->setActiveCamera(nullptr);
  animator->setPosition(1, 2, 3);
  animator->setRotation(0, 90, 0);
  animator->setMode(gv::EGV_CAMERA_POSE_ANGLES);
  animator->animateNode(camera, 0);
  EXPECT_TRUE(camera->getPosition().equals({1, 2, 3}));
  EXPECT_TRUE(camera->getTarget().equals({2, 2, 3}, 1e-5f)) << "yaw 90 looks along +X";
  EXPECT_TRUE(camera->getUpVector().equals({0, 1, 0}, 1e-5f));

  animator->setPosition(4, 5, 6);
  animator->setMode(gv::EGV_CAMERA_POSE);
  animator->animateNode(camera, 0);
  EXPECT_TRUE(camera->getPosition().equals({4, 5, 6}));
  EXPECT_TRUE(camera->getRotation().equals({0, 90, 0}));
}

TEST_F(RideCameraTest, FlyingMovesOnlyTheActiveCamera) {
  startFlying(gv::EGV_CAMERA_FLY_DRAG);
  device->getSceneManager()->setActiveCamera(nullptr);
  key(irr::KEY_UP, true);
  run(16, now + 500);
  EXPECT_TRUE(camera->getPosition().equals({0, 0, 0}));
}

TEST_F(RideCameraTest, HoldingAKeyReachesTheMoveSpeedAtAnyFrameRate) {
  for (irr::u32 frameMs : {16u, 100u, 250u}) {
    SCOPED_TRACE(frameMs);
    camera->setPosition({0, 0, 0});
    camera->setTarget({0, 0, 100});
    startFlying(gv::EGV_CAMERA_FLY_DRAG);
    key(irr::KEY_UP, true);
    run(frameMs, now + 2000);
    float before = camera->getPosition().Z;
    irr::u32 start = now;
    run(frameMs, now + 1000);
    float speed = (camera->getPosition().Z - before) / static_cast<float>(now - start);
    EXPECT_NEAR(speed, 0.01f, 0.0002f) << "units per millisecond";
    EXPECT_NEAR(camera->getPosition().X, 0.0f, 1e-3f);

    key(irr::KEY_UP, false);
    run(frameMs, now + 1000);
    before = camera->getPosition().Z;
    run(frameMs, now + 500);
    EXPECT_NEAR(camera->getPosition().Z, before, 1e-4f) << "glided to a stop";
  }
}

TEST_F(RideCameraTest, AFrameSoonerThanAStepDoesNothing) {
  startFlying(gv::EGV_CAMERA_FLY_DRAG);
  key(irr::KEY_UP, true);
  run(20, now + 200);
  vector3df position = camera->getPosition();
  animator->animateNode(camera, now + 10);
  EXPECT_TRUE(camera->getPosition().equals(position));
}

TEST_F(RideCameraTest, OneCursorMovementAddsUpToTheFullTurn) {
  startFlying(gv::EGV_CAMERA_FLY_CENTRED);
  moveCursor(0.6f, 0.5f);  // a tenth of the window: 10 degrees at rotate speed 100
  run(16, now + 2000);
  EXPECT_NEAR(yaw(), 10.0f, 0.05f);
  EXPECT_FLOAT_EQ(cursor->relative.X, 0.5f) << "the cursor went back to the centre";
}

TEST_F(RideCameraTest, PitchStopsShortOfStraightUpAndDown) {
  startFlying(gv::EGV_CAMERA_FLY_CENTRED);
  for (irr::f32 y : {1.0f, 0.0f}) {
    for (int i = 0; i < 10; ++i) {
      moveCursor(0.5f, y);
      run(16, now + 100);
    }
    vector3df look = camera->getTarget() - camera->getAbsolutePosition();
    float elevation = std::atan2(look.Y, std::hypot(look.X, look.Z)) * irr::core::RADTODEG;
    EXPECT_NEAR(std::fabs(elevation), 88.0f, 0.01f) << "cursor y " << y;
  }
}

TEST_F(RideCameraTest, DraggingTurnsOnlyWhileTheButtonIsHeld) {
  startFlying(gv::EGV_CAMERA_FLY_DRAG);
  moveCursor(0.8f, 0.5f);
  run(16, now + 1000);
  EXPECT_NEAR(yaw(), 0.0f, 1e-3f) << "moving without the button";

  mouse(irr::EMIE_LMOUSE_PRESSED_DOWN);
  run(16, now + 100);
  moveCursor(0.9f, 0.5f);
  run(16, now + 100);
  mouse(irr::EMIE_LMOUSE_LEFT_UP);
  run(16, now + 2000);
  EXPECT_NEAR(yaw(), 10.0f, 0.05f);
}

TEST_F(RideCameraTest, LosingFocusReleasesTheKeys) {
  startFlying(gv::EGV_CAMERA_FLY_DRAG);
  key(irr::KEY_UP, true);
  run(16, now + 1000);
  animator->focused = false;
  run(16, now + 1000);
  animator->focused = true;
  float before = camera->getPosition().Z;
  run(16, now + 500);
  EXPECT_NEAR(camera->getPosition().Z, before, 1e-4f);
}

TEST_F(RideCameraTest, KeyMapEntriesOfUnknownActionsAreSkipped) {
  const SCamKeyMap keys[] = {{5, irr::KEY_KEY_W}, {0, irr::KEY_KEY_W}};
  animator->setKeyMap(keys, 2);
  startFlying(gv::EGV_CAMERA_FLY_DRAG);
  key(irr::KEY_KEY_W, true);
  run(16, now + 500);
  EXPECT_GT(camera->getPosition().Z, 1.0f);
}

}  // namespace
