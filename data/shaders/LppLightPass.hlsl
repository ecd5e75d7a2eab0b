// One light of the light pre-pass, drawn over its screen-space volume (or the whole screen)
// and added into the light buffer: rgb the diffuse light, alpha the specular intensity.
//   USE_DISTANT, USE_POINT, USE_SPOTLIGHT  the kind of light;
//   USE_SHADOW with one of USE_SH0 ... USE_SH32  a spot light's shadow map, filtered over
//   1 (SH0), 2x2 (SH1) or 12 samples spread over 2 to 32 texels (SH2 ... SH32).
/*
[GAVO_BEGIN]
//title Light pre-pass light
//subject Engine resource
// config baseMaterial : transparent_one_one
// float4x4 WorldViewProjection : 0
// float4x4 Proj : Projection : pixel
// float3 LightColor : 1, 1, 1 : pixel
//GAVO_PP:U:DISTANT:// float3 LightPosition : 0, 0, 0 : pixel
//GAVO_PP:U:DISTANT:// float InvLightRadiusSqr : 1 : pixel
//GAVO_PP:U:POINT:// float3 LightDirection : 0, 0, 1 : pixel
//GAVO_PP:D:SPOTLIGHT:// float2 SpotlightAngles : 1, 0.7 : pixel
//GAVO_PP:D:SHADOW:// float4x4 ShadowWorldViewProj : 0 : pixel
//GAVO_PP:D:SHADOW:// float ShadowMaxD : 1 : pixel
//GAVO_PP:D:SHADOW:// float3 ShadowColor : 0, 0, 0 : pixel
//GAVO_PP:D:SHADOW:// float2 ShadowMapSize : 512, 512 : pixel
//GAVO_PP:D:SHADOW:// float ShadowEpsilon : 0.00005 : pixel
//GAVO_PP:D:SHADOW:// texture ShadowMap
// texture NormalBuffer : NormalRTT : preset clamp_to_edge filterPoint noMipMap
// texture DepthBuffer : DepthRTT : preset clamp_to_edge filterPoint noMipMap
[GAVO_END]
*/
#include "LppCommon.hlsli"

float4x4 WorldViewProjection;
float4x4 Proj;
float3 LightColor;
#ifndef USE_DISTANT
float3 LightPosition;
float InvLightRadiusSqr;
#endif
#ifndef USE_POINT
float3 LightDirection;
#endif
#ifdef USE_SPOTLIGHT
float2 SpotlightAngles;
#endif
#ifdef USE_SHADOW
float4x4 ShadowWorldViewProj;
float ShadowMaxD;
float3 ShadowColor;
float2 ShadowMapSize;
float ShadowEpsilon;
sampler2D ShadowMap;
#endif
sampler2D NormalBuffer;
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

#ifdef USE_SHADOW
// 1 where the point is lit, 0 where a caster hides it from the light.
float shadowTap(float2 uv, float depth) {
  return tex2D(ShadowMap, uv).r + ShadowEpsilon >= depth ? 1.0 : 0.0;
}

float visibility(float3 viewPos) {
  float4 lightClip = mul(float4(viewPos, 1), ShadowWorldViewProj);
  if (lightClip.w <= 0) return 1;
  float2 uv = screenUv(lightClip);
  if (any(uv < 0) || any(uv > 1)) return 1;
  float depth = lightClip.w / max(ShadowMaxD, 0.0001);
  float2 texel = 1.0 / ShadowMapSize;
#if defined(USE_SH0)
  return shadowTap(uv, depth);
#elif defined(USE_SH1)
  float sum = 0;
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) sum += shadowTap(uv + (float2(x, y) - 0.5) * texel, depth);
  return sum / 4;
#else
#if defined(USE_SH2)
  const float spread = 2;
#elif defined(USE_SH4)
  const float spread = 4;
#elif defined(USE_SH8)
  const float spread = 8;
#elif defined(USE_SH16)
  const float spread = 16;
#else
  const float spread = 32;
#endif
  const float2 disc[12] = {float2(-0.326, -0.406), float2(-0.840, -0.074), float2(-0.696, 0.457),
                           float2(-0.203, 0.621),  float2(0.962, -0.195),  float2(0.473, -0.480),
                           float2(0.519, 0.767),   float2(0.185, -0.893),  float2(0.507, 0.064),
                           float2(0.896, 0.412),   float2(-0.322, -0.933), float2(-0.792, -0.598)};
  float sum = 0;
  for (int i = 0; i < 12; ++i) sum += shadowTap(uv + disc[i] * spread * texel, depth);
  return sum / 12;
#endif
}
#endif

float4 ps_main(float4 clip : TEXCOORD0) : COLOR0 {
  float2 uv = screenUv(clip);
  float z = tex2D(DepthBuffer, uv).r;
  float4 encoded = tex2D(NormalBuffer, uv);
  float3 n = decodeNormal(encoded);
  if (z <= 0 || dot(n, n) == 0) discard;
  float3 pos = viewPosition(clip, z, Proj);

#ifdef USE_DISTANT
  float3 toLight = -normalize(LightDirection);
  float attenuation = 1;
#else
  float3 offset = LightPosition - pos;
  float distanceSqr = dot(offset, offset);
  float3 toLight = offset * rsqrt(max(distanceSqr, 1e-8));
  float attenuation = saturate(1 - distanceSqr * InvLightRadiusSqr);
  attenuation *= attenuation;
#endif
#ifdef USE_SPOTLIGHT
  float cosAngle = dot(-toLight, normalize(LightDirection));
  attenuation *= saturate((cosAngle - SpotlightAngles.y) / max(SpotlightAngles.x - SpotlightAngles.y, 0.0001));
#endif
  // Light from behind reaches the front of a translucent surface.
  float cosine = dot(n, toLight);
  float nDotL = saturate(cosine);
  float3 light = LightColor * (nDotL + decodeTranslucency(encoded) * saturate(-cosine)) * attenuation;
#ifdef USE_SHADOW
  light *= lerp(ShadowColor, float3(1, 1, 1), visibility(pos));
#endif
  float3 halfway = normalize(toLight + normalize(-pos));
  float specular = pow(saturate(dot(n, halfway)), specularPower(decodeGloss(encoded))) * (nDotL > 0 ? 1 : 0);
  return float4(light, keptAlpha(specular * dot(light, float3(0.299, 0.587, 0.114))));
}
