// Clears the normal and depth buffers of the light pre-pass (a zero normal and depth 0 mark
// "nothing drawn here"). The technique "copy" copies the texture in layer 0 over the target.
/*
[GAVO_BEGIN]
//title Light pre-pass buffer clear
//subject Engine resource
// config techniques : copy
[GAVO_END]
*/

#ifdef USE_TECH_COPY
#include "PostCommon.hlsli"
#else
#include "ScreenQuad.hlsli"
#endif

struct Buffers {
  float4 normal : COLOR0;
  float4 depth : COLOR1;
};

#ifdef USE_TECH_COPY
float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(Source, targetUv(uv));
}
#else
Buffers ps_main(float2 uv : TEXCOORD0) {
  Buffers o;
  o.normal = float4(0.5, 0.5, 0.5, 0);
  o.depth = float4(0, 0, 0, 0);
  return o;
}
#endif
