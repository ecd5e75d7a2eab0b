#pragma once
// The engine's one camera as scripts, scene loading and the demo drive it: its pose and
// flight through the ride camera animator, its range and field of view, its collision with
// the scene, and the camera render settings (depth of field, stereo) the renderer reads every
// frame. Operations act on the running engine. Main thread only.
#include <irrlicht.h>

#include <cstdint>

namespace gv {

using irr::f32;
using irr::s32;

// The stored pose of the ride animator. In the pose modes the camera takes it at once, and
// again on every frame.
void positionCamera(f32 x, f32 y, f32 z);
void rotateCamera(f32 x, f32 y, f32 z);  // degrees
// 1 flies with the cursor kept at the centre, 2 flies while the left button drags, any other
// value plays the stored pose.
void setCameraMode(s32 mode);
void setCameraMoveSpeed(f32 unitsPerMs);
void setCameraJumpSpeed(f32 speed);

// Near equal to far: 0.1 and 1000.
void setCameraRange(f32 nearPlane, f32 farPlane);
// The horizontal field of view in degrees, turned into the camera's vertical one for the
// screen's shape.
void setCameraFOV(f32 degrees);

void setCameraDOF(s32 on, f32 focalDistance, f32 fStop);
void setCameraAdvancedDOF(s32 on, f32 focalRangeMin, f32 focalRangeMax, f32 focalRangeFocused, f32 radiusScale);
void setCameraStereo(s32 on, f32 separation, s32 convergenceOn, f32 convergenceDistance);

// Collision of the camera with the triangles of the camera's collision selector: an ellipsoid
// of the radius, pulled down by the gravity, its centre `eye` units below the camera.
// Switching on again replaces the earlier settings.
void cameraCollisionOn(f32 radius, f32 gravity, f32 eye);
void cameraCollisionOff();
// The triangles the camera collides with; objects join it when their collision is switched
// on. Made on first use, released when the engine stops.
irr::scene::IMetaTriangleSelector* cameraCollisionSelector();

// Where a world point lands on the screen through the active camera, in pixels.
irr::core::position2di positionToScreen(f32 x, f32 y, f32 z);

// The engine's start and stop: a stop releases the collision selector.
int createCameraState();
void destroyCameraState();

}  // namespace gv
