// The LightWave surface as the light pre-pass draws it: channel values times their textures,
// lit by the light buffer. Included by Lpp.hlsl (solid) and Forward.hlsl (transparent), whose
// declaration blocks name the same parameters.
#include "LppCommon.hlsli"

float4x4 WorldViewProj;
float4x4 WorldView;
float4x4 World;
float3 ViewPos;
float3 BaseColor;
float Diffuse;
float Specularity;
float Glossiness;
float Luminosity;
float Reflectivity;
float Transparency;
float3 Ambient;  // the scene's ambient light, which the light buffer does not hold
sampler2D LightBuffer;
#ifdef USE_TEX_COLOR
sampler2D TexColor;
#endif
#ifdef USE_TEX_DIFFUSE
sampler2D TexDiffuse;
#endif
#ifdef USE_TEX_SPECULAR
sampler2D TexSpecular;
#endif
#ifdef USE_TEX_GLOSSINESS
sampler2D TexGlossiness;
#endif
#ifdef USE_TEX_LUMINOSITY
sampler2D TexLuminosity;
#endif
#ifdef USE_TEX_REFLECTIVITY
sampler2D TexReflectivity;
#endif
#ifdef USE_TEX_TRANSPARENCY
sampler2D TexTransparency;
#endif
#if defined(USE_TEX_REFLECCUBE) || defined(USE_NODECUBEMAP)
#define SURFACE_REFLECTS_CUBE
samplerCUBE TexReflection;
#endif

struct VsOut {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 clip : TEXCOORD1;
  float3 viewNormal : TEXCOORD2;
  float viewDepth : TEXCOORD3;
  float3 worldPos : TEXCOORD4;
  float3 worldNormal : TEXCOORD5;
};

VsOut vs_main(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0) {
  VsOut o;
  o.position = mul(WorldViewProj, position);
  o.clip = o.position;
  o.uv = uv;
  o.viewNormal = mul((float3x3)WorldView, normal);
  o.viewDepth = mul(WorldView, position).z;
  o.worldPos = mul(World, position).xyz;
  o.worldNormal = mul((float3x3)World, normal);
  return o;
}

float channel(float value, float2 uv, sampler2D map) {
  return value * tex2D(map, uv).r;
}

float surfaceGlossiness(float2 uv) {
#ifdef USE_TEX_GLOSSINESS
  return channel(Glossiness, uv, TexGlossiness);
#else
  return Glossiness;
#endif
}

// The lit colour of the surface and its opacity.
float4 shadeSurface(VsOut i) {
  float3 base = BaseColor;
  float diffuse = Diffuse, specularity = Specularity, luminosity = Luminosity;
  float reflectivity = Reflectivity, transparency = Transparency;
#ifdef USE_TEX_COLOR
  base *= tex2D(TexColor, i.uv).rgb;
#endif
#ifdef USE_TEX_DIFFUSE
  diffuse = channel(diffuse, i.uv, TexDiffuse);
#endif
#ifdef USE_TEX_SPECULAR
  specularity = channel(specularity, i.uv, TexSpecular);
#endif
#ifdef USE_TEX_LUMINOSITY
  luminosity = channel(luminosity, i.uv, TexLuminosity);
#endif
#ifdef USE_TEX_REFLECTIVITY
  reflectivity = channel(reflectivity, i.uv, TexReflectivity);
#endif
#ifdef USE_TEX_TRANSPARENCY
  transparency = channel(transparency, i.uv, TexTransparency);
#endif
  float4 light = tex2D(LightBuffer, screenUv(i.clip));
  float3 colour = base * (diffuse * (light.rgb + Ambient) + luminosity) + specularity * light.a;
#ifdef SURFACE_REFLECTS_CUBE
  float3 n = normalize(i.worldNormal);
  float3 r = reflect(normalize(i.worldPos - ViewPos), n);
  colour = lerp(colour, texCUBE(TexReflection, r).rgb, saturate(reflectivity));
#endif
  return float4(colour, saturate(1 - transparency));
}
