// An effect drawn by Irrlicht's OpenGL driver (Mesa's software rasteriser under an X virtual
// frame buffer): a quad whose red comes from a semantic-map value, set between frames, and
// whose green comes from an image on material layer 5, which Irrlicht's four slots cannot hold,
// the effect's or one material's own.
#include <gtest/gtest.h>

#include "core/log.h"
#include "effects/runtime/effect_manager.h"
#include "support/gl_frame.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;

const char* const kEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// float Glow : GlowIntensity : pixel\n"
    "// texture Upper : green.png\n"
    "[GAVO_END]\n*/\n"
    "float Glow;\n"
    "sampler2D Upper : register(s5);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o;\n"
    "  o.position = position;\n"
    "  o.uv = uv;\n"
    "  return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  return float4(Glow, tex2D(Upper, uv).g, 0, 1);\n"
    "}\n";

class EffectOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = test::createOpenGLTestDevice(32, 32, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    gvLogReset();
    driver = device->getVideoDriver();
    irr::video::IImage* green = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
    green->fill(SColor(255, 0, 255, 0));
    ASSERT_TRUE(driver->writeImageToFile(green, dir.file("green.png").c_str()));
    green->drop();
    services = std::make_unique<CGvGPUProgrammingServices>(device);
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    manager = std::make_unique<CGvEffectManager>(device, services.get(), lookup, createBuiltInEffectBinds(sources),
                                                 nullptr);
    lookup->drop();
  }
  void TearDown() override {
    manager.reset();
    services.reset();
    if (device) device->drop();
    gvLogReset();
  }

  // The frame's middle pixel; the frame is kept in the build folder for people to look at.
  SColor drawFrame(const irr::video::SMaterial& material, const char* picture) {
    irr::video::IImage* shot = test::drawQuadFrame(driver, material, SColor(255, 0, 0, 255));
    if (!shot) return SColor(0);
    driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/" + picture).c_str());
    const SColor middle = shot->getPixel(16, 16);
    shot->drop();
    return middle;
  }

  test::TempDir dir;
  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<CGvGPUProgrammingServices> services;
  CGvEffectMaterialLayers layers;
  std::unique_ptr<CGvEffectManager> manager;
};

TEST_F(EffectOnOpenGL, DrawsSemanticMapValuesAndTexturesAboveLayerThree) {
  IGvEffectBindSemanticMap* map = manager->createSemanticMap();
  ASSERT_TRUE(map->registerSemantic("GlowIntensity", EGVSK_FLOAT));
  IGvEffect* effect = manager->createEffect(dir.write("quad.fx", kEffect).c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr) << manager->getLastError().c_str();
  ASSERT_NE(effect->getPassLayers(0, 0)->Layers[5].Texture, nullptr);

  SGvMaterialExtension extension;
  extension.Effect = effect;
  irr::video::SMaterial material = test::quadMaterial(0);
  ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, false));
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension);

  struct Frame {
    f32 glow;
    const char* picture;
    SColor expected;
  } frames[] = {{1.f, "glow_full.png", SColor(255, 255, 255, 0)}, {0.25f, "glow_quarter.png", SColor(255, 64, 255, 0)}};
  for (const Frame& frame : frames) {
    ASSERT_TRUE(map->setFloat("GlowIntensity", frame.glow));
    const SColor seen = drawFrame(material, frame.picture);
    EXPECT_NEAR(seen.getRed(), frame.expected.getRed(), 2) << frame.picture;
    EXPECT_NEAR(seen.getGreen(), frame.expected.getGreen(), 2) << frame.picture;
    EXPECT_NEAR(seen.getBlue(), frame.expected.getBlue(), 2) << frame.picture;
  }

  // One material's own texture on layer 5; the effect's stays for the others.
  irr::video::IImage* black = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  black->fill(SColor(255, 0, 0, 0));
  irr::video::ITexture* own = driver->addTexture("black", black);
  black->drop();
  engine::SGvMaterialLayers ownLayers;
  ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, false, &ownLayers));
  ASSERT_TRUE(effect->applyTexture(0, 0, effect->findParameterByName(nullptr, "Upper"), material, &ownLayers, own,
                                   false));
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension, &ownLayers);
  const SColor seen = drawFrame(material, "own_layer.png");
  EXPECT_NEAR(seen.getRed(), 64, 2);
  EXPECT_NEAR(seen.getGreen(), 0, 2);
  EXPECT_NE(effect->getPassLayers(0, 0)->Layers[5].Texture, own);

  gvUnregisterMaterialExtension(&extension);
  effect->drop();
  map->drop();
}

// The camera-space depth of a quad 15 units in front of the camera, taken by each way an
// effect can take it from the transform matrices: red is the depth / 16. Declared matrix
// semantics record their transposed counterparts, so those matrices multiply from the left,
// mul(M, v); "...Transpose" ones and matrices the program sets by name from the right.
class TransformSemanticsOnOpenGL : public EffectOnOpenGL {
 protected:
  static std::string effectText(const char* declarations, const char* depth) {
    return std::string("/*\n[GAVO_BEGIN]\n// float4x4 WorldViewProj : WorldViewProjection\n") + declarations +
           "[GAVO_END]\n*/\n"
           "float4x4 WorldViewProj;\n"
           "float4x4 M;\n"
           "float4x4 N;\n"
           "struct VsOut { float4 position : POSITION; float depth : TEXCOORD0; };\n"
           "VsOut vs_main(float4 p : POSITION) {\n"
           "  VsOut o;\n"
           "  o.position = mul(WorldViewProj, p);\n"
           "  o.depth = " +
           depth +
           ";\n"
           "  return o;\n"
           "}\n"
           "float4 ps_main(float depth : TEXCOORD0) : COLOR0 { return float4(depth / 16, 0, 0, 1); }\n";
  }
};

TEST_F(TransformSemanticsOnOpenGL, EveryWayToTheViewDepthAgrees) {
  irr::core::matrix4 view, projection, world;
  view.buildCameraLookAtMatrixLH({0, 0, -12}, {0, 0, 0}, {0, 1, 0});
  projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.0f, 1.0f, 100.0f);
  // Turned in its plane and moved away, so that the quad's points are not its origin and a
  // transposed matrix gives another depth.
  world.setRotationDegrees({0, 0, 30});
  world.setTranslation({0.3f, -0.2f, 3});
  const struct {
    const char* Name;
    const char* Declarations;
    const char* Depth;
  } kCases[] = {
      {"clip w", "", "o.position.w"},
      {"WorldView", "// float4x4 M : WorldView\n", "mul(M, p).z"},
      {"World then View", "// float4x4 M : World\n// float4x4 N : View\n", "mul(N, mul(M, p)).z"},
      {"WorldViewTranspose", "// float4x4 M : WorldViewTranspose\n", "mul(p, M).z"},
      {"set by the program", "// float4x4 M : 0\n", "mul(p, M).z"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Name);
    const std::string file = dir.write(std::string("depth ") + c.Name + ".fx", effectText(c.Declarations, c.Depth));
    IGvEffect* effect = manager->createEffect(file.c_str(), -1, nullptr, nullptr);
    ASSERT_NE(effect, nullptr) << manager->getLastError().c_str();
    effect->setMatrixByName("M", view * world);
    SGvMaterialExtension extension;
    extension.Effect = effect;
    irr::video::SMaterial material = test::quadMaterial(0);
    ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, false));
    material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension);
    driver->setTransform(irr::video::ETS_VIEW, view);
    driver->setTransform(irr::video::ETS_PROJECTION, projection);
    driver->setTransform(irr::video::ETS_WORLD, world);
    const SColor seen = drawFrame(material, "view_depth.png");
    EXPECT_NEAR(seen.getRed(), 15.0 / 16 * 255, 2);
    gvUnregisterMaterialExtension(&extension);
    effect->drop();
  }
}

}  // namespace
}  // namespace gv
