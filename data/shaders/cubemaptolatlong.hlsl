// Unwraps a cube map (layer 0) into a latitude-longitude map: u runs once around the
// vertical axis, v from straight up (0) to straight down (1).
/*
[GAVO_BEGIN]
//title Cube map to latitude-longitude
//subject Engine resource
[GAVO_END]
*/

samplerCUBE Cube : register(s0);

#include "ScreenQuad.hlsli"

float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {
  float longitude = uv.x * 6.2831853;
  float latitude = uv.y * 3.1415927;
  float3 direction = float3(sin(latitude) * cos(longitude), cos(latitude), sin(latitude) * sin(longitude));
  return texCUBE(Cube, direction);
}
