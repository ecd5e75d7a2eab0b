// Temporal anti-aliasing: the current frame (layer 0) blended with the frames before it (the
// history, layer 5): lerp(history, current, Blend). Blend 1 keeps the current frame alone.
//   USE_REPROJ_CAMERA  the history is read where this pixel's surface lay in the last frame:
//                      its view-space point comes from the view depth (layer 1) and
//                      InvProjection, and CurrentToPrevious (the inverse of this frame's view,
//                      then the last frame's view and projection) carries it into the last
//                      frame's clip space. Where the background shows (depth 0) the point on
//                      the far plane is used. A point the last frame did not see keeps the
//                      current frame alone, and the history read is clamped to the colours
//                      around the pixel in the current frame, so that surfaces that come into
//                      view drag no ghost of what covered them.
//   USE_VLIMIT         with USE_REPROJ_CAMERA: a pixel that moved more than VLimit pixels since
//                      the last frame takes less history, none at twice the limit.
// The technique "copy" copies layer 0 over the target.
/*
[GAVO_BEGIN]
//title Temporal anti-aliasing blend
//subject Engine resource
// config techniques : copy
// float Blend : 1 : pixel
//GAVO_PP:D:REPROJ_CAMERA:// float4x4 InvProjection : 0 : pixel
//GAVO_PP:D:REPROJ_CAMERA:// float4x4 CurrentToPrevious : 0 : pixel
//GAVO_PP:D:REPROJ_CAMERA:// float2 TexelSize : 0, 0 : pixel
//GAVO_PP:D:VLIMIT:// float VLimit : 0 : pixel
[GAVO_END]
*/

sampler2D Current : register(s0);
sampler2D History : register(s5);
float Blend;
#ifdef USE_REPROJ_CAMERA
sampler2D DepthBuffer : register(s1);
float4x4 InvProjection;
float4x4 CurrentToPrevious;
float2 TexelSize;
#endif
#ifdef USE_VLIMIT
float VLimit;
#endif

struct VsOut {
  float4 position : POSITION;
  float2 ndc : TEXCOORD0;
};

VsOut vs_main(float4 position : POSITION) {
  VsOut o;
  o.position = position;
  o.ndc = position.xy / position.w;
  return o;
}

// Render targets hold their bottom row first: a screen position reads them at its clip
// position mapped to 0..1 (v up).
float2 targetUv(float2 ndc) {
  return ndc * 0.5 + 0.5;
}

#ifdef USE_REPROJ_CAMERA
// Where the surface seen at ndc lay in the last frame's picture; false when it was outside.
bool reproject(float2 ndc, float2 uv, out float2 historyUv) {
  float depth = tex2D(DepthBuffer, uv).r;
  float4 nearPoint = mul(float4(ndc, 0, 1), InvProjection);
  float4 farPoint = mul(float4(ndc, 1, 1), InvProjection);
  nearPoint.xyz /= nearPoint.w;
  farPoint.xyz /= farPoint.w;
  float3 viewPoint = farPoint.xyz;
  float span = farPoint.z - nearPoint.z;
  if (depth > 0 && abs(span) > 1e-6) viewPoint = lerp(nearPoint.xyz, farPoint.xyz, (depth - nearPoint.z) / span);
  float4 previous = mul(float4(viewPoint, 1), CurrentToPrevious);
  historyUv = uv;
  if (previous.w <= 1e-6) return false;
  float2 previousNdc = previous.xy / previous.w;
  historyUv = targetUv(previousNdc);
  return all(abs(previousNdc) <= 1);
}

// The history limited to the range of the current frame's 3x3 neighbourhood.
float4 clampToNeighbourhood(float4 history, float2 uv) {
  float4 low = tex2D(Current, uv);
  float4 high = low;
  for (int y = -1; y <= 1; ++y) {
    for (int x = -1; x <= 1; ++x) {
      float4 around = tex2D(Current, uv + float2(x, y) * TexelSize);
      low = min(low, around);
      high = max(high, around);
    }
  }
  return clamp(history, low, high);
}
#endif

#ifdef USE_TECH_COPY
float4 ps_main(float2 ndc : TEXCOORD0) : COLOR0 {
  return tex2D(Current, targetUv(ndc));
}
#else
float4 ps_main(float2 ndc : TEXCOORD0) : COLOR0 {
  float2 uv = targetUv(ndc);
  float4 current = tex2D(Current, uv);
  float weight = saturate(Blend);
#ifdef USE_REPROJ_CAMERA
  float2 historyUv;
  if (!reproject(ndc, uv, historyUv)) return current;
  float4 history = clampToNeighbourhood(tex2D(History, historyUv), uv);
#ifdef USE_VLIMIT
  float moved = length((historyUv - uv) / TexelSize);
  weight = lerp(weight, 1, saturate(moved / max(VLimit, 1e-4) - 1));
#endif
#else
  float4 history = tex2D(History, uv);
#endif
  // A history that went bad (a NaN from an earlier frame) would never leave again.
  if (any(isnan(history))) return current;
  return lerp(history, current, weight);
}
#endif
