// Shared by the three anti-aliasing passes: the target's metrics and the vertex stage, which
// hands the pixel program the target's texture coordinates (render targets hold their bottom
// row first, so v is flipped here once for every read of the pass).
float4 RtMetrics;  // 1 / width, 1 / height, width, height of the target

struct VsOut {
  float4 position : POSITION;
  float2 texcoord : TEXCOORD0;
};

VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.position = position;
  o.texcoord = float2(uv.x, 1 - uv.y);
  return o;
}
