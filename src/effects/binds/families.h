#pragma once
// The built-in bind families, created in the order the builder asks them.
#include "effects/binds/effect_bind.h"

namespace gv::binds {

// What every family shares: its name, and nothing to do per draw unless it says otherwise.
class CGvEffectBindFamily : public IGvEffectBind {
 public:
  explicit CGvEffectBindFamily(const char* name) : name_(name) {}
  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension*, irr::s32) override {
    return true;
  }
  const char* getFamilyName() const override { return name_; }

 private:
  const char* name_;
};

IGvEffectBind* createEffectBindTransform(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindTime(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindScreen(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindLightwave(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindLightwaveHV(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindLightParams(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindLight(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindCamera(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindNodeExt(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindLastFrameInfo(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindObject(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindMaterial(const SGvEffectBindSources& sources);
IGvEffectBind* createEffectBindFallback();

}  // namespace gv::binds
