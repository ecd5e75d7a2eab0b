#pragma once
// The ride camera: the one animator of the engine's camera. Scripted playback places the
// camera from a stored pose every frame; interactive flight steers it like a first-person
// camera with inertia, an acceleration ramp and a fixed 60 Hz step.
#include <irrlicht.h>

namespace gv {

using irr::f32;
using irr::s32;
using irr::u32;

// Key bindings: action 0 forward, 1 backward, 2 strafe left, 3 strafe right, 4 jump.
struct SCamKeyMap {
  s32 Action;
  s32 KeyCode;
};

enum : s32 {
  EGV_CAMERA_NONE = 0,
  EGV_CAMERA_POSE = 1,         // position and node rotation from the stored pose
  EGV_CAMERA_POSE_ANGLES = 2,  // position, target and up vector from the stored pose
  EGV_CAMERA_FLY_CENTRED = 3,  // first person, the cursor kept at the centre
  EGV_CAMERA_FLY_DRAG = 4,     // first person, turning while the left button drags
};

constexpr irr::scene::ESCENE_NODE_ANIMATOR_TYPE kRideCameraAnimatorType =
    static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(10001);

class IGvSceneNodeAnimatorCamera : public irr::scene::ISceneNodeAnimator {
 public:
  virtual f32 getMoveSpeed() const = 0;
  virtual void setMoveSpeed(f32 unitsPerMs) = 0;
  virtual f32 getRotateSpeed() const = 0;
  virtual void setRotateSpeed(f32 degrees) = 0;
  virtual f32 getJumpSpeed() const = 0;
  virtual void setJumpSpeed(f32 speed) = 0;
  // Replaces the key map; entries whose action is not 0 to 4 are skipped.
  virtual void setKeyMap(const SCamKeyMap* entries, u32 count) = 0;
  virtual void setVerticalMovement(bool allow) = 0;
  virtual void setInvertMouse(bool invert) = 0;
  virtual void setMode(s32 mode) = 0;
  virtual s32 getMode() const = 0;
  virtual void setPosition(f32 x, f32 y, f32 z) = 0;
  virtual void setRotation(f32 x, f32 y, f32 z) = 0;  // degrees
};

class CGvSceneNodeAnimatorCamera : public IGvSceneNodeAnimatorCamera {
 public:
  // A key map with entries replaces the default (arrow keys, right Control to jump).
  CGvSceneNodeAnimatorCamera(irr::IrrlichtDevice* device, irr::gui::ICursorControl* cursor,
                             f32 rotateSpeed, f32 moveSpeed, f32 jumpSpeed,
                             const SCamKeyMap* keyMap, u32 keyCount, bool noVerticalMovement,
                             bool invertMouse);
  ~CGvSceneNodeAnimatorCamera() override;

  void animateNode(irr::scene::ISceneNode* node, u32 timeMs) override;
  irr::scene::ISceneNodeAnimator* createClone(irr::scene::ISceneNode* node,
                                              irr::scene::ISceneManager* newManager = nullptr) override;
  bool isEventReceiverEnabled() const override { return true; }
  bool OnEvent(const irr::SEvent& event) override;
  irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return kRideCameraAnimatorType; }
  bool hasFinished() const override { return false; }

  f32 getMoveSpeed() const override { return moveSpeed_; }
  void setMoveSpeed(f32 unitsPerMs) override { moveSpeed_ = unitsPerMs; }
  f32 getRotateSpeed() const override { return rotateSpeed_; }
  void setRotateSpeed(f32 degrees) override { rotateSpeed_ = degrees; }
  f32 getJumpSpeed() const override { return jumpSpeed_; }
  void setJumpSpeed(f32 speed) override { jumpSpeed_ = speed; }
  void setKeyMap(const SCamKeyMap* entries, u32 count) override;
  void setVerticalMovement(bool allow) override { noVerticalMovement_ = !allow; }
  void setInvertMouse(bool invert) override { mouseYDirection_ = invert ? -1.0f : 1.0f; }
  void setMode(s32 mode) override;
  s32 getMode() const override { return mode_; }
  void setPosition(f32 x, f32 y, f32 z) override { storedPosition_.set(x, y, z); }
  void setRotation(f32 x, f32 y, f32 z) override { storedRotation_.set(x, y, z); }

 protected:
  // Whether the window has the keyboard; asked once per step.
  virtual bool windowFocused() const;

 private:
  static constexpr int kActions = 5;

  void placeFromPose(irr::scene::ICameraSceneNode* camera) const;
  void placeFromAngles(irr::scene::ICameraSceneNode* camera) const;
  void drive(irr::scene::ICameraSceneNode* camera, u32 now);
  void step(irr::scene::ICameraSceneNode* camera, u32 time);
  void followFocus();
  irr::core::vector2df cursorDelta(irr::scene::ICameraSceneNode* camera);
  void centreCursor();
  bool anyMovementKey() const;

  irr::IrrlichtDevice* device_;
  irr::gui::ICursorControl* cursor_;
  f32 maxVerticalAngle_ = 88.0f;
  f32 moveSpeed_;
  f32 rotateSpeed_;
  f32 jumpSpeed_;
  f32 mouseYDirection_;
  u32 lastTime_ = 0;
  irr::core::array<SCamKeyMap> keyMap_;
  irr::core::vector2df previousCursor_;
  irr::core::vector2df cursorPosition_;
  bool keyDown_[kActions] = {};
  bool mouseButton_ = false;
  bool firstUpdate_ = true;
  bool noVerticalMovement_;
  s32 mode_ = EGV_CAMERA_NONE;
  bool lostFocus_ = false;
  bool reinitialise_ = false;
  bool dragging_ = false;
  f32 moveInertia_ = 0.85f;
  f32 turnInertia_ = 0.7f;
  u32 rampStart_ = 0;
  bool moving_ = false;
  u32 rampTime_ = 100;
  irr::core::vector3df moveVelocity_;
  irr::core::vector3df turnVelocity_;  // pitch, yaw, 0
  irr::core::vector3df storedRotation_;
  irr::core::vector3df storedPosition_;
};

}  // namespace gv
