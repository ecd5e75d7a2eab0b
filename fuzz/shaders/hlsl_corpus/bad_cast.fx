// An array cast used as a value: not supported.
float4 Weights;

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  float w = ((float[4])Weights)[2];
  return w;
}
