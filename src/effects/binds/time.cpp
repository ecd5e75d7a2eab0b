/*
 * Binds elapsed seconds to Time, Time0_X and TimeScene. The writers read the clock each time a
 * constant is written and convert milliseconds to seconds, so 2500 ms writes 2.5.
 */
#include <ITimer.h>
#include <IrrlichtDevice.h>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

// Seconds: the device timer's for "Time" and "Time0_X", the scene's for "TimeScene". The
// scene time comes from the scene manager extension; without it "TimeScene" is declined.
class CGvEffectBindTime final : public CGvEffectBindFamily {
 public:
  CGvEffectBindTime(irr::ITimer* timer, const IGvSceneTimeSource* sceneTime)
      : CGvEffectBindFamily("CGvEffectBindTime"), timer_(timer), sceneTime_(sceneTime) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData&) override {
    const std::string_view semantic = semanticOf(constant);
    // Both names get the same device time value.
    if (semantic == "Time" || semantic == "Time0_X") return handledBy(writeDeviceTime);
    // Declined when no scene time source exists, leaving the name to other families.
    if (semantic == "TimeScene" && sceneTime_) return handledBy(writeSceneTime);
    return {};
  }

 private:
  static void writeDeviceTime(IGvEffectBind* bind, IMaterialRendererServices* services,
                              const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    const f32 seconds = static_cast<CGvEffectBindTime*>(bind)->timer_->getTime() / 1000.0f;
    writeFloats(services, constant, &seconds, 1);
  }
  static void writeSceneTime(IGvEffectBind* bind, IMaterialRendererServices* services,
                             const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    const f32 seconds = static_cast<CGvEffectBindTime*>(bind)->sceneTime_->getSceneTime() / 1000.0f;
    writeFloats(services, constant, &seconds, 1);
  }

  irr::ITimer* timer_;
  const IGvSceneTimeSource* sceneTime_;
};

}  // namespace

IGvEffectBind* createEffectBindTime(const SGvEffectBindSources& sources) {
  // The device timer comes from the device, while the scene time source may be null.
  return new CGvEffectBindTime(sources.Device->getTimer(), sources.SceneTime);
}

}  // namespace gv::binds
