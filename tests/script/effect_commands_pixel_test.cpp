// Effect commands on the OpenGL driver, under an X virtual frame buffer: a shipped effect
// compiled by LoadEffect, its tint set with SetEffectConstantFloatN and its texture with
// SetEffectTexture, drawn on a quad over the whole view; an effect that does not compile
// reports the compiler's position and leaves its number free.
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"
#include "entities/effects.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>

namespace {

using irr::video::SColor;

const char* const kBroken =
    "/*\n[GAVO_BEGIN]\n"
    "// float4 Tint : 1, 1, 1, 1 : pixel\n"
    "[GAVO_END]\n*/\n"
    "float4 Tint;\n"
    "float4 vs_main(float4 position : POSITION) : POSITION { return position; }\n"
    "float4 ps_main() : COLOR0 {\n"
    "  return Tint * undeclared;\n"
    "}\n";

class EffectCommandsOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    setGlobalString("tinted", GAVO_SOURCE_DIR "/data/shaders/tinted_texture.fx");
  }
};

TEST_F(EffectCommandsOnOpenGL, TheTintConstantColoursTheDrawnQuad) {
  ASSERT_EQ(run("gv.Setup(32, 32)"), "");
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::IImage* white = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  white->fill(SColor(255, 255, 255, 255));
  ASSERT_TRUE(driver->writeImageToFile(white, dir.file("white.png").c_str()));
  white->drop();
  ASSERT_EQ(run("gv.LoadEffect(tinted, 1)"
                "gv.SetEffectTexture(1, 'ColorMap', 'white.png')"
                "gv.SetEffectConstantFloat(1, 'Pulse', 0)"),
            "");

  gv::IGvEffect* effect = gv::existingEffect(1);
  ASSERT_NE(effect, nullptr);
  gv::SGvMaterialExtension extension;
  extension.Effect = effect;
  irr::video::SMaterial material = gv::test::quadMaterial(0);
  for (irr::video::E_TRANSFORMATION_STATE state : {irr::video::ETS_WORLD, irr::video::ETS_VIEW, irr::video::ETS_PROJECTION})
    driver->setTransform(state, irr::core::IdentityMatrix);

  struct Frame {
    const char* tint;
    const char* picture;
    SColor expected;
  } frames[] = {{"1, 0.5, 0, 1", "tint_orange.png", SColor(255, 255, 128, 0)},
                {"0, 0.25, 1, 1", "tint_blue.png", SColor(255, 0, 64, 255)}};
  for (const Frame& frame : frames) {
    ASSERT_EQ(run(std::string("gv.SetEffectConstantFloatN(1, 'Tint', ") + frame.tint + ")"), "");
    ASSERT_TRUE(effect->copyPassMaterial(0, 0, material, true));
    material.MaterialTypeParam2 = gv::gvRegisterMaterialExtension(&extension);
    irr::video::IImage* shot = gv::test::drawQuadFrame(driver, material, SColor(255, 0, 0, 0));
    ASSERT_NE(shot, nullptr);
    driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/" + frame.picture).c_str());
    const SColor seen = shot->getPixel(16, 16);
    shot->drop();
    EXPECT_NEAR(seen.getRed(), frame.expected.getRed(), 3) << frame.picture;
    EXPECT_NEAR(seen.getGreen(), frame.expected.getGreen(), 3) << frame.picture;
    EXPECT_NEAR(seen.getBlue(), frame.expected.getBlue(), 3) << frame.picture;
  }
  gv::gvUnregisterMaterialExtension(&extension);
}

TEST_F(EffectCommandsOnOpenGL, AnEffectThatDoesNotCompileSaysWhereAndLeavesItsNumberFree) {
  dir.write("broken.fx", kBroken);
  ASSERT_EQ(run("gv.Setup(32, 32) gv.LoadEffect(tinted, 2)"), "");
  const std::string error = run("gv.LoadEffect('broken.fx', 2)");
  EXPECT_NE(error.find("bad argument #1 to 'LoadEffect' (Failed to load effect 'broken.fx' : "), std::string::npos)
      << error;
  EXPECT_NE(error.find("broken.fx:9"), std::string::npos) << error;
  ASSERT_EQ(run("assert(not gv.EffectExist(2))"), "");
}

}  // namespace
