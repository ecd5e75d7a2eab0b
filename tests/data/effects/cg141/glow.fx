// The programs of glow.dae.
float4x4 WorldViewProj;
float Intensity;

float4 vsMain(float4 pos : POSITION) : POSITION {
  return mul(pos, WorldViewProj);
}

float4 psMain() : COLOR0 {
  return float4(1, 0.5, 0, 1) * Intensity;
}
