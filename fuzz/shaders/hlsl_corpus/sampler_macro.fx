// A sampler declared through a macro with line continuations, under a condition.
texture DiffuseMap;
#define LINEAR_SAMPLER(name, tex) sampler2D name = sampler_state { \
    Texture = <tex>;                                                 \
    MinFilter = Linear;                                              \
    MagFilter = Linear;                                              \
  }
#if USE_DIFFUSE
LINEAR_SAMPLER(Diffuse, DiffuseMap);
#else
sampler2D Diffuse;
#endif

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(Diffuse, uv);
}

technique Main {
  pass P0 {
    PixelShader = compile ps_3_0 psMain();
  }
}
