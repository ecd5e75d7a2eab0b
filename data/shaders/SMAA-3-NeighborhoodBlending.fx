// Morphological anti-aliasing, pass 3 of 3: neighbourhood blending. Mixes each pixel of the
// source (layer 0) with its neighbours by the blending weights of pass 2 (layer 5): the
// pixel's own weights towards its top and left neighbours, and those its right and bottom
// neighbours keep towards it. The stronger direction wins: horizontal (left and right) or
// vertical (top and bottom), and the two sides of it mix by their weights. Every read is of
// whole pixels (unfiltered reads cost least on a software rasteriser). Coordinates are
// target texture coordinates, as in pass 1.
/*
[GAVO_BEGIN]
//title Anti-aliasing neighbourhood blending
//subject Engine resource
// texture ColorTex : : clamp_to_edge noMipMap filterPoint
// texture BlendTex : : clamp_to_edge noMipMap filterPoint
// float4 RtMetrics : 0, 0, 0, 0 : pixel
[GAVO_END]
*/

sampler2D ColorTex : register(s0);
sampler2D BlendTex : register(s5);
#include "SmaaCommon.hlsli"

float4 colourAt(float2 texcoord, float2 offsetPixels) {
  return tex2Dlod(ColorTex, float4(texcoord + offsetPixels * RtMetrics.xy, 0, 0));
}

float4 weightsAt(float2 texcoord, float2 offsetPixels) {
  return tex2Dlod(BlendTex, float4(texcoord + offsetPixels * RtMetrics.xy, 0, 0));
}

float4 ps_main(float2 texcoord : TEXCOORD0) : COLOR0 {
  float4 own = weightsAt(texcoord, float2(0, 0));
  // Towards the right, bottom, left and top neighbours.
  float4 weights = float4(weightsAt(texcoord, float2(1, 0)).a, weightsAt(texcoord, float2(0, 1)).g, own.b, own.r);
  bool horizontal = max(weights.x, weights.z) > max(weights.y, weights.w);
  float2 side = horizontal ? weights.xz : weights.yw;
  float2 axis = horizontal ? float2(1, 0) : float2(0, 1);
  float4 colour = colourAt(texcoord, float2(0, 0));
  float4 next = lerp(colour, colourAt(texcoord, axis), side.x);
  float4 previous = lerp(colour, colourAt(texcoord, -axis), side.y);
  float total = side.x + side.y;
  return total > 0 ? (side.x * next + side.y * previous) / total : colour;
}
