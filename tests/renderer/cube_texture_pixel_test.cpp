// An effect samples a cube texture made by the texture manager from six coloured face files:
// each of the six axis directions shows its own face's colour. The sampler sits on unit 0,
// one of Irrlicht's own four slots, which binds only flat textures.
#include <gtest/gtest.h>

#include "core/log.h"
#include "effects/runtime/effect_manager.h"
#include "engine/gl_textures.h"
#include "engine/video_driver_ext.h"
#include "renderer/texture_manager.h"
#include "support/gl_frame.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;

// The view is three cells across and two down; cell n looks along face n's axis
// (+X, -X, +Y, -Y, +Z, -Z).
const char* const kEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// texture Sky : sky00.png : cube\n"
    "[GAVO_END]\n*/\n"
    "samplerCUBE Sky : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o;\n"
    "  o.position = position;\n"
    "  o.uv = uv;\n"
    "  return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  float face = floor(uv.y * 2) * 3 + floor(uv.x * 3);\n"
    "  float3 axis = face < 0.5 ? float3(1, 0, 0) : face < 1.5 ? float3(-1, 0, 0)\n"
    "              : face < 2.5 ? float3(0, 1, 0) : face < 3.5 ? float3(0, -1, 0)\n"
    "              : face < 4.5 ? float3(0, 0, 1) : float3(0, 0, -1);\n"
    "  return texCUBE(Sky, axis);\n"
    "}\n";

const SColor kFaceColours[6] = {SColor(255, 255, 0, 0),   SColor(255, 0, 255, 0),   SColor(255, 0, 0, 255),
                                SColor(255, 255, 255, 0), SColor(255, 255, 0, 255), SColor(255, 0, 255, 255)};

TEST(CubeTexturePixels, EachAxisShowsItsFace) {
  std::string whyNot;
  irr::IrrlichtDevice* device = test::createOpenGLTestDevice(48, 32, whyNot);
  if (!device) GTEST_SKIP() << whyNot;
  gvLogReset();
  irr::video::IVideoDriver* driver = device->getVideoDriver();
  test::TempDir dir;
  for (int face = 0; face < 6; ++face) {
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {8, 8});
    image->fill(kFaceColours[face]);
    ASSERT_TRUE(driver->writeImageToFile(image, dir.file("sky0" + std::to_string(face) + ".png").c_str()));
    image->drop();
  }
  {
    std::unique_ptr<IGvVideoDriverExt> ext = createVideoDriverExt(driver);
    CGvTextureManager textures(device, ext.get());
    CGvGPUProgrammingServices services(device);
    CGvEffectMaterialLayers layers;
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    CGvEffectManager manager(device, &services, lookup, createBuiltInEffectBinds(sources), &textures);
    lookup->drop();

    IGvEffect* effect = manager.createEffect(dir.write("sky.fx", kEffect).c_str(), -1, nullptr, nullptr);
    ASSERT_NE(effect, nullptr) << manager.getLastError().c_str();
    ASSERT_EQ(gvTextureType(effect->getPassLayers(0, 0)->Layers[0].Texture), static_cast<irr::u32>(EGVTT_CUBE));
    SGvMaterialExtension extension;
    extension.Effect = effect;
    irr::video::SMaterial material = test::quadMaterial(0);
    ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, false));
    EXPECT_EQ(material.TextureLayer[0].Texture, nullptr) << "Irrlicht's slot stays free of the cube";
    material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension);

    irr::video::IImage* shot = test::drawQuadFrame(driver, material, SColor(255, 0, 0, 0));
    ASSERT_NE(shot, nullptr);
    driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/cube_faces.png").c_str());
    for (int face = 0; face < 6; ++face) {
      const SColor seen = shot->getPixel(8 + 16 * (face % 3), 8 + 16 * (face / 3));
      EXPECT_EQ(seen.color | 0xff000000u, kFaceColours[face].color) << "face " << face;
    }
    shot->drop();

    // A plain Irrlicht material drawn next samples its flat texture on unit 0 with its own
    // (nearest) filtering: the cube's sampler object has left the unit.
    irr::video::IImage* checker = driver->createImage(irr::video::ECF_A8R8G8B8, {2, 2});
    checker->fill(SColor(255, 0, 0, 0));
    checker->setPixel(0, 0, SColor(255, 255, 255, 255));
    checker->setPixel(1, 1, SColor(255, 255, 255, 255));
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
    irr::video::ITexture* flat = driver->addTexture("checker", checker);
    checker->drop();
    irr::video::SMaterial plain = test::quadMaterial(irr::video::EMT_SOLID);
    plain.setTexture(0, flat);
    plain.TextureLayer[0].BilinearFilter = false;
    test::drawQuadFrame(driver, material, SColor(255, 0, 0, 0))->drop();
    shot = test::drawQuadFrame(driver, plain, SColor(255, 0, 0, 0));
    ASSERT_NE(shot, nullptr);
    driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/after_cube.png").c_str());
    EXPECT_EQ(shot->getPixel(12, 8).getRed(), 255);
    EXPECT_EQ(shot->getPixel(23, 8).getRed(), 255) << "nearest filtering leaves no grey between texels";
    EXPECT_EQ(shot->getPixel(36, 8).getRed(), 0);
    shot->drop();
    gvUnregisterMaterialExtension(&extension);
    effect->drop();
  }
  device->drop();
  gvLogReset();
}

}  // namespace
}  // namespace gv
