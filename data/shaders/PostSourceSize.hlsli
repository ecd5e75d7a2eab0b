// PostCommon.hlsli for the passes that also step by the texels of their picture: its size in
// pixels (each pass declares `float2 SourceSize : Texture[0].Size : pixel` in its block) and
// the size of one texel in texture coordinates. An empty picture counts as one texel.
#include "PostCommon.hlsli"

float2 SourceSize;

float2 sourceTexel() {
  return 1 / max(SourceSize, float2(1, 1));
}
