/*
 * Runs the gavo-fx command-line tool on shipped, test and temporary effect files and checks its
 * exit status and printed report. Each call goes through run, which merges stderr into the
 * captured output. expectInOrder then checks that given lines appear in order, with any other
 * lines allowed between them. The cases expect status 0 when every program compiles, 1 when a file
 * cannot be read or a program does not compile, and 2 for a wrong command line or a file that is
 * no effect file.
 */
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using gv::test::CommandResult;
using gv::test::runCommand;

CommandResult run(const std::string& arguments) {
  // The binary path comes from GAVO_FX, and 2>&1 puts error lines, such as the ERROR: report, into
  // the same output.
  return runCommand(std::string(GAVO_FX) + " " + arguments + " 2>&1");
}

// The lines must appear in this order (others may come between).
void expectInOrder(const std::string& output, std::initializer_list<const char*> lines) {
  // Each search starts where the previous line was found, so the listed lines must occur in this
  // order. The appended newline means each listed text must end a line.
  std::size_t at = 0;
  for (const char* line : lines) {
    std::size_t found = output.find(std::string(line) + "\n", at);
    ASSERT_NE(std::string::npos, found) << "missing or out of order: " << line << "\n" << output;
    at = found;
  }
}

const std::string kExample = GAVO_DATA_DIR "/shaders/tinted_texture.fx";

TEST(GavoFx, ShowsTheExampleEffect) {
  // Indentation in the expected lines is part of the match: two spaces for annotations and
  // samplers, four for shaders, materials and states, six for macros and uses.
  CommandResult r = run("info " + kExample);
  ASSERT_EQ(0, r.status) << r.output;
  expectInOrder(r.output, {
      "title: Tinted texture",
      "parameter WorldViewProj float4x4 semantic WorldViewProjectionTranspose",
      "parameter Time float semantic TimeScene",
      "parameter Tint float4 default 1 0.8 0.6 1",
      "  annotation UIWidget = Color",
      "parameter Pulse float default 0.25",
      "parameter ColorMap sampler2D semantic LW_Tex_BaseColor",
      "  sampler source \"\" wrap \"REPEAT\" \"REPEAT\" \"REPEAT\" filter \"LINEAR\" \"LINEAR\" \"LINEAR\"",
      "parameter GlowGain float default 2",
      "technique \"\"",
      "    shader vertex entry vs_main target vs_3_0 source " GAVO_DATA_DIR "/shaders/tinted_texture.fx",
      "      uses WorldViewProj",
      "    shader pixel entry ps_main target ps_3_0 source " GAVO_DATA_DIR "/shaders/tinted_texture.fx",
      "      uses ColorMap",
      "    material type 0 param 0x0",
      "technique \"glow\"",
      "      macro #define USE_TECH_GLOW",
      "      uses GlowGain",
      "    state depth_func = \"LEQUAL\"",
      "    state depth_mask = \"false\"",
  });
  // The techniques shown are the unnamed one and glow; none is called default.
  EXPECT_EQ(std::string::npos, r.output.find("technique \"default\""));
}

TEST(GavoFx, MacrosSelectDeclarations) {
  gv::test::TempDir dir;
  // The declaration block holds one declaration under D:FOG and one under U:FOG.
  std::string path = dir.write("fog.fx",
                               "//[GAVO_BEGIN]\n//GAVO_PP:D:FOG:// float FogDensity : 0.1\n"
                               "//GAVO_PP:U:FOG:// float NoFog : 1\n//[GAVO_END]\n");
  // The macro can be given as USE_FOG=1 or as the bare FOG; either way the D:FOG declaration is
  // shown.
  EXPECT_NE(std::string::npos, run("info " + path + " USE_FOG=1").output.find("parameter FogDensity float"));
  EXPECT_NE(std::string::npos, run("info " + path + " FOG").output.find("parameter FogDensity float"));
  // Without the macro only the U:FOG declaration appears, and FogDensity is not mentioned at all.
  CommandResult without = run("info " + path);
  EXPECT_NE(std::string::npos, without.output.find("parameter NoFog float"));
  EXPECT_EQ(std::string::npos, without.output.find("FogDensity"));
}

TEST(GavoFx, ShowsColladaPassesAndTheirMeaning) {
  CommandResult r = run("info " GAVO_TEST_DATA_DIR "/effects/sparks.dae");
  // Its program files are not there: the effect would lose its programs.
  ASSERT_EQ(1, r.status) << r.output;
  // The loader's skip line comes before the effect report. The shader with no stage prints stage
  // 0, an empty entry and target none, and the failing program is reported last.
  expectInOrder(r.output, {
      "COLLADA skipping section mystery",
      "id: sparks-fx",
      "parameter SparkTex sampler2D",
      "technique \"add\"",
      "  pass \"p0\"",
      "    shader vertex entry vsSparks target vs_3_0 source file://shaders/sparks.hlsl",
      "      macro #define USE_SOFT 1",
      "      uses gWVP = WorldViewProj",
      "    shader stage 0 entry  target none source ",
      "    state blend_func src = \"SRC_ALPHA\"",
      "    evaluate color_target index 1 value \"SparkTex\" image #target",
      "    material type 23 param 0x2167",
      "technique \"empty\"",
      "technique \"blendOnly\"",
      "    state blend_func = \"\"",
      "    material from the object",
      "program vertex vsSparks vs_3_0 " GAVO_TEST_DATA_DIR "/effects/shaders/sparks.hlsl USE_SOFT=1: "
      "does not compile",
  });
}

// Every program of the passes is compiled: a file without declarations uses vs_main and
// ps_main, which must exist; the COLLADA 1.4.1 layout finds its programs too.
TEST(GavoFx, CompilesTheProgramsOfEveryPass) {
  gv::test::TempDir dir;
  // The file has ps_main and no declaration block, so the default technique's vs_main is missing.
  const std::string plain = dir.write("plain.fx", "float4 ps_main() : COLOR0 { return 1; }\n");
  CommandResult r = run("info " + plain);
  EXPECT_EQ(1, r.status) << r.output;
  expectInOrder(r.output, {
      "no declaration block ([GAVO_BEGIN] ... [GAVO_END]): one default technique with the "
      "programs vs_main and ps_main",
      ("program vertex vs_main vs_3_0 " + plain + ": does not compile").c_str(),
      ("ERROR: " + plain + ": the entry function vs_main is not defined (with these macros)").c_str(),
      ("program pixel ps_main ps_3_0 " + plain + ": compiles").c_str(),
  });
  // One failing program is enough to fail the whole effect with status 1 and this summary line.
  EXPECT_NE(std::string::npos, r.output.find("a program of the effect does not compile"));

  // glow.dae exits with status 0 because both of its programs compile.
  r = run("info " GAVO_TEST_DATA_DIR "/effects/cg141/glow.dae");
  EXPECT_EQ(0, r.status) << r.output;
  expectInOrder(r.output, {
      "COLLADA skipping section code",
      "program vertex vsMain vs_3_0 " GAVO_TEST_DATA_DIR "/effects/cg141/glow.fx: compiles",
      "program pixel psMain ps_3_0 " GAVO_TEST_DATA_DIR "/effects/cg141/glow.fx: compiles",
  });
}

// Every effect file the project ships, with every program of every technique, compiles.
TEST(GavoFx, EveryShippedEffectCompiles) {
  int effects = 0;
  for (const char* root : {GAVO_DATA_DIR, GAVO_EXAMPLES_DIR}) {
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
      const std::string extension = entry.path().extension().string();
      // Only .fx, .hlsl and .dae files are run, and each one must exit 0 and report at least one
      // compiled program.
      if (extension != ".fx" && extension != ".hlsl" && extension != ".dae") continue;
      ++effects;
      const CommandResult r = run("info " + entry.path().string());
      EXPECT_EQ(0, r.status) << r.output;
      EXPECT_NE(std::string::npos, r.output.find(": compiles\n")) << r.output;
    }
  }
  // At least three effects must be found, so an empty or wrong directory cannot make the test pass
  // trivially.
  EXPECT_GE(effects, 3);
}

TEST(GavoFx, Failures) {
  gv::test::TempDir dir;
  // Status 2 is expected for a missing or unknown command and for a file whose extension is no
  // effect's. Status 1 is expected for a missing file (each loader has its own message), a
  // declaration line without tokens, or a COLLADA shader that names no compiler target.
  struct Case {
    std::string arguments;
    int status;
    const char* message;
  } cases[] = {
      {"", 2, "usage: gavo-fx info FILE"},
      {"show " + kExample, 2, "usage: gavo-fx info FILE"},
      {"info notes.txt", 2, "gavo-fx: notes.txt is no effect file"},
      {"info " + dir.file("missing.fx"), 1, "Cannot open file"},
      {"info " + dir.file("missing.dae"), 1, "File Not Found"},
      {"info " + dir.write("bad.fx", "//[GAVO_BEGIN]\n// float4 color\n"), 1, "param line has 0 tokens less than 1"},
      {"info " + dir.write("bad.dae", "<COLLADA><library_effects><effect><profile_CG><technique><pass><program>"
                                      "<shader stage='VERTEX'><sources entry='m'><import ref='a.hlsl'/></sources>"
                                      "</shader></program></pass></technique></profile_CG></effect></library_effects>"
                                      "</COLLADA>"),
       1, "problem: Unsupported Vertex Compiler target"},
  };
  for (const Case& c : cases) {
    CommandResult r = run(c.arguments);
    EXPECT_EQ(c.status, r.status) << c.arguments;
    // Only the message has to appear; other text around it does not matter.
    EXPECT_NE(std::string::npos, r.output.find(c.message)) << c.arguments << "\n" << r.output;
  }
}

}  // namespace
