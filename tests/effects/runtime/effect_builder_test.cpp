// The effect builder on the NULL driver: which constants and textures a pass feeds, who feeds
// them, the layers they reach, and every way a build fails.
#include <functional>

#include "effect_fixture.h"

namespace gv::test {
namespace {

using Builder = EffectTest;

// A linear search by name; a null result is how tests show a constant was given no bind.
const SGvFxConstBind* findConstant(const SGvFxShader& shader, const char* name) {
  for (const SGvFxConstBind& constant : shader.ConstBinds)
    if (std::strcmp(constant.Name, name) == 0) return &constant;
  return nullptr;
}

// World, with the World semantic on the vertex program, gets the transform family, register 0 and
// four registers for 16 floats. Tint, which has no semantic, and Glow, whose semantic is unknown,
// fall to the fallback family. Unused is absent from the compiled program, so it gets no bind at
// all.
TEST_F(Builder, FeedsUsedConstantsThroughTheFirstFamilyThatAcceptsThem) {
  CGvEffectDef* def = newDef();
  addParameter(*def, "World", EPT_FLOAT4X4, "", "World", ESS_VERTEX);
  addParameter(*def, "Tint", EPT_FLOAT4, "1 0.5 0.25 1");
  addParameter(*def, "Glow", EPT_FLOAT, "2", "NoSuchSemantic");
  addParameter(*def, "Unused", EPT_FLOAT, "3");  // referenced, but not in the compiled program
  addParameter(*def, "Flag", EPT_BOOL, "2");
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();

  const SGvFxPass& pass = effect->techniques()[0].Passes[0];
  ASSERT_EQ(pass.Shaders.size(), 2u);
  const SGvFxConstBind* world = findConstant(pass.Shaders[0], "World");
  ASSERT_NE(world, nullptr);
  EXPECT_EQ(world->Bind, &transform);
  EXPECT_EQ(world->Register, 0);
  EXPECT_EQ(world->RegisterCount, 4);
  EXPECT_EQ(world->Count, 16);
  EXPECT_EQ(world->Status, 0);
  EXPECT_EQ(world->Update, 4);

  const SGvFxShader& pixel = pass.Shaders[1];
  EXPECT_EQ(findConstant(pixel, "Unused"), nullptr);
  const SGvFxConstBind* tint = findConstant(pixel, "Tint");
  ASSERT_NE(tint, nullptr);
  EXPECT_EQ(tint->Bind, &fallback);
  EXPECT_EQ(tint->Stage, ESS_PIXEL);
  // Pointer equality shows the bind reads the effect's own storage for parameter 1 rather than a
  // copy.
  EXPECT_EQ(tint->Data, effect->values()[1].Data);
  EXPECT_FLOAT_EQ(tint->Data[1], 0.5f);
  const SGvFxConstBind* glow = findConstant(pixel, "Glow");
  ASSERT_NE(glow, nullptr);
  EXPECT_EQ(glow->Bind, &fallback);
  const SGvFxConstBind* flag = findConstant(pixel, "Flag");
  ASSERT_NE(flag, nullptr);
  bool value = false;
  // The bool parameter's default "2" reads back as true.
  EXPECT_TRUE(effect->getBool(&def->Parameters[4], value));
  EXPECT_TRUE(value);

  // The semantic no family knows ends at the fallback with one warning; a constant without a
  // semantic does so quietly.
  EXPECT_TRUE(logged("Warning: " + dir.file("effect.fx") + ": the Semantic 'NoSuchSemantic' has no corresponding binding"));
  // Counting over every log line proves the quiet case logs nothing.
  int warnings = 0;
  for (const std::string& line : logLines()) warnings += line.find("has no corresponding binding") != std::string::npos;
  EXPECT_EQ(warnings, 1);
  // Each family appears once, in order of first use, even though three constants share the
  // fallback.
  ASSERT_EQ(pass.Binds.size(), 2u);
  EXPECT_EQ(pass.Binds[0], &transform);
  EXPECT_EQ(pass.Binds[1], &fallback);
  effect->drop();
}

// Pixel sampler units map straight to layers 2 and 5, while vertex sampler unit 1 lands on layer
// 9. The sampler's wrap and filter words reach both the pass layers and the material. Height loads
// the same file, and layer 9 holds the same texture object.
TEST_F(Builder, PlacesTexturesOnTheirLayers) {
  writeImage("diffuse.png");
  pixelSamplers = {samplerDesc("Diffuse", 2), samplerDesc("Named", 5)};
  vertexSamplers = {samplerDesc("Height", 1)};
  CGvEffectDef* def = newDef();
  SParameter& diffuse = addParameter(*def, "Diffuse", EPT_SAMPLER2D);
  diffuse.Sampler.Source = "file://diffuse.png";
  diffuse.Sampler.WrapS = "CLAMP";
  diffuse.Sampler.MinFilter = "NEAREST";
  addParameter(*def, "Named", EPT_SAMPLER2D, "", "SomeRenderTarget");
  SParameter& height = addParameter(*def, "Height", EPT_SAMPLER2D, "", "", ESS_VERTEX);
  height.Sampler.Source = "diffuse.png";
  // Stage 0 and no sampler of this name, so the parameter reaches no sampler and its texture is
  // skipped with a log line.
  addParameter(*def, "Spare", EPT_SAMPLER2D, "", "", 0);
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();

  const SGvFxPass& pass = effect->techniques()[0].Passes[0];
  irr::video::ITexture* image = effect->values()[0].Layer.Texture;
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(pass.Layers.Layers[2].Texture, image);
  EXPECT_EQ(pass.Layers.Layers[2].TextureWrapU, irr::video::ETC_CLAMP);
  EXPECT_FALSE(pass.Layers.Layers[2].BilinearFilter);
  EXPECT_EQ(pass.Material.TextureLayer[2].Texture, image);
  EXPECT_EQ(pass.Material.TextureLayer[2].TextureWrapU, irr::video::ETC_CLAMP);
  EXPECT_EQ(pass.Layers.Layers[9].Texture, image);  // vertex sampler 1
  EXPECT_EQ(pass.Layers.Layers[5].Texture, nullptr);  // named textures come with the texture manager
  EXPECT_TRUE(logged("CGvEffectBuilder::loadParameterTexture : loaded Semantic='' Url='file://diffuse.png'"));
  EXPECT_TRUE(logged("no texture named 'SomeRenderTarget': named textures are not available in this build"));
  EXPECT_TRUE(logged("CGvEffectBuilder::loadTextures : The Texture Parameter 'Spare' is not bound to any shader "
                     "sampler, do not load texture."));
  effect->drop();
}

// A driver that keeps no tables: every constant is set by name, and samplers take the units in
// reference order; a texture-unit state keeps its own unit.
TEST_F(Builder, WithoutConstantTablesNumbersSamplersInOrder) {
  // Without tables, each constant gets register -1. The referenced samplers take units 0 and 1 in
  // order. The texture2D state keeps its unit 6, has a null name, and points at parameter index 3,
  // the fourth parameter added.
  noTables = true;
  CGvEffectDef* def = newDef();
  addParameter(*def, "Tint", EPT_FLOAT4);
  addParameter(*def, "First", EPT_SAMPLER2D);
  addParameter(*def, "Second", EPT_SAMPLER2D);
  addParameter(*def, "ByState", EPT_SAMPLER2D, "", "", 0);
  def->Techniques[0].Passes[0].States.push_back(SState("texture2D", "", "ByState", 6));
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();
  const SGvFxShader& pixel = effect->techniques()[0].Passes[0].Shaders[1];
  ASSERT_EQ(pixel.ConstBinds.size(), 1u);
  EXPECT_EQ(pixel.ConstBinds[0].Register, -1);
  ASSERT_EQ(pixel.TextureBinds.size(), 3u);
  EXPECT_STREQ(pixel.TextureBinds[0].Name, "First");
  EXPECT_EQ(pixel.TextureBinds[0].Sampler, 0);
  EXPECT_EQ(pixel.TextureBinds[1].Sampler, 1);
  EXPECT_EQ(pixel.TextureBinds[2].Name, nullptr);
  EXPECT_EQ(pixel.TextureBinds[2].Sampler, 6);
  EXPECT_EQ(pixel.TextureBinds[2].ParameterIndex, 3);
  effect->drop();
}

// Each case builds a fresh definition and checks that the error text contains the expected
// message.
TEST_F(Builder, FailsWithTheReason) {
  struct Case {
    const char* what;
    std::function<void(Builder&, CGvEffectDef&)> prepare;
    const char* error;
  } cases[] = {
      {"reference to a missing parameter",
       [](Builder&, CGvEffectDef& def) {
         // The shader refers to a parameter the definition does not hold.
         def.Techniques[0].Passes[0].Shaders[1].Parameters.push_back(SParameter("Ghost", "Ghost"));
       },
       "failed to get Param 'Ghost' for the Bind 'Ghost'"},
      {"texture state naming a missing parameter",
       [](Builder&, CGvEffectDef& def) {
         def.Techniques[0].Passes[0].States.push_back(SState("texture2D", "", "Nope", 1));
       },
       "failed to get Param 'Nope' for the texture state'texture2D'"},
      {"pixel sampler on unit 8",
       [](Builder& t, CGvEffectDef& def) {
         // Unit 8 is refused for a pixel sampler, while unit 5 was accepted above.
         t.pixelSamplers = {samplerDesc("Diffuse", 8)};
         addParameter(def, "Diffuse", EPT_SAMPLER2D);
       },
       "Sampler illegal index > MATERIAL_MAX_TEXTURES"},
      {"texture state on a negative unit",
       [](Builder&, CGvEffectDef& def) {
         // A negative unit from a texture state fails with the same message as a unit that is too
         // high.
         addParameter(def, "Diffuse", EPT_SAMPLER2D, "", "", 0);
         def.Techniques[0].Passes[0].States.push_back(SState("texture2D", "", "Diffuse", -1));
       },
       "Sampler illegal index > MATERIAL_MAX_TEXTURES"},
      {"vertex sampler on unit 4",
       [](Builder& t, CGvEffectDef& def) {
         // Vertex samplers have their own, lower limit, so unit 4 fails where a pixel unit 4 would
         // not.
         t.vertexSamplers = {samplerDesc("Height", 4)};
         addParameter(def, "Height", EPT_SAMPLER2D, "", "", ESS_VERTEX);
       },
       "Sampler illegal index > MATERIAL_MAX_TEXTURES_VERTEX"},
      {"missing image",
       [](Builder&, CGvEffectDef& def) { addParameter(def, "Diffuse", EPT_SAMPLER2D).Sampler.Source = "missing.png"; },
       "Failed to get Texture [ Semantic=<null> ImageUrl=missing.png ] of parameter Diffuse"},
      {"image that does not decode",
       [](Builder& t, CGvEffectDef& def) {
         // An unreadable file fails with the same message as a missing one.
         t.dir.write("broken.png", "not an image at all");
         addParameter(def, "Diffuse", EPT_SAMPLER2D).Sampler.Source = "broken.png";
       },
       "Failed to get Texture [ Semantic=<null> ImageUrl=broken.png ] of parameter Diffuse"},
      {"image for a rectangle sampler",
       [](Builder& t, CGvEffectDef& def) {
         t.pixelSamplers = {samplerDesc("Diffuse", 0)};
         t.writeImage("good.png");
         // A good image still fails when the parameter is a rectangle sampler.
         addParameter(def, "Diffuse", EPT_SAMPLERRECT).Sampler.Source = "good.png";
       },
       "Failed to get Texture [ Semantic=<null> ImageUrl=good.png ] of parameter Diffuse"},
      {"constant no family accepts",
       [](Builder& t, CGvEffectDef& def) {
         // Leaving only the transform family removes the fallback that would otherwise take Tint.
         t.parts.Binds = {&t.transform};
         addParameter(def, "Tint", EPT_FLOAT4);
       },
       "failed to get a bind function for Tint"},
      {"constant of a program of another stage",
       [](Builder&, CGvEffectDef& def) {
         addParameter(def, "Tint", EPT_FLOAT4, "", "", 0);
         SShader other;
         // Stage 3 is neither vertex nor pixel, so binding the constant fails.
         other.Stage = 3;
         other.Parameters.push_back(SParameter("Tint", "Tint"));
         def.Techniques[0].Passes[0].Shaders.push_back(other);
       },
       "initConstantBind: Unsupported shader stage"},
      {"program that does not compile",
       [](Builder& t, CGvEffectDef&) { t.dir.write("program.hlsl", "FAIL_HERE\n"); },
       "error X3000: syntax error"},
      {"unknown vertex target",
       [](Builder&, CGvEffectDef& def) { def.Techniques[0].Passes[0].Shaders[0].Target = 9; },
       "Unsupported Vertex Compiler target"},
  };
  for (const Case& c : cases) {
    // The fixture's setup runs only once per test, so it is repeated here to give each case a
    // clean directory, log and sampler lists.
    TearDown();
    SetUp();
    CGvEffectDef* def = newDef();
    c.prepare(*this, *def);
    CGvEffect* effect = build(def);
    EXPECT_FALSE(effect->ok()) << c.what;
    EXPECT_NE(std::string(effect->error().c_str()).find(c.error), std::string::npos)
        << c.what << ": " << effect->error().c_str();
    effect->drop();
  }
}

}  // namespace
}  // namespace gv::test
