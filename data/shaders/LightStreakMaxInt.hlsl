// The start of the light streaks: the picture halved, keeping of the four source texels around
// each target pixel the brightest part above the threshold, so that small highlights survive.
//   Threshold  subtracted from every channel; what stays above 0 streaks
/*
[GAVO_BEGIN]
//title Light streak bright pass
//subject Engine resource
// float Threshold : 0 : pixel
// float2 SourceSize : Texture[0].Size : pixel
[GAVO_END]
*/

float Threshold;

#include "PostSourceSize.hlsli"

float3 bright(float2 at) {
  return max(tex2D(Source, at).rgb - Threshold, float3(0, 0, 0));
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float2 texel = sourceTexel();
  float2 low = texel * 0.5, high = 1 - texel * 0.5;
  float3 m = bright(clamp(at + texel * float2(-0.5, -0.5), low, high));
  m = max(m, bright(clamp(at + texel * float2(0.5, -0.5), low, high)));
  m = max(m, bright(clamp(at + texel * float2(-0.5, 0.5), low, high)));
  m = max(m, bright(clamp(at + texel * float2(0.5, 0.5), low, high)));
  return float4(m, 1);
}
