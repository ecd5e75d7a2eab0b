// Shared by the light pre-pass shaders: where a pixel lies on the screen and in view space,
// and how the buffers encode normals and depth.
//
// Screen positions are taken from the clip position (passed on as a texture coordinate) rather
// than VPOS. Render targets hold their picture bottom row first, so the texture coordinate of
// a screen position is the clip position mapped to 0..1 on both axes, u to the right and v up.

float2 screenUv(float4 clip) {
  return clip.xy / clip.w * 0.5 + 0.5;
}

// The view-space point on the camera ray through a screen position, at view depth z.
// projection: the camera's projection (only its diagonal scale terms are read).
float3 viewPosition(float4 clip, float z, float4x4 projection) {
  float2 ndc = clip.xy / clip.w;
  return float3(ndc.x / projection[0][0], ndc.y / projection[1][1], 1) * z;
}

// The normal buffer's alpha holds the glossiness (0..1) plus twice the translucency in 15 steps,
// so a surface that lets no light through keeps its glossiness exactly.
float4 encodeNormal(float3 viewNormal, float gloss, float translucency) {
  return float4(viewNormal * 0.5 + 0.5, saturate(gloss) * 0.999 + 2 * round(saturate(translucency) * 15));
}

float decodeGloss(float4 encoded) {
  return saturate(encoded.a - 2 * floor(encoded.a / 2));
}

float decodeTranslucency(float4 encoded) {
  return floor(encoded.a / 2) / 15;
}

// Zero where nothing was drawn (the depth clear writes a zero normal).
float3 decodeNormal(float4 encoded) {
  float3 n = encoded.xyz * 2 - 1;
  float len = length(n);
  return len > 0.5 ? n / len : float3(0, 0, 0);
}

// Glossiness 0..1 as a Blinn-Phong exponent 2..2048.
float specularPower(float gloss) {
  return exp2(10 * saturate(gloss) + 1);
}

// Additive passes draw with a blend material that discards fragments whose alpha is 0 (the
// material renderer's alpha test): their alpha is kept above 0 so that colour still adds up.
// The light buffer is a float target, where the alpha (the specular sum) stays as written, so
// its floor is tiny: every light adds it wherever it draws. The shafts may be drawn onto an
// 8-bit target, where the test sees the alpha as the target stores it, so their floor must
// survive that rounding (or truncation) or a shaft drawn to the screen would be lost.
float keptAlpha(float alpha) {
  return max(alpha, 1e-6);
}
float keptAlphaOn8Bits(float alpha) {
  return max(alpha, 1.5 / 255.0);
}
