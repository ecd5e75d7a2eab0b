// One direction of a separable Gaussian blur, scaled by an intensity. Two draws (horizontal,
// then vertical) blur in two dimensions.
//   Direction  (1, 0) horizontal, (0, 1) vertical
//   Radius     how far the blur reaches, in pixels of the half-size screen targets, whatever
//              the size of the texture blurred (so a level of 1/4 the size blurred with twice
//              the radius reaches as many of its own texels as the half level with the radius)
//   Intensity  multiplies the result
/*
[GAVO_BEGIN]
//title Gaussian blur
//subject Engine resource
// float2 Direction : 1, 0 : pixel
// float Radius : 1 : pixel
// float Intensity : 1 : pixel
// float2 ScreenSize : ScreenSize : pixel
// float2 SourceSize : Texture[0].Size : pixel
[GAVO_END]
*/

float2 Direction;
float Radius;
float Intensity;
float2 ScreenSize;

#include "PostSourceSize.hlsli"

// Taps on each side of the centre; the outermost one sits at the radius, two standard
// deviations out, so taps are half a standard deviation apart: close enough for a smooth
// result with bilinear filtering, few enough to stay cheap.
#define SIDE_TAPS 4

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float2 halfTexel = 0.5 * sourceTexel();
  float reach = max(Radius, 0) * 2 / max(ScreenSize.x, 1);
  float2 step = Direction * float2(reach, reach * ScreenSize.x / max(ScreenSize.y, 1)) / SIDE_TAPS;
  float4 sum = float4(0, 0, 0, 0);
  float weights = 0;
  for (int k = -SIDE_TAPS; k <= SIDE_TAPS; ++k) {
    float x = (float)k / SIDE_TAPS;
    float w = exp(-2 * x * x);
    sum += w * tex2D(Source, clamp(at + step * k, halfTexel, 1 - halfTexel));
    weights += w;
  }
  return sum / weights * max(Intensity, 0);
}
