// One pass of a light streak (Kawase's streak filter): each pixel gathers four samples along
// the direction, 4^(passn - 1) texels apart, weighted by attenuation^distance, so four passes
// reach 255 texels. As in the filter, the weights are not normalised: a pass gains up to four
// times the light, less as the samples spread (the renderer scales the streaks down when it
// adds them). The samples behind the first are tinted; samples outside the picture count as
// black.
//   direction    the streak's direction in texture space (x right, y up)
//   passn        1 to 4
//   colorize     the tint of the streak's tail (red, green, blue)
//   attenuation  the fall-off per texel, below 1
/*
[GAVO_BEGIN]
//title Light streak pass
//subject Engine resource
// float2 direction : 1, 0 : pixel
// float passn : 1 : pixel
// float3 colorize : 1, 1, 1 : pixel
// float attenuation : 0.95 : pixel
// float2 SourceSize : Texture[0].Size : pixel
[GAVO_END]
*/

float2 direction;
float passn;
float3 colorize;
float attenuation;

#include "PostSourceSize.hlsli"

#define SAMPLES 4

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float2 texel = sourceTexel();
  float spacing = pow(SAMPLES, clamp(passn, 1, 4) - 1);
  float a = clamp(attenuation, 0.001, 0.999);  // pow(0, 0) is undefined
  float3 tint = max(colorize, float3(0, 0, 0));
  float3 sum = float3(0, 0, 0);
  for (int s = 0; s < SAMPLES; ++s) {
    float away = spacing * s;
    float w = pow(a, away);
    float2 p = at + direction * texel * away;
    float inside = all(p >= 0) && all(p <= 1) ? 1 : 0;
    float3 tap = tex2D(Source, clamp(p, texel * 0.5, 1 - texel * 0.5)).rgb * inside;
    sum += w * (s == 0 ? tap : tap * tint);
  }
  // Stays within what a half-float target holds.
  return float4(min(sum, float3(65000, 65000, 65000)), 1);
}
