// Depth of field, blur pass: a line blur across the picture in layer 0 (colour in rgb, the
// circle of confusion from DofCocPhysical/DofCocArtist in alpha) along the direction `angle`
// (radians). The renderer runs it twice, at 0 and at 60
// degrees, so that a point spreads over a sheared parallelogram: the two-pass take on the
// separable polygonal bokeh (a hexagon made of line blurs along its edge directions).
//
// Gather as scatter: every tap within DOF_MAX_RADIUS pixels contributes when its own circle of
// confusion reaches the pixel, with the energy of a disc spread over its diameter
// (1 / (2r + 1)), so a uniform region averages evenly and a sharp pixel keeps its value. A tap
// farther away than the pixel (a larger stored circle of confusion, see DofCommon.hlsli)
// cannot reach further than the pixel's own blur: a blurred background does not spill over a
// sharp object in front of it, while a blurred foreground does spill over what lies behind.
// The taps lie 1.5 pixels apart and are filtered, so each one averages the pixels around it.
// The pixel's own circle of confusion is kept in alpha for the second run. The depth in layer
// 5 is not read again: the stored circle of confusion orders the pixels by depth.
/*
[GAVO_BEGIN]
//title Depth of field: blur
//subject Engine resource
// float angle : 0 : pixel
// float radiusScale : 1 : pixel
// float2 PixelSize : PixelSize : pixel
// texture 0 : : clamp_to_edge noMipMap
[GAVO_END]
*/
#include "DofCommon.hlsli"

// Taps on either side of the pixel and the distance between them, in pixels.
#define TAPS 8
#define TAP_SPACING (DOF_MAX_RADIUS / TAPS)

float angle;
float radiusScale;
float2 PixelSize;

float radiusOf(float stored) {
  return min(storedRadius(stored) * DOF_MAX_RADIUS * max(radiusScale, 0), DOF_MAX_RADIUS);
}

// A tap at distance t with radius r covers the pixel by how far r reaches past t (soft over
// one tap spacing), its energy spread over its diameter.
float tapWeight(float r, float t) {
  return saturate((r - t) / TAP_SPACING + 1) / (2 * r + 1);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float4 centre = tex2D(Source, at);
  float centreRadius = radiusOf(centre.a);
  float2 stepUv = float2(cos(angle), sin(angle)) * PixelSize * TAP_SPACING;

  float weight = tapWeight(centreRadius, 0);
  float3 sum = centre.rgb * weight;
  float total = weight;
  for (int i = 1; i <= TAPS; ++i) {
    float t = i * TAP_SPACING;
    for (int side = -1; side <= 1; side += 2) {
      float4 tap = tex2D(Source, at + stepUv * (i * side));
      float r = radiusOf(tap.a);
      if (tap.a > centre.a) r = min(r, centreRadius);
      float w = tapWeight(r, t);
      sum += tap.rgb * w;
      total += w;
    }
  }
  return float4(sum / total, centre.a);
}
