#pragma once
// What the previous frame used: its view and projection, its scene time and a moving average
// of the frame rate. Renderers ask it whether the camera cut since then (and reset temporal
// effects), temporal anti-aliasing reprojects with its matrices, and effects read it through
// the last-frame binds.
#include <irrlicht.h>

#include <functional>
#include <memory>

#include "effects/binds/bind_sources.h"

namespace gv {

class IGvLastFrameInfo : public IGvLastFrameSource {
 public:
  // Once per displayed frame, after it was drawn.
  virtual void update() = 0;
  // True after a restart, or when the camera of `view` moved further than maxDistance or
  // turned more than maxAngleDegrees from the last frame's.
  virtual bool isCameraCut(const irr::core::matrix4& view, irr::f32 maxDistance,
                           irr::f32 maxAngleDegrees) const = 0;
  virtual irr::s32 getSceneTime() const = 0;
  // The next frame does not continue the last one (a scene was shown).
  virtual void setRestart() = 0;
  virtual bool getRestart() const = 0;
};

class CGvLastFrameInfo final : public IGvLastFrameInfo {
 public:
  // `clockMs` is the frame clock (the device timer's real time); `sceneTime` may be null.
  CGvLastFrameInfo(irr::video::IVideoDriver* driver, std::function<irr::u32()> clockMs,
                   const IGvSceneTimeSource* sceneTime);

  void update() override;
  irr::f32 getFps() const override { return frameRate_; }
  const irr::core::matrix4& getProjection() const override { return projection_; }
  const irr::core::matrix4& getView() const override { return view_; }
  bool isCameraCut(const irr::core::matrix4& view, irr::f32 maxDistance,
                   irr::f32 maxAngleDegrees) const override;
  irr::s32 getSceneTime() const override { return sceneTime_; }
  void setRestart() override { restart_ = true; }
  bool getRestart() const override { return restart_; }

 private:
  static constexpr irr::u32 kRingSize = 30;

  irr::video::IVideoDriver* driver_;
  std::function<irr::u32()> clockMs_;
  const IGvSceneTimeSource* sceneTimeSource_;
  irr::core::matrix4 projection_;
  irr::core::matrix4 view_;
  irr::u32 lastClock_ = 0;
  irr::u32 ringPosition_ = 0;
  irr::u32 ringTotal_ = 0;
  irr::u32 ring_[kRingSize] = {};
  irr::u32 ringCount_ = 0;
  irr::f32 averageFrameTime_ = 0;
  irr::f32 frameRate_ = 0;
  irr::s32 sceneTime_ = 0;
  bool restart_ = true;
};

// The engine's last-frame record, on the device's timer.
std::unique_ptr<IGvLastFrameInfo> createLastFrameInfo(irr::IrrlichtDevice* device,
                                                      const IGvSceneTimeSource* sceneTime);

}  // namespace gv
