// Shared by the full-screen post passes that read a picture from layer 0: the vertex stage,
// the picture's sampler, and where a quad position reads a render target.
#include "ScreenQuad.hlsli"

sampler2D Source : register(s0);

// The quad's v runs down the screen; render targets hold their bottom row first.
float2 targetUv(float2 quadUv) {
  return float2(quadUv.x, 1 - quadUv.y);
}
