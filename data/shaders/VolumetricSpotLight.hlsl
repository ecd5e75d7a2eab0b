// A spot light's shaft, marched along each pixel's ray inside the light's cone and in front of
// the scene. The cone is tested in its own space (apex at the origin, opening along +Z, radius
// 1 at length 1) through invConeTransform; that cone is 1.1 times as wide as the light's, so the
// march also covers the soft edge. Every sample is lit as the light lights a surface there: the
// spot's fall-off between its inner and outer cone and the attenuation 1 - d^2/R^2 over its
// range, as the point light's shaft. QUALITY_1 ... QUALITY_4 march more steps; USE_SHADOW
// darkens the shaft behind shadow casters; USE_PROJIMAGE colours it with the light's projection
// image.
/*
[GAVO_BEGIN]
//title Volumetric spot light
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
// float LightTanThetaSqr : 1 : pixel
// float LightConeBase : 0 : pixel
// float SoftEdgeRatio : 0 : pixel
// float4x4 invConeTransform : 0 : pixel
//GAVO_PP:D:SHADOW:// float4x4 LightWorldViewProj : 0 : pixel
//GAVO_PP:U:SHADOW://GAVO_PP:D:PROJIMAGE:// float4x4 LightWorldViewProj : 0 : pixel
//GAVO_PP:D:SHADOW:// float ShadowMaxD : 1 : pixel
//GAVO_PP:D:SHADOW:// texture ShadowMap
//GAVO_PP:D:PROJIMAGE:// texture ProjectionImage
// texture DepthBuffer : DepthRTT : preset clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "LppCommon.hlsli"

#if defined(QUALITY_4)
#define STEPS 64
#elif defined(QUALITY_3)
#define STEPS 48
#elif defined(QUALITY_2)
#define STEPS 32
#elif defined(QUALITY_1)
#define STEPS 24
#else
#define STEPS 16
#endif

float4x4 WorldViewProjection;
float4x4 ViewInv;
float4x4 Proj;
float3 LightPosition;
float3 LightColor;
float LightRadius;
float LightPower;
float IntensityClamp;
float LightTanThetaSqr;
float LightConeBase;
float SoftEdgeRatio;
float4x4 invConeTransform;
#if defined(USE_SHADOW) || defined(USE_PROJIMAGE)
float4x4 LightWorldViewProj;
#endif
#ifdef USE_SHADOW
float ShadowMaxD;
sampler2D ShadowMap;
#endif
#ifdef USE_PROJIMAGE
sampler2D ProjectionImage;
#endif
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

// Where the ray p + d t lies inside the box around the unit cone, clipped to [t0, t1].
float2 boxSpan(float3 p, float3 d, float t0, float t1) {
  float3 lo = float3(-1, -1, 0), hi = float3(1, 1, 1);
  float3 inv = 1 / (abs(d) > 1e-6 ? d : 1e-6);
  float3 a = (lo - p) * inv, b = (hi - p) * inv;
  float3 near3 = min(a, b), far3 = max(a, b);
  return float2(max(t0, max(near3.x, max(near3.y, near3.z))), min(t1, min(far3.x, min(far3.y, far3.z))));
}

// The light that reaches a world-space point from the light (shadow and projection image).
float3 lightAt(float3 world) {
  float3 colour = float3(1, 1, 1);
#if defined(USE_SHADOW) || defined(USE_PROJIMAGE)
  float4 lightClip = mul(float4(world, 1), LightWorldViewProj);
  float2 uv = screenUv(lightClip);
#ifdef USE_SHADOW
  if (tex2Dlod(ShadowMap, float4(uv, 0, 0)).r < lightClip.w / max(ShadowMaxD, 0.0001) - 0.001) colour = 0;
#endif
#ifdef USE_PROJIMAGE
  colour *= tex2Dlod(ProjectionImage, float4(uv, 0, 0)).rgb;
#endif
#endif
  return colour;
}

// How much of the spot's light reaches a cone-space point: 1 inside the inner cone, 0 outside the
// outer one. The cone-space radius is measured against the shaft's width there (the cone base
// widens the shaft near the apex) and stands for the angle the light's cone is built from.
float spotFactor(float3 q) {
  float tanOuter = sqrt(max(LightTanThetaSqr, 0));
  float outer = atan(tanOuter);
  float inner = outer * (1 - saturate(SoftEdgeRatio));
  float width = lerp(saturate(LightConeBase), 1, q.z);
  float tanAngle = length(q.xy) / max(width, 1e-4) * tan(min(outer * 1.1, 1.56));
  float cosAngle = rsqrt(1 + tanAngle * tanAngle);
  float cosOuter = cos(outer), cosInner = cos(inner);
  return saturate((cosAngle - cosOuter) / max(cosInner - cosOuter, 0.0001));
}

float4 ps_main(float4 clip : TEXCOORD0) : COLOR0 {
  float z = tex2D(DepthBuffer, screenUv(clip)).r;
  float reach = z > 0 ? z : 1e6;
  float3 eye = mul(ViewInv, float4(0, 0, 0, 1)).xyz;
  float3 ray = mul((float3x3)ViewInv, viewPosition(clip, 1, Proj));
  float3 p = mul(float4(eye, 1), invConeTransform).xyz;
  float3 d = mul(float4(ray, 0), invConeTransform).xyz;
  float2 span = boxSpan(p, d, 0, reach);
  if (span.y <= span.x) discard;
  float stepLength = (span.y - span.x) / STEPS;
  float radius = max(LightRadius, 0.001);
  float3 sum = 0;
  for (int i = 0; i < STEPS; ++i) {
    float t = span.x + (i + 0.5) * stepLength;
    float3 q = p + d * t;
    float3 world = eye + ray * t;
    float3 offset = world - LightPosition;
    float lit = spotFactor(q) * saturate(1 - dot(offset, offset) / (radius * radius));
    if (q.z > 0 && lit > 0) sum += lightAt(world) * lit;
  }
  // Per unit of the light's range, as the point light's shaft.
  float amount = stepLength * sqrt(dot(ray, ray)) / radius * LightPower;
  return float4(min(LightColor * sum * amount, IntensityClamp), keptAlphaOn8Bits(0));
}
