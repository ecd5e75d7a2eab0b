/*
Shows a texture over the whole screen.
[GAVO_BEGIN]
[GAVO_END]
*/
sampler2D Source : register(s0);

struct VsOut {
  float4 position : POSITION;
  float2 uv : TEXCOORD0;
};

VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.position = position;
  o.uv = uv;
  return o;
}

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return float4(tex2D(Source, uv).rgb, 1); }
