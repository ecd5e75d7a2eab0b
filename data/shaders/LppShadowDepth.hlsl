// Draws shadow casters into a spot light's shadow map: the light's view depth divided by its
// far value, so the map holds 0 at the light and 1 (the clear colour) at its reach.
/*
[GAVO_BEGIN]
//title Light pre-pass shadow depth
//subject Engine resource
// float4x4 WorldViewProj : WorldViewProjection
// float4x4 WorldView : WorldView
// float ShadowMaxD : 1 : pixel
[GAVO_END]
*/

float4x4 WorldViewProj;
float4x4 WorldView;
float ShadowMaxD;

struct VsOut {
  float4 position : POSITION;
  float depth : TEXCOORD0;
};

VsOut vs_main(float4 position : POSITION) {
  VsOut o;
  o.position = mul(WorldViewProj, position);
  o.depth = mul(WorldView, position).z;
  return o;
}

float4 ps_main(float depth : TEXCOORD0) : COLOR0 {
  return float4(depth / max(ShadowMaxD, 0.0001), 0, 0, 1);
}
