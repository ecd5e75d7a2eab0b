// Depth of field, first pass (physical camera): the picture in layer 0 with its circle of
// confusion in alpha, from the view depth in layer 5 ("DepthRTT") and the camera's focal
// distance and f-stop.
//
// Thin-lens model. The lens has the focal length f of a 35 mm camera (24 mm film height) with
// the camera's vertical field of view: f = FocalLength x 0.012 m, FocalLength being
// 1 / tan(fov / 2). Scene units are metres, as are the focal distance S and the view depth d.
// A point at depth d is imaged as a disc of diameter
//     c = f^2 / (N (S - f)) x |d - S| / d        (N the f-stop)
// on the film; in pixels that is c / 0.024 m x the target's height. Nothing drawn (depth 0) is
// infinitely far: |d - S| / d = 1. The f-stop is at least 0.5 and the focus lies beyond the
// focal length, so no value divides by zero; the radius is clamped to the widest blur.
/*
[GAVO_BEGIN]
//title Depth of field: physical circle of confusion
//subject Engine resource
// float FocalDistance : FocalDistance : pixel
// float FStop : FStop : pixel
// float FocalLength : FocalLength : pixel
// float2 TargetSize : TargetSize : pixel
// texture 0 : : clamp_to_edge filterPoint noMipMap
// texture 5 : : clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "DofCommon.hlsli"

#define FILM_HEIGHT 0.024
#define MIN_FSTOP 0.5

float FocalDistance;
float FStop;
float FocalLength;
float2 TargetSize;
sampler2D Depth : register(s5);

float radiusPixels(float depth) {
  float f = max(FocalLength, 0.01) * (FILM_HEIGHT * 0.5);
  float s = max(FocalDistance, f * 1.001 + 1e-4);
  float n = max(FStop, MIN_FSTOP);
  float ratio = depth > 0 ? abs(1 - s / depth) : 1;
  float diameter = f * f / (n * (s - f)) * ratio;
  return 0.5 * diameter / FILM_HEIGHT * TargetSize.y;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float2 at = targetUv(uv);
  float depth = tex2D(Depth, at).r;
  bool nearSide = depth > 0 && depth < FocalDistance;
  return float4(tex2D(Source, at).rgb, storedCoc(radiusPixels(depth), nearSide));
}
