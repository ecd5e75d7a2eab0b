// HyperVoxel sprites: every particle is one camera-facing quad. The quad's corner comes per
// vertex as the POSITION's x and y ((0, 0), (0, 1), (1, 1), (1, 0)); the particle comes per
// instance: its position and its life (birth, death, 0), in seconds and world units.
// The sprite's look is the node's HyperVoxel surface: its image, colour, size, rotation and the
// colour and size gradients over the particle's age (keys at ages in seconds; after the last
// key a sentinel repeats the last value). The COLLADA document hands its matrices over as
// declared, not transposed: vectors multiply them from the left, mul(vector, Matrix).
//
// Macros from the surface: USE_TEX_COLOR (the sprite colour is the image's), USE_COLOR_GRADIENT,
// USE_SIZE_GRADIENT, USE_ROTATION, and one of USE_BLEND_ALPHA, USE_BLEND_ADD, USE_BLEND_SUB.

float4x4 View;
float4x4 Projection;
float Time;
float4 LWHV_Color;
float LWHV_Size;
float LWHV_Rotation;
float LWHV_ColorNumKeys;
float LWHV_ColorKeyParams[8];
float4 LWHV_ColorKeyValues[9];
float LWHV_SizeNumKeys;
float LWHV_SizeKeyParams[8];
float LWHV_SizeKeyValues[9];
sampler2D LWHV_Tex_Clip;

struct VS_OUTPUT {
  float4 Position : POSITION;
  float2 TexCoord : TEXCOORD0;
  float4 Color : TEXCOORD1;
};

// The key interval an age falls in and how far along it: before the first key the first
// value, after the last the sentinel (which repeats the last value).
void gradientAt(float age, float keyCount, float keys[8], out int index, out float along) {
  index = 0;
  along = 0;
  for (int k = 0; k < 8; ++k) {
    if (k < keyCount && age >= keys[k]) {
      index = k;
      float next = k + 1 < keyCount ? keys[k + 1] : keys[k] + 100.0;
      along = saturate((age - keys[k]) / max(next - keys[k], 0.0001));
    }
  }
}

VS_OUTPUT vs_main(float4 quadCorner : POSITION, float3 centre : PARTICLE_POSITION, float3 life : PARTICLE_LIFE) {
  float2 corner = quadCorner.xy;
  VS_OUTPUT output;
  float age = Time - life.x;
  float4 color = LWHV_Color;
  float size = LWHV_Size;
#ifdef USE_COLOR_GRADIENT
  int colorKey;
  float colorAlong;
  gradientAt(age, LWHV_ColorNumKeys, LWHV_ColorKeyParams, colorKey, colorAlong);
  color = age < LWHV_ColorKeyParams[0] ? LWHV_ColorKeyValues[0]
                                       : lerp(LWHV_ColorKeyValues[colorKey], LWHV_ColorKeyValues[colorKey + 1], colorAlong);
#endif
#ifdef USE_SIZE_GRADIENT
  int sizeKey;
  float sizeAlong;
  gradientAt(age, LWHV_SizeNumKeys, LWHV_SizeKeyParams, sizeKey, sizeAlong);
  size = age < LWHV_SizeKeyParams[0] ? LWHV_SizeKeyValues[0]
                                     : lerp(LWHV_SizeKeyValues[sizeKey], LWHV_SizeKeyValues[sizeKey + 1], sizeAlong);
#endif
  float2 offset = (corner - 0.5) * float2(1, -1) * size;
#ifdef USE_ROTATION
  float angle = radians(LWHV_Rotation);
  offset = float2(offset.x * cos(angle) - offset.y * sin(angle), offset.x * sin(angle) + offset.y * cos(angle));
#endif
  float4 inView = mul(float4(centre, 1), View);
  inView.xy += offset;
  output.Position = mul(inView, Projection);
  output.TexCoord = corner;
  output.Color = color;
  return output;
}

float4 ps_main(VS_OUTPUT input) : COLOR0 {
  float4 sprite = tex2D(LWHV_Tex_Clip, input.TexCoord);
#ifdef USE_TEX_COLOR
  float4 color = sprite * input.Color;
#else
  float4 color = float4(input.Color.rgb, input.Color.a * sprite.a);
#endif
#ifdef USE_BLEND_ALPHA
  return color;
#else
  // Adding and subtracting blends weigh the colour by its own coverage.
  return float4(color.rgb * color.a, color.a);
#endif
}
