// The camera, camera-effect and effect commands as scripts call them, on the NULL driver. An
// effect whose one pass has no programs builds there, so constants, textures and camera
// effects are exercised on a real effect; compiling programs needs OpenGL (the pixel test).
#include "script/command.h"
#include "support/lua_run.h"
#include "script/script.h"

#include "context/engine.h"
#include "context/shown_camera_effects.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/effects.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <cmath>
#include <unistd.h>

namespace {

using irr::core::vector3df;

std::vector<std::string> logLines;
void recordLogLine(const char* text) { logLines.push_back(text); }

// Parameters of every kind the commands set, in one pass without programs.
const char* const kParameters =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    " <library_effects><effect id=\"params\">\n"
    "  <newparam sid=\"Tint\"><float4>1 0.5 0.25 1</float4></newparam>\n"
    "  <newparam sid=\"Gain\"><float>2</float></newparam>\n"
    "  <newparam sid=\"Steps\"><int>3</int></newparam>\n"
    "  <newparam sid=\"On\"><bool>false</bool></newparam>\n"
    "  <newparam sid=\"Map\"><sampler2D sid=\"s0\"><wrap_s>CLAMP</wrap_s></sampler2D></newparam>\n"
    "  <newparam sid=\"Sky\"><samplerCube sid=\"s1\"><wrap_s>CLAMP</wrap_s></samplerCube></newparam>\n"
    "  <profile_GLSL><technique sid=\"t\"><pass sid=\"p\"></pass></technique></profile_GLSL>\n"
    " </effect></library_effects>\n"
    "</COLLADA>\n";

class CameraEffectCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    SGvEnvironment headless;  // Setup starts the engine on the NULL driver
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("params.dae", kParameters);
    writeWhiteImage();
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
  std::string eval(const std::string& expression) { return gv::test::evalLua(L, expression); }
  // The current value of an effect's parameter, as floats.
  std::vector<float> floats(std::int32_t id, const char* name, unsigned count) {
    gv::IGvEffect* effect = gv::existingEffect(id);
    std::vector<float> values(count);
    if (!effect || !effect->getFloats(effect->findParameterByName(nullptr, name), values.data(), count)) return {};
    return values;
  }
  irr::video::ITexture* texture(std::int32_t id, const char* name) {
    gv::IGvEffect* effect = gv::existingEffect(id);
    const gv::s32 index = effect->getParameterIndex(effect->findParameterByName(nullptr, name));
    return static_cast<gv::CGvEffect*>(effect)->values()[index].Layer.Texture;
  }
  // A 1 by 1 white BMP.
  void writeWhiteImage() {
    std::string bmp = "BM";
    auto word = [&bmp](std::uint32_t v, int bytes) {
      for (int i = 0; i < bytes; ++i) bmp += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    word(58, 4), word(0, 4), word(54, 4);                  // file size, reserved, pixel offset
    word(40, 4), word(1, 4), word(1, 4), word(1, 2), word(24, 2);  // info: size, 1 x 1, 24 bits
    word(0, 4), word(4, 4), word(2835, 4), word(2835, 4), word(0, 4), word(0, 4);
    word(0xFFFFFF, 4);                                     // one white pixel, row padded
    dir.write("white.bmp", bmp);
  }

  struct Case {
    const char* code;
    const char* error;  // "" for none
  };
  void expectErrors(const std::vector<Case>& cases) {
    for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
  }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

TEST_F(CameraEffectCommandsTest, EffectCommandsReportEachFailureAgainstItsArgument) {
  EXPECT_EQ(run("gv.LoadEffect('params.dae', 1)"), "calling 'LoadEffect' without Setup first");
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadEffect('params.dae', 1)"), "");
  expectErrors({
      {"gv.LoadEffect('params.dae', 1000)",
       "bad argument #2 to 'LoadEffect' (invalid effect ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.LoadEffect('params.dae', -1)", "bad argument #2 to 'LoadEffect' (invalid effect ID -1 : invalid negative ID -1)"},
      {"gv.LoadEffect('missing.fx', 2)", "bad argument #1 to 'LoadEffect' (Failed to load effect 'missing.fx' : Cannot open file)"},
      {"gv.LoadEffect('params.txt', 2)", "bad argument #1 to 'LoadEffect' (Failed to load effect 'params.txt' : )"},
      {"gv.LoadEffect(2, 'params.dae')", "bad argument #2 to 'LoadEffect' (number expected, got string)"},
      {"gv.SetEffectConstantFloat(7, 'Gain', 1)", "bad argument #1 to 'SetEffectConstantFloat' (Effect ID 7 does not exist. invalid negative ID -1)"},
      {"gv.SetEffectConstantFloat(1000, 'Gain', 1)",
       "bad argument #1 to 'SetEffectConstantFloat' (Effect ID 1000 does not exist. invalid ID 1000 greater or equals than 1000)"},
      {"gv.SetEffectConstantFloat(1, 'Nope', 1)", "bad argument #2 to 'SetEffectConstantFloat' (Unknown constant 'Nope')"},
      {"gv.SetEffectConstantInteger(1, 'Nope', 1)", "bad argument #2 to 'SetEffectConstantInteger' (Unknown constant 'Nope')"},
      {"gv.SetEffectConstantBoolean(1, 'Nope', true)", "bad argument #2 to 'SetEffectConstantBoolean' (Unknown constant 'Nope')"},
      {"gv.SetEffectConstantBoolean(1, 'On', 1)", "bad argument #3 to 'SetEffectConstantBoolean' (boolean expected, got number)"},
      {"gv.SetEffectConstantFloatN(1, 'Nope', 1, 2)", "bad argument #2 to 'SetEffectConstantFloatN' (Unknown constant 'Nope')"},
      {"gv.SetEffectConstantFloatN(1, 'Tint', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17)",
       "bad argument #-1 to 'SetEffectConstantFloatN' (too much floats parameters)"},
      {"gv.SetEffectTexture(1, 'Gain', 'white.bmp')", "bad argument #2 to 'SetEffectTexture' (Unknown texture 'Gain')"},
      {"gv.SetEffectTexture(1, 'Map', 'none.png')", "bad argument #3 to 'SetEffectTexture' (failed to load texture 'none.png' )"},
      {"gv.SetEffectTexture(1, 'Sky', 'white.bmp')", "bad argument #3 to 'SetEffectTexture' (failed to load texture 'white.bmp' )"},
      {"gv.SetEffectTextureImage(1, 'Nope', 0)", "bad argument #2 to 'SetEffectTextureImage' (Unknown texture 'Nope')"},
      {"gv.SetEffectTextureImage(1, 'Map', 0)", "bad argument #3 to 'SetEffectTextureImage' (Image 0 does not exist)"},
      {"gv.SetEffectTextureImage(9, 'Map', 0)",
       "bad argument #1 to 'SetEffectTextureImage' (Effect ID 9 does not exist. invalid ID 1000 greater or equals than 1000)"},
      {"gv.LoadEffectForObjectSurface('params.dae', 3, 0, 0)",
       "bad argument #3 to 'LoadEffectForObjectSurface' (Object ID 0 does not exist. invalid ID 1000 greater or equals than 1000)"},
      // No emitter 0 (the table's explanation after it is that of its last failure).
      {"gv.LoadEffectForFxEmitter('params.dae', 3, 0)",
       "bad argument #3 to 'LoadEffectForFxEmitter' (FxEmitter ID 0 does not exist. invalid ID 1000 greater or equals than 1000)"},
      {"gv.SetCameraEffectParameters(1)", "bad argument #-1 to 'SetCameraEffectParameters' (the function is not implemented)"},
      {"gv.DeleteEffect(7) gv.DeleteEffect(-3)", ""},
  });
  // Failed loads leave nothing behind; the effect in 1 is untouched.
  EXPECT_EQ(eval("gv.EffectExist(2) or gv.EffectExist(3) or gv.EffectExist(-1)"), "false");
  EXPECT_EQ(eval("gv.EffectExist(1)"), "true");
  EXPECT_EQ(floats(1, "Gain", 1), std::vector<float>{2});
}

TEST_F(CameraEffectCommandsTest, ConstantsAndTexturesReachTheEffect) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadEffect('params.dae', 1)"), "");
  ASSERT_EQ(run("gv.SetEffectConstantFloat(1, 'Gain', 0.5) gv.SetEffectConstantInteger(1, 'Steps', 9)"
                "gv.SetEffectConstantBoolean(1, 'On', true)"),
            "");
  EXPECT_EQ(floats(1, "Gain", 1), std::vector<float>{0.5f});
  gv::IGvEffect* effect = gv::existingEffect(1);
  gv::s32 steps = 0;
  bool on = false;
  EXPECT_TRUE(effect->getInt(effect->findParameterByName(nullptr, "Steps"), steps));
  EXPECT_TRUE(effect->getBool(effect->findParameterByName(nullptr, "On"), on));
  EXPECT_EQ(steps, 9);
  EXPECT_TRUE(on);

  // Up to sixteen values; what is not a number reads as 0; fewer values leave the rest.
  ASSERT_EQ(run("gv.SetEffectConstantFloatN(1, 'Tint', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16)"), "");
  EXPECT_EQ(floats(1, "Tint", 16).back(), 16.0f);
  ASSERT_EQ(run("gv.SetEffectConstantFloatN(1, 'Tint', 0.25, 'x', nil)"), "");
  EXPECT_EQ(floats(1, "Tint", 4), (std::vector<float>{0.25f, 0, 0, 4}));

  // A texture that does not load, or a missing image, empties the parameter.
  ASSERT_EQ(run("gv.SetEffectTexture(1, 'Map', 'white.bmp')"), "");
  ASSERT_NE(texture(1, "Map"), nullptr);
  EXPECT_NE(run("gv.SetEffectTexture(1, 'Map', 'none.png')"), "");
  EXPECT_EQ(texture(1, "Map"), nullptr);
  ASSERT_EQ(run("gv.SetEffectTexture(1, 'Map', 'white.bmp')"), "");
  EXPECT_NE(run("gv.SetEffectTextureImage(1, 'Map', 4)"), "");
  EXPECT_EQ(texture(1, "Map"), nullptr);
}

TEST_F(CameraEffectCommandsTest, CameraEffectsRunInShowOrderWithTheirOwnReferences) {
  // The table's last failure, which the does-not-exist messages carry, starts known.
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadEffect('params.dae', 1) gv.EffectExist(-1)"), "");
  expectErrors({
      {"gv.MakeCameraEffect(3, 7)", "bad argument #2 to 'MakeCameraEffect' (Effect ID 7 does not exist. invalid negative ID -1)"},
      {"gv.MakeCameraEffect(1000, 1)",
       "bad argument #1 to 'MakeCameraEffect' (invalid Camera Effect ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.MakeCameraEffectFromFile(-2, 'params.dae')",
       "bad argument #1 to 'MakeCameraEffectFromFile' (invalid Camera Effect ID -2 : invalid negative ID -2)"},
      {"gv.MakeCameraEffectFromFile(4, 'missing.fx')",
       "bad argument #2 to 'MakeCameraEffectFromFile' (Camera Effect ID 4 : Failed to compile effect missing.fx)"},
      {"gv.ShowCameraEffect(5)", "bad argument #1 to 'ShowCameraEffect' (Camera Effect ID 5 does not exist. invalid negative ID -2)"},
      {"gv.HideCameraEffect(5)", "bad argument #1 to 'HideCameraEffect' (Camera Effect ID 5 does not exist. invalid negative ID -2)"},
      {"gv.SetCameraEffectPriority(5, 1)",
       "bad argument #1 to 'SetCameraEffectPriority' (Camera Effect ID 5 does not exist. invalid negative ID -2)"},
      {"gv.DeleteCameraEffect(5)", ""},
  });
  EXPECT_EQ(eval("gv.CameraEffectExist(3) or gv.CameraEffectExist(4)"), "false");

  ASSERT_EQ(run("gv.MakeCameraEffect(3, 1) gv.MakeCameraEffectFromFile(1, 'params.dae')"), "");
  gv::IGvEffect* shared = gv::existingEffect(1);
  EXPECT_EQ(shared->getReferenceCount(), 2);  // the effect table's and camera effect 3's
  std::vector<gv::IGvEffect*> chain;
  gvShownCameraEffects(chain);
  EXPECT_TRUE(chain.empty());

  // Shown twice keeps one entry; priorities do not reorder; hiding twice is quiet. Showing
  // logs nothing.
  logLines.clear();
  gvLogSetLevel(GVLOG_INFO);
  GvLogSink previous = gvLogSetSink(recordLogLine);
  ASSERT_EQ(run("gv.ShowCameraEffect(3) gv.ShowCameraEffect(1) gv.ShowCameraEffect(3)"
                "gv.SetCameraEffectPriority(1, -5) gv.SetCameraEffectPriority(3, 100)"),
            "");
  gvLogSetSink(previous);
  gvLogSetLevel(GVLOG_NONE);
  EXPECT_TRUE(logLines.empty()) << logLines[0];
  gvShownCameraEffects(chain);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[0], shared);
  EXPECT_NE(chain[1], shared);
  ASSERT_EQ(run("gv.HideCameraEffect(3) gv.HideCameraEffect(3) gv.ShowCameraEffect(3)"), "");
  gvShownCameraEffects(chain);
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(chain[1], shared);

  // A new effect under 1 leaves camera effect 3 its own reference to the old one.
  ASSERT_EQ(run("gv.LoadEffect('params.dae', 1)"), "");
  EXPECT_NE(gv::existingEffect(1), shared);
  EXPECT_EQ(shared->getReferenceCount(), 1);
  gvShownCameraEffects(chain);
  EXPECT_EQ(chain[1], shared);

  // Deleting a shown camera effect takes it out of the chain; a new one is not shown.
  ASSERT_EQ(run("gv.DeleteCameraEffect(1) gv.MakeCameraEffect(3, 1)"), "");
  gvShownCameraEffects(chain);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(eval("gv.CameraEffectExist(1)"), "false");
  EXPECT_EQ(eval("gv.CameraEffectExist(3)"), "true");

  // A new engine starts with no camera effects shown.
  ASSERT_EQ(run("gv.ShowCameraEffect(3) gv.Setup(64, 48)"), "");
  gvShownCameraEffects(chain);
  EXPECT_TRUE(chain.empty());
  EXPECT_EQ(eval("gv.CameraEffectExist(3) or gv.EffectExist(1)"), "false");
}

TEST_F(CameraEffectCommandsTest, EffectRecordsApplyValuesAndReportWhatFails) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  gv::SGvEffectParameters record;
  record.file = "params.dae";
  record.macros = "A=1 B  C=";
  gv::SGvEffectParameterValue tint;
  tint.name = "Tint";
  tint.kind = gv::EGVEPK_FLOAT3;
  tint.floats[0] = 0.1f, tint.floats[1] = 0.2f, tint.floats[2] = 0.3f;
  gv::SGvEffectParameterValue steps;
  steps.name = "Steps";
  steps.kind = gv::EGVEPK_INTEGER;
  steps.integer = 12;
  gv::SGvEffectParameterValue map;
  map.name = "Map";
  map.kind = gv::EGVEPK_TEXTURE;
  map.textureFile = "white.bmp";
  record.parameters = {tint, steps, map};
  ASSERT_EQ(gv::loadEffectFromRecord(record, 6), 0);
  EXPECT_EQ(floats(6, "Tint", 4), (std::vector<float>{0.1f, 0.2f, 0.3f, 1}));
  EXPECT_NE(texture(6, "Map"), nullptr);

  // A wrong name, an unknown kind and a texture that cannot be found are each reported; the
  // values after them still apply.
  gv::SGvEffectParameterValue missing = tint;
  missing.name = "Nope";
  gv::SGvEffectParameterValue oddKind = steps;
  oddKind.kind = 7;
  gv::SGvEffectParameterValue notLoaded = map;
  notLoaded.findLoaded = true;
  notLoaded.textureFile = "never-loaded.png";
  steps.integer = 21;
  record.parameters = {missing, oddKind, notLoaded, steps};
  gvLogClearLastError();
  EXPECT_FALSE(gv::applyEffectParameters(gv::existingEffect(6), record, false));
  EXPECT_STREQ(gvLogLastError(nullptr), "params.dae: shader param 'Steps' unknown type 7");
  EXPECT_FALSE(gv::applyEffectParameters(gv::existingEffect(6), record, true));
  EXPECT_STREQ(gvLogLastError(nullptr), "params.dae: failed to find texture 'never-loaded.png' of shader param Map");
  EXPECT_EQ(gv::applyEffectRecord(6, record, false), -1);
  std::int32_t argument = 0;
  EXPECT_STREQ(gvLogLastError(&argument), "Effect ID 6: failed to set parameters of shader 'params.dae'");
  EXPECT_EQ(argument, 2);
  gvLogClearLastError();
  gv::s32 value = 0;
  gv::IGvEffect* effect = gv::existingEffect(6);
  EXPECT_TRUE(effect->getInt(effect->findParameterByName(nullptr, "Steps"), value));
  EXPECT_EQ(value, 21);
}

TEST(ParseMacros, SplitsTokensAtSpacesAndEquals) {
  irr::core::array<gv::SShaderMacro> macros;
  gv::parseMacros("  USE_GLOW=1 SHADOWS   LEVEL=high= =x ", macros);
  ASSERT_EQ(macros.size(), 3u);
  EXPECT_STREQ(macros[0].Name.c_str(), "USE_GLOW");
  EXPECT_STREQ(macros[0].Definition.c_str(), "1");
  EXPECT_STREQ(macros[1].Name.c_str(), "SHADOWS");
  EXPECT_TRUE(macros[1].Definition.empty());
  EXPECT_STREQ(macros[2].Definition.c_str(), "high=");
  macros.clear();
  gv::parseMacros(nullptr, macros);
  gv::parseMacros("", macros);
  EXPECT_EQ(macros.size(), 0u);
}

TEST_F(CameraEffectCommandsTest, CameraCommandsMoveTheCameraThroughTheRideAnimator) {
  ASSERT_EQ(run("gv.Setup(800, 600)"), "");
  SGvEngine& engine = gvEngine();
  irr::scene::ICameraSceneNode* camera = engine.camera;
  EXPECT_EQ(camera->getPosition(), vector3df(0, 0, -5));

  // Pose by angles: turned 90 degrees about y, the camera looks along +x.
  ASSERT_EQ(run("gv.PositionCamera(1, 2, 3) gv.RotateCamera(0, 90, 0) gv.Sync()"), "");
  EXPECT_TRUE(camera->getPosition().equals(vector3df(1, 2, 3)));
  EXPECT_TRUE(camera->getTarget().equals(vector3df(2, 2, 3), 1e-4f));
  EXPECT_TRUE(camera->getUpVector().equals(vector3df(0, 1, 0), 1e-4f));
  // Rolled 90 degrees about z, the up vector points along -x.
  ASSERT_EQ(run("gv.RotateCamera(0, 0, 90) gv.Sync()"), "");
  EXPECT_TRUE(camera->getUpVector().equals(vector3df(-1, 0, 0), 1e-4f));
  EXPECT_TRUE(camera->getTarget().equals(vector3df(1, 2, 4), 1e-4f));

  struct ModeCase {
    int given;
    int animator;
  } modes[] = {{1, 3}, {2, 4}, {0, 2}, {7, 2}};
  for (const ModeCase& m : modes) {
    ASSERT_EQ(run("gv.SetCameraMode(" + std::to_string(m.given) + ")"), "");
    EXPECT_EQ(engine.rideAnimator->getMode(), m.animator) << m.given;
  }
  ASSERT_EQ(run("gv.SetCameraMoveSpeed(0.5) gv.SetCameraJumpSpeed(3)"), "");
  EXPECT_EQ(engine.rideAnimator->getMoveSpeed(), 0.5f);
  EXPECT_EQ(engine.rideAnimator->getJumpSpeed(), 3.0f);

  // Range: equal planes mean the defaults.
  ASSERT_EQ(run("gv.SetCameraRange(2, 500)"), "");
  EXPECT_EQ(camera->getNearValue(), 2.0f);
  EXPECT_EQ(camera->getFarValue(), 500.0f);
  ASSERT_EQ(run("gv.SetCameraRange(5, 5)"), "");
  EXPECT_FLOAT_EQ(camera->getNearValue(), 0.1f);
  EXPECT_EQ(camera->getFarValue(), 1000.0f);

  // A horizontal field of view of 90 degrees on 800 by 600.
  ASSERT_EQ(run("gv.SetCameraFOV(90)"), "");
  EXPECT_NEAR(camera->getFOV(), 2 * std::atan(0.75), 1e-5);

  ASSERT_EQ(run("gv.SetCameraDOF(1, 12.5, 2.8) gv.SetCameraAdvancedDOF(1, 1, 20, 8, 0.5)"
                "gv.SetCameraStereo(1, 0.06, 1, 30)"),
            "");
  const SGvRenderSettings& settings = engine.renderSettings;
  EXPECT_EQ(settings.depthOfField.on, 1);
  EXPECT_EQ(settings.depthOfField.focalDistance, 12.5f);
  EXPECT_EQ(settings.depthOfField.fStop, 2.8f);
  EXPECT_EQ(settings.advancedDepthOfField.on, 1);
  EXPECT_EQ(settings.advancedDepthOfField.focalRangeMax, 20.0f);
  EXPECT_EQ(settings.advancedDepthOfField.radiusScale, 0.5f);
  EXPECT_EQ(engine.stereoCamera.on, 1);
  EXPECT_EQ(engine.stereoCamera.separation, 0.06f);
  EXPECT_EQ(engine.stereoCamera.convergenceOn, 1);
  EXPECT_EQ(engine.stereoCamera.convergenceDistance, 30.0f);

  expectErrors({
      {"gv.PositionCamera(1, 2)", "bad argument #3 to 'PositionCamera' (number expected, got no value)"},
      {"gv.SetCameraDOF(true, 1, 1)", "bad argument #1 to 'SetCameraDOF' (number expected, got boolean)"},
      {"gv.SetCameraRotationXYZ(1, 2, 3) gv.SetCameraRotationZYX()", ""},
  });
}

TEST_F(CameraEffectCommandsTest, CollisionKeepsOneResponseAnimatorOnTheCamera) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  auto responses = [camera] {
    int count = 0;
    for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators())
      count += animator->getType() == irr::scene::ESNAT_COLLISION_RESPONSE;
    return count;
  };
  ASSERT_EQ(run("gv.AutomaticCameraCollisionOn(1, 9.8, 0.5) gv.AutomaticCameraCollisionOn(2, 0, 1)"), "");
  EXPECT_EQ(responses(), 1);
  irr::scene::ISceneNodeAnimatorCollisionResponse* response = nullptr;
  for (irr::scene::ISceneNodeAnimator* animator : camera->getAnimators())
    if (animator->getType() == irr::scene::ESNAT_COLLISION_RESPONSE)
      response = static_cast<irr::scene::ISceneNodeAnimatorCollisionResponse*>(animator);
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->getEllipsoidRadius(), vector3df(2, 2, 2));
  EXPECT_EQ(response->getEllipsoidTranslation(), vector3df(0, 1, 0));
  // With no objects in it, the camera collides with nothing and frames run as before.
  ASSERT_EQ(run("gv.Sync() gv.Sync() gv.AutomaticCameraCollisionOff() gv.AutomaticCameraCollisionOff()"), "");
  EXPECT_EQ(responses(), 0);
  EXPECT_EQ(camera->getAnimators().size(), 1u);  // the ride animator stays
}

TEST_F(CameraEffectCommandsTest, PositionToScreenFollowsTheCamera) {
  ASSERT_EQ(run("gv.Setup(640, 480) gv.Sync()"), "");
  EXPECT_EQ(eval("table.concat({gv.PositionToScreen(0, 0, 0)}, ',')"), "320,240");
  ASSERT_EQ(run("gv.PositionCamera(0, 0, -10) gv.SetCameraFOV(90) gv.Sync()"), "");
  // Five units right of the axis at distance ten, where the view is twenty wide: half of the
  // half width right of the centre.
  EXPECT_EQ(eval("table.concat({gv.PositionToScreen(5, 0, 0)}, ',')"), "480,240");
  // Behind the camera there is no screen position.
  EXPECT_EQ(eval("table.concat({gv.PositionToScreen(0, 0, -20)}, ',')"), "-10000,-10000");
}

}  // namespace
