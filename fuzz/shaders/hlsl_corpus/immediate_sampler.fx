// The immediate sampler form: states in braces right after the sampler's name.
texture NoiseMap;
sampler2D Noise : register(s1) {
  Texture = <NoiseMap>;
  MinFilter = Linear;
  AddressU = Wrap;
};
samplerCUBE Sky { Texture = <NoiseMap>; };

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(Noise, uv) + texCUBE(Sky, float3(uv, 1));
}
