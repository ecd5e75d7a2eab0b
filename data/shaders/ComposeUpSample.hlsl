// Adds a picture, scaled by Intensity, onto the target (the material blends one-to-one); a
// smaller picture is stretched over the target with bilinear filtering.
/*
[GAVO_BEGIN]
//title Compose up-sample
//subject Engine resource
// config baseMaterial : transparent_one_one
// float Intensity : 1 : pixel
[GAVO_END]
*/

sampler2D Source : register(s0);
float Intensity;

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
  float3 colour = tex2D(Source, float2(uv.x, 1 - uv.y)).rgb * max(Intensity, 0);
  // The blend material drops fragments of alpha 0; the target's alpha stays as it was.
  return float4(max(colour, float3(0, 0, 0)), 1e-6);
}
