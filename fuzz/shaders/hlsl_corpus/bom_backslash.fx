// A file saved with a byte-order mark, including one through a backslash path.
#include "include\quad.fxh"

float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  return quadColour(uv);
}
