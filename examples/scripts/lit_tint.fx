// A textured surface lit by one point light of the scene and tinted by a colour constant.
/*
[GAVO_BEGIN]
//title Lit tint
//subject Example surface effect
//comments The colour texture of the surface, lit by light 1 of the scene and tinted.
// config baseMaterial : solid
// float4x4 WorldViewProj : WorldViewProjection
// float4x4 World : World
// float4 LightPosition : LightPos1 : pixel
// float4 LightColour : LightDiffuse1 : pixel
// float4 Ambient : LightAmbient0 : pixel
// float4 Tint : 1, 1, 1, 1 : color pixel
// texture ColorMap : Color : repeat trilinear srgb
[GAVO_END]
*/

float4x4 WorldViewProj;
float4x4 World;
float4 LightPosition;
float4 LightColour;
float4 Ambient;
float4 Tint;
sampler2D ColorMap;

struct VS_OUTPUT {
  float4 Position : POSITION;
  float2 TexCoord : TEXCOORD0;
  float3 Normal : TEXCOORD1;
  float3 WorldPosition : TEXCOORD2;
};

VS_OUTPUT vs_main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord : TEXCOORD0) {
  VS_OUTPUT output;
  output.Position = mul(WorldViewProj, position);
  output.TexCoord = texCoord;
  output.Normal = mul((float3x3)World, normal);
  output.WorldPosition = mul(World, position).xyz;
  return output;
}

float4 ps_main(VS_OUTPUT input) : COLOR0 {
  float3 toLight = normalize(LightPosition.xyz - input.WorldPosition);
  float diffuse = saturate(dot(normalize(input.Normal), toLight));
  float3 light = Ambient.rgb + LightColour.rgb * diffuse;
  float4 color = tex2D(ColorMap, input.TexCoord) * Tint;
  return float4(color.rgb * light, color.a);
}
