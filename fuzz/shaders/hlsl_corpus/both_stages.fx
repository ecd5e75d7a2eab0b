// Both stages in one file, chosen by macros, with helpers of each stage: the vertex program
// never calls the pixel helper, whose derivatives a vertex program could not use.
float4x4 WorldViewProj;
sampler2D Diffuse;

float edgeWidth(float2 uv) {
  return length(fwidth(uv));
}

#ifdef COMPILEVS
float4 vsMain(float4 pos : POSITION) : POSITION {
  return mul(pos, WorldViewProj);
}
#endif

#ifdef COMPILEPS
float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(Diffuse, uv) * edgeWidth(uv);
}
#endif
