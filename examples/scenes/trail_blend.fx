/*
Half the new frame, half the blend of the frames before: a moving object leaves a trail
that fades by half each frame.
[GAVO_BEGIN]
[GAVO_END]
*/
sampler2D Scene : register(s0);
sampler2D Trail : register(s1);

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

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  return float4(lerp(tex2D(Scene, uv).rgb, tex2D(Trail, uv).rgb, 0.5), 1);
}
