/*
 * Maps the words of effect declaration lines to what the program stores for them, using fixed
 * tables that are searched in order with equalsIgnoringCase. Word-to-number tables go through
 * valueOf, which returns 0 for an unknown word. Name tables go through spelledAs, which hands back
 * the table's own spelling, so callers get a stable pointer to a literal rather than the text they
 * passed in. The semantic table also records a counterpart name for many entries, and the texture
 * channel look-up accepts one alias before it consults its table.
 */
#include "effects/defs/gavo_vocabulary.h"

#include <iterator>

#include "effects/defs/effect_def.h"

namespace gv::gavo {

namespace {

// Folds only ASCII 'A' to 'Z'. Every other byte, including non-ASCII ones, must match exactly.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One row of a word-to-value table. Value is either a type code or a single flag bit, depending on
// the table it sits in.
struct SWordValue {
  const char* Word;
  irr::u32 Value;
};

// Returns the value of the first row whose word matches, so an earlier row wins over a later
// duplicate. Returns 0 when nothing matches, which is why no table may give a real word the value
// 0.
template <std::size_t N>
irr::u32 valueOf(const SWordValue (&table)[N], std::string_view word) {
  for (const SWordValue& entry : table)
    if (equalsIgnoringCase(entry.Word, word)) return entry.Value;
  return 0;
}

// Several spellings share one code: "int" and "integer" both give EPT_INT, and "float", "floatN"
// and "floatNRef" all give EPT_FLOAT.
const SWordValue kParameterTypes[] = {
    {"int", EPT_INT},       {"integer", EPT_INT},   {"bool", EPT_BOOL},     {"float", EPT_FLOAT},
    {"floatN", EPT_FLOAT},  {"floatNRef", EPT_FLOAT}, {"float2", EPT_FLOAT2}, {"float3", EPT_FLOAT3},
    {"float4", EPT_FLOAT4}, {"float4x4", EPT_FLOAT4X4},
};

// Each name with the semantic it records; null: the name itself.
const struct SSemanticName {
  const char* Name;
  // The name stored when Name matches. Null means Name itself is stored. For example, "View"
  // records "ViewTranspose", "ViewTranspose" records "View", and "Time" records "Time".
  const char* Recorded;
} kSemantics[] = {
    {"Time0_X", "TimeScene"}, {"Time_0_X", "TimeScene"}, {"Time", nullptr}, {"TimeScene", nullptr},
    {"Fps", nullptr}, {"Projection", "ProjectionTranspose"}, {"ProjectionTranspose", "Projection"},
    {"ViewProjection", "ViewProjectionTranspose"}, {"ViewProjectionTranspose", "ViewProjection"},
    {"View", "ViewTranspose"}, {"ViewInverse", "ViewInverseTranspose"},
    {"ViewInverseTranspose", "ViewInverse"}, {"ViewTranspose", "View"},
    {"PrevProjection", "PrevProjectionTranspose"}, {"PrevProjectionTranspose", "PrevProjection"},
    {"PrevViewProjection", "PrevViewProjectionTranspose"},
    {"PrevViewProjectionTranspose", "PrevViewProjection"}, {"PrevView", "PrevViewTranspose"},
    {"PrevViewInverse", "PrevViewInverseTranspose"},
    {"PrevViewInverseTranspose", "PrevViewInverse"}, {"PrevViewTranspose", "PrevView"},
    {"ViewInversePrevViewProjection", "ViewInversePrevViewProjectionTranspose"},
    {"ViewInversePrevViewProjectionTranspose", "ViewInversePrevViewProjection"},
    {"ViewPosition", nullptr}, {"WorldViewProjection", "WorldViewProjectionTranspose"},
    {"WorldViewProjectionTranspose", "WorldViewProjection"}, {"WorldView", "WorldViewTranspose"},
    {"WorldViewTranspose", "WorldView"}, {"WorldViewInverse", "WorldViewInverseTranspose"},
    {"WorldViewInverseTranspose", "WorldViewInverse"}, {"WorldInverse", "WorldInverseTranspose"},
    {"WorldInverseTranspose", "WorldInverse"}, {"World", "WorldTranspose"},
    {"WorldTranspose", "World"}, {"WorldTranslation", nullptr}, {"WorldRotation", nullptr},
    {"WorldScale", nullptr}, {"FrustrumFarCorners", nullptr}, {"FrustrumFarCornersWorld", nullptr},
    {"ZFarValue", nullptr}, {"ZNearValue", nullptr}, {"TargetSize", nullptr},
    {"ScreenSize", nullptr}, {"PixelSize", nullptr}, {"HalfPixelSize", nullptr},
    {"HalfScreenHalfPixelSize", nullptr}, {"QuarterScreenHalfPixelSize", nullptr}, {"Fov", nullptr},
    {"FocalLength", nullptr}, {"FocalDistance", nullptr}, {"FStop", nullptr},
    {"FocalRange", nullptr}, {"DofMaxCoc", nullptr}, {"DofFocalRangeMin", nullptr},
    {"DofFocalRangeFocused", nullptr}, {"DofFocalRangeMax", nullptr}, {"DofRadiusScale", nullptr},
    {"GlowIntensity", nullptr}, {"BloomThreshold", nullptr}, {"BloomIntensity", nullptr},
    {"GlowSurfaceIntensity", nullptr}, {"SrrNbPixStepMult", nullptr},
    {"SrrMaxDepthTestMult", nullptr}, {"SrrFuzziness", nullptr}, {"ObjectPos0", nullptr},
    {"ObjectPos1", nullptr}, {"ObjectPos2", nullptr}, {"ObjectPos3", nullptr},
    {"ObjectPos4", nullptr}, {"ObjectPos5", nullptr}, {"ObjectPos6", nullptr},
    {"ObjectPos7", nullptr}, {"ObjectRot0", nullptr}, {"ObjectRot1", nullptr},
    {"ObjectRot2", nullptr}, {"ObjectRot3", nullptr}, {"ObjectRot4", nullptr},
    {"ObjectRot5", nullptr}, {"ObjectRot6", nullptr}, {"ObjectRot7", nullptr},
    {"ObjectScale0", nullptr}, {"ObjectScale1", nullptr}, {"ObjectScale2", nullptr},
    {"ObjectScale3", nullptr}, {"ObjectScale4", nullptr}, {"ObjectScale5", nullptr},
    {"ObjectScale6", nullptr}, {"ObjectScale7", nullptr}, {"ObjectTrans0", nullptr},
    {"ObjectTrans1", nullptr}, {"ObjectTrans2", nullptr}, {"ObjectTrans3", nullptr},
    {"ObjectTrans4", nullptr}, {"ObjectTrans5", nullptr}, {"ObjectTrans6", nullptr},
    {"ObjectTrans7", nullptr}, {"ObjectInvTrans0", nullptr}, {"ObjectInvTrans1", nullptr},
    {"ObjectInvTrans2", nullptr}, {"ObjectInvTrans3", nullptr}, {"ObjectInvTrans4", nullptr},
    {"ObjectInvTrans5", nullptr}, {"ObjectInvTrans6", nullptr}, {"ObjectInvTrans7", nullptr},
    {"LightPos0", nullptr}, {"LightPos1", nullptr}, {"LightPos2", nullptr}, {"LightPos3", nullptr},
    {"LightPos4", nullptr}, {"LightDir0", nullptr}, {"LightDir1", nullptr}, {"LightDir2", nullptr},
    {"LightDir3", nullptr}, {"LightDir4", nullptr}, {"LightViewConvert0", nullptr},
    {"LightViewConvert1", nullptr}, {"LightViewConvert2", nullptr}, {"LightViewConvert3", nullptr},
    {"LightDiffuse0", nullptr}, {"LightDiffuse1", nullptr}, {"LightAmbient0", "LightAmbient"},
    {"LightAmbient1", "LightAmbient"}, {"Light[0].Params", nullptr}, {"Light[1].Params", nullptr},
    {"Light[2].Params", nullptr}, {"Light[3].Params", nullptr}, {"Light[4].Params", nullptr},
    {"Light[0].ViewConvert", nullptr}, {"Light[1].ViewConvert", nullptr},
    {"Light[2].ViewConvert", nullptr}, {"Light[3].ViewConvert", nullptr},
    {"Light[4].ViewConvert", nullptr}, {"LightsIni", nullptr}, {"LightsNum", nullptr},
    {"LightParams", nullptr}, {"LineStartsEnds", nullptr}, {"LineEnds", nullptr},
    {"DownScale4x4Samples", nullptr}, {"DownScale2x2Samples", nullptr},
    {"HalfDownScale2x2Samples", nullptr}, {"ParticleColor", "LWHV_Color"},
    {"ParticleSize", "LWHV_Size"}, {"ParticleRotation", "LWHV_Rotation"},
    {"ParticleGradColorNum", "LWHV_ColorNumKeys"},
    {"ParticleGradColorKeyParams", "LWHV_ColorKeyParams"},
    {"ParticleGradColorKeyValues", "LWHV_ColorKeyValues"},
    {"ParticleGradSizeNum", "LWHV_SizeNumKeys"},
    {"ParticleGradSizeKeyParams", "LWHV_SizeKeyParams"},
    {"ParticleGradSizeKeyValues", "LWHV_SizeKeyValues"}, {"ParticleTimeNow", "Time"},
    {"Surface_Roughness", "LW_Roughness"}, {"Surface_ReflectionMaxMip", "LW_ReflectionMaxMip"},
    {"CubeMapPosition", nullptr}, {"CubeMapAABBPosition", nullptr}, {"CubeMapAABBScale", nullptr},
    {"Texture[0].Size", nullptr}, {"Texture[1].Size", nullptr}, {"Texture[2].Size", nullptr},
    {"Texture[3].Size", nullptr}, {"Texture[4].Size", nullptr}, {"Texture[5].Size", nullptr},
    {"Texture[6].Size", nullptr}, {"Texture[7].Size", nullptr}, {"Texture[0].NumMips", nullptr},
    {"Texture[1].NumMips", nullptr}, {"Texture[2].NumMips", nullptr},
    {"Texture[3].NumMips", nullptr}, {"Texture[4].NumMips", nullptr},
    {"Texture[5].NumMips", nullptr}, {"Texture[6].NumMips", nullptr},
    {"Texture[7].NumMips", nullptr},
};

// Holds 39 entries, so the valid indexes for surfaceChannelName run from 0 to 38. Index order
// matters to callers that pass numbers, so new names belong at the end.
const char* const kSurfaceChannels[] = {
    "BaseColor", "Luminosity", "Diffuse", "Specularity", "Reflectivity", "Transparency", "Translucency",
    "IOR", "Bump", "Glossiness", "SpecialBuffer1", "SpecialBuffer2", "SpecialBuffer3", "SpecialBuffer4",
    "DiffuseSharpness", "BumpDropoff", "SmoothingAngle", "ReflectionSeamAngle", "RefractionSeamAngle",
    "ReflectionBlurring", "RefractionBlurring", "ColorFilter", "ColorHighlights", "AdditiveTransparency",
    "AlphaValue", "GlowValue", "LineColor", "LineSize", "AlphaOptions", "ReflectionOptions",
    "RefractionOptions", "Sidedness", "ExcludeFromVStack", "Glow", "RenderOutlines", "ReflectionImage",
    "RefractionImage", "VertexColoring", "VertexNormal",
};

// Unlike the surface list, this one spells the refraction channel "RefractionIndex" rather than
// "IOR". It has no "Color" entry; textureChannelFromWord adds that as an alias.
const char* const kTextureChannels[] = {
    "BaseColor", "Luminosity", "Diffuse", "Specularity", "Reflectivity", "Transparency", "Translucency",
    "RefractionIndex", "Bump", "Glossiness", "ReflectionImage", "RefractionImage",
};

// Each value is a distinct bit, so a caller can OR the results for several words on one line.
// "vertex", "divider" and "divafter" also appear in kParameterFlags with other bits, so the
// function called decides which meaning applies.
const SWordValue kTextureFlags[] = {
    {"cube", ETF_CUBE},
    {"3d", ETF_3D},
    {"preset", ETF_PRESET},
    {"repeat", ETF_REPEAT},
    {"clamp", ETF_CLAMP},
    {"clamp_to_edge", ETF_CLAMP_TO_EDGE},
    {"clamp_v", ETF_CLAMP_V},
    {"clamp_to_edge_v", ETF_CLAMP_TO_EDGE_V},
    {"noMipMap", ETF_NO_MIP_MAP},
    {"filterPoint", ETF_FILTER_POINT},
    {"trilinear", ETF_TRILINEAR},
    {"r32f", ETF_R32F},
    {"srgb", ETF_SRGB},
    {"linear", ETF_LINEAR},
    {"image", ETF_IMAGE},
    {"imageref", ETF_IMAGEREF},
    {"vertex", ETF_VERTEX},
    {"divider", ETF_DIVIDER},
    {"divafter", ETF_DIVAFTER},
};

// Parameter-line flags are bits of their own enum. An unknown word gives 0, which adds nothing
// when ORed into a mask.
const SWordValue kParameterFlags[] = {
    {"pixel", EPF_PIXEL},     {"vertex", EPF_VERTEX},   {"both", EPF_BOTH},         {"color", EPF_COLOR},
    {"percent", EPF_PERCENT}, {"divider", EPF_DIVIDER}, {"divafter", EPF_DIVAFTER},
};

// Returns the table's pointer, not the caller's, so the result stays valid after the caller's
// buffer is gone. For example, "bump" returns the literal "Bump".
template <std::size_t N>
const char* spelledAs(const char* const (&names)[N], std::string_view word) {
  for (const char* name : names)
    if (equalsIgnoringCase(name, word)) return name;
  return nullptr;
}

}  // namespace

// Different lengths fail before any byte is compared. Two empty views compare equal.
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// The unsigned table value is cast to s32; an unknown word comes out as 0.
irr::s32 parameterTypeFromWord(std::string_view word) {
  return static_cast<irr::s32>(valueOf(kParameterTypes, word));
}

// Scans in table order. For example, "projection" matches "Projection" and returns
// "ProjectionTranspose", while "fps" returns the table's "Fps".
const char* semanticFromWord(std::string_view word) {
  for (const SSemanticName& entry : kSemantics)
    if (equalsIgnoringCase(entry.Name, word)) return entry.Recorded ? entry.Recorded : entry.Name;
  return nullptr;
}

const char* surfaceChannelFromWord(std::string_view word) { return spelledAs(kSurfaceChannels, word); }

// Bounds-checked against the table size, so index 39 or higher gives null rather than reading past
// the end.
const char* surfaceChannelName(irr::u32 index) {
  return index < std::size(kSurfaceChannels) ? kSurfaceChannels[index] : nullptr;
}

const char* textureChannelFromWord(std::string_view word) {
  // Checked before the table because "Color" is not in kTextureChannels. Any casing of "Color"
  // gives "BaseColor".
  if (equalsIgnoringCase(word, "Color")) return "BaseColor";
  return spelledAs(kTextureChannels, word);
}

// Gives one ETF_ bit, or 0 for a word the table lacks.
irr::u32 textureFlagFromWord(std::string_view word) { return valueOf(kTextureFlags, word); }

// Gives one EPF_ bit, or 0 for a word the table lacks.
irr::u32 parameterFlagFromWord(std::string_view word) { return valueOf(kParameterFlags, word); }

}  // namespace gv::gavo
