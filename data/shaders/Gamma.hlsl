// Linear light to sRGB: the picture in layer 0 encoded with the exact sRGB transfer curve
// (IEC 61966-2-1): 12.92 c up to c = 0.0031308, 1.055 c^(1/2.4) - 0.055 above, so linear 0.5
// becomes 0.7354. Values are clamped to 0..1 first; negative values and NaN become 0. Alpha is
// passed on, clamped the same way.
/*
[GAVO_BEGIN]
//title Gamma (linear to sRGB)
//subject Engine resource
// texture 0 : : clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/

#include "PostCommon.hlsli"

// Comparisons with NaN are false, so NaN takes the 0 branch.
float4 clamped(float4 c) {
  return c > 0 ? min(c, 1) : float4(0, 0, 0, 0);
}

float3 srgb(float3 c) {
  float3 low = c * 12.92;
  float3 high = 1.055 * pow(c, 1 / 2.4) - 0.055;
  return c <= 0.0031308 ? low : high;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float4 c = clamped(tex2D(Source, targetUv(uv)));
  return float4(srgb(c.rgb), c.a);
}
