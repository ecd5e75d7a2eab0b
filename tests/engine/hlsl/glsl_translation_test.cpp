/*
 * Checks the step that turns compiled ShaderCode into GLSL text and a constant table. Each test
 * compiles HLSL with compileHLSLVertexShader or compileHLSLPixelShader, hands the code to
 * translateToGLSL and inspects the Glsl string and the Table of the resulting STranslatedShader.
 * matchInterpolators is tested by rewriting a pixel program's GLSL against the GLSL of the vertex
 * program that feeds it. The last test covers the translation kept inside the compiled code, which
 * embedTranslation writes and hasEmbeddedTranslation and translateToGLSL read back.
 */
#include "engine/hlsl/glsl_translation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace gv::engine {
namespace {

using irr::video::EPST_PS_3_0;
using irr::video::EVST_VS_3_0;

// Compiles with no macros and no include callback, using vsMain or psMain by stage. Failures are
// EXPECTs, so the shader is returned even after one and the caller's own checks fail too. Setting
// GAVO_PRINT_GLSL to any value prints the GLSL.
STranslatedShader translate(const char* source, bool isVertex) {
  ShaderCode code;
  std::string errors;
  const char* entry = isVertex ? "vsMain" : "psMain";
  bool compiled = isVertex ? compileHLSLVertexShader(source, entry, EVST_VS_3_0, nullptr, nullptr,
                                                     code, &errors)
                           : compileHLSLPixelShader(source, entry, EPST_PS_3_0, nullptr, nullptr,
                                                    code, &errors);
  EXPECT_TRUE(compiled) << errors;
  STranslatedShader shader;
  EXPECT_TRUE(translateToGLSL(code, isVertex, shader, &errors)) << errors;
  if (getenv("GAVO_PRINT_GLSL")) printf("%s\n", shader.Glsl.c_str());
  return shader;
}

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Five constants taking 1, 4, 1, 3 and 3 registers and five vertex inputs, TANGENT among them, so
// register counting and attribute mapping are both exercised.
const char* kVertexProgram = R"(
float Scale;
float4x4 WorldViewProj;
float3 LightDir;
float4 Bones[3];
float4x3 World;
struct VsOut {
  float4 pos : POSITION; float2 uv : TEXCOORD0; float3 n : TEXCOORD1; float4 c : COLOR0;
};
VsOut vsMain(float3 pos : POSITION, float3 n : NORMAL, float2 uv : TEXCOORD0, float4 c : COLOR0,
             float3 t : TANGENT) {
  VsOut o;
  o.pos = mul(float4(pos * Scale, 1), WorldViewProj);
  o.uv = uv + Bones[2].xy;
  o.n = n * LightDir + t + mul(float4(pos, 1), World);
  o.c = c;
  return o;
}
)";

TEST(GlslTranslation, VertexInputsComeFromIrrlichtArraysAndPositionReachesGlPosition) {
  const STranslatedShader shader = translate(kVertexProgram, true);
  const std::string& glsl = shader.Glsl;
  // rfind from position 0 can match only at the start, so the version line must be the very first
  // text.
  EXPECT_EQ(glsl.rfind("#version 330 compatibility\n", 0), 0u) << glsl;
  // Inputs are read from the compatibility arrays through #defines, not declared as in variables;
  // TANGENT is taken from gl_MultiTexCoord1.
  EXPECT_TRUE(contains(glsl, "#define gv_in_POSITION (gl_Vertex.xyz)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_NORMAL (gl_Normal.xyz)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_TEXCOORD0 (gl_MultiTexCoord0.xy)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_COLOR0 (gl_Color)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_TANGENT (gl_MultiTexCoord1.xyz)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_var_POSITION gl_Position")) << glsl;
  EXPECT_TRUE(contains(glsl, "out vec2 gv_var_TEXCOORD0;")) << glsl;
  // No layout location qualifier may appear anywhere in the vertex GLSL.
  EXPECT_FALSE(contains(glsl, "location")) << glsl;
  EXPECT_FALSE(contains(glsl, "in vec3 gv_in_POSITION;")) << glsl;
}

// Registers follow declaration order, each constant starting where the last ended: Scale at 0 (1),
// WorldViewProj at 0+1=1 (4), LightDir at 1+4=5 (1), Bones at 5+1=6 (3 elements) and World at
// 6+3=9 (a float4x3 takes 3).
TEST(GlslTranslation, ConstantTableCountsRegistersAsDirect3D9) {
  const SShaderConstantTable table = translate(kVertexProgram, true).Table;
  struct Expected {
    const char* name;
    int first, count;
  } expected[] = {{"Scale", 0, 1}, {"WorldViewProj", 1, 4}, {"LightDir", 5, 1},
                  {"Bones", 6, 3}, {"World", 9, 3}};
  // Exactly five entries, so the inputs and outputs of vsMain add none.
  ASSERT_EQ(table.Constants.size(), std::size(expected));
  for (const Expected& e : expected) {
    const SShaderConstantDesc* constant = table.findConstant(e.name);
    ASSERT_NE(constant, nullptr) << e.name;
    EXPECT_EQ(constant->RegisterIndex, e.first) << e.name;
    EXPECT_EQ(constant->RegisterCount, e.count) << e.name;
    EXPECT_LE(constant->Offset + constant->Size, table.BufferSize) << e.name;
  }
  EXPECT_EQ(table.findConstant("Missing"), nullptr);
  EXPECT_EQ(table.BlockName, "gv_VertexConstants");
}

// Two samplers, the VPOS and VFACE system inputs and fmod: the parts of a pixel program that need
// fixups in GLSL.
const char* kPixelProgram = R"(
sampler2D Diffuse;
sampler2D Normals;
float4 Tint;
float4 psMain(float2 uv : TEXCOORD0, float2 vpos : VPOS, float face : VFACE) : COLOR0 {
  float4 c = tex2D(Diffuse, uv) + tex2D(Normals, uv * 2);
  return float4(fmod(c.rgb, Tint.rgb), face) + vpos.xyxy;
}
)";

TEST(GlslTranslation, PixelFixupsAndSamplerUnits) {
  const STranslatedShader shader = translate(kPixelProgram, false);
  const std::string& glsl = shader.Glsl;
  EXPECT_TRUE(contains(glsl, "in vec2 gv_var_TEXCOORD0;")) << glsl;
  // gl_FragCoord is redeclared with an upper-left origin and integer pixel centres, so gv_in_VPOS
  // counts from the top-left corner with centres on whole numbers.
  EXPECT_TRUE(contains(
      glsl, "layout(origin_upper_left, pixel_center_integer) in vec4 gl_FragCoord;"))
      << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_VPOS (gl_FragCoord.xy)")) << glsl;
  EXPECT_TRUE(contains(glsl, "#define gv_in_VFACE (gl_FrontFacing ? 1.0 : -1.0)")) << glsl;
  // fmod goes through the gv_fmod helper and never through GLSL mod, which floors where fmod
  // truncates and so differs for negative values.
  EXPECT_TRUE(contains(glsl, "gv_fmod(")) << glsl;
  EXPECT_FALSE(contains(glsl, " mod(")) << glsl;
  const SShaderConstantTable& table = shader.Table;
  ASSERT_EQ(table.Samplers.size(), 2u);
  ASSERT_NE(table.findSampler("Diffuse"), nullptr);
  ASSERT_NE(table.findSampler("Normals"), nullptr);
  EXPECT_NE(table.findSampler("Diffuse")->Unit, table.findSampler("Normals")->Unit);
  // The sampler's uniform in the GLSL carries the table's GlslName, so the table names the uniform
  // to set.
  EXPECT_TRUE(contains(glsl, "uniform sampler2D " + table.findSampler("Diffuse")->GlslName))
      << glsl;
  ASSERT_NE(table.findConstant("Tint"), nullptr);
  EXPECT_EQ(table.BlockName, "gv_PixelConstants");
}

// The vertex program writes TEXCOORD0 as float2, TEXCOORD1 as float4 and TEXCOORD2 as float. The
// pixel program reads TEXCOORD1 narrower, TEXCOORD2 wider and TEXCOORD3, which nothing writes.
TEST(GlslTranslation, PixelInputsFitTheVertexOutputs) {
  const char* source = R"(
struct VsOut {
  float4 pos : POSITION; float2 uv : TEXCOORD0; float4 wide : TEXCOORD1; float narrow : TEXCOORD2;
};
VsOut vsMain(float4 pos : POSITION) {
  VsOut o; o.pos = pos; o.uv = pos.xy; o.wide = pos; o.narrow = pos.x; return o;
}
float4 psMain(float2 uv : TEXCOORD0, float4 extra : TEXCOORD3, float2 wide : TEXCOORD1,
              float3 narrow : TEXCOORD2) : COLOR0 {
  return float4(uv, 0, 1) + extra + wide.xyxy + narrow.xyzz;
}
)";
  const std::string vertex = translate(source, true).Glsl;
  std::string pixel = translate(source, false).Glsl;
  // Before matching, the pixel GLSL declares TEXCOORD3 as an ordinary input.
  ASSERT_TRUE(contains(pixel, "in vec4 gv_var_TEXCOORD3;")) << pixel;
  // matchInterpolators edits the pixel text in place, hence the non-const string.
  matchInterpolators(vertex, pixel);
  EXPECT_TRUE(contains(pixel, "in vec2 gv_var_TEXCOORD0;")) << pixel;
  // Never written: a constant zero.
  EXPECT_FALSE(contains(pixel, "in vec4 gv_var_TEXCOORD3;")) << pixel;
  EXPECT_TRUE(contains(pixel, "const vec4 gv_var_TEXCOORD3 = vec4(0);")) << pixel;
  // Written wider or narrower: declared as written, read with the components asked for.
  EXPECT_TRUE(contains(pixel, "in vec4 gv_var_TEXCOORD1;")) << pixel;
  EXPECT_TRUE(contains(pixel, "(gv_var_TEXCOORD1.xy)")) << pixel;
  EXPECT_TRUE(contains(pixel, "in float gv_var_TEXCOORD2;")) << pixel;
  EXPECT_TRUE(contains(pixel, "vec3(gv_var_TEXCOORD2, 0.0, 0.0)")) << pixel;
  EXPECT_FALSE(contains(pixel, "in vec2 gv_var_TEXCOORD1;")) << pixel;
}

// A sampler's unit is its register: declaration order, or N for register(sN), never shifted
// by the constant block.
TEST(GlslTranslation, SamplerUnitsAreTheirRegisters) {
  // Tint comes first to show that the constant block takes no sampler units. Fixed keeps unit 3
  // and takes no place in the count, so Second gets 1, not 2.
  const char* source = R"(
float4 Tint;
sampler2D First;
sampler2D Fixed : register(s3);
sampler2D Second;
float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {
  return Tint * tex2D(First, uv) * tex2D(Fixed, uv) * tex2D(Second, uv);
}
)";
  const SShaderConstantTable table = translate(source, false).Table;
  struct Expected {
    const char* name;
    int unit;
  } expected[] = {{"First", 0}, {"Second", 1}, {"Fixed", 3}};
  for (const Expected& e : expected) {
    ASSERT_NE(table.findSampler(e.name), nullptr) << e.name;
    EXPECT_EQ(table.findSampler(e.name)->Unit, e.unit) << e.name;
  }
}

TEST(GlslTranslation, RejectsDamagedCode) {
  STranslatedShader shader;
  std::string errors;
  // A three-word code that translateToGLSL cannot read must fail and leave a message.
  EXPECT_FALSE(translateToGLSL(ShaderCode{0x07230203, 1, 2}, true, shader, &errors));
  EXPECT_FALSE(errors.empty());
}

}  // namespace
}  // namespace gv::engine

namespace gv::engine {
namespace {

// The compiler keeps its translation inside the code; the notes read back give the same
// GLSL and table, only for the stage they were made for, and a damaged table is not used.
TEST(GlslTranslation, TranslationKeptInsideTheCodeReadsBackWhole) {
  // Tint has a default value and D a fixed register, so both must survive the embedding.
  const char* source =
      "float4 Tint = {1, 0.5, 0.25, 1};\nfloat4x4 M;\nfloat W[3];\nsampler2D D : register(s2);\n"
      "float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {\n"
      "  return tex2D(D, uv) * Tint + mul(float4(uv, 0, 1), M) * W[2];\n}\n";
  ShaderCode code;
  std::string errors;
  ASSERT_TRUE(compileHLSLPixelShader(source, "psMain", EPST_PS_3_0, nullptr, nullptr, code, &errors))
      << errors;
  // The compiled pixel code carries a translation for the pixel stage only.
  EXPECT_TRUE(hasEmbeddedTranslation(code, false));
  EXPECT_FALSE(hasEmbeddedTranslation(code, true));
  STranslatedShader kept;
  ASSERT_TRUE(translateToGLSL(code, false, kept, &errors)) << errors;
  EXPECT_EQ(kept.Table.Constants.size(), 3u);
  ASSERT_NE(kept.Table.findConstant("Tint"), nullptr);
  EXPECT_EQ(kept.Table.findConstant("Tint")->Default, (std::vector<float>{1, 0.5f, 0.25f, 1}));
  EXPECT_EQ(kept.Table.Samplers.at(0).Unit, 2);

  // A module holding nothing but the notes: translating it for real would fail.
  const ShaderCode header = {0x07230203, 0x00010000, 0, 1, 0};
  ShaderCode notesOnly = header;
  embedTranslation(notesOnly, kept, false);
  STranslatedShader readBack;
  // This can succeed only by reading the notes back, and it must give the same GLSL text.
  ASSERT_TRUE(translateToGLSL(notesOnly, false, readBack, &errors)) << errors;
  EXPECT_EQ(readBack.Glsl, kept.Glsl);
  // The constants in readBack come back with an empty Default, so those in kept are emptied before
  // the whole tables are compared.
  for (auto& constant : kept.Table.Constants) constant.Default.clear();  // defaults travel apart
  EXPECT_EQ(readBack.Table, kept.Table);
  // The notes were made for the pixel stage, so asking for the vertex stage fails.
  EXPECT_FALSE(translateToGLSL(notesOnly, true, readBack, &errors));

  STranslatedShader damaged = kept;
  damaged.Table.Constants[0].Offset = damaged.Table.BufferSize;  // past the block
  ShaderCode damagedNotes = header;
  embedTranslation(damagedNotes, damaged, false);
  // Notes whose table puts a constant outside BufferSize are rejected, and hasEmbeddedTranslation
  // reports no translation.
  EXPECT_FALSE(hasEmbeddedTranslation(damagedNotes, false));
}

}  // namespace
}  // namespace gv::engine
