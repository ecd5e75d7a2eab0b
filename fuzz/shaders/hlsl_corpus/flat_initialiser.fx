// Arrays of vectors initialised from a flat list of numbers.
sampler2D Source;
static const float2 kOffsets[4] = {
  -0.5, -0.5,  0.5, -0.5,
  -0.5,  0.5,  0.5,  0.5
};
float3 Weights[2] = { 0.25, 0.5, 0.25, 1, 1, 1 };

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  float4 sum = 0;
  for (int i = 0; i < 4; ++i) sum += tex2D(Source, uv + kOffsets[i] / 256.0);
  return sum * Weights[0].x + float4(Weights[1], 0);
}
