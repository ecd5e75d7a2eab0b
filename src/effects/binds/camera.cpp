/*
 * Feeds shader constants from the scene's active camera: its position, far-plane corners, clip
 * distances, field of view, focal length and the rays through the viewport's four corners. getBind
 * matches the semantic exactly against a fixed table and keeps the chosen enum in the first
 * user-data number. At each draw, write reads that number back, fetches the active camera again,
 * fills one 24-float buffer through farCorners or cornerRays, and uploads it.
 */
#include <ICameraSceneNode.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SViewFrustum.h>

#include <cmath>
#include <cstdio>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::core::vector3df;
using irr::scene::ICameraSceneNode;
using irr::scene::ISceneManager;

enum ECameraValue : s32 {
  ECV_VIEW_POSITION,
  ECV_FAR_CORNERS_WORLD,
  ECV_FAR_CORNERS,
  ECV_Z_FAR,
  ECV_Z_NEAR,
  ECV_FOV,
  ECV_FOCAL_LENGTH,
  ECV_LINE_STARTS_ENDS,
  ECV_LINE_ENDS,
};
struct SCameraSemantic {
  const char* Name;
  ECameraValue Value;
};
// Names are compared whole, not by prefix, so FrustrumFarCorners never also matches
// FrustrumFarCornersWorld.
const SCameraSemantic kSemantics[] = {
    {"ViewPosition", ECV_VIEW_POSITION},
    {"FrustrumFarCornersWorld", ECV_FAR_CORNERS_WORLD},
    {"FrustrumFarCorners", ECV_FAR_CORNERS},
    {"ZFarValue", ECV_Z_FAR},
    {"ZNearValue", ECV_Z_NEAR},
    {"Fov", ECV_FOV},
    {"FocalLength", ECV_FOCAL_LENGTH},
    {"LineStartsEnds", ECV_LINE_STARTS_ENDS},
    {"LineEnds", ECV_LINE_ENDS},
};

// Far-left-up, far-right-up, far-left-down, far-right-down, 3 floats each.
void farCorners(const ICameraSceneNode& camera, bool inView, f32* out) {
  // out must hold 12 floats, with corner i at out[3*i].
  const irr::scene::SViewFrustum* frustum = camera.getViewFrustum();
  vector3df corners[4] = {frustum->getFarLeftUp(), frustum->getFarRightUp(),
                          frustum->getFarLeftDown(), frustum->getFarRightDown()};
  for (int i = 0; i < 4; ++i) {
    // Only the FrustrumFarCorners semantic asks for view space; the World variant keeps the
    // frustum's world-space points.
    if (inView) camera.getViewMatrix().transformVect(corners[i]);
    putVector(out + 3 * i, corners[i]);
  }
}

// The rays from the camera through the viewport's upper-left, upper-right, lower-left and
// lower-right corners: 4 starts then 4 ends, 3 floats each.
void cornerRays(ISceneManager& scene, ICameraSceneNode* camera, f32* out) {
  // The corners are the driver's current viewport in pixels, so a viewport smaller than the screen
  // gives the rays through that sub-rectangle.
  const irr::core::rect<s32>& viewport = scene.getVideoDriver()->getViewPort();
  const irr::core::position2di corners[4] = {
      viewport.UpperLeftCorner,
      {viewport.LowerRightCorner.X, viewport.UpperLeftCorner.Y},
      {viewport.UpperLeftCorner.X, viewport.LowerRightCorner.Y},
      viewport.LowerRightCorner};
  for (int i = 0; i < 4; ++i) {
    const irr::core::line3df ray =
        scene.getSceneCollisionManager()->getRayFromScreenCoordinates(corners[i], camera);
    putVector(out + 3 * i, ray.start);
    // Ends go in the second half, with ray i's end at out[12+3*i], so out needs 24 floats.
    putVector(out + 12 + 3 * i, ray.end);
  }
}

// By name the structure's members, by register its eight vectors in member order.
void writeLineStartsEnds(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                         const f32* rays) {
  // A register-bound constant takes all eight 3-float vectors in one write, the starts before the
  // ends.
  if (constant.Register >= 0) {
    writeVectors(services, constant, rays, 3, 8);
    return;
  }
  char name[48];
  for (int i = 0; i < 8; ++i) {
    // Builds the names LineStartsEnds.LineStarts0 to LineStartsEnds.LineEnds3; for i = 5 the name
    // is LineStartsEnds.LineEnds1.
    std::snprintf(name, sizeof name, "LineStartsEnds.%s%d", i < 4 ? "LineStarts" : "LineEnds",
                  i % 4);
    writeByName(services, constant.Stage, name, rays + 3 * i, 3);
  }
}

class CGvEffectBindCamera final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindCamera(ISceneManager* scene)
      : CGvEffectBindFamily("CGvEffectBindCamera"), scene_(scene) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    for (const SCameraSemantic& known : kSemantics) {
      if (semanticOf(constant) != known.Name) continue;
      userData.Value[0] = known.Value;
      return handledBy(write);
    }
    // The empty result declines the constant, so later families in the builder's order can try it.
    return {};
  }

 private:
  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    ISceneManager* scene = static_cast<CGvEffectBindCamera*>(bind)->scene_;
    ICameraSceneNode* camera = scene->getActiveCamera();
    // Without an active camera nothing is written for this draw.
    if (!camera) return;
    // 24 floats fit the largest case, the eight corner-ray vectors; zeroing leaves unused
    // components at 0.
    f32 value[24] = {};
    switch (userData.Value[0]) {
      case ECV_VIEW_POSITION:
        putVector(value, camera->getAbsolutePosition());
        // w = 1 so the position works as a homogeneous point.
        value[3] = 1;
        return writeFloats(services, constant, value, 4);
      case ECV_FAR_CORNERS_WORLD:
      case ECV_FAR_CORNERS:
        farCorners(*camera, userData.Value[0] == ECV_FAR_CORNERS, value);
        return writeVectors(services, constant, value, 3, 4);
      case ECV_Z_FAR: value[0] = camera->getFarValue(); break;
      case ECV_Z_NEAR: value[0] = camera->getNearValue(); break;
      case ECV_FOV: value[0] = camera->getFOV(); break;
      // getFOV is in radians, so a FOV of pi/2 gives 1 / tan(pi/4) = 1.
      case ECV_FOCAL_LENGTH: value[0] = 1.0f / std::tan(camera->getFOV() / 2); break;
      case ECV_LINE_STARTS_ENDS:
        cornerRays(*scene, camera, value);
        return writeLineStartsEnds(services, constant, value);
      // Only ECV_LINE_ENDS reaches here: all rays are computed, but only the four ends from value
      // + 12 are written.
      default:
        cornerRays(*scene, camera, value);
        return writeVectors(services, constant, value + 12, 3, 4);
    }
    // The scalar cases break out of the switch to share this one-float write.
    writeFloats(services, constant, value, 1);
  }

  ISceneManager* scene_;
};

}  // namespace

IGvEffectBind* createEffectBindCamera(const SGvEffectBindSources& sources) {
  return new CGvEffectBindCamera(sources.Device->getSceneManager());
}

}  // namespace gv::binds
