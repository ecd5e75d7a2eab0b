// Shared by the depth-of-field passes: the post passes' common part (PostCommon.hlsli) and how
// the circle of confusion is stored.
//
// The circle-of-confusion passes write the picture's colour in rgb and the blur radius in
// alpha, signed (negative in front of the focus, positive behind it) as a fraction of
// DOF_MAX_RADIUS pixels and stored as 0.5 + 0.5 x that fraction (0 the nearest widest blur,
// 0.5 sharp, 1 the farthest widest blur), so that an 8-bit work texture holds it as well as a
// float one. The stored value grows with the depth, so Dof.hlsl orders pixels by it without
// reading the depth again, and scales the radius by its radiusScale.

// The widest blur radius in pixels of the full-size picture.
#define DOF_MAX_RADIUS 12.0

#include "PostCommon.hlsli"

// The depth buffer holds 0 where nothing was drawn: that is the far background.
float sceneDepth(float stored) {
  return stored > 0 ? stored : 1e30;
}

// The stored circle of confusion of a blur radius (pixels) on the near or far side of the
// focus. A negative or NaN radius is sharp, a too wide one the widest.
float storedCoc(float radiusPixels, bool nearSide) {
  float r = radiusPixels / DOF_MAX_RADIUS;
  r = r >= 0 ? min(r, 1) : 0;
  return 0.5 + (nearSide ? -0.5 : 0.5) * r;
}

// The blur radius (in units of DOF_MAX_RADIUS) of a stored circle of confusion.
float storedRadius(float stored) {
  return abs(stored * 2 - 1);
}
