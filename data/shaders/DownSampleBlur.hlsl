// Halves a picture with a 4x4 box filter: four bilinear taps, each on the corner shared by four
// source texels, around the centre of the target pixel.
/*
[GAVO_BEGIN]
//title Down-sample blur
//subject Engine resource
// float2 SourceSize : Texture[0].Size : pixel
[GAVO_END]
*/

#include "PostSourceSize.hlsli"

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float2 texel = sourceTexel();
  float2 low = texel, high = 1 - texel;
  float4 sum = tex2D(Source, clamp(at + texel * float2(-1, -1), low, high));
  sum += tex2D(Source, clamp(at + texel * float2(1, -1), low, high));
  sum += tex2D(Source, clamp(at + texel * float2(-1, 1), low, high));
  sum += tex2D(Source, clamp(at + texel * float2(1, 1), low, high));
  return sum * 0.25;
}
