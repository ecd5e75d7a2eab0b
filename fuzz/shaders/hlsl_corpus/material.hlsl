// Shader material fixture: one vertex program, and the pixel program that MODE selects. The
// quad drawn covers the view; WorldViewProj moves it over the right half.
#include "material/palette.hlsl"

float4x4 WorldViewProj;

struct VsOut {
  float4 pos : POSITION;
  float2 uv : TEXCOORD0;
  float4 wide : TEXCOORD1;
};

VsOut vsMain(float4 pos : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.pos = mul(pos, WorldViewProj);
  o.uv = uv;
  o.wide = float4(0.25, 0.5, 0.75, 1);
  return o;
}

#if MODE == MODE_TINT
float4 psMain() : COLOR0 { return Tint * Brightness; }
#elif MODE == MODE_PACKED
float Gain;
float Bias = 0.25;
float4 psMain() : COLOR0 { return float4(Gain, Bias, 0, 1); }
#elif MODE == MODE_ARRAY
float Weights[3];
float4 psMain() : COLOR0 { return float4(Weights[0], Weights[1], Weights[2], 1); }
#elif MODE == MODE_TEXTURE
sampler2D Diffuse : register(s1);
float4 psMain(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Diffuse, uv); }
#elif MODE == MODE_NARROW
float4 psMain(float2 wide : TEXCOORD1) : COLOR0 { return float4(wide, 0, 1); }
#elif MODE == MODE_VPOS
float4 psMain(float2 vpos : VPOS) : COLOR0 { return float4(vpos.x / 63, vpos.y / 63, 0, 1); }
#elif MODE == MODE_LIT
float3 LitInput;  // n_dot_l, n_dot_h, specular power
float4 psMain() : COLOR0 {
  float4 l = lit(LitInput.x, LitInput.y, LitInput.z);
  return float4(l.y, l.z, l.x - l.w, 1);
}
#elif MODE == MODE_MRT
struct PsOut {
  float4 first : COLOR0;
  float4 second : COLOR1;
};
PsOut psMain() {
  PsOut o;
  o.first = float4(1, 0, 0, 1);
  o.second = float4(0, 1, 0, 1);
  return o;
}
#endif
