// Camera shader of first_light.gscn: darkens the frame towards its corners; the scene's
// "strength" channel closes the vignette in from 0 (none) to 1 (dark corners).
/*
[GAVO_BEGIN]
//title Vignette
//subject Camera shader of the first_light scene
//comments Darkens the finished frame towards its corners by the scene's strength.
// float strength : 0 : pixel
// texture SceneMap : Color : clamp linear
[GAVO_END]
*/

float strength;
sampler2D SceneMap;

struct VS_OUTPUT {
  float4 Position : POSITION;
  float2 TexCoord : TEXCOORD0;
};

VS_OUTPUT vs_main(float4 position : POSITION, float2 texCoord : TEXCOORD0) {
  VS_OUTPUT output;
  output.Position = position;
  output.TexCoord = texCoord;
  return output;
}

float4 ps_main(float2 texCoord : TEXCOORD0) : COLOR0 {
  float4 color = tex2D(SceneMap, texCoord);
  float distance = length(texCoord - 0.5) * 1.41421356;
  color.rgb *= 1.0 - strength * smoothstep(0.35, 1.0, distance);
  return color;
}
