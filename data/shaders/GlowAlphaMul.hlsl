// What glows: the colour times the glow mask the surfaces leave in alpha, plus, with bloom on,
// the part of the colour above the bloom threshold times the bloom intensity. With bloom off
// the renderer sets the threshold to 100000 and the intensity to 0.
/*
[GAVO_BEGIN]
//title Glow source
//subject Engine resource
// float BloomThreshold : BloomThreshold : pixel
// float BloomIntensity : BloomIntensity : pixel
[GAVO_END]
*/

float BloomThreshold;
float BloomIntensity;

#include "PostCommon.hlsli"

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float4 c = tex2D(Source, targetUv(uv));
  float3 colour = max(c.rgb, float3(0, 0, 0));
  float3 glow = colour * saturate(c.a);
  float3 bloom = max(colour - BloomThreshold, float3(0, 0, 0)) * max(BloomIntensity, 0);
  return float4(glow + bloom, 1);
}
