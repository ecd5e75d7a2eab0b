// Morphological anti-aliasing, pass 1 of 3: luma edge detection. Marks in red the edge on a
// pixel's left side and in green the edge on its top side (1 where the luma steps by more
// than the threshold), and discards pixels without edges, so that only edge pixels reach the
// target and the stencil buffer. Local contrast adaptation drops an edge that is much weaker
// than the strongest edge around it (the eye sees only the stronger one).
//
// Coordinates are texture coordinates of the render targets (the pixel drawn at the quad's
// (u, v) is the texel at (u, 1 - v)): "left" is -x and "top" is -y in texture space.
/*
[GAVO_BEGIN]
//title Anti-aliasing edge detection
//subject Engine resource
// texture ColorTex : : clamp_to_edge noMipMap filterPoint
// float4 RtMetrics : 0, 0, 0, 0 : pixel
// float Threshold : 0.1 : pixel
// float ContrastAdaptation : 2.0 : pixel
[GAVO_END]
*/

sampler2D ColorTex : register(s0);
#include "SmaaCommon.hlsli"

float Threshold;
float ContrastAdaptation;

float lumaAt(float2 texcoord, float2 offset) {
  float3 rgb = tex2Dlod(ColorTex, float4(texcoord + offset * RtMetrics.xy, 0, 0)).rgb;
  return dot(rgb, float3(0.2126, 0.7152, 0.0722));
}

float4 ps_main(float2 texcoord : TEXCOORD0) : COLOR0 {
  float luma = lumaAt(texcoord, float2(0, 0));
  float lumaLeft = lumaAt(texcoord, float2(-1, 0));
  float lumaTop = lumaAt(texcoord, float2(0, -1));
  float2 delta = abs(luma - float2(lumaLeft, lumaTop));
  float2 edges = step(Threshold, delta);
  if (dot(edges, float2(1, 1)) == 0) discard;

  // The strongest step around the two edges: the pixel's other sides and the far sides of
  // the left and top neighbours.
  float deltaRight = abs(luma - lumaAt(texcoord, float2(1, 0)));
  float deltaBottom = abs(luma - lumaAt(texcoord, float2(0, 1)));
  float deltaLeftLeft = abs(lumaLeft - lumaAt(texcoord, float2(-2, 0)));
  float deltaTopTop = abs(lumaTop - lumaAt(texcoord, float2(0, -2)));
  float strongest = max(max(max(delta.x, delta.y), max(deltaRight, deltaBottom)), max(deltaLeftLeft, deltaTopTop));
  edges *= step(strongest, ContrastAdaptation * delta);
  if (dot(edges, float2(1, 1)) == 0) discard;
  return float4(edges, 0, 1);
}
