// Adds a picture, scaled by Intensity, onto the target (the material blends one-to-one); a
// smaller picture is stretched over the target with bilinear filtering.
/*
[GAVO_BEGIN]
//title Compose up-sample
//subject Engine resource
// config baseMaterial : transparent_one_one
// float Intensity : 1 : pixel
// float2 SourceSize : Texture[0].Size : pixel
[GAVO_END]
*/

float Intensity;

#include "PostSourceSize.hlsli"

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  // Clamped half a texel in, so that the filter never wraps round to the opposite edge.
  float2 halfTexel = 0.5 * sourceTexel();
  float2 at = clamp(targetUv(uv), halfTexel, 1 - halfTexel);
  float3 colour = tex2D(Source, at).rgb * max(Intensity, 0);
  // The blend material drops fragments of alpha 0; the target's alpha stays as it was.
  return float4(max(colour, float3(0, 0, 0)), 1e-6);
}
