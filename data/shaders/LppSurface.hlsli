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
float Translucency;
float Bump;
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
#ifdef USE_TEX_TRANSLUCENCY
sampler2D TexTranslucency;
#endif
#ifdef USE_TEX_NORMAL
sampler2D TexNormal;
#endif
#if defined(USE_TEX_REFLECCUBE) || defined(USE_NODECUBEMAP)
#define SURFACE_REFLECTS_CUBE
samplerCUBE TexReflection;
#endif

// The second UV set comes in TEXCOORD1 (meshes with two sets of coordinates) or, on meshes
// with tangents, in the binormal's x and y (TEXCOORD2); USE_UV2_TEX_<channel> makes a channel's
// texture read it.
#if defined(USE_UV2) || defined(USE_UV2INTEX2)
#define SURFACE_HAS_UV2
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_COLOR)
#define UV_COLOR uv2
#else
#define UV_COLOR uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_LUMINOSITY)
#define UV_LUMINOSITY uv2
#else
#define UV_LUMINOSITY uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_DIFFUSE)
#define UV_DIFFUSE uv2
#else
#define UV_DIFFUSE uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_SPECULAR)
#define UV_SPECULAR uv2
#else
#define UV_SPECULAR uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_GLOSSINESS)
#define UV_GLOSSINESS uv2
#else
#define UV_GLOSSINESS uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_REFLECTIVITY)
#define UV_REFLECTIVITY uv2
#else
#define UV_REFLECTIVITY uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_TRANSPARENCY)
#define UV_TRANSPARENCY uv2
#else
#define UV_TRANSPARENCY uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_TRANSLUCENCY)
#define UV_TRANSLUCENCY uv2
#else
#define UV_TRANSLUCENCY uv
#endif
#if defined(SURFACE_HAS_UV2) && defined(USE_UV2_TEX_NORMAL)
#define UV_NORMAL uv2
#else
#define UV_NORMAL uv
#endif

// A normal map tilts the normal in the tangent frame of the mesh (its tangent vertices), or,
// with USE_COMPTANGENT, in a frame built from the screen-space derivatives of the position and
// the texture coordinates.
#if defined(USE_TEX_NORMAL) && !defined(USE_COMPTANGENT)
#define SURFACE_MESH_TANGENTS
#endif

struct VsOut {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
  float4 clip : TEXCOORD1;
  float3 viewNormal : TEXCOORD2;
  float viewDepth : TEXCOORD3;
  float3 worldPos : TEXCOORD4;
  float3 worldNormal : TEXCOORD5;
#ifdef SURFACE_HAS_UV2
  float2 uv2 : TEXCOORD6;
#endif
#if defined(SURFACE_MESH_TANGENTS)
  float4 viewTangent : TEXCOORD7;  // w: +1 or -1, the side the binormal lies on
#elif defined(USE_TEX_NORMAL)
  float3 viewPos : TEXCOORD7;
#endif
};

VsOut vs_main(float4 position : POSITION, float3 normal : NORMAL, float2 uv : TEXCOORD0
#if defined(USE_UV2INTEX2)
              , float2 uv2 : TEXCOORD2
#elif defined(USE_UV2)
              , float2 uv2 : TEXCOORD1
#endif
#ifdef SURFACE_MESH_TANGENTS
              , float3 tangent : TANGENT
#ifndef USE_UV2INTEX2
              , float3 binormal : BINORMAL
#endif
#endif
) {
  VsOut o;
  o.position = mul(WorldViewProj, position);
  o.clip = o.position;
  o.uv = uv;
  o.viewNormal = mul((float3x3)WorldView, normal);
  o.viewDepth = mul(WorldView, position).z;
  o.worldPos = mul(World, position).xyz;
  o.worldNormal = mul((float3x3)World, normal);
#ifdef SURFACE_HAS_UV2
  o.uv2 = uv2;
#endif
#if defined(SURFACE_MESH_TANGENTS)
#ifdef USE_UV2INTEX2
  const float side = 1;  // the binormal carries the second UV set
#else
  const float side = dot(cross(normal, tangent), binormal) < 0 ? -1 : 1;
#endif
  o.viewTangent = float4(mul((float3x3)WorldView, tangent), side);
#elif defined(USE_TEX_NORMAL)
  o.viewPos = mul(WorldView, position).xyz;
#endif
  return o;
}

float channel(float value, float2 uv, sampler2D map) {
  return value * tex2D(map, uv).r;
}

float surfaceGlossiness(VsOut i) {
#ifdef USE_TEX_GLOSSINESS
  return channel(Glossiness, i.UV_GLOSSINESS, TexGlossiness);
#else
  return Glossiness;
#endif
}

// How much light from behind passes through the surface (0 without USE_TRANSLUCENCY).
float surfaceTranslucency(VsOut i) {
#if defined(USE_TEX_TRANSLUCENCY)
  return channel(Translucency, i.UV_TRANSLUCENCY, TexTranslucency);
#elif defined(USE_TRANSLUCENCY)
  return Translucency;
#else
  return 0;
#endif
}

#ifdef USE_TEX_NORMAL
// Rows: the view-space directions in which u and v grow, and the normal.
float3x3 tangentFrame(VsOut i, float3 n) {
#ifdef SURFACE_MESH_TANGENTS
  // A mesh whose coordinates do not grow across a face has no tangent: the map's z alone.
  float3 t = i.viewTangent.xyz - n * dot(n, i.viewTangent.xyz);
  t *= rsqrt(max(dot(t, t), 1e-20));
  return float3x3(t, cross(n, t) * i.viewTangent.w, n);
#else
  // Solves dp = T du + B dv over the pixel's two screen steps. The sign makes it hold for
  // either direction of the screen's y.
  float3 dp1 = ddx(i.viewPos), dp2 = ddy(i.viewPos);
  float2 duv1 = ddx(i.UV_NORMAL), duv2 = ddy(i.UV_NORMAL);
  float3 dp2perp = cross(dp2, n), dp1perp = cross(n, dp1);
  float handed = dot(n, cross(dp1, dp2)) < 0 ? -1 : 1;
  float3 t = (dp2perp * duv1.x + dp1perp * duv2.x) * handed;
  float3 b = (dp2perp * duv1.y + dp1perp * duv2.y) * handed;
  float scale = rsqrt(max(max(dot(t, t), dot(b, b)), 1e-20));
  return float3x3(t * scale, b * scale, n);
#endif
}
#endif

// The view-space normal; a normal map (x along u, y along v, z out of the surface) tilts it,
// its tilt scaled by the Bump value.
float3 surfaceNormal(VsOut i) {
  float3 n = normalize(i.viewNormal);
#ifdef USE_TEX_NORMAL
  float3 mapped = tex2D(TexNormal, i.UV_NORMAL).xyz * 2 - 1;
  mapped.xy *= Bump;
  n = normalize(mul(mapped, tangentFrame(i, n)));
#endif
  return n;
}

// The lit colour of the surface and its opacity.
float4 shadeSurface(VsOut i) {
  float3 base = BaseColor;
  float diffuse = Diffuse, specularity = Specularity, luminosity = Luminosity;
  float reflectivity = Reflectivity, transparency = Transparency;
#ifdef USE_TEX_COLOR
  base *= tex2D(TexColor, i.UV_COLOR).rgb;
#endif
#ifdef USE_TEX_DIFFUSE
  diffuse = channel(diffuse, i.UV_DIFFUSE, TexDiffuse);
#endif
#ifdef USE_TEX_SPECULAR
  specularity = channel(specularity, i.UV_SPECULAR, TexSpecular);
#endif
#ifdef USE_TEX_LUMINOSITY
  luminosity = channel(luminosity, i.UV_LUMINOSITY, TexLuminosity);
#endif
#ifdef USE_TEX_REFLECTIVITY
  reflectivity = channel(reflectivity, i.UV_REFLECTIVITY, TexReflectivity);
#endif
#ifdef USE_TEX_TRANSPARENCY
  transparency = channel(transparency, i.UV_TRANSPARENCY, TexTransparency);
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
