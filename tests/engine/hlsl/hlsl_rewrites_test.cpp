/*
 * Tests text rewrites of HLSL source, most of them through check. check runs a rewrite on each
 * Case and requires the same number of line breaks, every kept text present and every removed text
 * gone. The rewrites covered blank effect syntax, drop functions the entry cannot reach, group
 * flat vector initialisers, route writes to globals through copies, expand array casts and
 * constructor targets, and send lit calls to a helper. findUnsupportedConstruct and
 * describeLocation, which maps an offset to a file and line through #line directives, are called
 * directly.
 */
#include "engine/hlsl/hlsl_rewrites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace gv::engine {
namespace {

// Counts line breaks, not lines; it is used only to compare a rewrite's output with its input.
long lines(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

struct Case {
  const char* what;
  std::string input;
  std::vector<std::string> kept;     // texts that must remain
  std::vector<std::string> removed;  // texts that must be gone
};

// Every rewrite keeps the line breaks and the "#line" directives where they were.
void check(const std::function<std::string(const std::string&)>& rewrite,
           const std::vector<Case>& cases) {
  // EXPECTs rather than ASSERTs, so every case runs and each failure prints the rewritten text.
  for (const Case& c : cases) {
    const std::string out = rewrite(c.input);
    EXPECT_EQ(lines(out), lines(c.input)) << c.what << ":\n" << out;
    for (const std::string& text : c.kept)
      EXPECT_NE(out.find(text), std::string::npos) << c.what << ": " << text << " in\n" << out;
    for (const std::string& text : c.removed)
      EXPECT_EQ(out.find(text), std::string::npos) << c.what << ": " << text << " in\n" << out;
  }
}

TEST(HlslRewrites, BlanksEffectConstructs) {
  // In the first case even the '=' must go, leaving sampler2D A followed directly by ';'. Sampler
  // members of a struct and sampler parameters stay as they are.
  check(blankEffectConstructs,
        {{"sampler_state expanded from a macro, on one line",
          "sampler2D A = sampler_state { Texture = <T>; MinFilter = Linear; };\nfloat4 x;\n",
          {"sampler2D A", ";\nfloat4 x;"}, {"sampler_state", "Texture", "="}},
         {"immediate form with a register",
          "sampler2D S : register(s1) {\n Texture = <T>;\n};\nsamplerCUBE C { Texture = <T>; };\n",
          {"sampler2D S : register(s1)", "samplerCUBE C"}, {"Texture"}},
         {"technique spanning an include boundary keeps the directive",
          "technique T {\n#line 1 \"a.fxh\"\n pass P { }\n}\nfloat4 y;\n",
          {"#line 1 \"a.fxh\"", "float4 y;"}, {"technique", "pass"}},
         {"texture declaration with an annotation holding ';'",
          "texture T < string Name = \"a;b\"; >;\nfloat4 z;\n", {"float4 z;"}, {"texture", "a;b"}},
         {"samplers inside a struct and sampler parameters stay",
          "struct S { sampler2D s; };\nfloat4 f(sampler2D s) { return tex2D(s, 0); }\n",
          {"struct S { sampler2D s; };", "float4 f(sampler2D s)"}, {}}});
}

TEST(HlslRewrites, RemovesFunctionsTheEntryCannotReach) {
  // main reaches middle and then leaf, and G's initialiser reaches helper. unused is reached from
  // nowhere and goes with its ddx call, while the struct, the prototype and the #line inside main
  // remain.
  const std::string text =
      "float4 G = helper(1);\n"
      "float helper(float x) { return x; }\n"
      "float unused(float2 uv) { return ddx(uv.x); }\n"
      "float leaf() { return 2; }\n"
      "float middle() { return leaf(); }\n"
      "struct S { float a; };\n"
      "float proto(float);\n"
      "float4 main(float2 uv : TEXCOORD0) : COLOR0 {\n#line 20 \"x.fxh\"\n  return middle();\n}\n";
  check([](const std::string& s) { return removeUnreachableFunctions(s, "main"); },
        {{"calls and global initialisers reach",
          text,
          {"float helper", "float leaf", "float middle", "struct S", "float proto(float);",
           "#line 20"},
          {"unused", "ddx"}},
         {"an entry not defined leaves everything",
          "float a() { return ddx(1); }\n", {"ddx"}, {}}});
  check([](const std::string& s) { return removeUnreachableFunctions(s, "nothere"); },
        {{"unknown entry", text, {"unused"}, {}}});
}

TEST(HlslRewrites, GroupsFlatInitialisersOfVectorArrays) {
  // The value count must equal elements times width: 4 values for float2[2] make 2 groups, and 6
  // for float3[] make 2. Three values for float2[2], braces already present or a scalar element
  // type leave the text alone.
  check(groupFlatInitialisers,
        {{"float2 over lines", "static const float2 o[2] = {\n -0.5, -0.5,\n 0.5, 1e-3 };\n",
          {"{float2(-0.5, -0.5), float2(0.5, 1e-3)}"}, {}},
         {"unsized array", "float3 w[] = {1, 2, 3, 4, 5, 6};", {"{float3(1, 2, 3), float3(4, 5, 6)}"},
          {}},
         {"values with calls", "float2 v[1] = {sin(1.0), f(2, 3)};",
          {"{float2(sin(1.0), f(2, 3))}"}, {}},
         {"already grouped and wrong counts stay",
          "float2 a[2] = {{1, 2}, {3, 4}};\nfloat2 b[2] = {1, 2, 3};\nfloat c[2] = {1, 2};\n",
          {"{{1, 2}, {3, 4}}", "{1, 2, 3}", "float c[2] = {1, 2};"}, {}}});
}

TEST(HlslRewrites, WrittenGlobalsReadThroughACopy) {
  // change, called from main, writes Tint, Gain and Kept, while own writes only a local that
  // shadows the global Shadowed.
  const std::string text =
      "float4 Tint;\nfloat Gain = 2;\nfloat4 Kept;\nfloat Shadowed;\n"
      "void change() { Tint.a = 1; if (Tint.r > 0) Gain *= 2; else Gain = 1; ++Kept.x; }\n"
      "float own() { float Shadowed = 1; Shadowed += 1; return Shadowed; }\n"
      "float4 main() : COLOR0 {\n  change();\n  return Tint * Gain + Kept;\n}\n";
  // Each written global gets a static gv_copy_ copy declared after it. The entry starts by filling
  // the copies in the order Gain, Kept, Tint, and every use is renamed; a global that is only read
  // is left alone.
  check([](const std::string& s) { return copyWrittenGlobals(s, "main"); },
        {{"copies made and used",
          text,
          {"float4 Tint; static float4 gv_copy_Tint;", "static float gv_copy_Gain;",
           "gv_copy_Tint.a = 1", "gv_copy_Gain *= 2", "else gv_copy_Gain = 1", "++gv_copy_Kept.x",
           "{ gv_copy_Gain = Gain; gv_copy_Kept = Kept; gv_copy_Tint = Tint;",
           "return gv_copy_Tint * gv_copy_Gain + gv_copy_Kept", "float Shadowed = 1; Shadowed += 1"},
          {"gv_copy_Shadowed"}},
         {"reads alone change nothing", "float4 T;\nfloat4 main() : COLOR0 { return T; }\n",
          {"return T;"}, {"gv_copy"}}});
}

TEST(HlslRewrites, ArrayCastsAndConstructorTargets) {
  SRewriteProblem problem;
  // problem receives a message for a refused construct, and it must stay empty for the two
  // supported forms.
  auto rewrite = [&](const std::string& s) { return rewriteArrayCasts(s, problem); };
  // A cast array initialiser becomes one indexed element per slot, and float2(a, b) = g(...)
  // becomes a block with a gv_parts temporary. The line break inside the call leaves the
  // statement, yet check still requires the same count of line breaks.
  check(rewrite,
        {{"array cast as initialiser", "float w[4] = (float[4])V.xyzw;",
          {"float w[4] = {(V.xyzw)[0], (V.xyzw)[1], (V.xyzw)[2], (V.xyzw)[3]};"}, {"(float[4])"}},
         {"constructor target", "void f() {\n float2(a, b) = g(\n 1);\n}\n",
          {"{float2 gv_parts = g(  1); a = gv_parts[0]; b = gv_parts[1];}"}, {}}});
  EXPECT_TRUE(problem.Message.empty()) << problem.Message;

  const struct {
    const char* source;
    const char* message;
  } refused[] = {
      {"float w = ((float[4])V)[2];", "an array cast (float[4]) is supported only as the initialiser"},
      {"void f() { float4(a.xy, b) = v; }", "a constructor used as an assignment target (float4(...)"},
  };
  // Refused forms come back unchanged with a message; problem is reset so each message belongs to
  // its own source.
  for (const auto& r : refused) {
    problem = {};
    const std::string out = rewriteArrayCasts(r.source, problem);
    EXPECT_EQ(out, r.source);
    EXPECT_NE(problem.Message.find(r.message), std::string::npos) << problem.Message;
  }
}

TEST(HlslRewrites, NamesConstructsNoRewriteHandsOn) {
  const struct {
    const char* source;
    const char* message;  // null: nothing to report
  } cases[] = {
      {"float4 f(float2 uv) {\n  return noise(uv);\n}", "noise() exists only in texture fill"},
      {"void f() { asm { mov r0, c0 }; }", "assembly blocks"},
      {"float noise2(float x); float y = s.noise(1);", nullptr},
  };
  for (const auto& c : cases) {
    SRewriteProblem problem;
    // Returns true exactly when a message is expected; neither noise2 nor the member call s.noise
    // counts as the noise intrinsic.
    EXPECT_EQ(findUnsupportedConstruct(c.source, problem), c.message != nullptr) << c.source;
    if (c.message) {
      EXPECT_NE(problem.Message.find(c.message), std::string::npos) << problem.Message;
    }
  }
}

TEST(HlslRewrites, LitCallsGoToTheHelper) {
  // Calls with or without a space before '(' are renamed. Member calls and longer names that start
  // with lit are not, and a file that defines its own lit is left alone.
  check(rewriteLitCalls,
        {{"calls", "float4 c = lit(a, b, 8) + lit (a, b, 4);\nfloat lit2 = x.lit(1);\n",
          {"gv_lit(a, b, 8)", "gv_lit (a, b, 4)", "x.lit(1)", "lit2"}, {" lit("}},
         {"the file's own lit is kept", "float4 lit(float a, float b, float m) { return 0; }\n"
          "float4 c = lit(1, 2, 3);\n", {"= lit(1, 2, 3)"}, {"gv_lit"}}});
}

TEST(HlslRewrites, LocationsFollowLineDirectives) {
  const std::string text = "a\nb\n#line 7 \"inc/x.fxh\"\nc\nd\n#line 3 \"main.fx\"\ne\n";
  EXPECT_EQ(describeLocation(text, 0, "main.fx"), "main.fx:1");
  EXPECT_EQ(describeLocation(text, text.find('b'), "main.fx"), "main.fx:2");
  EXPECT_EQ(describeLocation(text, text.find('d'), "main.fx"), "inc/x.fxh:8");
  EXPECT_EQ(describeLocation(text, text.find('e'), "main.fx"), "main.fx:3");
}

}  // namespace
}  // namespace gv::engine
