// The light pre-pass material for solid surfaces. The technique "depth" writes the view-space
// normal and glossiness (COLOR0) and the view depth (COLOR1); the default technique draws the
// surface lit by the light buffer, and with USE_OUTDEPTH writes the view depth to COLOR1 too.
// The lit colour's alpha is the glow mask: the surface's glow value times the scene's glow
// surface intensity, which the glow pass multiplies the colour by.
// The surface's macros (USE_TEX_COLOR, USE_TEX_REFLECCUBE, ...) select its textures.
/*
[GAVO_BEGIN]
//title Light pre-pass surface
//subject Engine resource
// config techniques : depth
// config baseMaterial : solid
// float4x4 WorldViewProj : WorldViewProjection
// float4x4 WorldView : WorldView
// float4x4 World : World
// float3 ViewPos : ViewPosition : pixel
// float3 BaseColor : Surface_BaseColor : pixel
// float Diffuse : Surface_Diffuse : pixel
// float Specularity : Surface_Specularity : pixel
// float Glossiness : Surface_Glossiness : pixel
// float Luminosity : Surface_Luminosity : pixel
// float Reflectivity : Surface_Reflectivity : pixel
// float Transparency : Surface_Transparency : pixel
// float Translucency : Surface_Translucency : pixel
// float Bump : Surface_Bump : pixel
// float3 Ambient : LightAmbient0 : pixel
// float GlowValue : Surface_GlowValue : pixel
// float GlowSurfaceIntensity : GlowSurfaceIntensity : pixel
// texture LightBuffer : LightRTT : preset clamp_to_edge filterPoint noMipMap
//GAVO_PP:D:TEX_COLOR:// texture TexColor : Color : srgb
//GAVO_PP:D:TEX_DIFFUSE:// texture TexDiffuse : Diffuse
//GAVO_PP:D:TEX_SPECULAR:// texture TexSpecular : Specularity
//GAVO_PP:D:TEX_GLOSSINESS:// texture TexGlossiness : Glossiness
//GAVO_PP:D:TEX_LUMINOSITY:// texture TexLuminosity : Luminosity
//GAVO_PP:D:TEX_REFLECTIVITY:// texture TexReflectivity : Reflectivity
//GAVO_PP:D:TEX_TRANSPARENCY:// texture TexTransparency : Transparency
//GAVO_PP:D:TEX_TRANSLUCENCY:// texture TexTranslucency : Translucency
//GAVO_PP:D:TEX_NORMAL:// texture TexNormal : Bump
//GAVO_PP:D:TEX_REFLECCUBE:// texture TexReflection : ReflectionImage : cube
//GAVO_PP:U:TEX_REFLECCUBE://GAVO_PP:D:NODECUBEMAP:// texture TexReflection : ReflectionImage : cube
[GAVO_END]
*/
#include "LppSurface.hlsli"

float GlowValue;
float GlowSurfaceIntensity;

float4 glowingSurface(VsOut i) {
  return float4(shadeSurface(i).rgb, saturate(GlowValue) * max(GlowSurfaceIntensity, 0));
}

#ifdef USE_TECH_DEPTH
struct Buffers {
  float4 normal : COLOR0;
  float4 depth : COLOR1;
};

Buffers ps_main(VsOut i) {
  Buffers o;
  o.normal = encodeNormal(surfaceNormal(i), surfaceGlossiness(i), surfaceTranslucency(i));
  o.depth = float4(i.viewDepth, 0, 0, 1);
  return o;
}
#elif defined(USE_OUTDEPTH)
struct Output {
  float4 colour : COLOR0;
  float4 depth : COLOR1;
};

Output ps_main(VsOut i) {
  Output o;
  o.colour = glowingSurface(i);
  o.depth = float4(i.viewDepth, 0, 0, 1);
  return o;
}
#else
float4 ps_main(VsOut i) : COLOR0 {
  return glowingSurface(i);
}
#endif
