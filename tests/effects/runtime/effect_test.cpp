// Built effects on the NULL driver: values, textures and their sRGB flags, pass copies,
// technique numbers, clones, and the constants fed through the callback on a draw.
#include "effects/defs/pass_interpretation.h"
#include "effects/runtime/file_read_callback.h"
#include "effect_fixture.h"

namespace gv::test {
namespace {

using Effect = EffectTest;

TEST_F(Effect, SettersChangeTheCurrentValuesOnly) {
  CGvEffectDef* def = newDef();
  addParameter(*def, "Tint", EPT_FLOAT4, "1 0.5");
  addParameter(*def, "Count", EPT_INT, "7");
  addParameter(*def, "Transform", EPT_FLOAT4X4, "", "", 0);
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();
  const SParameter* tint = effect->findParameterByName(nullptr, "Tint");
  f32 values[4];
  ASSERT_TRUE(effect->getFloats(tint, values, 4));
  EXPECT_FLOAT_EQ(values[1], 0.5f);
  EXPECT_FLOAT_EQ(values[2], 0.f);

  EXPECT_FALSE(effect->setFloatByName("NoSuchParameter", 3.f));
  const f32 green[] = {0, 1, 0, 1};
  EXPECT_TRUE(effect->setFloatsByName("Tint", green, 4));
  EXPECT_TRUE(effect->setIntByName("Count", -3));
  irr::core::matrix4 moved;
  moved.setTranslation({1, 2, 3});
  EXPECT_TRUE(effect->setMatrixByName("Transform", moved));

  ASSERT_TRUE(effect->getFloats(tint, values, 4));
  EXPECT_FLOAT_EQ(values[1], 1.f);
  s32 count = 0;
  EXPECT_TRUE(effect->getInt(effect->findParameterByName(nullptr, "Count"), count));
  EXPECT_EQ(count, -3);
  irr::core::matrix4 read;
  EXPECT_TRUE(effect->getMatrix(effect->findParameterByName(nullptr, "Transform"), read));
  EXPECT_EQ(read, moved);
  // The definition keeps its defaults.
  f32 stored = 0;
  EXPECT_TRUE(def->getFloat(&def->Parameters[1], stored));
  EXPECT_FLOAT_EQ(stored, 7.f);
  effect->drop();
}

// The "SRGB" annotation overrides what the caller asks; without it the caller decides.
TEST_F(Effect, TextureSRGBFlagComesFromTheAnnotationFirst) {
  struct Case {
    const char* annotation;  // null: none
    bool argument;
    bool expected;
  } cases[] = {{nullptr, true, true}, {nullptr, false, false}, {"false", true, false}, {"true", false, true},
               {"TRUE", true, false}};
  for (const Case& c : cases) {
    CGvEffectDef* def = newDef();
    SParameter& diffuse = addParameter(*def, "Diffuse", EPT_SAMPLER2D);
    if (c.annotation) diffuse.Annotations.push_back(SParameter("SRGB", c.annotation));
    CGvEffect* effect = build(def);
    ASSERT_TRUE(effect->ok()) << effect->error().c_str();
    irr::video::ITexture* texture = device->getVideoDriver()->addTexture({4, 4}, "t");
    EXPECT_TRUE(effect->setTextureByName("Diffuse", texture, c.argument));
    const SGvFxPass& pass = effect->techniques()[0].Passes[0];
    EXPECT_EQ(pass.Layers.Layers[2].Texture, texture);
    EXPECT_EQ(pass.Material.TextureLayer[2].Texture, texture);
    EXPECT_EQ(pass.Layers.Layers[2].SRGB, c.expected) << (c.annotation ? c.annotation : "none") << " " << c.argument;
    EXPECT_EQ(effect->values()[0].Layer.SRGB, c.expected);

    // applyTexture gives one material its own texture and leaves the effect's.
    irr::video::SMaterial material;
    engine::SGvMaterialLayers layers;
    irr::video::ITexture* other = device->getVideoDriver()->addTexture({4, 4}, "other");
    EXPECT_TRUE(effect->applyTexture(0, 0, effect->findParameterByName(nullptr, "Diffuse"), material, &layers, other,
                                     c.argument));
    EXPECT_EQ(material.TextureLayer[2].Texture, other);
    EXPECT_EQ(layers.Layers[2].SRGB, c.expected);
    EXPECT_EQ(pass.Layers.Layers[2].Texture, texture);
    effect->drop();
    device->getVideoDriver()->removeAllTextures();
  }
}

TEST_F(Effect, CopyPassMaterialIgnoresDepthOnlyForPassesWithoutDepthStates) {
  CGvEffectDef* def = newDef();
  def->Techniques[0].Passes.push_back(newPass());
  def->Techniques[0].Passes[0].States.push_back(SState("depth_func", "LEQUAL", "", 0));
  def->Techniques[0].Passes[0].States.push_back(SState("depth_mask", "true", "", 0));
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();
  struct Case {
    s32 pass;
    bool ignoreDepth;
    irr::u8 zbuffer;
    bool zwrite;
  } cases[] = {{0, true, irr::video::ECFN_LESSEQUAL, true},
               {1, true, irr::video::ECFN_ALWAYS, false},
               {1, false, irr::video::ECFN_LESSEQUAL, true}};
  for (const Case& c : cases) {
    irr::video::SMaterial material;
    material.MaterialTypeParam2 = 5;
    ASSERT_TRUE(effect->copyPassMaterial(0, c.pass, material, c.ignoreDepth));
    EXPECT_EQ(material.MaterialType, effect->techniques()[0].Passes[c.pass].Material.MaterialType);
    EXPECT_EQ(material.MaterialTypeParam2, 0.f);
    EXPECT_EQ(material.ZBuffer, c.zbuffer) << c.pass << c.ignoreDepth;
    EXPECT_EQ(material.ZWriteEnable, c.zwrite) << c.pass << c.ignoreDepth;
  }
  EXPECT_EQ(effect->getPassStateFlags(0, 0), EPSF_DEPTH_FUNC | EPSF_DEPTH_MASK);
  EXPECT_EQ(effect->getPassStateFlags(0, 2), 0);
  irr::video::SMaterial material;
  EXPECT_FALSE(effect->copyPassMaterial(0, 2, material, false));
  EXPECT_FALSE(effect->copyPassMaterial(-1, 0, material, false));
  effect->drop();
}

// Numbers are given in order of first appearance and are the same in every effect.
TEST_F(Effect, TechniqueNumbersAgreeAcrossEffects) {
  auto effectWith = [this](std::initializer_list<const char*> names) {
    auto* def = new CGvEffectDef(dir.file("effect.fx").c_str(), false);
    for (const char* name : names) addTechnique(*def, name);
    CGvEffect* effect = build(def);
    EXPECT_TRUE(effect->ok()) << effect->error().c_str();
    return effect;
  };
  CGvEffect* first = effectWith({"", "glow"});
  CGvEffect* second = effectWith({"", "blur", "glow", "depth"});
  CGvEffect* third = effectWith({"blur", "shadow"});
  EXPECT_EQ(lookup.findTechniqueId("glow"), 2);
  EXPECT_EQ(lookup.findTechniqueId("blur"), 3);
  EXPECT_EQ(first->getTechniqueById(2), 1);
  EXPECT_EQ(first->getTechniqueById(0), -1);
  EXPECT_EQ(first->getTechniqueById(3), -1);
  EXPECT_EQ(second->getTechniqueById(0), 3);
  EXPECT_EQ(second->getTechniqueById(2), 2);
  EXPECT_EQ(second->getTechniqueById(3), 1);
  EXPECT_EQ(third->getTechniqueById(3), 0);
  EXPECT_EQ(third->getTechniqueById(1), 1);
  EXPECT_EQ(third->getTechniqueById(99), -1);
  IGvEffect* copy = second->clone();
  EXPECT_EQ(copy->getTechniqueById(2), -1);
  for (IGvEffect* effect : {static_cast<IGvEffect*>(first), static_cast<IGvEffect*>(second),
                            static_cast<IGvEffect*>(third), copy})
    effect->drop();
}

class DrawTest : public EffectTest {
 public:
  CGvEffect* tintedEffect() {
    CGvEffectDef* def = newDef();
    addParameter(*def, "World", EPT_FLOAT4X4, "2", "World", ESS_VERTEX);
    addParameter(*def, "Tint", EPT_FLOAT4, "0.25");
    CGvEffect* effect = build(def);
    EXPECT_TRUE(effect->ok()) << effect->error().c_str();
    return effect;
  }
  // Draws through the callback the way Irrlicht does: material first, then the constants.
  void draw(const irr::video::SMaterial& material) {
    callback.OnSetMaterial(material);
    callback.OnSetConstants(nullptr, 0);
  }
};

TEST_F(DrawTest, FeedsEveryConstantOfThePassOnEachDraw) {
  CGvEffect* effect = tintedEffect();
  SGvMaterialExtension extension;
  extension.Effect = effect;
  irr::video::SMaterial material;
  ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, false));
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension);
  EXPECT_EQ(gvMaterialExtensionOf(material), &extension);

  draw(material);
  ASSERT_EQ(writes().size(), 2u);
  EXPECT_EQ(writes()[0].Name, "World");
  EXPECT_FLOAT_EQ(writes()[1].Value, 0.25f);
  EXPECT_EQ(transform.lastExtension, &extension);
  EXPECT_EQ(fallback.setMaterialCalls, 1);

  // The next draw sees the new value; a clone has values of its own.
  effect->setFloatByName("Tint", 0.75f);
  IGvEffect* copy = effect->clone();
  copy->setFloatByName("Tint", 0.5f);
  writes().clear();
  draw(material);
  EXPECT_FLOAT_EQ(writes()[1].Value, 0.75f);
  extension.Effect = copy;
  writes().clear();
  draw(material);
  EXPECT_FLOAT_EQ(writes()[1].Value, 0.5f);
  copy->drop();

  // A material without a registered record draws without the effect's constants.
  gvUnregisterMaterialExtension(&extension);
  writes().clear();
  draw(material);
  irr::video::SMaterial plain;
  draw(plain);
  EXPECT_TRUE(writes().empty());
  effect->drop();
}

TEST_F(DrawTest, FailingFamilySkipsTheConstantsOfTheDraw) {
  CGvEffect* effect = tintedEffect();
  SGvMaterialExtension extension;
  extension.Effect = effect;
  irr::video::SMaterial material;
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension);
  transform.succeed = false;
  draw(material);
  EXPECT_TRUE(writes().empty());
  EXPECT_TRUE(logged("CGvEffect::onSetShaderConstants : onSetMaterial() failed, abort"));
  transform.succeed = true;
  draw(material);
  EXPECT_EQ(writes().size(), 2u);
  gvUnregisterMaterialExtension(&extension);
  effect->drop();
}

TEST_F(Effect, FileReadCallbackReadsTheWholeFile) {
  const std::string path = dir.write("data.xml", "<effect/>");
  irr::io::IReadFile* file = device->getFileSystem()->createAndOpenFile(path.c_str());
  ASSERT_NE(file, nullptr);
  {
    CGvFileReadCallBack reader(file);
    file->drop();
    EXPECT_EQ(reader.getSize(), 9);
    char buffer[16] = {};
    EXPECT_EQ(reader.read(buffer, sizeof buffer), 9);
    EXPECT_STREQ(buffer, "<effect/>");
  }
  CGvFileReadCallBack none(nullptr);
  EXPECT_EQ(none.getSize(), 0);
}

}  // namespace
}  // namespace gv::test
