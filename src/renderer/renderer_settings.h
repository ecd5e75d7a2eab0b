#pragma once
// The settings the advanced renderers read every frame, copied from the engine context's
// render settings (which scene playback and script commands set).
#include <irrTypes.h>

namespace gv {

// The frame's render settings, copied from the engine context before every frame.
struct SGvRendererSettings {
  irr::s32 DepthOfFieldOn = 0;
  irr::f32 FocalDistance = 0;
  irr::f32 FStop = 0;
  irr::f32 AdvancedDepthOfField = 0;  // 1 or 0
  irr::f32 FocalRangeMin = 0;
  irr::f32 FocalRangeMax = 0;
  irr::f32 FocalRangeFocused = 0;
  irr::f32 RadiusScale = 0;
  irr::s32 GlowOn = 0;
  irr::f32 GlowIntensity = 0;
  irr::f32 GlowRadius = 0;
  irr::f32 GlowSurfaceIntensity = 1.f;
  irr::u8 StreakOn = 0;
  irr::u8 BloomOn = 0;
  irr::f32 BloomThreshold = 0;
  irr::f32 BloomIntensity = 0;
  irr::s32 AmbientOcclusionOn = 0;
  irr::f32 AmbientOcclusion[4] = {0, 0, 0, 0};  // reach, max depth decline, aliasing epsilon, multiplier
  irr::s32 ShadowsOn = 0;
  irr::f32 ShadowEpsilon = 0;
  irr::s32 FurtherSwitch = 0;
  irr::f32 FurtherValues[3] = {0, 0, 0};
  irr::s32 GammaOn = 0;
  irr::s32 AaLocation = 1;
  irr::s32 Baking = 0;  // 1 while a cube map is rendered
};

struct SGvStreakSettings {
  irr::f32 Threshold = 0;
  irr::f32 Intensity = 1.8f;
  irr::f32 AngleDegrees = 0;
  irr::f32 Tint[3] = {0, 0.5f, 1.f};
  irr::f32 One = 1.f;
  irr::f32 Attenuation = 0.5f;
};

struct SGvAntiAliasSettings {
  irr::s32 Mode = 0;
  irr::s32 Jitter = 0;
  irr::s32 Blending = 0;
  irr::f32 BlendingWeight = 0;
  irr::s32 VelocityLimitOn = 0;
  irr::f32 VelocityLimit = 0;
};

}  // namespace gv
