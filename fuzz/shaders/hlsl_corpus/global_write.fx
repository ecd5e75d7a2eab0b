// Functions writing to global constants: each run works on its own copy.
float4 Tint;
float Exposure = 1;

void brighten() {
  Exposure *= 2;
  Tint.a = 1;
}

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  brighten();
  return Tint * Exposure;
}
