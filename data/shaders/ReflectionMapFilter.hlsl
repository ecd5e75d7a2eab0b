// Reflection-map filter. Each draw fills one mip level (and, for cubes, one face) of a
// reflection map from the source in layer 1. Built three ways:
//   no macro                        the source and the level are latitude-longitude maps;
//   USE_REFLECCUBE                  the source is a cube, read at the level's own mip level;
//   USE_REFLECCUBE and USE_SEAMLESS the source is the level above (a cube without mip maps), and
//                                   each texel averages the 3x3 directions around its own, so
//                                   face edges blend with their neighbour faces.
/*
[GAVO_BEGIN]
//title Reflection-map filter
//subject Engine resource
// float MipLevel : 0 : pixel
// float Face : 0 : pixel
[GAVO_END]
*/

float MipLevel;
float Face;
#ifdef USE_REFLECCUBE
samplerCUBE Source : register(s1);
#else
sampler2D Source : register(s1);
#endif

#include "ScreenQuad.hlsli"

// The direction of face texel coordinates st (0..1) in the cube-face layout +X, -X, +Y, -Y,
// +Z, -Z. The rendered level is read back bottom row first, so t runs against the quad's v.
float3 faceDirection(float face, float2 st) {
  float a = st.x * 2 - 1;
  float b = st.y * 2 - 1;
  if (face < 0.5) return float3(1, -b, -a);
  if (face < 1.5) return float3(-1, -b, a);
  if (face < 2.5) return float3(a, 1, b);
  if (face < 3.5) return float3(a, -1, -b);
  if (face < 4.5) return float3(a, -b, 1);
  return float3(-a, -b, -1);
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
#ifdef USE_REFLECCUBE
  float2 st = float2(uv.x, 1 - uv.y);
#ifdef USE_SEAMLESS
  // One texel of this level, in face coordinates: the level is half the size of the source.
  float2 texel = float2(ddx(st.x), ddy(st.y));
  float4 sum = 0;
  for (int y = -1; y <= 1; ++y)
    for (int x = -1; x <= 1; ++x)
      sum += texCUBElod(Source, float4(normalize(faceDirection(Face, st + float2(x, y) * texel * 0.5)), 0));
  return sum / 9;
#else
  return texCUBElod(Source, float4(normalize(faceDirection(Face, st)), MipLevel));
#endif
#else
  return tex2Dlod(Source, float4(uv.x, 1 - uv.y, 0, MipLevel));
#endif
}
