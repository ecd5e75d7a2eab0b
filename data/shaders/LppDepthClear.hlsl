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
sampler2D Source : register(s0);
#endif

struct VsOut {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
};

struct Buffers {
  float4 normal : COLOR0;
  float4 depth : COLOR1;
};

VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.position = position;
  o.uv = uv;
  return o;
}

#ifdef USE_TECH_COPY
float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  // The quad's v runs down the screen; render targets hold their bottom row first.
  return tex2D(Source, float2(uv.x, 1 - uv.y));
}
#else
Buffers ps_main(float2 uv : TEXCOORD0) {
  Buffers o;
  o.normal = float4(0.5, 0.5, 0.5, 0);
  o.depth = float4(0, 0, 0, 0);
  return o;
}
#endif
