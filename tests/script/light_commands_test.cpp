// The light commands as scripts call them, on the NULL driver: the light data and extension
// each command leaves, every failure against its argument, and light 0 of Setup's scene.
#include "script/command.h"
#include "support/lua_run.h"
#include "script/script.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/lights.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using irr::core::vector3df;
using irr::video::SColorf;

// Unlike the image fixture, SetUp does not run gv.Setup, so a test can check what a command says
// before Setup. Tests call Setup themselves.
class LightCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override {
    lua_close(L);
    gvEngineStop();
    gvLogReset();
  }
  // "" on success, else the error message without its position.
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  // The light must already exist, because findLight's result is dereferenced without a check;
  // tests call this only after MakeLight or Setup.
  irr::video::SLight& light(std::int32_t id) { return gv::findLight(id)->getLightData(); }
  // The same precondition holds here: the light's extension data must exist.
  const gv::SGvLightExtData& data(std::int32_t id) { return *gv::findLightData(id); }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

// A tolerance of 1e-3 absorbs the rounding of 8-bit channels divided by 255, such as 0x80 giving
// 0.50196.
void expectColour(const SColorf& c, float r, float g, float b, float a, const char* what) {
  EXPECT_NEAR(c.r, r, 1e-3) << what;
  EXPECT_NEAR(c.g, g, 1e-3) << what;
  EXPECT_NEAR(c.b, b, 1e-3) << what;
  EXPECT_NEAR(c.a, a, 1e-3) << what;
}

// The overload takes a four-float array in r, g, b, a order and compares it the same way.
void expectColour(const float* c, float r, float g, float b, float a, const char* what) {
  expectColour(SColorf(c[0], c[1], c[2], c[3]), r, g, b, a, what);
}

// Before Setup, MakeLight reports without naming an argument. After Setup, light 5 exists for the
// type-error cases. Valid light numbers are 0 to 999, and each case is compared exactly.
TEST_F(LightCommandsTest, EachFailureIsRaisedAgainstItsArgument) {
  EXPECT_EQ(run("gv.MakeLight(1)"), "calling 'MakeLight' without Setup first");
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(5)"), "");
  const std::string missing = "Light ID 1000 does not exist. invalid ID 1000 greater or equals than 1000)";
  const struct {
    const char* code;
    std::string error;
  } cases[] = {
      {"gv.MakeLight(5)", "bad argument #1 to 'MakeLight' (invalid Light ID 5 : id 5 already exist)"},
      {"gv.MakeLight(1000)", "bad argument #1 to 'MakeLight' (invalid Light ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.MakeLight(-1)", "bad argument #1 to 'MakeLight' (invalid Light ID -1 : invalid negative ID -1)"},
      {"gv.SetDirectionalLight(1000, 0, 0, 1)", "bad argument #1 to 'SetDirectionalLight' (" + missing},
      {"gv.SetPointLight(1000, 0, 0, 1)", "bad argument #1 to 'SetPointLight' (" + missing},
      {"gv.SetSpotLight(1000, 10, 20)", "bad argument #1 to 'SetSpotLight' (" + missing},
      {"gv.SetLightRange(1000, 5)", "bad argument #1 to 'SetLightRange' (" + missing},
      {"gv.ColorLight(1000, 0xFFFFFF)", "bad argument #1 to 'ColorLight' (" + missing},
      {"gv.SetLightRawColor(1000, 1, 1, 1)", "bad argument #1 to 'SetLightRawColor' (" + missing},
      {"gv.SetLightIntensity(1000, 2)", "bad argument #1 to 'SetLightIntensity' (" + missing},
      {"gv.ShowLight(1000)", "bad argument #1 to 'ShowLight' (" + missing},
      {"gv.HideLight(1000)", "bad argument #1 to 'HideLight' (" + missing},
      {"gv.LightVisible(1000)", "bad argument #1 to 'LightVisible' (" + missing},
      {"gv.PositionLight(1000, 1, 2, 3)", "bad argument #1 to 'PositionLight' (" + missing},
      {"gv.RotateLight(1000, 1, 2, 3)", "bad argument #1 to 'RotateLight' (" + missing},
      {"gv.SetLightShadow(1000, true)", "bad argument #1 to 'SetLightShadow' (" + missing},
      {"gv.ColorLightShadow(1000, 0)", "bad argument #1 to 'ColorLightShadow' (" + missing},
      {"gv.SetShadowMapSize(1000, 256)", "bad argument #1 to 'SetShadowMapSize' (" + missing},
      {"gv.SetShadowMapFuzz(1000, 1)", "bad argument #1 to 'SetShadowMapFuzz' (" + missing},
      {"gv.SetLightShadow(5, 1)", "bad argument #2 to 'SetLightShadow' (boolean expected, got number)"},
      {"gv.SetPointLight(5, 0, 'x', 0)", "bad argument #3 to 'SetPointLight' (number expected, got string)"},
      {"gv.ColorLight(5)", "bad argument #2 to 'ColorLight' (number expected, got no value)"},
      // Never reporting: asking about and deleting free numbers.
      {"assert(gv.LightExist(7) == false and gv.LightExist(1000) == false)", ""},
      {"gv.DeleteLight(7) gv.DeleteLight(1000)", ""},
      {"gv.SetLightRotationXYZ(5) gv.SetLightRotationZYX(5)", ""},
  };
  // The cases run in order. Only the first can change state, and it is refused.
  for (const auto& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
  // A free number inside the table reports too, with whatever the table last explained.
  EXPECT_EQ(run("gv.LightVisible(7)").rfind("bad argument #1 to 'LightVisible' (Light ID 7 does not exist. ", 0), 0u);
  // The refused second MakeLight left light 5 as it was.
  EXPECT_TRUE(gv::lightExists(5));
}

// Setup makes light 0 as a visible directional light with zero rotation and position. The ambient
// light starts at 5/255 grey with full alpha, and the backdrop colour at 0x001122.
TEST_F(LightCommandsTest, SetupStartsWithDirectionalLightZeroAndTheDefaultColours) {
  ASSERT_EQ(run("gv.Setup(64, 48) assert(gv.LightExist(0) and gv.LightVisible(0))"), "");
  EXPECT_EQ(light(0).Type, irr::video::ELT_DIRECTIONAL);
  EXPECT_EQ(gv::findLight(0)->getRotation(), vector3df(0, 0, 0));
  EXPECT_EQ(gv::findLight(0)->getPosition(), vector3df(0, 0, 0));
  expectColour(gvEngine().sceneManager->getAmbientLight(), 5 / 255.f, 5 / 255.f, 5 / 255.f, 1, "ambient");
  EXPECT_EQ(gvEngine().backdrop.color, 0x001122u);
  // A new Setup starts over: lights made before are gone and their numbers free.
  ASSERT_EQ(run("gv.MakeLight(9) gv.Setup(64, 48) assert(not gv.LightExist(9)) gv.MakeLight(9)"), "");
}

// A made light is a child of the scene root, visible, and at the origin. It is a point light whose
// radius is 10000000, while its attenuation keeps the 1/100 of the radius it was made with.
TEST_F(LightCommandsTest, ANewLightIsAWhitePointLightAtTheOriginWithTheExtensionDefaults) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(3)"), "");
  irr::scene::ILightSceneNode* node = gv::findLight(3);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getParent(), gvEngine().sceneManager->getRootSceneNode());
  EXPECT_TRUE(node->isVisible());
  EXPECT_EQ(node->getPosition(), vector3df(0, 0, 0));
  EXPECT_EQ(light(3).Type, irr::video::ELT_POINT);
  EXPECT_FLOAT_EQ(light(3).Radius, 10000000.f);
  EXPECT_FLOAT_EQ(light(3).Attenuation.Y, 1 / 100.f);  // made with radius 100, kept
  expectColour(light(3).DiffuseColor, 1, 1, 1, 1, "diffuse");
  // The extension record is attached to the node itself, and data(3) reads the same record through
  // the light number.
  ASSERT_NE(gv::gvFindLightNodeExt(node), nullptr);
  EXPECT_FLOAT_EQ(data(3).Intensity, 1.f);
  expectColour(data(3).Color, 1, 1, 1, 1, "colour");
  expectColour(data(3).ShadowColor, 0, 0, 0, 1, "shadow colour");
  EXPECT_EQ(data(3).ShadowMapSize, 512);
  EXPECT_EQ(data(3).VolumetricOn, 0u);
}

// ColorLight takes alpha from the top byte: 0xFF8000 gives alpha 0 and green 128/255 = 0.502. The
// diffuse colour is the base colour times the intensity with alpha forced to 1; at intensity 2,
// green becomes 1.004. A raw colour of 0.5 at intensity 4 gives a diffuse of 2 while the stored
// base stays 0.5.
TEST_F(LightCommandsTest, ColourRawColourAndIntensityKeepBaseColourAndDiffuseInStep) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(1) gv.ColorLight(1, 0xFF8000)"), "");
  expectColour(data(1).Color, 1, 0.502f, 0, 0, "colour from 0xFF8000 (alpha 0)");
  expectColour(light(1).DiffuseColor, 1, 0.502f, 0, 0, "diffuse from 0xFF8000");
  ASSERT_EQ(run("gv.SetLightIntensity(1, 2)"), "");
  expectColour(light(1).DiffuseColor, 2, 1.004f, 0, 1, "diffuse at intensity 2");
  ASSERT_EQ(run("gv.SetLightIntensity(1, 4) gv.SetLightRawColor(1, 0.5, 0.5, 0.5)"), "");
  expectColour(light(1).DiffuseColor, 2, 2, 2, 1, "raw colour at intensity 4");
  expectColour(data(1).Color, 0.5f, 0.5f, 0.5f, 1, "raw colour kept");
  // ColorLight sets the intensity back to 1, so the diffuse equals the colour, and alpha 0x80
  // gives 128/255.
  ASSERT_EQ(run("gv.ColorLight(1, 0x80FFFFFF)"), "");  // resets the intensity
  EXPECT_FLOAT_EQ(data(1).Intensity, 1.f);
  expectColour(light(1).DiffuseColor, 1, 1, 1, 128 / 255.f, "colour with alpha");
}

// SetDirectionalLight replaces the rotation and keeps the position, and SetPointLight does the
// reverse. SetSpotLight sets the inner and outer cone in the given order, SetLightRange sets the
// radius, and neither moves the light.
TEST_F(LightCommandsTest, KindsPlaceAndTurnOnlyAsTheySay) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(2) gv.PositionLight(2, 1, 2, 3) gv.RotateLight(2, 10, 20, 30)"), "");
  irr::scene::ILightSceneNode* node = gv::findLight(2);
  ASSERT_EQ(run("gv.SetDirectionalLight(2, 45, 0, 0)"), "");
  EXPECT_EQ(light(2).Type, irr::video::ELT_DIRECTIONAL);
  EXPECT_EQ(node->getPosition(), vector3df(1, 2, 3));
  EXPECT_EQ(node->getRotation(), vector3df(45, 0, 0));
  ASSERT_EQ(run("gv.SetPointLight(2, 4, 5, 6)"), "");
  EXPECT_EQ(light(2).Type, irr::video::ELT_POINT);
  EXPECT_EQ(node->getPosition(), vector3df(4, 5, 6));
  EXPECT_EQ(node->getRotation(), vector3df(45, 0, 0));
  ASSERT_EQ(run("gv.SetSpotLight(2, 15, 30) gv.SetLightRange(2, 50)"), "");
  EXPECT_EQ(light(2).Type, irr::video::ELT_SPOT);
  EXPECT_FLOAT_EQ(light(2).InnerCone, 15.f);
  EXPECT_FLOAT_EQ(light(2).OuterCone, 30.f);
  EXPECT_FLOAT_EQ(light(2).Radius, 50.f);
  EXPECT_EQ(node->getPosition(), vector3df(4, 5, 6));
  ASSERT_EQ(run("gv.HideLight(2) assert(gv.LightVisible(2) == false) gv.ShowLight(2) assert(gv.LightVisible(2))"), "");
}

// The shadow colour 0xFF204060 splits into 32, 64 and 96 over 255, with 0xFF giving alpha 1.
// SetLightShadow(false) turns CastShadows off again.
TEST_F(LightCommandsTest, ShadowSettingsAreStoredOnTheLight) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(4) gv.SetLightShadow(4, true) gv.ColorLightShadow(4, 0xFF204060)"
                "gv.SetShadowMapSize(4, 1024) gv.SetShadowMapFuzz(4, 2.5)"),
            "");
  EXPECT_TRUE(light(4).CastShadows);
  expectColour(data(4).ShadowColor, 32 / 255.f, 64 / 255.f, 96 / 255.f, 1, "shadow colour");
  EXPECT_EQ(data(4).ShadowMapSize, 1024);
  EXPECT_FLOAT_EQ(data(4).ShadowFuzz, 2.5f);
  ASSERT_EQ(run("gv.SetLightShadow(4, false)"), "");
  EXPECT_FALSE(light(4).CastShadows);
}

// The ambient colour's alpha is forced to 1 even for 0, while the backdrop stores the number
// unchanged.
TEST_F(LightCommandsTest, AmbientForcesOpacityAndBackdropKeepsTheValue) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.ColorAmbientLight(0) gv.ColorBackdrop(0x1122)"), "");
  expectColour(gvEngine().sceneManager->getAmbientLight(), 0, 0, 0, 1, "ambient");
  EXPECT_EQ(gvEngine().backdrop.color, 0x1122u);
}

// Deleting removes the node from the root's children, so the count drops by one and number 6 can
// be made again.
TEST_F(LightCommandsTest, ADeletedLightLeavesTheSceneAndItsNumberCanBeUsedAgain) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(6)"), "");
  irr::scene::ISceneNode* root = gvEngine().sceneManager->getRootSceneNode();
  const std::size_t before = root->getChildren().size();
  ASSERT_EQ(run("gv.DeleteLight(6) assert(not gv.LightExist(6))"), "");
  EXPECT_EQ(root->getChildren().size(), before - 1);
  ASSERT_EQ(run("gv.MakeLight(6) assert(gv.LightExist(6))"), "");
}

// The C-level setters return 0 on success and -1 on failure. Each one stores its values in the
// light's extension record, which the checks read back.
TEST_F(LightCommandsTest, SceneLoadingSettingsReachTheExtension) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeLight(8)"), "");
  EXPECT_EQ(gv::setLightVolumetric(8, true), 0);
  EXPECT_EQ(gv::setLightVolumetricPower(8, 0.25f), 0);
  EXPECT_EQ(gv::setLightVolumetricColor(8, true, 0.1f, 0.2f, 0.3f), 0);
  EXPECT_EQ(gv::setLightVolumetricConeBase(8, 3.f), 0);
  EXPECT_EQ(gv::setLightIntensityClamp(8, true, 0.75f), 0);
  EXPECT_EQ(gv::setLightVolumetricQuality(8, 2), 0);
  EXPECT_EQ(data(8).VolumetricOn, 1u);
  EXPECT_FLOAT_EQ(data(8).VolumetricPower, 0.25f);
  EXPECT_EQ(data(8).VolumetricColorOn, 1u);
  expectColour(data(8).VolumetricColor, 0.1f, 0.2f, 0.3f, 1, "volumetric colour");
  EXPECT_FLOAT_EQ(data(8).VolumetricConeBase, 3.f);
  EXPECT_EQ(data(8).IntensityClampOn, 1u);
  EXPECT_FLOAT_EQ(data(8).IntensityClamp, 0.75f);
  EXPECT_EQ(data(8).VolumetricQuality, 2);

  // A projection image that loads is kept without mip-maps; one that does not leaves it.
  irr::video::IVideoDriver* driver = gvEngine().driver;
  // A 4 x 4 white image written as BMP gives a projection file that the driver can load.
  irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  image->fill(irr::video::SColor(255, 255, 255, 255));
  ASSERT_TRUE(driver->writeImageToFile(image, dir.file("gobo.bmp").c_str()));
  image->drop();
  ASSERT_EQ(gv::setLightProjectionImage(8, dir.file("gobo.bmp").c_str()), 0);
  irr::video::ITexture* gobo = data(8).ProjectionImage;
  ASSERT_NE(gobo, nullptr);
  // The texture is made without mip-maps, yet the driver's mip-map creation flag is on again
  // afterwards.
  EXPECT_FALSE(gobo->hasMipMaps());
  EXPECT_TRUE(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS));
  // The last error is cleared so the message read next can only come from the failed load below.
  gvLogClearLastError();
  EXPECT_EQ(gv::setLightProjectionImage(8, "missing.png"), -1);
  std::int32_t argument = 0;
  EXPECT_STREQ(gvLogLastError(&argument), "Light ID 8 failed to load projection image missing.png");
  // The failure is recorded against argument 2, the file name, and the texture loaded before is
  // kept.
  EXPECT_EQ(argument, 2);
  EXPECT_EQ(data(8).ProjectionImage, gobo);
  // A null name clears the projection image and counts as success.
  EXPECT_EQ(gv::setLightProjectionImage(8, nullptr), 0);
  EXPECT_EQ(data(8).ProjectionImage, nullptr);
  // A number outside 0 to 999 makes the setter fail with -1.
  EXPECT_EQ(gv::setLightVolumetric(1000, true), -1);
}

}  // namespace
