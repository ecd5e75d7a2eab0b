// An array cast as an initialiser and a constructor as assignment target.
float4 Weights;

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  float w[4] = (float[4])Weights;
  float a, b;
  float2(a, b) = uv * 2;
  return float4(w[0] + w[3], a, b, 1);
}
