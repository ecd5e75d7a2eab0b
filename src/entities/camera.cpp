#include "entities/camera.h"

#include "context/engine.h"

#include <cmath>

namespace gv {
namespace {

constexpr f32 kCollisionSliding = 0.0005f;

irr::scene::IMetaTriangleSelector* collisionSelector = nullptr;

// The pose modes place the camera from the stored pose alone; placing it now lets the next
// command see the camera where the script put it, before a frame has run.
void placeFromStoredPose() {
  SGvEngine& engine = gvEngine();
  const s32 mode = engine.rideAnimator->getMode();
  if (mode != EGV_CAMERA_POSE && mode != EGV_CAMERA_POSE_ANGLES) return;
  engine.rideAnimator->animateNode(engine.camera, engine.device->getTimer()->getTime());
  engine.camera->updateAbsolutePosition();
}

void removeCollisionResponse() {
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  // Removing an animator changes the list: start again after each removal.
  for (bool removed = true; removed;) {
    removed = false;
    for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators())
      if (animator->getType() == irr::scene::ESNAT_COLLISION_RESPONSE) {
        camera->removeAnimator(animator);
        removed = true;
        break;
      }
  }
}

}  // namespace

void positionCamera(f32 x, f32 y, f32 z) {
  gvEngine().rideAnimator->setPosition(x, y, z);
  placeFromStoredPose();
}

void rotateCamera(f32 x, f32 y, f32 z) {
  gvEngine().rideAnimator->setRotation(x, y, z);
  placeFromStoredPose();
}

void setCameraMode(s32 mode) {
  const s32 animatorMode = mode == 1 ? EGV_CAMERA_FLY_CENTRED : mode == 2 ? EGV_CAMERA_FLY_DRAG : EGV_CAMERA_POSE_ANGLES;
  gvEngine().rideAnimator->setMode(animatorMode);
}

void setCameraMoveSpeed(f32 unitsPerMs) { gvEngine().rideAnimator->setMoveSpeed(unitsPerMs); }
void setCameraJumpSpeed(f32 speed) { gvEngine().rideAnimator->setJumpSpeed(speed); }

void setCameraRange(f32 nearPlane, f32 farPlane) { gvSetCameraRange(nearPlane, farPlane); }

void setCameraFOV(f32 degrees) {
  const SGvEngine& engine = gvEngine();
  const double halfHorizontal = degrees * M_PI / 180.0 / 2.0;
  const double heightPerWidth = static_cast<double>(engine.screenHeight) / engine.screenWidth;
  engine.camera->setFOV(static_cast<f32>(2.0 * std::atan(std::tan(halfHorizontal) * heightPerWidth)));
}

void setCameraDOF(s32 on, f32 focalDistance, f32 fStop) {
  auto& dof = gvEngine().renderSettings.depthOfField;
  dof.on = on;
  dof.focalDistance = focalDistance;
  dof.fStop = fStop;
}

void setCameraAdvancedDOF(s32 on, f32 focalRangeMin, f32 focalRangeMax, f32 focalRangeFocused, f32 radiusScale) {
  auto& dof = gvEngine().renderSettings.advancedDepthOfField;
  dof.on = on;
  dof.focalRangeMin = focalRangeMin;
  dof.focalRangeMax = focalRangeMax;
  dof.focalRangeFocused = focalRangeFocused;
  dof.radiusScale = radiusScale;
}

void setCameraStereo(s32 on, f32 separation, s32 convergenceOn, f32 convergenceDistance) {
  SGvStereoCamera& stereo = gvEngine().stereoCamera;
  stereo.on = on;
  stereo.separation = separation;
  stereo.convergenceOn = convergenceOn;
  stereo.convergenceDistance = convergenceDistance;
}

void cameraCollisionOn(f32 radius, f32 gravity, f32 eye) {
  removeCollisionResponse();
  SGvEngine& engine = gvEngine();
  irr::scene::ISceneNodeAnimator* response = engine.sceneManager->createCollisionResponseAnimator(
      cameraCollisionSelector(), engine.camera, irr::core::vector3df(radius, radius, radius),
      irr::core::vector3df(0, -gravity, 0), irr::core::vector3df(0, eye, 0), kCollisionSliding);
  engine.camera->addAnimator(response);
  response->drop();
}

void cameraCollisionOff() { removeCollisionResponse(); }

irr::scene::IMetaTriangleSelector* cameraCollisionSelector() {
  if (!collisionSelector) collisionSelector = gvEngine().sceneManager->createMetaTriangleSelector();
  return collisionSelector;
}

irr::core::position2di positionToScreen(f32 x, f32 y, f32 z) {
  const SGvEngine& engine = gvEngine();
  return engine.sceneManager->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(
      irr::core::vector3df(x, y, z), engine.sceneManager->getActiveCamera());
}

int createCameraState() { return 0; }

void destroyCameraState() {
  if (collisionSelector) collisionSelector->drop();
  collisionSelector = nullptr;
}

}  // namespace gv
