// A point light's shaft: the light scattered towards the camera along each pixel's ray, inside
// the light's sphere and in front of the scene. The scattering falls off as 1 - d^2 / R^2 with
// the distance d from the light, integrated exactly along the ray, so no marching is needed.
/*
[GAVO_BEGIN]
//title Volumetric point light
//subject Engine resource
// config baseMaterial : transparent_one_one
// float4x4 WorldViewProjection : 0
// float4x4 ViewInv : ViewInverse : pixel
// float4x4 Proj : Projection : pixel
// float3 LightPosition : 0, 0, 0 : pixel
// float3 LightColor : 1, 1, 1 : pixel
// float LightRadius : 1 : pixel
// float LightPower : 1 : pixel
// float IntensityClamp : 1000000 : pixel
// texture DepthBuffer : DepthRTT : preset clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "LppCommon.hlsli"

float4x4 WorldViewProjection;
float4x4 ViewInv;
float4x4 Proj;
float3 LightPosition;
float3 LightColor;
float LightRadius;
float LightPower;
float IntensityClamp;
sampler2D DepthBuffer;

struct VsOut {
  float4 position : POSITION;
  float4 clip : TEXCOORD0;
};

VsOut vs_main(float4 position : POSITION) {
  VsOut o;
  o.position = mul(float4(position.xyz, 1), WorldViewProjection);
  o.clip = o.position;
  return o;
}

float4 ps_main(float4 clip : TEXCOORD0) : COLOR0 {
  float z = tex2D(DepthBuffer, screenUv(clip)).r;
  float reach = z > 0 ? z : 1e6;  // nothing drawn: the ray runs on
  // The ray in world space, parametrised by view depth s: point = eye + ray * s.
  float3 eye = mul(ViewInv, float4(0, 0, 0, 1)).xyz;
  float3 ray = mul((float3x3)ViewInv, viewPosition(clip, 1, Proj));
  float3 fromLight = eye - LightPosition;
  float radius = max(LightRadius, 0.001);
  float a = dot(ray, ray);
  float b = 2 * dot(ray, fromLight);
  float c = dot(fromLight, fromLight);
  float disc = b * b - 4 * a * (c - radius * radius);
  if (disc <= 0) discard;
  float root = sqrt(disc);
  float s0 = max((-b - root) / (2 * a), 0);
  float s1 = min((-b + root) / (2 * a), reach);
  if (s1 <= s0) discard;
  // Integral of 1 - (a s^2 + b s + c) / R^2 from s0 to s1, per unit of radius.
  float3 p1 = float3(s1, s1 * s1 / 2, s1 * s1 * s1 / 3);
  float3 p0 = float3(s0, s0 * s0 / 2, s0 * s0 * s0 / 3);
  float3 d = p1 - p0;
  float inside = d.x - (c * d.x + b * d.y + a * d.z) / (radius * radius);
  float amount = min(max(inside, 0) * sqrt(a) / radius * LightPower, IntensityClamp);
  return float4(LightColor * amount, keptAlphaOn8Bits(0));
}
