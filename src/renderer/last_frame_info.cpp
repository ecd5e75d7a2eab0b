#include "renderer/last_frame_info.h"

#include <algorithm>
#include <cmath>

namespace gv {

using irr::core::matrix4;
using irr::core::vector3df;

CGvLastFrameInfo::CGvLastFrameInfo(irr::video::IVideoDriver* driver, std::function<irr::u32()> clockMs,
                                   const IGvSceneTimeSource* sceneTime)
    : driver_(driver), clockMs_(std::move(clockMs)), sceneTimeSource_(sceneTime) {}

void CGvLastFrameInfo::update() {
  const irr::u32 now = clockMs_();
  const irr::u32 duration = lastClock_ ? now - lastClock_ : 0;
  lastClock_ = now;

  ringCount_ = std::min(ringCount_ + 1, kRingSize);
  ringTotal_ = ringTotal_ + duration - ring_[ringPosition_];
  ring_[ringPosition_] = duration;
  ringPosition_ = (ringPosition_ + 1) % kRingSize;
  averageFrameTime_ = static_cast<irr::f32>(ringTotal_) / (static_cast<irr::f32>(ringCount_) * 1000.0f);
  // No duration known yet: no rate rather than an infinite one that effects would read.
  frameRate_ = averageFrameTime_ > 0 ? 1.0f / averageFrameTime_ : 0.0f;

  projection_ = driver_->getTransform(irr::video::ETS_PROJECTION);
  view_ = driver_->getTransform(irr::video::ETS_VIEW);
  sceneTime_ = sceneTimeSource_ ? sceneTimeSource_->getSceneTime() : 0;
  restart_ = false;
}

namespace {

vector3df cameraPosition(const matrix4& view) {
  matrix4 camera;
  if (!view.getInverse(camera)) return vector3df(0, 0, 0);
  return camera.getTranslation();
}

vector3df viewDirection(const matrix4& view) {
  vector3df direction(0, 0, 1);
  view.rotateVect(direction);
  return direction;
}

}  // namespace

bool CGvLastFrameInfo::isCameraCut(const matrix4& view, irr::f32 maxDistance, irr::f32 maxAngleDegrees) const {
  if (restart_) return true;
  if (cameraPosition(view).getDistanceFromSQ(cameraPosition(view_)) > maxDistance * maxDistance) return true;
  const vector3df a = viewDirection(view), b = viewDirection(view_);
  const irr::f32 lengths = a.getLength() * b.getLength();
  if (lengths <= 0) return true;
  const irr::f32 cosine = std::clamp(a.dotProduct(b) / lengths, -1.0f, 1.0f);
  return std::fabs(std::acos(cosine) * irr::core::RADTODEG) > maxAngleDegrees;
}

std::unique_ptr<IGvLastFrameInfo> createLastFrameInfo(irr::IrrlichtDevice* device,
                                                      const IGvSceneTimeSource* sceneTime) {
  irr::ITimer* timer = device->getTimer();
  return std::make_unique<CGvLastFrameInfo>(device->getVideoDriver(), [timer] { return timer->getRealTime(); },
                                            sceneTime);
}

}  // namespace gv
