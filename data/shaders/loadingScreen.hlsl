// The engine's loading screen when no "loading.hlsl" is given: two bars crossed at 45 degrees
// whose fill grows outwards from the centre with the progress, fading in up to 100 % and out
// between 100 % and 120 %. Drawn on a quad whose corners are already in clip space.
float2 resolution;  // screen size in pixels
float progress;     // 1.0 is 100 %

float4 vs_main(float4 position : POSITION) : POSITION {
  return position;
}

// One arm: its outline adds to `outline`, its fill up to `reach` from the centre to `fill`.
void addArm(float2 q, float reach, inout float fill, inout float outline) {
  float x = abs(q.x);
  float y = abs(q.y);
  float edge = (x < 0.255 && y < 0.04) ? 1.0 : 0.0;
  if (x < 0.245 && y < 0.03) edge = 0.0;
  if (x < 0.03) edge = 0.0;
  outline += edge;
  fill += (x > 0.0 && x < 0.235 && x < reach && y < 0.02) ? 1.0 : 0.0;
}

float4 ps_main(float2 pixel : VPOS) : COLOR0 {
  float2 q = pixel / resolution - 0.5;
  q.y = q.y * resolution.y / resolution.x;
  q *= 1.5;
  const float c = 0.70710678;  // cos and sin of 45 degrees
  float reach = progress * 0.224 + 0.018;
  float fill = 0.0;
  float outline = 0.0;
  addArm(float2(c * q.x - c * q.y, c * q.x + c * q.y), reach, fill, outline);
  addArm(float2(c * q.x + c * q.y, -c * q.x + c * q.y), reach, fill, outline);
  float4 colour = float4(0, 0, 0, 0);
  if (outline != 0.0) colour = float4(1, 1, 1, 1);
  if (fill != 0.0) colour += lerp(float4(0.2, 0.5, 0.8, 1), float4(1, 1, 1, 1), saturate(pow(progress, 5.0)));
  colour *= min(1.0, progress);
  return lerp(colour, float4(0, 0, 0, 0), clamp((progress - 1.0) * 5.0, 0.0, 1.0));
}
