// Depth of field, first pass (artist's ranges): the picture in layer 0 with its circle of
// confusion in alpha, from the view depth in layer 5 ("DepthRTT") and three distances along
// the view axis: DofFocalRangeFocused is sharp, the blur grows linearly towards the camera
// until DofFocalRangeMin and away from it until DofFocalRangeMax, where it is widest
// (DOF_MAX_RADIUS pixels before Dof.hlsl scales it by radiusScale). Nothing drawn (depth 0)
// counts as beyond the far range. Ranges given in the wrong order are sorted, and an empty
// range blurs fully on its far side.
/*
[GAVO_BEGIN]
//title Depth of field: artist's circle of confusion
//subject Engine resource
// float DofFocalRangeMin : DofFocalRangeMin : pixel
// float DofFocalRangeFocused : DofFocalRangeFocused : pixel
// float DofFocalRangeMax : DofFocalRangeMax : pixel
// texture 0 : : clamp_to_edge filterPoint noMipMap
// texture 5 : : clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "DofCommon.hlsli"

float DofFocalRangeMin;
float DofFocalRangeFocused;
float DofFocalRangeMax;
sampler2D Depth : register(s5);

// 0 at the focused distance, 1 at and beyond either end of the range.
float blurAmount(float depth) {
  float focused = max(DofFocalRangeFocused, 0);
  float nearEnd = min(max(DofFocalRangeMin, 0), focused);
  float farEnd = max(DofFocalRangeMax, focused);
  float d = sceneDepth(depth);
  if (d < focused) return saturate((focused - d) / max(focused - nearEnd, 1e-6));
  return saturate((d - focused) / max(farEnd - focused, 1e-6));
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float depth = tex2D(Depth, at).r;
  bool nearSide = sceneDepth(depth) < DofFocalRangeFocused;
  return float4(tex2D(Source, at).rgb, storedCoc(blurAmount(depth) * DOF_MAX_RADIUS, nearSide));
}
