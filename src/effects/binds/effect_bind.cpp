/*
 * Maps parameter type codes to their float counts and lists the built-in families in the order the
 * builder tries them.
 */
#include "effects/binds/effect_bind.h"

#include "effects/binds/families.h"
#include "effects/defs/effect_def.h"

namespace gv {

irr::s32 gvFxTypeFloatCount(irr::s32 type) {
  switch (type) {
    case EPT_BOOL:
    case EPT_INT:
    case EPT_FLOAT: return 1;
    case EPT_FLOAT2: return 2;
    case EPT_FLOAT3: return 3;
    case EPT_FLOAT4: return 4;
    case EPT_FLOAT4X4: return 16;
    default: return 0;
  }
}

std::vector<IGvEffectBind*> createBuiltInEffectBinds(const SGvEffectBindSources& sources) {
  using namespace binds;
  // Order matters because the first family that accepts a constant wins; the fallback must stay
  // last, since it accepts any program-stage constant of a known type that has a stored value.
  return {createEffectBindTransform(sources),
          createEffectBindTime(sources),
          createEffectBindScreen(sources),
          createEffectBindLightwave(sources),
          createEffectBindLightwaveHV(sources),
          createEffectBindLightParams(sources),
          createEffectBindLight(sources),
          createEffectBindCamera(sources),
          createEffectBindNodeExt(sources),
          createEffectBindLastFrameInfo(sources),
          createEffectBindObject(sources),
          createEffectBindMaterial(sources),
          createEffectBindFallback()};
}

}  // namespace gv
