/*
 * Drives the scene viewer one pass at a time against an ISceneViewerHost. start() sets the
 * timeline's clock from the options and, when riding, animates the scene and draws a warm-up frame
 * before switching the camera mode. Each pass() polls shaders, optionally follows the scene file
 * and LightWave's frame, may only sleep while idle, then turns the input record into a
 * SViewerInput for the ViewerTimeline. It applies what the timeline returns by animating the
 * scene, drawing the overlay and syncing. Key states kept from the previous pass make Enter,
 * Space, the right button and F12 act once per press, and start() must run before the first
 * pass().
 */
#include "app/scene_viewer.h"

#include "core/log.h"

#include <cstdarg>
#include <cstdio>
#include <optional>

namespace gv {
namespace {

// Key codes of the input record.
enum : int {
  // Indexes into SGvInputRecord::keys; plus and minus are each read under both their main-keyboard
  // and keypad codes.
  kEnter = 13, kSpace = 32, kLeft = 37, kRight = 39, kOne = 49, kTwo = 50, kF12 = 123,
  kPlus = 187, kPadPlus = 107, kMinus = 189, kPadMinus = 109,
};
// Bits of options_.rideOptions: collide turns on camera collision, walk gives that collision
// gravity and an eye height, and mouse look hides the cursor and selects camera mode 1 instead of
// 2.
enum : std::int32_t { kRideCollide = 0x01, kRideWalk = 0x02, kRideMouseLook = 0x04 };

constexpr std::int32_t kDefaultRideSpeed = 1000;  // cm/s
// The default 1000 cm/s gives 1000 * 0.00001 = 0.01 camera units per ms.
constexpr float kMoveSpeedPerCm = 0.00001f;      // ride speed (cm/s) to camera units per ms
// How long openSceneFile may wait for the exported file before the update counts as failed.
constexpr std::int32_t kReloadWaitMs = 3000;
constexpr int kIdlePassesPerFrame = 10;
constexpr int kFrameRatePasses = 30;
// Alpha sits in the top byte, so this is a nearly transparent black behind the overlay text.
constexpr std::uint32_t kShade = 20u << 24;  // black, alpha 20
constexpr std::uint32_t kWhite = 0xFFFFFFFF;

std::string format(const char* pattern, ...) __attribute__((format(printf, 1, 2)));
// Texts longer than 255 characters are cut by vsnprintf.
std::string format(const char* pattern, ...) {
  char text[256];
  va_list args;
  va_start(args, pattern);
  std::vsnprintf(text, sizeof text, pattern, args);
  va_end(args);
  return text;
}

// Maps angles in [0, 360) to (-180, 180]: 270 becomes -90, while 180 stays 180.
float signedDegrees(float degrees) { return degrees > 180.f ? degrees - 360.f : degrees; }

}  // namespace

// A zero ride speed in the options means the 1000 cm/s default. The timeline takes the scene's
// timing only here, so later changes reach it only through reloaded().
SceneViewerLoop::SceneViewerLoop(ISceneViewerHost& host, const SGvViewerOptions& options, IViewerMusic* music)
    : host_(host),
      options_(options),
      timeline_(host.sceneTiming(), music),
      riding_((options.flags & GVVIEW_RIDE) != 0),
      rideSpeed_(options.rideSpeed != 0 ? options.rideSpeed : kDefaultRideSpeed) {}

void SceneViewerLoop::start() {
  const std::int32_t now = host_.now();
  std::optional<float> startFrame;
  if (option(GVVIEW_START_FRAME)) startFrame = static_cast<float>(options_.startFrame);
  // In sync mode the frame held in the input record's userValue is handed to the timeline before
  // it starts.
  if (option(GVVIEW_SYNC_UPDATE)) timeline_.holdFrame(host_.input().userValue);
  timeline_.start(now, startFrame, option(GVVIEW_PAUSED));
  if (riding_) {
    host_.animateScene(timeline_.currentTime());
    host_.renderWarmUpFrame();
    if (rideOption(kRideMouseLook) && host_.cursorVisible()) host_.setCursorVisible(false);
    host_.setCameraMode(rideOption(kRideMouseLook) ? 1 : 2);
  }
  if (rideOption(kRideCollide) && riding_) {
    const bool walk = rideOption(kRideWalk);
    host_.cameraCollisionOn(walk ? 0.05f : 0.f, walk ? 0.6f : 0.f);
  }
  // Set whether or not riding starts, so a later right click rides at the chosen speed.
  host_.setCameraMoveSpeed(static_cast<float>(rideSpeed_) * kMoveSpeedPerCm);
  lastMeasure_ = now;
}

// True only on the pass where down turns true after a pass where it was false. Passes cut short by
// idleSkips do not update previous.
bool SceneViewerLoop::pressed(std::uint8_t& previous, bool down) {
  const bool edge = down && !previous;
  previous = down ? 1 : 0;
  return edge;
}

// The frame shown is taken before reloadScene, so the timeline returns to the same frame even when
// the new scene's rate or start frame differ. The file is closed and the watch reset whether or
// not the reload worked. A failure keeps the old scene and draws the error every pass until a
// later reload succeeds and clears updateResult_.
void SceneViewerLoop::followLightWave(std::int32_t now) {
  if (host_.sceneFileChanged()) {
    if (!host_.openSceneFile(kReloadWaitMs)) {
      gvPrint("ERROR : UPDATE SCENE FAILED; Cannot read file");
      updateResult_ = -1;
    } else {
      const float frameShown = timeline_.frameAt(timeline_.currentTime());
      gvPrint("Update Scene...");
      const int result = host_.reloadScene();
      host_.closeSceneFile();
      if (result != 0)
        gvPrint("ERROR : UPDATE SCENE FAILED");
      else
        timeline_.reloaded(now, host_.sceneTiming(), frameShown);
      updateResult_ = result;
    }
    host_.resetSceneWatch();
  }
  if (updateResult_ != 0)
    host_.drawText(0, 30, "UPDATE SCENE FAILED: cannot read gavo scene file. Try export again.", kWhite);
  // Runs on every pass after any reload, so a new frame from LightWave moves the timeline even
  // while it is paused.
  timeline_.followFrame(now, host_.input().userValue);
}

// Paused in an inactive window with nothing to show anew, nine passes in ten only sleep.
bool SceneViewerLoop::idleSkips(bool hasTimelineWork) {
  // Any of these resets the counter, so the first idle pass afterwards runs fully.
  if (option(GVVIEW_NO_IDLE_INACTIVE) || !timeline_.paused() || hasTimelineWork || host_.windowActive()) {
    idleCount_ = 0;
    return false;
  }
  // The count goes 0, 1, … 9: the pass at 0 runs, and the nine after it each sleep 10 ms.
  if (idleCount_++ % kIdlePassesPerFrame == 0) return false;
  host_.sleep(10);
  return true;
}

// Leaving restores the cursor, drops collision and returns to camera mode 0. Entering repeats
// start()'s camera setup, but without a warm-up frame.
void SceneViewerLoop::setRiding(bool on) {
  riding_ = on;
  const bool mouseLook = rideOption(kRideMouseLook);
  if (!on) {
    if (mouseLook && !host_.cursorVisible()) host_.setCursorVisible(true);
    if (rideOption(kRideCollide)) host_.cameraCollisionOff();
    host_.setCameraMode(0);
    return;
  }
  if (mouseLook && host_.cursorVisible()) host_.setCursorVisible(false);
  host_.setCameraMode(mouseLook ? 1 : 2);
  if (rideOption(kRideCollide)) {
    const bool walk = rideOption(kRideWalk);
    host_.cameraCollisionOn(walk ? 0.05f : 0.f, walk ? 0.6f : 0.f);
  }
}

// These are held-key checks, so the speed changes by 10 cm/s on every pass the key is down, never
// below 1. Key 1 wins when both are held.
void SceneViewerLoop::rideSpeedKeys() {
  const std::uint8_t* keys = host_.input().keys;
  if (keys[kOne]) {
    rideSpeed_ = rideSpeed_ - 10 < 1 ? 1 : rideSpeed_ - 10;
  } else if (keys[kTwo]) {
    rideSpeed_ += 10;
  } else {
    return;
  }
  host_.setCameraMoveSpeed(static_cast<float>(rideSpeed_) * kMoveSpeedPerCm);
}

// With t = 75300 the first line reads 1mn15sec3 millisec=75300: minutes, seconds, then tenths.
void SceneViewerLoop::drawOverlay(std::int32_t now, std::int32_t t) {
  host_.drawBox(0, 0, 180, 30, kShade);
  host_.drawText(0, 0,
                 format("Frame=%4.2f time=%dmn%dsec%d millisec=%d", timeline_.frameAt(t), t / 60000, (t / 1000) % 60,
                        (t / 100) % 10, t),
                 kWhite);
  // Every 30th drawn pass, the time since the previous measure gives the rate: 500 ms shows
  // FPS=60.00 (16.67 ms/frm). Between measures the last text is drawn again, and it is empty until
  // the first measure.
  if (++passes_ % kFrameRatePasses == 0) {
    const std::int32_t delta = now - lastMeasure_;
    lastMeasure_ = now;
    const double ms = static_cast<double>(delta);
    frameRateText_ = format("FPS=%.2f (%.2f ms/frm)", delta > 0 ? 30000.0 / ms : 0.0, ms / 30.0);
  }
  host_.drawText(0, 15, frameRateText_, kWhite);
  // The ride readouts show the camera position, plus heading and pitch from the look direction;
  // bank is always 0.
  if (!riding_) return;
  host_.drawText(105, 15, format("%s %dcm/s", rideOption(kRideMouseLook) ? "Ride FPS" : "Ride", rideSpeed_), kWhite);
  host_.drawBox(0, 30, 90, 60, kShade);
  irr::core::vector3df position, target;
  host_.cameraPose(position, target);
  host_.drawText(0, 30, format("X %.3f", position.X), kWhite);
  host_.drawText(0, 40, format("Y %.3f", position.Y), kWhite);
  host_.drawText(0, 50, format("Z %.3f", position.Z), kWhite);
  const irr::core::vector3df angles = (target - position).getHorizontalAngle();
  host_.drawText(50, 30, format("H %.1f", signedDegrees(angles.Y)), kWhite);
  host_.drawText(50, 40, format("P %.1f", signedDegrees(angles.X)), kWhite);
  host_.drawText(50, 50, format("B %.1f", 0.0), kWhite);
}

// Returns false without any work once the host says stop. LightWave following runs before the idle
// check, so file changes are handled while idle. The timeline sees riding_ as it was before this
// pass's right click toggles it.
bool SceneViewerLoop::pass() {
  if (!host_.keepRunning()) return false;
  const std::int32_t now = host_.now();
  host_.pollShaders();
  if (option(GVVIEW_SYNC_UPDATE)) followLightWave(now);
  if (idleSkips(timeline_.animationPending())) return true;

  const SGvInputRecord& in = host_.input();
  SViewerInput input;
  input.plusHeld = in.keys[kPlus] || in.keys[kPadPlus];
  input.minusHeld = in.keys[kMinus] || in.keys[kPadMinus];
  input.leftHeld = in.keys[kLeft] != 0;
  input.rightHeld = in.keys[kRight] != 0;
  input.shiftHeld = in.keys[kKeyShift] != 0;
  input.enterPressed = pressed(enterWas_, in.keys[kEnter] != 0);
  input.spacePressed = pressed(spaceWas_, in.keys[kSpace] != 0);
  input.riding = riding_;
  const SViewerPass step = timeline_.pass(now, input);

  if (riding_) rideSpeedKeys();
  if (pressed(rightButtonWas_, in.rightButton != 0)) setRiding(!riding_);
  if (riding_ && rideOption(kRideMouseLook)) {
    const bool active = host_.windowActive();
    if (host_.cursorVisible() == active) host_.setCursorVisible(!active);
  }
  if (pressed(f12Was_, in.keys[kF12] != 0)) host_.toggleRenderTargetView();
  if (step.playSync) host_.playSyncMarker();
  if (step.animate) host_.animateScene(step.currentTime);
  // Cube maps are animated on every full pass, even when the scene itself is not.
  host_.animateCubeMaps(step.currentTime);
  drawOverlay(now, step.currentTime);
  host_.sync();
  return true;
}

}  // namespace gv
