// The vertex stage of every full-screen pass: the screen quad's corners pass through unchanged
// with their texture coordinates (v runs down the quad; see the passes for how they read
// render targets, which hold their bottom row first).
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
