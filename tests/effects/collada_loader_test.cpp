/*
 * Tests the COLLADA effect loader through createEffectDef and the lower-level readColladaEffects.
 * The fixture creates a CGvEffectDefLoaderCollada and loads a file into def with stdout captured,
 * so each test can compare what the loader printed; loaded() then reads the result as a
 * CGvEffectDef. TearDown drops def and the loader. Most tests read the sparks.dae test file,
 * checking its header, parameters, techniques, passes and skipped sections. One test reads a
 * COLLADA 1.4.1 file, one parses inline XML and one loads a missing file.
 */
#include "effects/defs/collada_effect_loader.h"

#include "resources/files/files.h"
#include "stringc_matchers.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace gv;

class Collada : public testing::Test {
 protected:
  // usePlainFiles prints to stdout, so that output is captured and thrown away to keep it out of
  // the test log.
  void SetUp() override {
    testing::internal::CaptureStdout();
    usePlainFiles();
    testing::internal::GetCapturedStdout();
    setDirectory("");
    loader = new CGvEffectDefLoaderCollada();
  }
  // def is still null when a test loaded nothing; the loader is dropped in every case.
  void TearDown() override {
    if (def) def->drop();
    loader->drop();
  }
  // Loads a file and returns what it printed.
  std::string load(const std::string& path, bool isOpenGL) {
    testing::internal::CaptureStdout();
    // createEffectDef reports through error, and def is replaced, so a test that loads twice must
    // drop the previous definition first.
    def = loader->createEffectDef(path.c_str(), nullptr, isOpenGL, &error);
    return testing::internal::GetCapturedStdout();
  }
  // Assumes a definition was loaded: the cast result is dereferenced without a check.
  const CGvEffectDef& loaded() const { return *dynamic_cast<const CGvEffectDef*>(def); }

  CGvEffectDefLoaderCollada* loader = nullptr;
  IGvEffectDef* def = nullptr;
  // Starts as "unset" rather than null, so ASSERT_EQ(nullptr, error) shows the loader cleared it
  // on success.
  const char* error = "unset";
  test::TempDir dir;
};

const std::string kSparks = GAVO_TEST_DATA_DIR "/effects/sparks.dae";

TEST_F(Collada, TakesDaeAndXmlFiles) {
  EXPECT_FALSE(loader->usesMacros());
  // Extensions match without regard to case. A bare "dae" has no extension, and for "p.dae.fx"
  // only the last extension counts.
  for (const char* name : {"Particle.dae", "p.DAE", "fx.Xml"}) EXPECT_TRUE(loader->isALoadableFileExtension(name)) << name;
  for (const char* name : {"p.fx", "dae", "p.dae.fx", "p.hlsl"}) EXPECT_FALSE(loader->isALoadableFileExtension(name)) << name;
}

TEST_F(Collada, HeaderParametersAndSamplers) {
  load(kSparks, false);
  ASSERT_EQ(nullptr, error);
  const CGvEffectDef& d = loaded();
  EXPECT_EQ("sparks-fx", d.Id);
  EXPECT_EQ("Sparks", d.Name);
  EXPECT_EQ("Sparks", d.Title);
  EXPECT_EQ("Particles", d.Subject);
  EXPECT_EQ("Additive sprites", d.Comments);
  ASSERT_EQ(1u, d.Annotations.size());
  EXPECT_EQ("late", d.Annotations[0].Value);

  ASSERT_EQ(4u, d.Parameters.size());
  const SParameter& wvp = d.Parameters[0];
  EXPECT_EQ("WorldViewProj", wvp.Name);
  EXPECT_EQ(EPT_FLOAT4X4, wvp.Type);
  EXPECT_EQ("WorldViewProjection", wvp.Semantic);
  irr::core::matrix4 m;
  m[0] = 5;
  // m[0] is set to 5 first, so an identity afterwards shows that getMatrix overwrote m rather than
  // leaving it.
  ASSERT_TRUE(d.getMatrix(&wvp, m));
  EXPECT_TRUE(m.isIdentity());
  const SParameter& tint = d.Parameters[1];
  EXPECT_EQ("1 0.5 0.25 1", tint.Value);
  ASSERT_EQ(2u, tint.Annotations.size());
  EXPECT_EQ("Color", tint.Annotations[0].Value);
  EXPECT_EQ("UIMin", tint.Annotations[1].Name);
  EXPECT_EQ("", tint.Annotations[1].Value);  // only string annotations carry a value
  const SParameter& texture = d.Parameters[2];
  EXPECT_EQ(EPT_SAMPLER2D, texture.Type);
  const SSampler& s = texture.Sampler;
  EXPECT_EQ("spark.png", s.Source);
  EXPECT_EQ("CLAMP", s.WrapS);
  EXPECT_EQ("MIRROR", s.WrapT);
  EXPECT_EQ("", s.WrapP);
  EXPECT_EQ("LINEAR", s.MinFilter);
  EXPECT_EQ("NEAREST", s.MagFilter);
  EXPECT_EQ("NONE", s.MipFilter);
  EXPECT_EQ(EPT_USERTYPE, d.Parameters[3].Type);
  EXPECT_EQ("Custom", d.Parameters[3].Semantic);  // read on after the usertype element
}

TEST_F(Collada, TheCgProfileIsReadOnEveryDriver) {
  for (bool isOpenGL : {false, true}) {
    // load overwrites def, so the definition from the previous pass of the loop is dropped first.
    if (def) def->drop();
    std::string printed = load(kSparks, isOpenGL);
    const CGvEffectDef& d = loaded();
    EXPECT_EQ(isOpenGL, d.IsOpenGL);
    ASSERT_EQ(3u, d.Techniques.size());
    EXPECT_EQ("add", d.Techniques[0].Name);
    EXPECT_EQ("empty", d.Techniques[1].Name);
    EXPECT_EQ(0u, d.Techniques[1].Passes.size());
    // On both drivers, no technique glslOnly is found, and the printed output never names
    // profile_GLSL.
    EXPECT_EQ(-1, d.findTechnique("glslOnly"));
    ASSERT_EQ(1u, d.Includes.size());
    EXPECT_EQ("SparksSource", d.Includes[0].Sid);
    EXPECT_EQ("file://shaders/sparks.hlsl", d.Includes[0].Url);
    EXPECT_EQ(std::string::npos, printed.find("profile_GLSL"));
  }
}

TEST_F(Collada, PrintsWhatItSkips) {
  std::string printed = load(kSparks, false);
  // The whole printed output is compared, so any added, dropped or reordered message fails this
  // test. The missing.hlsl warning belongs to the pixel program's import, which no include
  // matches.
  EXPECT_EQ(
      "COLLADA loader warning: Wrong tag usage found library_images\n"
      "COLLADA skipping section library_images\n"
      "COLLADA skipping section author\n"
      "COLLADA skipping section float\n"
      "COLLADA skipping section setparam\n"
      "COLLADA Warning missing include reference for source ref 'missing.hlsl'\n"
      "COLLADA skipping section bind_uniform\n"
      "COLLADA skipping section mystery\n",
      printed);
}

TEST_F(Collada, PassStatesEvaluatesAndPrograms) {
  load(kSparks, false);
  const CGvEffectDef& d = loaded();
  const STechnique& add = d.Techniques[0];
  EXPECT_TRUE(d.needsTangents());
  ASSERT_EQ(1u, add.Passes.size());
  const SPass& pass = add.Passes[0];
  EXPECT_EQ("p0", pass.Name);
  EXPECT_EQ("transparent_add_color", d.findAnnotation(&pass, "baseMaterial")->Value);

  // Columns: name, value, param and index. Child elements are joined to the state name with a
  // space, as in "blend_func src", and a texture state carries a parameter and an index instead of
  // a value.
  const char* const states[][4] = {
      {"blend_enable", "true", "", "0"},          {"blend_func src", "SRC_ALPHA", "", "0"},
      {"blend_func dest", "ONE_MINUS_SRC_ALPHA", "", "0"}, {"depth_func", "LEQUAL", "", "0"},
      {"depth_mask", "false", "", "0"},           {"texture2D", "", "SparkTex", "2"},
  };
  ASSERT_EQ(std::size(states), pass.States.size());
  for (u32 i = 0; i < pass.States.size(); ++i) {
    const SState& s = pass.States[i];
    EXPECT_EQ(states[i][0], s.Name);
    EXPECT_EQ(states[i][1], s.Value) << states[i][0];
    EXPECT_EQ(states[i][2], s.Param) << states[i][0];
    EXPECT_EQ(std::stoi(states[i][3]), s.Index) << states[i][0];
  }
  // No state in this pass is named just "blend_func", because its children produced the two joined
  // names.
  EXPECT_EQ(nullptr, d.findState(&pass, "blend_func"));
  const SPass& blendOnly = d.Techniques[2].Passes[0];
  ASSERT_EQ(1u, blendOnly.States.size());
  EXPECT_EQ("blend_func", blendOnly.States[0].Name);  // no children: the state itself

  ASSERT_EQ(3u, pass.Evaluates.size());
  EXPECT_EQ("color_target", pass.Evaluates[0].Kind);
  EXPECT_EQ(1, pass.Evaluates[0].Index);
  EXPECT_EQ("SparkTex", pass.Evaluates[0].Value);
  EXPECT_EQ("#target", pass.Evaluates[0].Image);
  // The color_target evaluate names SparkTex, and findEvaluateParameter resolves it to the third
  // declared parameter, the sampler.
  EXPECT_EQ(&d.Parameters[2], d.findEvaluateParameter(&pass.Evaluates[0]));
  EXPECT_EQ("color_clear", pass.Evaluates[1].Kind);
  EXPECT_EQ("0 0 0 1", pass.Evaluates[1].Value);
  EXPECT_EQ("draw", pass.Evaluates[2].Kind);
  EXPECT_EQ("SCENE_GEOMETRY", pass.Evaluates[2].Value);

  ASSERT_EQ(3u, pass.Shaders.size());
  const SShader& vs = pass.Shaders[0];
  EXPECT_EQ(ESS_VERTEX, vs.Stage);
  EXPECT_EQ("vsSparks", vs.Entry);
  EXPECT_EQ("file://shaders/sparks.hlsl", vs.Source);  // the include's url, matched ignoring case
  EXPECT_EQ(EST_VS_3_0, vs.Target);
  ASSERT_EQ(1u, vs.Macros.size());
  EXPECT_EQ("#define USE_SOFT 1", vs.Macros[0]);
  ASSERT_EQ(1u, vs.Parameters.size());
  EXPECT_EQ("gWVP", vs.Parameters[0].Name);
  // The shader's bound parameter gWVP resolves back to the effect parameter WorldViewProj at index
  // 0.
  EXPECT_EQ(&d.Parameters[0], d.resolveParameterReference(&vs.Parameters[0]));
  const SShader& ps = pass.Shaders[1];
  EXPECT_EQ(ESS_PIXEL, ps.Stage);
  // Without a matching include, the pixel program keeps the raw import reference, the case warned
  // about in PrintsWhatItSkips.
  EXPECT_EQ("missing.hlsl", ps.Source);
  EXPECT_EQ(EST_PS_3_0, ps.Target);
  ASSERT_EQ(1u, ps.Parameters.size());  // the program-level bind_uniform is not ours
  EXPECT_EQ("gTint", ps.Parameters[0].Name);
  // The third shader gives no known stage or target, so its stage stays 0 and its target EST_NONE.
  EXPECT_EQ(0, pass.Shaders[2].Stage);
  EXPECT_EQ(EST_NONE, pass.Shaders[2].Target);
}

// COLLADA 1.4.1: parameters inside profile_CG, states and shaders straight inside the pass,
// compiler_target and name elements; what cannot be used (inline code) is named.
TEST_F(Collada, ReadsTheCgProfileOfCollada141) {
  const std::string printed = load(GAVO_TEST_DATA_DIR "/effects/cg141/glow.dae", true);
  const CGvEffectDef& d = loaded();
  // Inline code and compiler options are printed as skipped, and nothing else is printed.
  EXPECT_EQ("COLLADA skipping section code\nCOLLADA skipping section compiler_options\n", printed);
  ASSERT_EQ(1u, d.Parameters.size());
  EXPECT_EQ("Intensity", d.Parameters[0].Name);
  EXPECT_EQ("GlowIntensity", d.Parameters[0].Semantic);
  ASSERT_EQ(1u, d.Techniques.size());
  ASSERT_EQ(1u, d.Techniques[0].Passes.size());
  const SPass& pass = d.Techniques[0].Passes[0];
  ASSERT_EQ(3u, pass.States.size());
  EXPECT_EQ("depth_test_enable", pass.States[0].Name);
  EXPECT_EQ("blend_func src", pass.States[1].Name);
  ASSERT_EQ(2u, pass.Shaders.size());
  EXPECT_EQ(2, pass.Shaders[0].Stage);
  EXPECT_EQ(3, pass.Shaders[0].Target);
  EXPECT_EQ("vsMain", pass.Shaders[0].Entry);
  EXPECT_EQ("glow.fx", pass.Shaders[0].Source);
  EXPECT_EQ(6, pass.Shaders[1].Target);
  ASSERT_EQ(1u, pass.Shaders[1].Parameters.size());
  EXPECT_EQ("Intensity", pass.Shaders[1].Parameters[0].Name);
  // The second shader's parameter binds to the effect parameter by name: its Value is "Intensity".
  EXPECT_EQ("Intensity", pass.Shaders[1].Parameters[0].Value);
}

TEST_F(Collada, SmallDocuments) {
  // Each case gives raw XML, the techniques and the effect id expected. Empty input and a root
  // other than COLLADA read nothing. With two effects, the techniques of both are kept and the id
  // is the last one's. A document cut off inside a pass keeps its technique, and after a stray
  // closing pass tag the following technique is not read but the id is kept.
  struct Case {
    const char* xml;
    u32 techniques;
    const char* id;
  } cases[] = {
      {"", 0, ""},
      {"<notcollada><library_effects><effect id='x'/></library_effects></notcollada>", 0, ""},
      {"<COLLADA><library_effects><effect id='a'><profile_CG><technique sid='t'/></profile_CG></effect>"
       "<effect id='b'><profile_CG><technique sid='u'/></profile_CG></effect></library_effects></COLLADA>",
       2, "b"},
      {"<COLLADA><library_effects><effect id='cut'><profile_CG><technique sid='t'><pass>", 1, "cut"},
      {"<COLLADA><library_effects><effect id='odd'><profile_CG></pass></profile_CG><technique sid='after'/>"
       "</effect></library_effects></COLLADA>",
       0, "odd"},
  };
  for (const Case& c : cases) {
    // A fresh definition for each case, so results never carry over between cases.
    CGvEffectDefCollada d("/fx/a.dae", false);
    testing::internal::CaptureStdout();
    // The buffer and its length go in directly; printed warnings are captured and thrown away.
    readColladaEffects(d, c.xml, std::strlen(c.xml));
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(c.techniques, d.Techniques.size()) << c.xml;
    EXPECT_EQ(c.id, d.Id) << c.xml;
  }
}

TEST_F(Collada, AMissingFileFails) {
  load(dir.file("Particle.dae"), false);
  // A missing file still yields a definition object, and the reason goes to error.
  ASSERT_NE(nullptr, def);
  EXPECT_STREQ("File Not Found", error);
}

}  // namespace
