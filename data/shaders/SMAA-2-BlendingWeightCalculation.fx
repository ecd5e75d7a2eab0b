// Morphological anti-aliasing, pass 2 of 3: blending weights. For each edge of a pixel (from
// pass 1, layer 0) it finds the edge line the edge belongs to, the distances to the line's
// two ends and the crossing edges there, and reads from the area texture (layer 1) how much
// of this pixel and of its neighbour across the edge the re-vectorised silhouette covers.
// Output: r = how much the pixel takes from its top neighbour, g = how much the top
// neighbour takes from it, b and a the same with the left neighbour.
//
// A search step reads two pixels of the line and the two beside them across the edge in one
// filtered fetch (a quarter pixel along the line, an eighth across); the fetch codes the four
// edges of each channel as a number from 0 to 32, and once the search stops the search
// texture (layer 2) says how many of the two pixels still belong to the line and which
// crossing edges end it. scripts/
// smaa_textures.py writes both textures and documents their layout. Coordinates are target
// texture coordinates, as in pass 1.
/*
[GAVO_BEGIN]
//title Anti-aliasing blending weights
//subject Engine resource
// texture EdgesTex : : clamp_to_edge noMipMap
// texture AreaTex : : clamp_to_edge noMipMap filterPoint
// texture SearchTex : : clamp_to_edge noMipMap filterPoint
// float4 RtMetrics : 0, 0, 0, 0 : pixel
[GAVO_END]
*/

sampler2D EdgesTex : register(s0);
sampler2D AreaTex : register(s1);
sampler2D SearchTex : register(s2);
#include "SmaaCommon.hlsli"

#define MAX_SEARCH_STEPS 16    // fetches of two pixels each way
#define MAX_DISTANCE 32.0      // the area texture's last distance
#define AREA_CELL 33.0         // texels per cell side of the area texture
#define AREA_SIZE 165.0        // 5 cells
#define SEARCH_CODES 33.0      // fetch codes 0 to 32
#define PIXEL_UNIT 127.0       // search texture red of one pixel
#define CROSSING_UNIT 63.0     // search texture green of crossing code 1
#define BOTH_LINE_PIXELS 28.0  // fetch code with both pixels of the line row set: 21 + 7

float2 edgesAt(float2 texcoord, float2 offsetPixels) {
  return tex2Dlod(EdgesTex, float4(texcoord + offsetPixels * RtMetrics.xy, 0, 0)).rg;
}

// (crossing channel, line channel) of the edges: a horizontal line lies in green (top edges)
// and is crossed by red (left edges); a vertical one the other way round.
float2 lineChannels(float2 edges, bool vertical) { return vertical ? edges.yx : edges.xy; }

// Line pixels beside the pixel at texcoord towards -along (towards 0) or +along (towards 1),
// and the crossing code at that end of the line: 0 none, 1 across the edge only, 3 in the
// line row only, 4 both.
float2 lineEnd(float2 texcoord, float2 along, float2 across, bool vertical, float towards) {
  float2 start = (towards == 0 ? -0.25 : 1.25) * along - 0.125 * across;
  float2 step = (towards == 0 ? -2.0 : 2.0) * along;
  float2 codes = round(lineChannels(edgesAt(texcoord, start), vertical) * 32.0);
  float steps = 0;
  // Most lines end within the first fetch: the loop tests before its body, so that a
  // software rasteriser's pixels that are done (or never searched) do not run it.
  bool searching = codes.y >= BOTH_LINE_PIXELS && codes.x == 0;
  while (searching) {
    steps += 1;
    codes = round(lineChannels(edgesAt(texcoord, start + steps * step), vertical) * 32.0);
    searching = steps < MAX_SEARCH_STEPS - 1 && codes.y >= BOTH_LINE_PIXELS && codes.x == 0;
  }
  float2 searchCoord = (float2(towards * SEARCH_CODES + codes.x, codes.y) + 0.5) / float2(2 * SEARCH_CODES, SEARCH_CODES);
  float2 found = round(tex2Dlod(SearchTex, float4(searchCoord, 0, 0)).rg * 255.0 / float2(PIXEL_UNIT, CROSSING_UNIT));
  return float2(2 * steps + found.x - (1 - towards), found.y);
}

// Blending weights across the edge of a line through this pixel.
float2 lineWeights(float2 texcoord, float2 along, float2 across, bool vertical) {
  float2 first = lineEnd(texcoord, along, across, vertical, 0);
  float2 last = lineEnd(texcoord, along, across, vertical, 1);
  float2 distances = min(float2(first.x, last.x), MAX_DISTANCE);
  float2 areaCoord = (float2(first.y, last.y) * AREA_CELL + distances + 0.5) / AREA_SIZE;
  return tex2Dlod(AreaTex, float4(areaCoord, 0, 0)).rg;
}

float4 ps_main(float2 texcoord : TEXCOORD0) : COLOR0 {
  float2 edges = edgesAt(texcoord, float2(0, 0));
  float4 weights = float4(0, 0, 0, 0);
  if (edges.g > 0.5) weights.rg = lineWeights(texcoord, float2(1, 0), float2(0, 1), false);
  if (edges.r > 0.5) weights.ba = lineWeights(texcoord, float2(0, 1), float2(1, 0), true);
  return weights;
}
