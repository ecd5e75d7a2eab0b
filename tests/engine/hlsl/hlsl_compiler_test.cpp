/*
 * Tests the HLSL front end through compileHLSLVertexShader and compileHLSLPixelShader. These take
 * source text, an entry name, a target, a macro list ended by a pair of nulls, an optional
 * IIncludeCallback, the output code, an error string and a file name used in messages. Successful
 * compiles are checked by the first word of the code. Failures are checked by the file and line in
 * the error text, by the code being left untouched and by every opened include being closed.
 * blankEffectConstructs is tested alone and through a compile, with line numbers kept.
 */
#include "engine/hlsl/hlsl_compiler.h"
#include "engine/hlsl/hlsl_rewrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace gv::engine {
namespace {

using irr::video::EPST_PS_3_0;
using irr::video::EVST_VS_3_0;

constexpr std::uint32_t kSpirvMagic = 0x07230203;

// Include files served from memory; counts opens and closes so that leaks show.
class MemoryIncludes : public IIncludeCallback {
 public:
  std::map<std::string, std::string> files;
  std::vector<std::string> opened;
  int open = 0;
  // Every requested name is recorded in opened, found or not. Only a successful open counts in
  // open and Close undoes it, so a nonzero count after a compile means an include was left open.
  // The data points into the map's string, so the files must not change during a compile.
  bool Open(const char* name, const void** data, irr::u32* size) override {
    opened.push_back(name);
    auto it = files.find(name);
    if (it == files.end()) return false;
    ++open;
    *data = it->second.data();
    *size = static_cast<irr::u32>(it->second.size());
    return true;
  }
  void Close(const void*) override { --open; }
};

const char* kVertexProgram = R"(
float4x4 WorldViewProj;
struct VsOut { float4 pos : POSITION; float2 uv : TEXCOORD0; };
VsOut vsMain(float4 pos : POSITION, float2 uv : TEXCOORD0) {
  VsOut o;
  o.pos = mul(pos, WorldViewProj);
  o.uv = uv * SCALE;
  return o;
}
)";

const char* kPixelProgram = R"(
#include "common.hlsl"
sampler2D Diffuse;
float4 psMain(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Diffuse, uv) * tint(); }
)";

TEST(HlslCompiler, CompilesBothStagesWithMacrosAndNestedIncludes) {
  const CGvMacro macros[] = {{"SCALE", "2.0"}, {nullptr, nullptr}};
  ShaderCode code;
  std::string errors;
  ASSERT_TRUE(compileHLSLVertexShader(kVertexProgram, "vsMain", EVST_VS_3_0, macros, nullptr,
                                      code, &errors, "vs.hlsl"))
      << errors;
  ASSERT_GT(code.size(), 5u);
  EXPECT_EQ(code[0], kSpirvMagic);

  MemoryIncludes includes;
  // common.hlsl pulls in sub/colour.hlsl, and tint() uses COLOUR from it, so the pixel program
  // compiles only if the nested include is opened.
  includes.files["common.hlsl"] =
      "#include \"sub/colour.hlsl\"\nfloat4 tint() { return COLOUR; }\n";
  includes.files["sub/colour.hlsl"] = "#define COLOUR float4(1, 0.5, 0, 1)\n";
  // Emptied so that the next magic check can pass only on the pixel compile's own output.
  code.clear();
  ASSERT_TRUE(compileHLSLPixelShader(kPixelProgram, "psMain", EPST_PS_3_0, nullptr, &includes,
                                     code, &errors, "ps.hlsl"))
      << errors;
  EXPECT_EQ(code[0], kSpirvMagic);
  // Names reach Open as the source writes them, in the order they are reached.
  EXPECT_EQ(includes.opened, (std::vector<std::string>{"common.hlsl", "sub/colour.hlsl"}));
  EXPECT_EQ(includes.open, 0);
}

TEST(HlslCompiler, TakesMoreThanNineteenMacros) {
  std::vector<std::string> names;
  std::vector<CGvMacro> macros;
  // All names are pushed before any c_str is taken, because growing names later could move the
  // strings and leave the macro pointers dangling.
  for (int i = 0; i < 40; ++i) names.push_back("M" + std::to_string(i));
  for (const auto& name : names) macros.push_back({name.c_str(), "1"});
  // A null value defines EMPTY with no text, so "1 EMPTY" reads as 1.
  macros.push_back({"EMPTY", nullptr});
  macros.push_back({nullptr, nullptr});
  const char* source =
      "float4 psMain() : COLOR0 { return float4(M0, M19, M39, 1 EMPTY); }\n";
  ShaderCode code;
  std::string errors;
  EXPECT_TRUE(compileHLSLPixelShader(source, "psMain", EPST_PS_3_0, macros.data(), nullptr, code,
                                     &errors))
      << errors;
}

// Failures give the compiler's message naming the file and the line, and leave the code alone.
TEST(HlslCompiler, FailuresReportFileAndLine) {
  // Each expected location is where the fault is reported in the original text. A missing
  // semicolon is seen on the next line. The continued sampler_state macro, the regrouped
  // initialiser and the removed function must not shift the lines that follow them.
  struct Case {
    const char* what;
    const char* source;
    const char* entry;
    const char* expected;
  } cases[] = {
      {"syntax error", "float4 psMain() : COLOR0 {\n  return float4(1, 1, 1, 1)\n}\n", "psMain",
       "broken.hlsl:3"},
      {"missing include", "\n#include \"absent.hlsl\"\nfloat4 psMain() : COLOR0 { return 1; }\n",
       "psMain", "broken.hlsl:2"},
      {"unknown entry", "float4 psMain() : COLOR0 { return 1; }\n", "nothere", "nothere"},
      {"error directive", "#if !defined(NEEDED)\n#error NEEDED missing\n#endif\n", "psMain",
       "broken.hlsl:2"},
      {"error after a sampler_state macro with continuations",
       "#define S(n) sampler2D n = sampler_state { \\\n  Texture = <T>; \\\n}\nS(A);\n"
       "float4 psMain() : COLOR0 { return 1 }\n",
       "psMain", "broken.hlsl:5"},
      {"error in an include named with a backslash, after a byte-order mark",
       "\xEF\xBB\xBF\n#include \"inc\\bad.fxh\"\nfloat4 psMain() : COLOR0 { return f(); }\n",
       "psMain", "inc/bad.fxh:2"},
      {"error after a flat initialiser regrouped over lines",
       "static const float2 o[2] = {\n  1, 2,\n  3, 4 };\nfloat4 psMain() : COLOR0 {\n"
       "  return o[0].x }\n",
       "psMain", "broken.hlsl:5"},
      {"error after an unreachable function removed over lines",
       "float a(float2 uv) {\n  return ddx(uv.x);\n}\nfloat4 psMain() : COLOR0 {\n  return 1 }\n",
       "psMain", "broken.hlsl:5"},
      {"noise, which crashed the front end", "float4 psMain(float2 uv : TEXCOORD0) : COLOR0 {\n"
       "  return noise(uv);\n}\n", "psMain", "broken.hlsl:2: noise()"},
      {"error after the include", "#include \"inc\\bad.fxh\"\n\nfloat4 psMain() : COLOR0 { x }\n",
       "psMain", "broken.hlsl:3"},
  };
  for (const Case& c : cases) {
    MemoryIncludes includes;
    includes.files["inc/bad.fxh"] = "\xEF\xBB\xBF// bad\nfloat4 f() { return 1 }\n";
    // A preset word shows that a failed compile leaves the code as it was.
    ShaderCode code = {42};
    std::string errors;
    EXPECT_FALSE(compileHLSLPixelShader(c.source, c.entry, EPST_PS_3_0, nullptr, &includes, code,
                                        &errors, "broken.hlsl"))
        << c.what;
    EXPECT_NE(errors.find(c.expected), std::string::npos) << c.what << ": " << errors;
    EXPECT_EQ(code, ShaderCode{42}) << c.what;
    EXPECT_EQ(includes.open, 0) << c.what;
  }
}

// The macro list counts as the command line: a bad entry is named by number and text.
TEST(HlslCompiler, BadMacrosAreNamed) {
  // Entries are numbered from 1 in the message. A name starting with a digit or holding '-' is
  // refused, and so is a value with a line break, which could start a directive of its own.
  const struct {
    CGvMacro macros[3];
    const char* expected;
  } cases[] = {
      {{{"GOOD", "1"}, {"1BAD", "2"}, {nullptr, nullptr}}, "command line: macro 2 '1BAD': not a name"},
      {{{"A-B", nullptr}, {nullptr, nullptr}}, "command line: macro 1 'A-B': not a name"},
      {{{"X", "1\n#error"}, {nullptr, nullptr}}, "command line: macro 1 'X': the value holds a line break"},
  };
  for (const auto& c : cases) {
    ShaderCode code;
    std::string errors;
    EXPECT_FALSE(compileHLSLPixelShader("float4 psMain() : COLOR0 { return 1; }", "psMain",
                                        EPST_PS_3_0, c.macros, nullptr, code, &errors, "m.hlsl"));
    EXPECT_NE(errors.find(c.expected), std::string::npos) << errors;
  }
}

// Small files with the constructs real effect files use, each compiled as the engine does.
TEST(HlslCompiler, CompilesTheConstructsOfRealEffectFiles) {
  // Reads each requested file from GAVO_CONSTRUCT_FIXTURES and returns a pointer to the copy kept
  // in texts; a file that will not open makes Open return false. Close has nothing to free, as
  // texts lives until the test ends.
  struct FileIncludes : IIncludeCallback {
    std::vector<std::string> texts;
    bool Open(const char* name, const void** data, irr::u32* size) override {
      std::ifstream in(std::string(GAVO_CONSTRUCT_FIXTURES) + "/" + name, std::ios::binary);
      if (!in) return false;
      texts.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
      *data = texts.back().data();
      *size = static_cast<irr::u32>(texts.back().size());
      return true;
    }
    void Close(const void*) override {}
  };
  const struct {
    const char* file;
    const char* entry;
    bool vertex;
    const char* macro;  // defined as 1, or null
  } cases[] = {
      {"sampler_macro.fx", "psMain", false, "USE_DIFFUSE"},
      {"sampler_macro.fx", "psMain", false, nullptr},
      {"immediate_sampler.fx", "psMain", false, nullptr},
      {"bom_backslash.fx", "psMain", false, nullptr},
      {"both_stages.fx", "vsMain", true, "COMPILEVS"},
      {"both_stages.fx", "psMain", false, "COMPILEPS"},
      {"flat_initialiser.fx", "psMain", false, nullptr},
      {"global_write.fx", "psMain", false, nullptr},
      {"casts.fx", "psMain", false, nullptr},
  };
  for (const auto& c : cases) {
    // Read in binary so that any byte-order mark and the line endings reach the compiler
    // unchanged.
    std::ifstream in(std::string(GAVO_CONSTRUCT_FIXTURES) + "/" + c.file, std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(source.empty()) << c.file;
    const CGvMacro macros[] = {{c.macro, "1"}, {nullptr, nullptr}};
    FileIncludes includes;
    ShaderCode code;
    std::string errors;
    const bool compiled =
        c.vertex ? compileHLSLVertexShader(source.c_str(), c.entry, EVST_VS_3_0, macros,
                                           &includes, code, &errors, c.file)
                 : compileHLSLPixelShader(source.c_str(), c.entry, EPST_PS_3_0, macros,
                                          &includes, code, &errors, c.file);
    EXPECT_TRUE(compiled) << c.file << " " << (c.macro ? c.macro : "") << ": " << errors;
  }
  std::ifstream in(std::string(GAVO_CONSTRUCT_FIXTURES) + "/bad_cast.fx");
  const std::string badCast((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ShaderCode code;
  std::string errors;
  EXPECT_FALSE(compileHLSLPixelShader(badCast.c_str(), "psMain", EPST_PS_3_0, nullptr, nullptr,
                                      code, &errors, "bad_cast.fx"));
  EXPECT_NE(errors.find("bad_cast.fx:5: an array cast (float[4])"), std::string::npos) << errors;
}

TEST(HlslCompiler, RejectsTargetsOutsideTheTables) {
  ShaderCode code;
  std::string errors;
  // EVST_COUNT is one past the last vertex target, and -1 lies outside the pixel targets.
  EXPECT_FALSE(compileHLSLVertexShader(kVertexProgram, "vsMain",
                                       irr::video::E_VERTEX_SHADER_TYPE(irr::video::EVST_COUNT),
                                       nullptr, nullptr, code, &errors));
  EXPECT_FALSE(compileHLSLPixelShader(kPixelProgram, "psMain",
                                      irr::video::E_PIXEL_SHADER_TYPE(-1), nullptr, nullptr,
                                      code, &errors));
  // Neither refused target writes any code.
  EXPECT_TRUE(code.empty());
}

// An effect file with a texture whose annotation holds ';' inside a string, a sampler_state block,
// a default initialiser and a technique with a pass.
const char* kEffectFile = R"(texture DiffuseMap < string ResourceName = "a;b.png"; >;
sampler2D Diffuse = sampler_state {
  Texture = <DiffuseMap>;
  MinFilter = Linear;
};
float4 Tint = {1, 1, 1, 1};
float4 psMain(float2 uv : TEXCOORD0) : COLOR0 { return tex2D(Diffuse, uv) * Tint; }
technique Main {
  pass P0 { PixelShader = compile ps_3_0 psMain(); }
}
)";

TEST(HlslCompiler, BlanksEffectConstructsKeepingLines) {
  const std::string blanked = blankEffectConstructs(kEffectFile);
  const std::string original = kEffectFile;
  // Blanking keeps every line break, so errors still name lines of the effect file.
  EXPECT_EQ(std::count(blanked.begin(), blanked.end(), '\n'),
            std::count(original.begin(), original.end(), '\n'));
  EXPECT_EQ(blanked.find("texture"), std::string::npos);
  EXPECT_EQ(blanked.find("sampler_state"), std::string::npos);
  EXPECT_EQ(blanked.find("technique"), std::string::npos);
  EXPECT_EQ(blanked.find("pass"), std::string::npos);
  EXPECT_NE(blanked.find("sampler2D Diffuse"), std::string::npos);
  EXPECT_NE(blanked.find("float4 Tint = {1, 1, 1, 1};"), std::string::npos);
  EXPECT_NE(blanked.find("tex2D(Diffuse, uv)"), std::string::npos);

  ShaderCode code;
  std::string errors;
  EXPECT_TRUE(compileHLSLPixelShader(kEffectFile, "psMain", EPST_PS_3_0, nullptr, nullptr, code,
                                     &errors, "effect.fx"))
      << errors;
  std::string broken = std::string(kEffectFile) + "float4 x = ;\n";
  EXPECT_FALSE(compileHLSLPixelShader(broken.c_str(), "psMain", EPST_PS_3_0, nullptr, nullptr,
                                      code, &errors, "effect.fx"));
  EXPECT_NE(errors.find("effect.fx:11"), std::string::npos) << errors;
}

TEST(HlslCompiler, LeavesTextureUsesAndCommentsAlone) {
  // texture as a parameter name and as a member type, and technique with a brace inside a comment,
  // must all survive blanking.
  const std::string source =
      "// technique in a comment { \n"
      "float4 f(float texture) { return texture; }\n"
      "struct S { texture t; };\n";
  const std::string blanked = blankEffectConstructs(source);
  EXPECT_NE(blanked.find("return texture;"), std::string::npos);
  EXPECT_NE(blanked.find("texture t;"), std::string::npos);
}

}  // namespace
}  // namespace gv::engine
