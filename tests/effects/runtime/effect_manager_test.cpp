// The effect manager on the NULL driver with the built-in families: definitions parsed once
// per file and macro set, effects built anew, families asked in order, failures reported.
#include "effects/runtime/effect_manager.h"

#include <filesystem>

#include "effects/defs/gavo_effect_loader.h"
#include "effect_fixture.h"

namespace gv::test {
namespace {

// A Gavo effect file: WorldViewProj fed by the transform family, Glow by a semantic that only
// a renderer's semantic map knows, Tint by its own value.
const char* const kEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// config techniques : glow\n"
    "// float4x4 WorldViewProj : WorldViewProjection\n"
    "// float Glow : GlowIntensity : pixel\n"
    "// float4 Tint : 1, 0.5, 0.25, 1 : pixel\n"
    "[GAVO_END]\n*/\n"
    "float4 psMain() : COLOR0 { return Tint * Glow; }\n";

// Counts the definitions the Gavo loader reads for the manager (asked before the built-in
// loaders).
class CountingLoader final : public IGvEffectDefLoader {
 public:
  bool isALoadableFileExtension(const char* fileName) const override { return gavo_.isALoadableFileExtension(fileName); }
  bool usesMacros() const override { return gavo_.usesMacros(); }
  IGvEffectDef* createEffectDef(const char* path, const CGvMacro* macros, bool isOpenGL,
                                const char** errorText) override {
    ++reads;
    return gavo_.createEffectDef(path, macros, isOpenGL, errorText);
  }
  int reads = 0;

 private:
  CGvEffectDefLoaderGavo gavo_;
};

class Manager : public EffectTest {
 public:
  void SetUp() override {
    EffectTest::SetUp();
    pixelConstants = {constantDesc("Tint", 0, 1), constantDesc("Glow", 1, 1)};
    vertexConstants = {constantDesc("WorldViewProj", 0, 4)};
    SGvEffectBindSources sources;
    sources.Device = device;
    lookup.grab();  // the manager holds a reference of its own
    manager = std::make_unique<CGvEffectManager>(device, services.get(), &lookup, createBuiltInEffectBinds(sources),
                                                 nullptr);
    manager->addLoader(&loader);
    path = dir.write("effect.fx", kEffect);
  }
  void TearDown() override {
    manager.reset();
    EffectTest::TearDown();
  }

  const SGvFxConstBind* constant(IGvEffect* effect, s32 technique, s32 shader, const char* name) {
    for (const SGvFxConstBind& c : static_cast<CGvEffect*>(effect)->techniques()[technique].Passes[0].Shaders[shader].ConstBinds)
      if (std::strcmp(c.Name, name) == 0) return &c;
    return nullptr;
  }

  CountingLoader loader;
  std::unique_ptr<CGvEffectManager> manager;
  std::string path;
};

TEST_F(Manager, ParsesOncePerFileAndMacroSetAndBuildsNewEffects) {
  const CGvMacro ab[] = {{"A", "1"}, {"B", nullptr}, {nullptr, nullptr}};
  const CGvMacro ba[] = {{"B", ""}, {"A", "1"}, {nullptr, nullptr}};
  const CGvMacro other[] = {{"A", "2"}, {nullptr, nullptr}};
  IGvEffect* first = manager->createEffect(path.c_str(), -1, ab, nullptr);
  IGvEffect* second = manager->createEffect(path.c_str(), -1, ba, nullptr);
  ASSERT_TRUE(first && second) << manager->getLastError().c_str();
  EXPECT_NE(first, second);
  EXPECT_EQ(loader.reads, 1);
  EXPECT_EQ(manager->getEffectDef(path.c_str(), other), manager->getEffectDef(path.c_str(), other));
  EXPECT_EQ(loader.reads, 2);
  // A relative path naming the same file shares the definition.
  device->getFileSystem()->changeWorkingDirectoryTo(dir.path().c_str());
  EXPECT_EQ(manager->getEffectDef("effect.fx", ab), static_cast<CGvEffect*>(first)->definition());
  EXPECT_EQ(loader.reads, 2);
  // Two effects of the same file and macros draw with the same material types.
  EXPECT_EQ(static_cast<CGvEffect*>(first)->techniques()[1].Passes[0].Material.MaterialType,
            static_cast<CGvEffect*>(second)->techniques()[1].Passes[0].Material.MaterialType);
  first->drop();
  second->drop();
}

TEST_F(Manager, FamiliesAreAskedInOrderWithSemanticMapsFirst) {
  IGvEffect* effect = manager->createEffect(path.c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr) << manager->getLastError().c_str();
  EXPECT_STREQ(constant(effect, 0, 0, "WorldViewProj")->Bind->getFamilyName(), "CGvEffectBindTransform");
  EXPECT_STREQ(constant(effect, 0, 1, "Glow")->Bind->getFamilyName(), "CGvEffectBind");
  EXPECT_STREQ(constant(effect, 0, 1, "Tint")->Bind->getFamilyName(), "CGvEffectBind");
  EXPECT_TRUE(logged("the Semantic 'GlowIntensity' has no corresponding binding"));
  effect->drop();

  IGvEffectBindSemanticMap* older = manager->createSemanticMap();
  IGvEffectBindSemanticMap* newer = manager->createSemanticMap();
  ASSERT_TRUE(older && newer);
  EXPECT_TRUE(older->registerSemantic("GlowIntensity", EGVSK_FLOAT));
  EXPECT_TRUE(newer->registerSemantic("GlowIntensity", EGVSK_FLOAT));
  effect = manager->createEffect(path.c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr);
  EXPECT_EQ(constant(effect, 0, 1, "Glow")->Bind, newer);
  EXPECT_EQ(manager->binds().front(), newer);
  EXPECT_STREQ(manager->binds().back()->getFamilyName(), "CGvEffectBind");
  effect->drop();
  older->drop();
  newer->drop();
}

TEST_F(Manager, ReportsFailuresAndKeepsTheLastText) {
  EXPECT_EQ(manager->createEffect(dir.write("notes.txt", "x").c_str(), -1, nullptr, nullptr), nullptr);
  EXPECT_TRUE(logged("CGvEffectManager: Cannot load effect " + dir.file("notes.txt")));
  EXPECT_STREQ(manager->getLastError().c_str(), "");

  // A definition that does not build stays cached; the effect is discarded.
  const std::string broken = dir.write(
      "broken.fx", "/*\n[GAVO_BEGIN]\n// texture Diffuse : missing.png\n[GAVO_END]\n*/\n");
  pixelSamplers = {samplerDesc("Diffuse", 0)};
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(manager->createEffect(broken.c_str(), -1, nullptr, nullptr), nullptr);
  EXPECT_EQ(loader.reads, 1);
  EXPECT_STREQ(manager->getLastError().c_str(),
               "Failed to get Texture [ Semantic=<null> ImageUrl=missing.png ] of parameter Diffuse");
  EXPECT_TRUE(logged("CGvEffectManager: ERROR CGvEffect : Failed to get Texture"));

  // A definition with parse errors is not cached.
  const std::string unreadable = dir.write("unreadable.fx", "/*\n[GAVO_BEGIN]\n// float\n[GAVO_END]\n*/\n");
  for (int attempt = 0; attempt < 2; ++attempt)
    EXPECT_EQ(manager->getEffectDef(unreadable.c_str(), nullptr), nullptr);
  EXPECT_EQ(loader.reads, 3);
  EXPECT_TRUE(logged("CGvEffectManager: ERROR IGvEffectDef : "));
  EXPECT_FALSE(manager->getLastError().empty());

  // A later success leaves the text as it was.
  IGvEffect* effect = manager->createEffect(path.c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr);
  EXPECT_FALSE(manager->getLastError().empty());
  effect->drop();
}

TEST_F(Manager, FindsImagesBesideTheEffectAndInTextureDirectories) {
  std::filesystem::create_directories(dir.file("textures"));
  writeImage("textures/wall.png");
  const std::string effectPath = dir.write(
      "sub/wall.fx", "/*\n[GAVO_BEGIN]\n// texture Diffuse : wall.png\n[GAVO_END]\n*/\n");
  pixelSamplers = {samplerDesc("Diffuse", 4)};
  EXPECT_EQ(manager->createEffect(effectPath.c_str(), -1, nullptr, nullptr), nullptr);
  manager->addTextureDirectory(dir.file("textures").c_str());
  IGvEffect* effect = manager->createEffect(effectPath.c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr) << manager->getLastError().c_str();
  EXPECT_NE(effect->getPassLayers(0, 0)->Layers[4].Texture, nullptr);
  effect->drop();
}

}  // namespace
}  // namespace gv::test

namespace gv::test {
namespace {

// What the resolver answers for a texture parameter: a texture, none, or an error.
TEST_F(EffectTest, TextureResolverFollowsSemanticThenFile) {
  writeImage("wall.png");
  const std::string directory = dir.path();
  struct Case {
    const char* what;
    s32 type;
    const char* semantic;
    const char* source;
    bool texture, error;
  } cases[] = {
      {"image beside the effect", EPT_SAMPLER2D, "", "wall.png", true, false},
      {"file:// names the file that follows", EPT_SAMPLER2D, "", "file://wall.png", true, false},
      {"exactly file://", EPT_SAMPLER2D, "", "file://", false, false},
      {"semantic before the file, no named textures yet", EPT_SAMPLER2D, "Sky", "wall.png", false, false},
      {"nothing named", EPT_SAMPLER2D, "", "", false, false},
      {"missing image", EPT_SAMPLER2D, "", "nowhere.png", false, true},
      {"depth sampler with an image", EPT_SAMPLERDEPTH, "", "wall.png", false, true},
      {"cube image without the texture manager", EPT_SAMPLERCUBE, "", "wall.png", false, true},
  };
  for (const Case& c : cases) {
    bool error = false;
    irr::video::ITexture* texture = resolver->resolveTexture(c.type, c.semantic, c.source, directory.c_str(), {}, error);
    EXPECT_EQ(texture != nullptr, c.texture) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
}

}  // namespace
}  // namespace gv::test
