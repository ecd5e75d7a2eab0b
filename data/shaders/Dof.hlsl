// Depth of field, blur pass: a line blur across the picture in layer 0 (colour in rgb, the
// circle of confusion from DofCocPhysical/DofCocArtist in alpha) along the direction `angle`
// (radians), reading the view depth in layer 5. The renderer runs it twice, at 0 and at 60
// degrees, so that a point spreads over a sheared parallelogram: the two-pass take on the
// separable polygonal bokeh (a hexagon made of line blurs along its edge directions).
//
// Gather as scatter: every tap within DOF_MAX_RADIUS pixels contributes when its own circle of
// confusion reaches the pixel, with the energy of a disc spread over its diameter
// (1 / (2r + 1)), so a uniform region averages evenly and a sharp pixel keeps its value. A tap
// farther away than the pixel cannot reach further than the pixel's own blur: a blurred
// background does not spill over a sharp object in front of it, while a blurred foreground
// does spill over what lies behind. The pixel's own circle of confusion is kept in alpha for
// the second run.
/*
[GAVO_BEGIN]
//title Depth of field: blur
//subject Engine resource
// float angle : 0 : pixel
// float radiusScale : 1 : pixel
// float2 PixelSize : PixelSize : pixel
// texture 0 : : clamp_to_edge noMipMap
// texture 5 : : clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "DofCommon.hlsli"

// Taps on either side, one pixel apart.
#define TAPS 12

float angle;
float radiusScale;
float2 PixelSize;
sampler2D Source : register(s0);
sampler2D Depth : register(s5);

float radiusOf(float stored) {
  return min(stored * DOF_MAX_RADIUS * max(radiusScale, 0), DOF_MAX_RADIUS);
}

// A tap at distance t with radius r covers the pixel by how far r reaches past t (soft over
// one pixel), its energy spread over its diameter.
float tapWeight(float r, float t) {
  return saturate(r - t + 1) / (2 * r + 1);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float4 centre = tex2D(Source, at);
  float centreRadius = radiusOf(centre.a);
  float centreDepth = sceneDepth(tex2D(Depth, at).r);
  float2 stepUv = float2(cos(angle), sin(angle)) * PixelSize * (DOF_MAX_RADIUS / TAPS);

  float weight = tapWeight(centreRadius, 0);
  float3 sum = centre.rgb * weight;
  float total = weight;
  for (int i = 1; i <= TAPS; ++i) {
    float t = i * (DOF_MAX_RADIUS / TAPS);
    for (int side = -1; side <= 1; side += 2) {
      float2 p = at + stepUv * (i * side);
      float4 tap = tex2D(Source, p);
      float r = radiusOf(tap.a);
      if (sceneDepth(tex2D(Depth, p).r) > centreDepth) r = min(r, centreRadius);
      float w = tapWeight(r, t);
      sum += tap.rgb * w;
      total += w;
    }
  }
  return float4(sum / total, centre.a);
}
