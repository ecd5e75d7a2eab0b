// Shared by the depth-of-field passes: the full-screen quad, how a screen position reads a
// render target, and how the circle of confusion is stored.
//
// The circle-of-confusion passes write the picture's colour in rgb and the blur radius in
// alpha, as a fraction of DOF_MAX_RADIUS pixels (0 sharp, 1 the widest blur), so that an
// 8-bit work texture holds it as well as a float one. Dof.hlsl reads it back and scales it by
// its radiusScale.

// The widest blur radius in pixels of the full-size picture.
#define DOF_MAX_RADIUS 12.0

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

// The quad's v runs down the screen; render targets hold their bottom row first.
float2 targetUv(float2 quadUv) {
  return float2(quadUv.x, 1 - quadUv.y);
}

// The depth buffer holds 0 where nothing was drawn: that is the far background.
float sceneDepth(float stored) {
  return stored > 0 ? stored : 1e30;
}

// A stored radius in 0..1; anything else (negative, NaN) is sharp, too wide is the widest.
float storedRadius(float radiusPixels) {
  float r = radiusPixels / DOF_MAX_RADIUS;
  return r >= 0 ? min(r, 1) : 0;
}
