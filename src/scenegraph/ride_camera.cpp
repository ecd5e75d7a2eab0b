/*
 * Drives a camera node in four modes. OnEvent records the mouse button, the relative cursor
 * position and per-action key states. animateNode either copies the stored pose onto the camera
 * every frame or, in the fly modes, calls drive, which cuts the elapsed time into fixed steps.
 * Each step reads yaw and pitch back from the camera's look direction, adds the cursor's turn
 * through turn inertia, clamps pitch, and moves along the look and strafe directions with move
 * inertia and a speed ramp. lastTime_, the velocities and the cursor snapshots carry from step to
 * step. setMode to a fly mode sets reinitialise_, so the next step clears them and starts from the
 * stored pose.
 */
#include "scenegraph/ride_camera.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace gv {
namespace {

using irr::core::vector2df;
using irr::core::vector3df;

// One step is 1000/60 ms. kFrameSeconds is the same step in seconds, the unit that step's frames
// counts in.
constexpr double kStepMs = 16.666666;
constexpr f32 kFrameSeconds = 0.016666668f;
// The cursor's relative coordinates run 0 to 1; smaller changes count as no movement in the
// centred mode.
constexpr f32 kCursorEpsilon = 0.000001f;

enum Action { kForward = 0, kBackward = 1, kStrafeLeft = 2, kStrafeRight = 3, kJump = 4 };

constexpr SCamKeyMap kDefaultKeys[] = {
    {kForward, irr::KEY_UP},
    {kBackward, irr::KEY_DOWN},
    {kStrafeLeft, irr::KEY_LEFT},
    {kStrafeRight, irr::KEY_RIGHT},
    {kJump, irr::KEY_RCONTROL},
};

// Maps any angle into [0, 360): -30 stays -30 after fmod and becomes 330; 725 becomes 5.
f32 wrapDegrees(f32 angle) {
  angle = std::fmod(angle, 360.0f);
  return angle < 0 ? angle + 360.0f : angle;
}

vector3df rotated(const vector3df& degrees, vector3df v) {
  irr::core::matrix4 rotation;
  rotation.setRotationDegrees(degrees);
  rotation.rotateVect(v);
  return v;
}

}  // namespace

CGvSceneNodeAnimatorCamera::CGvSceneNodeAnimatorCamera(irr::IrrlichtDevice* device,
                                                       irr::gui::ICursorControl* cursor,
                                                       f32 rotateSpeed, f32 moveSpeed, f32 jumpSpeed,
                                                       const SCamKeyMap* keyMap, u32 keyCount,
                                                       bool noVerticalMovement, bool invertMouse)
    : device_(device),
      cursor_(cursor),
      moveSpeed_(moveSpeed),
      rotateSpeed_(rotateSpeed),
      jumpSpeed_(jumpSpeed),
      mouseYDirection_(invertMouse ? -1.0f : 1.0f),
      noVerticalMovement_(noVerticalMovement) {
  // Held for the animator's lifetime; the destructor drops it.
  if (cursor_) cursor_->grab();
  // A null or empty map falls back to the defaults.
  if (keyMap && keyCount > 0) setKeyMap(keyMap, keyCount);
  else setKeyMap(kDefaultKeys, kActions);
}

CGvSceneNodeAnimatorCamera::~CGvSceneNodeAnimatorCamera() {
  if (cursor_) cursor_->drop();
}

void CGvSceneNodeAnimatorCamera::setKeyMap(const SCamKeyMap* entries, u32 count) {
  keyMap_.clear();
  for (u32 i = 0; i < count; ++i) {
    // Duplicates are kept. OnEvent stops at the first entry for a key, so the earlier binding
    // wins; several keys may share one action.
    if (entries[i].Action >= 0 && entries[i].Action < kActions) keyMap_.push_back(entries[i]);
  }
}

void CGvSceneNodeAnimatorCamera::setMode(s32 mode) {
  mode_ = mode;
  // Only the fly modes keep state that needs clearing; the pose modes overwrite the camera every
  // frame.
  if (mode == EGV_CAMERA_FLY_CENTRED || mode == EGV_CAMERA_FLY_DRAG) reinitialise_ = true;
}

irr::scene::ISceneNodeAnimator* CGvSceneNodeAnimatorCamera::createClone(irr::scene::ISceneNode*,
                                                                        irr::scene::ISceneManager*) {
  // The clone starts in EGV_CAMERA_NONE with a zero stored pose.
  return new CGvSceneNodeAnimatorCamera(device_, cursor_, rotateSpeed_, moveSpeed_, jumpSpeed_,
                                        keyMap_.const_pointer(), keyMap_.size(), noVerticalMovement_, false);
}

bool CGvSceneNodeAnimatorCamera::OnEvent(const irr::SEvent& event) {
  if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
    switch (event.MouseInput.Event) {
      case irr::EMIE_LMOUSE_PRESSED_DOWN: mouseButton_ = true; return true;
      case irr::EMIE_LMOUSE_LEFT_UP: mouseButton_ = false; return true;
      case irr::EMIE_MOUSE_MOVED:
        if (cursor_) cursorPosition_ = cursor_->getRelativePosition();
        return true;
      default: return false;
    }
  }
  if (event.EventType == irr::EET_KEY_INPUT_EVENT) {
    for (u32 i = 0; i < keyMap_.size(); ++i) {
      if (keyMap_[i].KeyCode != event.KeyInput.Key) continue;
      // Presses and releases both update the action; the first matching entry consumes the event.
      keyDown_[keyMap_[i].Action] = event.KeyInput.PressedDown;
      return true;
    }
  }
  return false;
}

// Without a device, the window counts as focused.
bool CGvSceneNodeAnimatorCamera::windowFocused() const { return !device_ || device_->isWindowFocused(); }

void CGvSceneNodeAnimatorCamera::animateNode(irr::scene::ISceneNode* node, u32 timeMs) {
  if (!node || node->getType() != irr::scene::ESNT_CAMERA) return;
  auto* camera = static_cast<irr::scene::ICameraSceneNode*>(node);
  switch (mode_) {
    case EGV_CAMERA_POSE: placeFromPose(camera); break;
    case EGV_CAMERA_POSE_ANGLES: placeFromAngles(camera); break;
    case EGV_CAMERA_FLY_CENTRED:
    case EGV_CAMERA_FLY_DRAG: drive(camera, timeMs); break;
    default: break;
  }
}

void CGvSceneNodeAnimatorCamera::placeFromPose(irr::scene::ICameraSceneNode* camera) const {
  camera->setPosition(storedPosition_);
  camera->setRotation(storedRotation_);
}

void CGvSceneNodeAnimatorCamera::placeFromAngles(irr::scene::ICameraSceneNode* camera) const {
  camera->setPosition(storedPosition_);
  camera->setUpVector(rotated(storedRotation_, vector3df(0, 1, 0)));
  camera->setTarget(storedPosition_ + rotated(storedRotation_, vector3df(0, 0, 1)));
}

// Steps of a sixtieth of a second catch up with the clock, then one step lands on `now`, so
// that inertia behaves the same at any frame rate.
void CGvSceneNodeAnimatorCamera::drive(irr::scene::ICameraSceneNode* camera, u32 now) {
  if (!firstUpdate_ && !reinitialise_) {
    if (now - lastTime_ < 16) return;
    // Example: lastTime_ 1000 and now 1050 give steps at 1016 and 1033, then the final one at
    // 1050. Under 16 ms nothing runs and lastTime_ is kept, so the time builds up.
    for (double at = lastTime_ + kStepMs; at <= now - kStepMs; at += kStepMs) step(camera, static_cast<u32>(at));
  }
  step(camera, now);
}

void CGvSceneNodeAnimatorCamera::centreCursor() {
  cursor_->setPosition(0.5f, 0.5f);
  // Both snapshots read back the position actually set, so the next change is measured from the
  // centre.
  cursorPosition_ = previousCursor_ = cursor_->getRelativePosition();
}

void CGvSceneNodeAnimatorCamera::followFocus() {
  if (!windowFocused()) {
    lostFocus_ = true;
    // Key releases made while unfocused would never arrive, so all input is cleared to keep the
    // camera from moving on by itself.
    std::fill(std::begin(keyDown_), std::end(keyDown_), false);
    mouseButton_ = false;
  } else if (lostFocus_) {
    // Re-read on return, so cursor travel made elsewhere does not turn the camera.
    if (cursor_) cursorPosition_ = previousCursor_ = cursor_->getRelativePosition();
    lostFocus_ = false;
  }
}

bool CGvSceneNodeAnimatorCamera::anyMovementKey() const {
  return keyDown_[kForward] || keyDown_[kBackward] || keyDown_[kStrafeLeft] || keyDown_[kStrafeRight];
}

// (pitch, yaw) degrees the cursor asks for in this step.
vector2df CGvSceneNodeAnimatorCamera::cursorDelta(irr::scene::ICameraSceneNode* camera) {
  vector2df delta(0, 0);
  if (!cursor_) return delta;
  if (mode_ == EGV_CAMERA_FLY_CENTRED) {
    if (std::fabs(cursorPosition_.X - previousCursor_.X) > kCursorEpsilon ||
        std::fabs(cursorPosition_.Y - previousCursor_.Y) > kCursorEpsilon) {
      // The offset from the centre gives the turn: with rotateSpeed_ 100, a cursor at 0.6 across
      // asks for 10 degrees of yaw.
      delta.Y = (cursorPosition_.X - 0.5f) * rotateSpeed_;
      delta.X = (cursorPosition_.Y - 0.5f) * rotateSpeed_ * mouseYDirection_;
      centreCursor();
    }
    const irr::core::dimension2du screen = camera->getSceneManager()->getVideoDriver()->getScreenSize();
    const irr::core::position2di at = cursor_->getPosition();
    // A cursor that has left the window is pulled back to the centre.
    if (at.X < 0 || at.Y < 0 || at.X >= static_cast<s32>(screen.Width) || at.Y >= static_cast<s32>(screen.Height))
      centreCursor();
    return delta;
  }
  if (mouseButton_ && !dragging_) {
    // The press only snapshots the cursor; turning begins on the next step.
    previousCursor_ = cursorPosition_;
    dragging_ = true;
    return delta;
  }
  if (!dragging_) return delta;
  if (!mouseButton_) dragging_ = false;  // the release gives one last turn
  delta.X = (cursorPosition_.Y - previousCursor_.Y) * rotateSpeed_;
  delta.Y = (cursorPosition_.X - previousCursor_.X) * rotateSpeed_ * mouseYDirection_;
  previousCursor_ = cursorPosition_;
  return delta;
}

void CGvSceneNodeAnimatorCamera::step(irr::scene::ICameraSceneNode* camera, u32 time) {
  if (reinitialise_) {
    // Clears timing, drag and velocities, so inertia and the ramp start fresh from the stored
    // pose.
    camera->setUpVector(vector3df(0, 1, 0));
    placeFromPose(camera);
    dragging_ = false;
    lastTime_ = rampStart_ = time;
    moving_ = false;
    moveVelocity_ = turnVelocity_ = vector3df(0, 0, 0);
    reinitialise_ = false;
  }
  if (firstUpdate_) {
    camera->updateAbsolutePosition();
    if (cursor_ && mode_ == EGV_CAMERA_FLY_CENTRED) cursor_->setPosition(0.5f, 0.5f);
    if (cursor_) cursorPosition_ = previousCursor_ = cursor_->getRelativePosition();
    lastTime_ = time;
    firstUpdate_ = false;
  }
  followFocus();
  // The centred mode pauses while unfocused; the drag mode keeps stepping with its inputs cleared.
  if (mode_ == EGV_CAMERA_FLY_CENTRED && lostFocus_) return;
  // lastTime_ is not advanced here, so the next active step sees the whole gap as elapsed.
  if (!camera->isInputReceiverEnabled() || camera->getSceneManager()->getActiveCamera() != camera) return;

  const f32 elapsed = static_cast<f32>(time - lastTime_);
  lastTime_ = time;
  if (anyMovementKey()) {
    // The ramp restarts only when movement starts from rest.
    if (!moving_) rampStart_ = time;
    moving_ = true;
  } else {
    moving_ = false;
  }

  const vector3df look = camera->getTarget() - camera->getAbsolutePosition();
  f32 yaw = wrapDegrees(std::atan2(look.X, look.Z) * irr::core::RADTODEG);
  // Looking along +Z gives yaw 0 and pitch 0. Looking up gives pitch just below 360, looking down
  // a small positive value.
  f32 pitch = wrapDegrees(std::atan2(std::sqrt(look.X * look.X + look.Z * look.Z), look.Y) * irr::core::RADTODEG - 90.0f);

  // Turning: a cursor movement spreads over the following steps through the inertia.
  const vector2df turn = cursorDelta(camera);
  // Elapsed time counted in 60 Hz frames: 16.7 ms gives 1.0 and 33 ms about 2.0.
  const f32 frames = elapsed / 1000.0f / kFrameSeconds;
  // Multiplied by frames on the next line, the old velocity keeps exactly turnInertia_ of itself
  // at any step length. Steps under half a frame zero it instead.
  turnVelocity_ = frames > 0.5f ? turnVelocity_ * (turnInertia_ / frames) : vector3df(0, 0, 0);
  const vector3df delta = vector3df(turn.X, turn.Y, 0) + turnVelocity_ * frames;
  turnVelocity_ = delta;
  // Only 30% of delta is applied now. A 10-degree turn gives 3, then 2.1, then 1.47 and so on,
  // which adds up to 10.
  pitch += (1.0f - turnInertia_) * delta.X;
  yaw += (1.0f - turnInertia_) * delta.Y;

  const f32 limit = maxVerticalAngle_;
  // Pitch between 176 and 272 clamps to 272 (88 degrees up); pitch 100 clamps to 88.
  if (pitch > 2 * limit && pitch < 360.0f - limit) pitch = 360.0f - limit;
  else if (pitch > limit && pitch < 360.0f - limit) pitch = limit;

  const f32 reach = std::max(1.0f, camera->getPosition().getLength());
  const vector3df target = rotated(vector3df(pitch, yaw, 0), vector3df(0, 0, reach));
  // Without vertical movement, forward motion ignores pitch.
  vector3df direction = noVerticalMovement_ ? rotated(vector3df(0, yaw, 0), vector3df(0, 0, reach)) : target;
  direction.normalize();

  // Moving: inertia plus a ramp to full speed over rampTime_ milliseconds.
  moveVelocity_ = frames > 0.5f ? moveVelocity_ * (moveInertia_ / frames) : vector3df(0, 0, 0);
  vector3df move = moveVelocity_ * frames;
  // Speed rises linearly over rampTime_: 50 ms into a 100 ms ramp gives half speed. A rampTime_ of
  // 0 means full speed at once.
  const f32 ramp = rampTime_ ? std::min(1.0f, static_cast<f32>(time - rampStart_) / rampTime_) : 1.0f;
  // At steady state the velocity v satisfies v = 0.85v + pace, so v = elapsed × moveSpeed_ × ramp
  // and the camera moves moveSpeed_ units per ms.
  const f32 pace = elapsed * moveSpeed_ * (1.0f - moveInertia_) * ramp;
  if (keyDown_[kForward]) move += direction * pace;
  if (keyDown_[kBackward]) move -= direction * pace;
  vector3df strafe = target.crossProduct(camera->getUpVector());
  if (noVerticalMovement_) strafe.Y = 0;
  // Flattened before normalising, so strafing stays at full speed while looking up or down.
  strafe.normalize();
  if (keyDown_[kStrafeLeft]) move += strafe * pace;
  if (keyDown_[kStrafeRight]) move -= strafe * pace;

  const vector3df position = camera->getPosition() + move;
  moveVelocity_ = move;

  // Jumping is handed to each collision-response animator on the camera that is not already
  // falling.
  if (keyDown_[kJump]) {
    for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators()) {
      if (animator->getType() != irr::scene::ESNAT_COLLISION_RESPONSE) continue;
      auto* collision = static_cast<irr::scene::ISceneNodeAnimatorCollisionResponse*>(animator);
      if (!collision->isFalling()) collision->jump(jumpSpeed_);
    }
  }
  camera->setPosition(position);
  camera->setTarget(position + target);
}

}  // namespace gv
