// Surfaces without an effect: channel defaults and data exchange, the fixed-function write and
// read-back, the compile macros a surface chooses, and the surface manager's names.
#include <cmath>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "scenegraph/surface.h"

namespace gv {
namespace {

using irr::video::ITexture;
using irr::video::SMaterial;

std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}

class SurfaceTest : public testing::Test {
 protected:
  void SetUp() override {
    logLines().clear();
    gvLogReset();
    previousSink_ = gvLogSetSink([](const char* line) { logLines().push_back(line); });
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    textureA = device->getVideoDriver()->addTexture({4, 4}, "a");
    textureB = device->getVideoDriver()->addTexture({4, 4}, "b");
  }
  void TearDown() override {
    if (device) device->drop();
    gvLogSetSink(previousSink_);
    gvLogReset();
  }
  IGvSurfaceLightwave* newLightwave() {
    return static_cast<IGvSurfaceLightwave*>(manager.createSurface(EGVST_LIGHTWAVE));
  }
  IGvSurfaceLightwaveHV* newHyperVoxel() {
    return static_cast<IGvSurfaceLightwaveHV*>(manager.createSurface(EGVST_LIGHTWAVEHV));
  }
  // The macros of a surface (capacity 64), as names; "FAILED" when the call fails.
  static std::vector<std::string> macrosOf(const IGvSurface& surface, s32* materialType = nullptr) {
    CGvMacro macros[64];
    u32 count = 64;
    s32 type = -1;
    if (!surface.getEffectCompileParameters(type, macros, count, nullptr)) return {"FAILED"};
    if (materialType) *materialType = type;
    std::vector<std::string> names;
    for (u32 i = 0; i < count; ++i) names.push_back(macros[i].Name);
    EXPECT_EQ(macros[count].Name, nullptr);
    return names;
  }
  static bool logged(const std::string& text) {
    for (const std::string& line : logLines())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  irr::IrrlichtDevice* device = nullptr;
  ITexture* textureA = nullptr;
  ITexture* textureB = nullptr;
  CGvSurfaceManager manager;

 private:
  GvLogSink previousSink_ = nullptr;
};

TEST_F(SurfaceTest, ManagerKnowsTheTwoKindsByExactName) {
  struct Case {
    const char* name;
    u32 type;  // 0: no surface
  } cases[] = {{"lightwave", EGVST_LIGHTWAVE}, {"lightwave_hv", EGVST_LIGHTWAVEHV}, {"LightWave", 0},
               {"lightwave ", 0},              {"", 0},                             {nullptr, 0}};
  for (const Case& c : cases) {
    IGvSurface* surface = manager.createSurface(c.name);
    EXPECT_EQ(surface ? surface->getType() : 0u, c.type) << (c.name ? c.name : "null");
    if (surface) surface->drop();
  }
  EXPECT_EQ(manager.createSurface(0x12345678u), nullptr);
}

TEST_F(SurfaceTest, LightwaveChannelsStartAtTheirDefaults) {
  IGvSurfaceLightwave* surface = newLightwave();
  const f32 expected[kGvLightwaveChannelCount] = {0.78f, 0, 1, 0, 0, 0, 0, 0, 1, 0.4f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                  0,     0, 0, 0, 0, 0, 0, 1, 0, 0,    0, 0, 0, 0, 0, 0, 0, 1, 0};
  for (u32 channel = 0; channel < kGvLightwaveChannelCount; ++channel) {
    EXPECT_FLOAT_EQ(surface->getChannelFloat(channel), expected[channel]) << channel;
    EXPECT_EQ(surface->getChannelTexture(channel), nullptr);
    EXPECT_EQ(surface->getData().Channels[channel].TextureFlags, 0);
  }
  EXPECT_FLOAT_EQ(surface->getChannelValue(EGVLW_BASE_COLOR)[1], 0.78f);
  EXPECT_FLOAT_EQ(surface->getChannelValue(EGVLW_BASE_COLOR)[2], 0.78f);
  surface->drop();
}

TEST_F(SurfaceTest, LightwaveDataRoundTripsAndClonesAreIndependent) {
  IGvSurfaceLightwave* surface = newLightwave();
  surface->setChannelColor(EGVLW_BASE_COLOR, {0.1f, 0.2f, 0.3f});
  surface->setChannelInt(EGVLW_SIDEDNESS, 3);
  surface->setChannelTexture(EGVLW_BUMP, textureA);
  surface->setChannelTextureFlags(EGVLW_BUMP, 1);
  // Channels past the last are ignored by setters and read as nothing.
  const SGvLightwaveData before = surface->getData();
  surface->setChannelFloat(kGvLightwaveChannelCount, 5.f);
  surface->setChannelTexture(kGvLightwaveChannelCount, textureB);
  EXPECT_EQ(surface->getChannelTexture(kGvLightwaveChannelCount), nullptr);
  EXPECT_FLOAT_EQ(surface->getChannelFloat(kGvLightwaveChannelCount), 0.f);

  IGvSurfaceLightwave* other = newLightwave();
  other->setData(surface->getData());
  for (u32 channel = 0; channel < kGvLightwaveChannelCount; ++channel) {
    const SGvLightwaveChannel& a = before.Channels[channel];
    const SGvLightwaveChannel& b = other->getData().Channels[channel];
    for (int k = 0; k < 3; ++k) EXPECT_EQ(a.Value[k], b.Value[k]) << channel;
    EXPECT_EQ(a.Texture, b.Texture);
    EXPECT_EQ(a.TextureFlags, b.TextureFlags);
  }
  EXPECT_EQ(other->getChannelInt(EGVLW_SIDEDNESS), 3);

  auto* copy = static_cast<IGvSurfaceLightwave*>(surface->clone());
  copy->setChannelFloat(EGVLW_DIFFUSE, 0.25f);
  EXPECT_FLOAT_EQ(surface->getChannelFloat(EGVLW_DIFFUSE), 1.f);
  EXPECT_EQ(copy->getChannelTexture(EGVLW_BUMP), textureA);
  copy->drop();
  other->drop();
  surface->drop();
}

TEST_F(SurfaceTest, ChannelNamesCompareExactly) {
  EXPECT_EQ(gvLightwaveChannelIndex("BaseColor"), 0);
  EXPECT_EQ(gvLightwaveChannelIndex("GlowValue"), 25);
  EXPECT_EQ(gvLightwaveChannelIndex("VertexNormal"), 38);
  EXPECT_EQ(gvLightwaveChannelIndex("basecolor"), -1);
  EXPECT_EQ(gvLightwaveChannelIndex("Color"), -1);
  EXPECT_EQ(gvLightwaveChannelIndex(""), -1);
  EXPECT_EQ(gvLightwaveChannelIndex(nullptr), -1);
}

// The material type follows transparency, bump and the reflection image.
TEST_F(SurfaceTest, LightwaveMaterialTypeFollowsTransparencyBumpAndReflection) {
  struct Case {
    const char* what;
    f32 transparency;
    bool transparencyTexture, bumpTexture, reflectionImage;
    f32 reflectivity;
    irr::video::E_MATERIAL_TYPE type;
    irr::video::E_COLOR_MATERIAL colorMaterial;
    bool slot1;  // layer 1 carries the reflection image or the bump texture
  } cases[] = {
      {"plain", 0, false, false, false, 0, irr::video::EMT_SOLID, irr::video::ECM_DIFFUSE, false},
      {"bump", 0, false, true, false, 0, irr::video::EMT_PARALLAX_MAP_SOLID, irr::video::ECM_DIFFUSE, true},
      {"reflection", 0, false, false, true, 0.5f, irr::video::EMT_REFLECTION_2_LAYER, irr::video::ECM_DIFFUSE, true},
      {"image without reflectivity", 0, false, false, true, 0, irr::video::EMT_SOLID, irr::video::ECM_DIFFUSE, false},
      {"transparent bump", 0.5f, false, true, false, 0, irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA,
       irr::video::ECM_DIFFUSE, true},
      {"transparent reflection", 0.5f, false, false, true, 1, irr::video::EMT_TRANSPARENT_REFLECTION_2_LAYER,
       irr::video::ECM_DIFFUSE, true},
      {"transparent", 0.5f, false, false, false, 0, irr::video::EMT_TRANSPARENT_VERTEX_ALPHA, irr::video::ECM_DIFFUSE,
       false},
      {"transparency map", 0, true, false, false, 0, irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL,
       irr::video::ECM_DIFFUSE, false},
  };
  for (const Case& c : cases) {
    IGvSurfaceLightwave* surface = newLightwave();
    surface->setChannelFloat(EGVLW_TRANSPARENCY, c.transparency);
    if (c.transparencyTexture) surface->setChannelTexture(EGVLW_TRANSPARENCY, textureB);
    if (c.bumpTexture) surface->setChannelTexture(EGVLW_BUMP, textureB);
    surface->setChannelFloat(EGVLW_BUMP, 2.f);
    if (c.reflectionImage) {
      surface->setChannelTexture(EGVLW_REFLECTION_IMAGE, textureB);
      surface->setChannelInt(EGVLW_REFLECTION_OPTIONS, 2);
    }
    surface->setChannelFloat(EGVLW_REFLECTIVITY, c.reflectivity);
    surface->setChannelTexture(EGVLW_BASE_COLOR, textureA);
    SMaterial material;
    surface->applyToMaterial(material);
    EXPECT_EQ(material.MaterialType, c.type) << c.what;
    EXPECT_EQ(material.ColorMaterial, c.colorMaterial) << c.what;
    EXPECT_EQ(material.TextureLayer[0].Texture, textureA) << c.what;
    EXPECT_EQ(material.TextureLayer[1].Texture, c.slot1 ? textureB : nullptr) << c.what;
    const bool parallax = c.type == irr::video::EMT_PARALLAX_MAP_SOLID ||
                          c.type == irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA;
    EXPECT_FLOAT_EQ(material.MaterialTypeParam, parallax ? 2.f * 0.035f : 0.f) << c.what;
    EXPECT_TRUE(material.NormalizeNormals);
    EXPECT_EQ(material.TextureLayer[3].LODBias, -8);
    surface->drop();
  }
}

// Scene files may hold a luminosity over 100%, a negative diffuse or NaN: each colour channel is
// held to 0..1, never wrapped round by the byte conversion.
TEST_F(SurfaceTest, LightwaveColoursOutOfRangeAreHeldToTheUnitRange) {
  IGvSurfaceLightwave* surface = newLightwave();
  surface->setChannelColor(EGVLW_BASE_COLOR, {1.f, 0.5f, std::nanf("")});
  surface->setChannelFloat(EGVLW_LUMINOSITY, 3.f);
  surface->setChannelFloat(EGVLW_DIFFUSE, -2.f);
  surface->setChannelFloat(EGVLW_SPECULARITY, 1e30f);
  SMaterial material;
  surface->applyToMaterial(material);
  EXPECT_EQ(material.EmissiveColor.getRed(), 255u);
  EXPECT_EQ(material.EmissiveColor.getGreen(), 255u);
  EXPECT_EQ(material.EmissiveColor.getBlue(), 0u);
  EXPECT_EQ(material.DiffuseColor.getRed(), 0u);
  EXPECT_EQ(material.SpecularColor.getRed(), 255u);
  surface->drop();
}

TEST_F(SurfaceTest, LightwaveColoursOutlinesAndSidednessReachTheMaterial) {
  IGvSurfaceLightwave* surface = newLightwave();
  surface->setChannelColor(EGVLW_BASE_COLOR, {1.f, 0.5f, 0.f});
  surface->setChannelFloat(EGVLW_DIFFUSE, 0.5f);
  surface->setChannelFloat(EGVLW_LUMINOSITY, 1.f);
  surface->setChannelFloat(EGVLW_SPECULARITY, 0.2f);
  surface->setChannelFloat(EGVLW_GLOSSINESS, 0.5f);
  surface->setChannelFloat(EGVLW_VERTEX_COLORING, 0.f);
  surface->setChannelInt(EGVLW_SIDEDNESS, 3);
  SMaterial material;
  surface->applyToMaterial(material);
  EXPECT_NEAR(material.DiffuseColor.getRed(), 128, 1);
  EXPECT_NEAR(material.DiffuseColor.getGreen(), 64, 1);
  EXPECT_EQ(material.EmissiveColor.getRed(), 255u);
  EXPECT_NEAR(material.SpecularColor.getBlue(), 51, 1);
  EXPECT_FLOAT_EQ(material.Shininess, 64.f);
  EXPECT_EQ(material.ColorMaterial, irr::video::ECM_AMBIENT);
  EXPECT_FALSE(material.BackfaceCulling);

  struct Outline {
    f32 lineSize;
    bool wireframe, pointCloud;
    f32 thickness;
  } outlines[] = {{0.5f, true, false, 1.f}, {2.f, false, true, 2.f}, {0.f, false, false, 1.f}};
  surface->setChannelInt(EGVLW_RENDER_OUTLINES, 1);
  for (const Outline& o : outlines) {
    surface->setChannelFloat(EGVLW_LINE_SIZE, o.lineSize);
    SMaterial drawn;
    surface->applyToMaterial(drawn);
    EXPECT_EQ(drawn.Wireframe, o.wireframe) << o.lineSize;
    EXPECT_EQ(drawn.PointCloud, o.pointCloud) << o.lineSize;
    EXPECT_FLOAT_EQ(drawn.Thickness, o.thickness) << o.lineSize;
  }
  surface->drop();
}

// A material read into a surface and written back keeps its look.
TEST_F(SurfaceTest, LightwaveReadsMaterialsBackAsItWritesThem) {
  struct Case {
    irr::video::E_MATERIAL_TYPE type;
    bool backfaceCulling, wireframe, pointCloud;
  } cases[] = {{irr::video::EMT_SOLID, true, false, false},
               {irr::video::EMT_REFLECTION_2_LAYER, false, false, false},
               {irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL, true, true, false},
               {irr::video::EMT_TRANSPARENT_VERTEX_ALPHA, true, false, true},
               {irr::video::EMT_PARALLAX_MAP_SOLID, true, false, false},
               {irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA, true, false, false}};
  for (const Case& c : cases) {
    SMaterial original;
    original.MaterialType = c.type;
    original.DiffuseColor.set(255, 200, 100, 50);
    original.EmissiveColor.set(255, 10, 10, 10);
    original.SpecularColor.set(255, 90, 90, 90);
    original.Shininess = 32;
    original.BackfaceCulling = c.backfaceCulling;
    original.Wireframe = c.wireframe;
    original.PointCloud = c.pointCloud;
    original.Thickness = 3;
    original.ColorMaterial = irr::video::ECM_DIFFUSE;
    original.MaterialTypeParam = 0.07f;
    original.TextureLayer[0].Texture = textureA;
    original.TextureLayer[1].Texture = textureB;
    IGvSurfaceLightwave* surface = newLightwave();
    surface->setFromMaterial(original);
    SMaterial written;
    surface->applyToMaterial(written);
    EXPECT_EQ(written.MaterialType, c.type) << c.type;
    EXPECT_EQ(written.DiffuseColor, original.DiffuseColor) << c.type;
    // Luminosity is a scalar: the emission comes back as base colour times its luminance.
    EXPECT_NEAR(written.EmissiveColor.getRed(), 200 * 10 / 255.f, 1) << c.type;
    EXPECT_NEAR(written.SpecularColor.getRed(), 90, 1) << c.type;
    EXPECT_FLOAT_EQ(written.Shininess, 32.f);
    EXPECT_EQ(written.BackfaceCulling, c.backfaceCulling) << c.type;
    EXPECT_EQ(written.Wireframe, c.wireframe) << c.type;
    EXPECT_EQ(written.PointCloud, c.pointCloud) << c.type;
    EXPECT_EQ(written.ColorMaterial, irr::video::ECM_DIFFUSE);
    EXPECT_EQ(written.TextureLayer[0].Texture, textureA);
    if (c.type == irr::video::EMT_PARALLAX_MAP_SOLID) {
      EXPECT_NEAR(written.MaterialTypeParam, 0.07f, 1e-6f);
    }
    surface->drop();
  }
}

TEST_F(SurfaceTest, LightwaveMacrosFollowTheChannels) {
  struct Case {
    const char* what;
    void (*prepare)(IGvSurfaceLightwave&, ITexture*);
    std::vector<std::string> macros;
    s32 type;
  } cases[] = {
      {"defaults", [](IGvSurfaceLightwave&, ITexture*) {}, {}, irr::video::EMT_SOLID},
      {"colour and bump textures",
       [](IGvSurfaceLightwave& s, ITexture* t) {
         s.setChannelTexture(EGVLW_BASE_COLOR, t);
         s.setChannelTexture(EGVLW_BUMP, t);
       },
       {"USE_TEX_COLOR", "USE_TEX_NORMAL", "USE_COMPTANGENT"},
       irr::video::EMT_SOLID},
      {"transparent and translucent values",
       [](IGvSurfaceLightwave& s, ITexture*) {
         s.setChannelFloat(EGVLW_TRANSPARENCY, 0.5f);
         s.setChannelFloat(EGVLW_TRANSLUCENCY, 0.5f);
       },
       {"USE_TRANSPARENT", "USE_TRANSLUCENCY"},
       irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
      // The reflection macros look at the options only, not at Reflectivity.
      {"reflection image",
       [](IGvSurfaceLightwave& s, ITexture* t) {
         s.setChannelTexture(EGVLW_REFLECTION_IMAGE, t);
         s.setChannelInt(EGVLW_REFLECTION_OPTIONS, 2);
       },
       {"USE_TEX_REFLECIMG"},
       irr::video::EMT_SOLID},
      {"reflection image and reflectivity map",
       [](IGvSurfaceLightwave& s, ITexture* t) {
         s.setChannelTexture(EGVLW_REFLECTION_IMAGE, t);
         s.setChannelTexture(EGVLW_REFLECTIVITY, t);
         s.setChannelInt(EGVLW_REFLECTION_OPTIONS, 3);
       },
       {"USE_TEX_REFLECIMG", "USE_TEX_REFLECTIVITY"},
       irr::video::EMT_SOLID},
      {"reflection image with options 1",
       [](IGvSurfaceLightwave& s, ITexture* t) {
         s.setChannelTexture(EGVLW_REFLECTION_IMAGE, t);
         s.setChannelInt(EGVLW_REFLECTION_OPTIONS, 1);
       },
       {},
       irr::video::EMT_SOLID},
      {"every map",
       [](IGvSurfaceLightwave& s, ITexture* t) {
         for (u32 channel : {EGVLW_BASE_COLOR, EGVLW_LUMINOSITY, EGVLW_DIFFUSE, EGVLW_SPECULARITY, EGVLW_GLOSSINESS,
                             EGVLW_TRANSPARENCY, EGVLW_TRANSLUCENCY})
           s.setChannelTexture(channel, t);
       },
       {"USE_TEX_COLOR", "USE_TEX_LUMINOSITY", "USE_TEX_DIFFUSE", "USE_TEX_SPECULAR", "USE_TEX_GLOSSINESS",
        "USE_TEX_TRANSPARENCY", "USE_TEX_TRANSLUCENCY", "USE_TRANSPARENT", "USE_TRANSLUCENCY"},
       irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL},
  };
  for (const Case& c : cases) {
    IGvSurfaceLightwave* surface = newLightwave();
    c.prepare(*surface, textureA);
    s32 type = -1;
    EXPECT_EQ(macrosOf(*surface, &type), c.macros) << c.what;
    EXPECT_EQ(type, c.type) << c.what;
    surface->drop();
  }
}

// The list ends with a null entry: a capacity of exactly the macros needed is too small.
TEST_F(SurfaceTest, MacroCapacityMustLeaveRoomForTheEnd) {
  IGvSurfaceLightwave* surface = newLightwave();
  surface->setChannelTexture(EGVLW_BASE_COLOR, textureA);
  surface->setChannelFloat(EGVLW_TRANSPARENCY, 1.f);
  CGvMacro macros[3];
  s32 type = -1;
  u32 count = 2;
  EXPECT_FALSE(surface->getEffectCompileParameters(type, macros, count, nullptr));
  EXPECT_TRUE(logged("CGvSurfaceLightwave::getEffectCompileParameters Not enough space for macros"));
  count = 3;
  ASSERT_TRUE(surface->getEffectCompileParameters(type, macros, count, nullptr));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(macros[2].Name, nullptr);
  // A capacity of 0 asks for the material type alone.
  count = 0;
  type = -1;
  EXPECT_TRUE(surface->getEffectCompileParameters(type, nullptr, count, nullptr));
  EXPECT_EQ(type, irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL);
  surface->drop();
}

TEST_F(SurfaceTest, HyperVoxelDefaultsMaterialAndMacros) {
  IGvSurfaceLightwaveHV* surface = newHyperVoxel();
  EXPECT_FLOAT_EQ(surface->getData().ParticleSize, 0.2f);
  EXPECT_EQ(surface->getData().BlendMode, EGVHV_BLEND_ADD);
  EXPECT_FALSE(surface->needTangents());
  s32 type = -1;
  EXPECT_EQ(macrosOf(*surface, &type), std::vector<std::string>{"USE_BLEND_ADD"});
  EXPECT_EQ(type, irr::video::EMT_TRANSPARENT_ADD_COLOR);

  SGvHyperVoxelData& data = surface->getData();
  data.ColorGradient.KeyCount = 2;
  data.SizeGradient.KeyCount = 1;
  data.Rotation = 0.5f;
  data.BlendMode = EGVHV_BLEND_SUB;
  data.ClipTexture = textureA;
  EXPECT_EQ(macrosOf(*surface, &type),
            (std::vector<std::string>{"USE_COLOR_GRADIENT", "USE_SIZE_GRADIENT", "USE_ROTATION", "USE_BLEND_SUB"}));
  EXPECT_EQ(type, irr::video::EMT_ONETEXTURE_BLEND);
  SMaterial material;
  surface->applyToMaterial(material);
  EXPECT_EQ(material.MaterialType, irr::video::EMT_ONETEXTURE_BLEND);
  EXPECT_EQ(material.TextureLayer[0].Texture, textureA);
  EXPECT_FALSE(material.ZWriteEnable);

  // Three features and the blend macro need five entries with the end.
  CGvMacro macros[5];
  u32 count = 4;
  EXPECT_FALSE(surface->getEffectCompileParameters(type, macros, count, nullptr));
  EXPECT_TRUE(logged("CGvSurfaceLightwaveHV::getEffectCompileParameters Not enough space for macros"));
  count = 5;
  EXPECT_TRUE(surface->getEffectCompileParameters(type, macros, count, nullptr));
  EXPECT_EQ(count, 4u);

  IGvSurfaceLightwaveHV* read = newHyperVoxel();
  material.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
  read->setFromMaterial(material);
  EXPECT_EQ(read->getData().BlendMode, EGVHV_BLEND_ALPHA);
  EXPECT_EQ(read->getData().UseTextureColor, 1u);
  EXPECT_EQ(read->getData().ClipTexture, textureA);
  read->drop();
  surface->drop();
}

TEST_F(SurfaceTest, HyperVoxelGivesTheBindsItsGradients) {
  IGvSurfaceLightwaveHV* surface = newHyperVoxel();
  SGvHyperVoxelData& data = surface->getData();
  data.ColorGradient.KeyCount = 2;
  data.ColorGradient.Keys[0] = {0.f, {1, 0, 0, 1}};
  data.ColorGradient.Keys[1] = {1.f, {0, 0, 1, 0.5f}};
  data.SizeGradient.KeyCount = 12;  // more than the eight kept: clamped
  data.Color[3] = 0.25f;
  SGvHyperVoxelBindValues values;
  ASSERT_TRUE(surface->getHyperVoxelValues(values));
  EXPECT_FLOAT_EQ(values.ColorNumKeys, 2.f);
  EXPECT_FLOAT_EQ(values.ColorKeyParams[1], 1.f);
  EXPECT_FLOAT_EQ(values.ColorKeyValues[6], 1.f);   // second key's blue
  EXPECT_FLOAT_EQ(values.ColorKeyValues[11], 0.5f);  // repeated past the last key
  EXPECT_FLOAT_EQ(values.SizeNumKeys, 8.f);
  EXPECT_FLOAT_EQ(values.Size, 0.2f);
  EXPECT_FLOAT_EQ(values.BlendAlpha, 0.25f);
  surface->drop();
}

}  // namespace
}  // namespace gv
