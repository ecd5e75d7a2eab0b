// The FX emitter commands as scripts call them, on the NULL driver: what each command leaves
// in the emitter and its sprite surface, every failure against its argument, births over
// time through the node, and the scene-loading operations behind the commands.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/effects.h"
#include "entities/emitters.h"
#include "script/command.h"
#include "script/script.h"
#include "support/lua_run.h"
#include "support/temp_dir.h"

namespace {

using gv::SGvHyperVoxelData;

std::vector<std::string> logLines;
void recordLogLine(const char* text) { logLines.push_back(text); }

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// An effect of one pass without programs: it builds on the NULL driver.
const char* const kPlain =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    " <library_effects><effect id=\"plain\">\n"
    "  <newparam sid=\"Tint\"><float4>1 1 1 1</float4></newparam>\n"
    "  <profile_GLSL><technique sid=\"t\"><pass sid=\"p\"></pass></technique></profile_GLSL>\n"
    " </effect></library_effects>\n"
    "</COLLADA>\n";

class EmitterCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_WARN);
    gvLogDisableBoxes();
    logLines.clear();
    previousSink = gvLogSetSink(recordLogLine);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::filesystem::create_directories(dir.file("textures"));
    std::filesystem::copy_file(GAVO_SOURCE_DIR "/data/textures/GvDefaultParticle.png",
                               dir.file("textures/GvDefaultParticle.png"));
    dir.write("cube.obj", kCube);
    dir.write("plain.dae", kPlain);
    dir.write("broken.png", "not an image");
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
  }
  void TearDown() override {
    lua_close(L);
    gvEngineStop();
    gvLogSetSink(previousSink);
    gvLogReset();
  }
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  std::string eval(const std::string& expression) { return gv::test::evalLua(L, expression); }
  gv::CGvFxEmitter& emitter(std::int32_t id) { return *gv::findFxEmitter(id)->getEmitter(); }
  const gv::SGvFxEmitterData& data(std::int32_t id) { return emitter(id).getData(); }
  SGvHyperVoxelData& sprite(std::int32_t id) {
    auto* surface = static_cast<gv::IGvSurfaceLightwaveHV*>(gv::gvFindNodeExt(gv::findFxEmitter(id))->getMaterialSurface(0));
    return surface->getData();
  }
  bool logged(const std::string& text) const {
    for (const std::string& line : logLines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
  GvLogSink previousSink = nullptr;
};

TEST_F(EmitterCommandsTest, EachFailureIsRaisedAgainstItsArgument) {
  EXPECT_EQ(run("gv.MakeFxEmitterBox(1, '', 1, 1, 1)"), "calling 'MakeFxEmitterBox' without Setup first");
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeFxEmitterBox(1, '', 1, 1, 1) gv.LoadObject('cube.obj', 2)"), "");
  const std::string missing = "FxEmitter ID 1000 does not exist. invalid ID 1000 greater or equals than 1000)";
  const struct {
    const char* code;
    std::string error;
  } cases[] = {
      {"gv.MakeFxEmitterBox(1000, '', 1, 1, 1)",
       "bad argument #1 to 'MakeFxEmitterBox' (invalid FxEmitter ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.MakeFxEmitterSphere(-1, '', 1, 1, 1)",
       "bad argument #1 to 'MakeFxEmitterSphere' (invalid FxEmitter ID -1 : invalid negative ID -1)"},
      {"gv.MakeFxEmitterMeshVertices(3, '', 9)", "bad argument #3 to 'MakeFxEmitterMeshVertices' (failed to get mesh of object ID 9)"},
      {"gv.MakeFxEmitterMeshNormal(3, '', 9)", "bad argument #3 to 'MakeFxEmitterMeshNormal' (failed to get mesh of object ID 9)"},
      {"gv.MakeFxEmitterMeshStatic(4, '', 9)", "bad argument #3 to 'MakeFxEmitterMeshStatic' (failed to create FxEmitter node)"},
      {"gv.ShowFxEmitter(1000)", "bad argument #1 to 'ShowFxEmitter' (" + missing},
      {"gv.HideFxEmitter(1000)", "bad argument #1 to 'HideFxEmitter' (" + missing},
      {"gv.PositionFxEmitter(1000, 1, 2, 3)", "bad argument #1 to 'PositionFxEmitter' (" + missing},
      {"gv.RotateFxEmitter(1000, 1, 2, 3)", "bad argument #1 to 'RotateFxEmitter' (" + missing},
      {"gv.LockFxEmitterOn(1000)", "bad argument #1 to 'LockFxEmitterOn' (" + missing},
      {"gv.LockFxEmitterOff(1000)", "bad argument #1 to 'LockFxEmitterOff' (" + missing},
      {"gv.SetFxEmitterParticleSize(1000, 1)", "bad argument #1 to 'SetFxEmitterParticleSize' (" + missing},
      {"gv.SetFxEmitterVelocity(1000, 1, 2, 3)", "bad argument #1 to 'SetFxEmitterVelocity' (" + missing},
      {"gv.SetFxEmitterParentMotion(1000, 1)", "bad argument #1 to 'SetFxEmitterParentMotion' (" + missing},
      {"gv.SetFxEmitterGravity(1000, 1, 2, 3)", "bad argument #1 to 'SetFxEmitterGravity' (" + missing},
      {"gv.SetFxEmitterBirthRate(1000, 1)", "bad argument #1 to 'SetFxEmitterBirthRate' (" + missing},
      {"gv.SetFxEmitterLifeTime(1000, 1)", "bad argument #1 to 'SetFxEmitterLifeTime' (" + missing},
      {"gv.SetFxEmitterExplosion(1000, 1)", "bad argument #1 to 'SetFxEmitterExplosion' (" + missing},
      {"gv.SetFxEmitterWeight(1000, 1)", "bad argument #1 to 'SetFxEmitterWeight' (" + missing},
      {"gv.SetFxEmitterResistance(1000, 1)", "bad argument #1 to 'SetFxEmitterResistance' (" + missing},
      {"gv.SetFxEmitterVibration(1000, 1)", "bad argument #1 to 'SetFxEmitterVibration' (" + missing},
      {"gv.SetFxEmitterParticleLimit(1000, 1)", "bad argument #1 to 'SetFxEmitterParticleLimit' (" + missing},
      {"gv.SetFxEmitterParticleLimit(1, -5)",
       "bad argument #2 to 'SetFxEmitterParticleLimit' (FxEmitter ID 1 : particle limit -5 is negative)"},
      {"gv.SetFxEmitterBlendMode(1000, 1)", "bad argument #1 to 'SetFxEmitterBlendMode' (" + missing},
      {"gv.SetFxEmitterColor(1000, 0xFF)", "bad argument #1 to 'SetFxEmitterColor' (" + missing},
      {"gv.SetFxEmitterUseImageColor(1000)", "bad argument #1 to 'SetFxEmitterUseImageColor' (" + missing},
      {"gv.SetFxEmitterRotation(1000, 1)", "bad argument #1 to 'SetFxEmitterRotation' (" + missing},
      // The table's explanation that follows is that of its last failure: only the start is ours.
      {"gv.SetFxEmitterEffect(1, 99)", "bad argument #2 to 'SetFxEmitterEffect' (Effect ID 99 does not exist. "},
      {"gv.SetFxEmitterEffectFromFile(1000, 'plain.dae')", "bad argument #1 to 'SetFxEmitterEffectFromFile' (" + missing},
      {"gv.SetFxEmitterEffectFromFile(1, 'missing.dae')",
       "bad argument #2 to 'SetFxEmitterEffectFromFile' (FxEmitter ID 1: Failed to compile effect missing.dae)"},
      {"gv.SetFxEmitterDefaultEffect(1000)", "bad argument #1 to 'SetFxEmitterDefaultEffect' (" + missing},
      {"gv.SetFxEmitterEffectTechnique(1000, 0)", "bad argument #1 to 'SetFxEmitterEffectTechnique' (" + missing},
      {"gv.SetFxEmitterCurlNoise(1000, 1)", "bad argument #1 to 'SetFxEmitterCurlNoise' (" + missing},
      {"gv.SetFxEmitterRandomVelocity(1000, 1)", "bad argument #1 to 'SetFxEmitterRandomVelocity' (" + missing},
      {"gv.FxResetEmitter(1000)", "bad argument #1 to 'FxResetEmitter' (" + missing},
      {"gv.FxResetEmitterEmittedCount(1000)", "bad argument #1 to 'FxResetEmitterEmittedCount' (" + missing},
      {"gv.LoadEffectForFxEmitter('plain.dae', 1, 1000)", "bad argument #3 to 'LoadEffectForFxEmitter' (" + missing},
      {"gv.SetFxEmitterSizeGradient(1)", "bad argument #-1 to 'SetFxEmitterSizeGradient' (the function is not implemented)"},
      {"gv.MakeFxEmitterBox(1, '', 'wide', 1, 1)",
       "bad argument #3 to 'MakeFxEmitterBox' (number expected, got string)"},
  };
  for (const auto& c : cases) {
    const std::string raised = run(c.code);
    EXPECT_EQ(c.error.back() == ')' ? raised : raised.substr(0, c.error.size()), c.error) << c.code;
  }
  // A mesh emitter whose object has no mesh is reported but stays, as a box emitter.
  EXPECT_EQ(eval("gv.FxEmitterExist(3)"), "true");
  EXPECT_EQ(data(3).Nozzle, gv::EGVNZ_BOX);
  EXPECT_EQ(eval("gv.FxEmitterExist(4)"), "false");
  // Deleting a free number is silent.
  EXPECT_EQ(run("gv.DeleteFxEmitter(77) gv.DeleteFxEmitter(1000)"), "");
}

TEST_F(EmitterCommandsTest, MakeCommandsSetUpEmittersThatEmitNothingUntilGivenARate) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 2)"
                " gv.MakeFxEmitterBox(1, '', 2, 3, 4) gv.MakeFxEmitterSphere(5, '', 1, 1, 1)"
                " gv.MakeFxEmitterMeshVertices(6, '', 2) gv.MakeFxEmitterMeshNormal(7, '', 2)"
                " gv.MakeFxEmitterMeshStatic(8, '', 2)"),
            "");
  const gv::SGvFxEmitterData& box = data(1);
  EXPECT_EQ(box.BirthRate, 0.f);
  EXPECT_EQ(box.LifeTime, 1.f);
  EXPECT_FLOAT_EQ(box.LifeTimeRange, 0.1f);
  EXPECT_EQ(box.GeneratorSize[0], 2.f);
  EXPECT_EQ(box.GeneratorSize[2], 4.f);
  EXPECT_EQ(box.UsesSharedPool, 1);
  EXPECT_EQ(data(5).Nozzle, gv::EGVNZ_SPHERE);
  EXPECT_EQ(data(6).Nozzle, gv::EGVNZ_MESH_VERTICES);
  EXPECT_NE(data(6).NozzleMesh, nullptr);
  EXPECT_EQ(data(7).Nozzle, gv::EGVNZ_MESH_NORMALS);
  // Static: one everlasting particle per vertex of the object, in a pool of its own.
  EXPECT_TRUE(gv::fxEmitterIsStatic(8));
  EXPECT_EQ(data(8).UsesSharedPool, 0);
  EXPECT_EQ(data(8).AliveCount, data(8).Pool->Size);
  EXPECT_GE(data(8).AliveCount, 8u);
  // Every emitter shows the default image on its sprite surface, with additive blending.
  for (int id : {1, 5, 6, 7, 8}) {
    ASSERT_NE(sprite(id).ClipTexture, nullptr) << id;
    EXPECT_EQ(sprite(id).BlendMode, gv::EGVHV_BLEND_ADD) << id;
  }
  EXPECT_EQ(gv::findFxEmitter(1)->getMaterial(0).MaterialType, irr::video::EMT_TRANSPARENT_ADD_COLOR);

  // Nothing is born until a rate is set; then about the rate per second.
  irr::scene::ISceneNode* node = gv::findFxEmitter(1);
  node->OnAnimate(1000);
  node->OnAnimate(2000);
  EXPECT_EQ(emitter(1).getAliveCount(), 0u);
  ASSERT_EQ(run("gv.SetFxEmitterBirthRate(1, 50)"), "");
  node->OnAnimate(2500);
  EXPECT_EQ(data(1).EmittedCount, 25u);
  // Replacing a number makes a fresh emitter.
  ASSERT_EQ(run("gv.MakeFxEmitterBox(1, '', 1, 1, 1)"), "");
  EXPECT_EQ(data(1).EmittedCount, 0u);
}

TEST_F(EmitterCommandsTest, SettersReachTheEmitterAndTheSpriteSurface) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeFxEmitterBox(1, '', 1, 1, 1)"), "");
  ASSERT_EQ(run("gv.SetFxEmitterParticleSize(1, 3) gv.SetFxEmitterVelocity(1, 1, 2, 3)"
                " gv.SetFxEmitterParentMotion(1, 0.5) gv.SetFxEmitterGravity(1, 0, -9, 0)"
                " gv.SetFxEmitterLifeTime(1, 4, 2) gv.SetFxEmitterExplosion(1, 6) gv.SetFxEmitterWeight(1, 2)"
                " gv.SetFxEmitterResistance(1, 0.25) gv.SetFxEmitterVibration(1, 7)"
                " gv.SetFxEmitterParticleLimit(1, 300) gv.SetFxEmitterRotation(1, 45)"
                " gv.PositionFxEmitter(1, 1, 2, 3) gv.RotateFxEmitter(1, 0, 90, 0)"
                " gv.SetFxEmitterCurlNoise(1, 2, 0.5) gv.SetFxEmitterRandomVelocity(1, 3)"),
            "");
  const gv::SGvFxEmitterData& d = data(1);
  EXPECT_EQ(d.ParticleSize, 6.f);  // twice the size, in both places
  EXPECT_EQ(sprite(1).ParticleSize, 6.f);
  EXPECT_EQ(d.Velocity.Z, 3.f);
  EXPECT_EQ(d.ParentMotion, 0.5f);
  EXPECT_EQ(d.Gravity.Y, -9.f);
  EXPECT_EQ(d.LifeTime, 4.f);
  EXPECT_EQ(d.LifeTimeRange, 2.f);
  EXPECT_EQ(d.Explosion, 6.f);
  EXPECT_EQ(d.Weight, 2.f);
  EXPECT_EQ(d.Resistance, 0.25f);
  EXPECT_EQ(d.Vibration, 7.f);
  EXPECT_EQ(d.ParticleLimit, 300u);
  EXPECT_EQ(sprite(1).Rotation, 45.f);
  EXPECT_EQ(gv::findFxEmitter(1)->getPosition(), irr::core::vector3df(1, 2, 3));
  EXPECT_EQ(gv::findFxEmitter(1)->getRotation(), irr::core::vector3df(0, 90, 0));
  EXPECT_EQ(d.CurlNoisePower, 2.f);
  EXPECT_EQ(d.CurlNoiseFrequency, 0.5f);
  EXPECT_EQ(d.RandomVelocity, 3.f);
  ASSERT_EQ(run("gv.SetFxEmitterCurlNoise(1, 4)"), "");  // the frequency stays
  EXPECT_EQ(d.CurlNoiseFrequency, 0.5f);
  ASSERT_EQ(run("gv.SetFxEmitterLifeTime(1, 5)"), "");  // no range: 0
  EXPECT_EQ(d.LifeTimeRange, 0.f);

  const struct {
    int mode;
    irr::s32 blend;
    bool sorted;
  } blends[] = {{1, gv::EGVHV_BLEND_ALPHA, true}, {2, gv::EGVHV_BLEND_ADD, false}, {0, gv::EGVHV_BLEND_ADD, false},
                {7, gv::EGVHV_BLEND_ADD, false}, {3, gv::EGVHV_BLEND_SUB, false}};
  for (const auto& b : blends) {
    ASSERT_EQ(run("gv.SetFxEmitterBlendMode(1, " + std::to_string(b.mode) + ")"), "");
    EXPECT_EQ(sprite(1).BlendMode, b.blend) << b.mode;
    EXPECT_EQ(d.SortByDistance != 0, b.sorted) << b.mode;
  }

  ASSERT_EQ(run("gv.SetFxEmitterColor(1, 0x12FF8000)"), "");  // bits above 24 ignored
  EXPECT_EQ(sprite(1).UseTextureColor, 0u);
  EXPECT_FLOAT_EQ(sprite(1).Color[0], 1.f);
  EXPECT_NEAR(sprite(1).Color[1], 0.50196f, 1e-5f);
  EXPECT_FLOAT_EQ(sprite(1).Color[2], 0.f);
  EXPECT_FLOAT_EQ(sprite(1).Color[3], 1.f);
  ASSERT_EQ(run("gv.SetFxEmitterUseImageColor(1)"), "");
  EXPECT_EQ(sprite(1).UseTextureColor, 1u);
  EXPECT_FLOAT_EQ(sprite(1).Color[1], 1.f);

  // An effect file with the surface's macros on material 0; its technique.
  ASSERT_EQ(run("gv.SetFxEmitterEffectFromFile(1, 'plain.dae') gv.SetFxEmitterEffectTechnique(1, 0)"), "");
  EXPECT_NE(gv::gvFindNodeExt(gv::findFxEmitter(1))->getMaterialEffect(0), nullptr);
  ASSERT_EQ(run("gv.LoadEffect('plain.dae', 4) gv.SetFxEmitterEffect(1, 4)"), "");
}

TEST_F(EmitterCommandsTest, StaticEmittersIgnoreTheirMotionSettersSilently) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 2) gv.MakeFxEmitterMeshStatic(8, '', 2)"), "");
  const gv::SGvFxEmitterData before = data(8);
  ASSERT_EQ(run("gv.SetFxEmitterBirthRate(8, 50) gv.SetFxEmitterVelocity(8, 1, 1, 1) gv.SetFxEmitterGravity(8, 0, 1, 0)"
                " gv.SetFxEmitterParentMotion(8, 3) gv.SetFxEmitterWeight(8, 3) gv.SetFxEmitterResistance(8, 3)"
                " gv.SetFxEmitterVibration(8, 3) gv.SetFxEmitterParticleLimit(8, 3) gv.FxResetEmitter(8)"
                " gv.FxResetEmitterEmittedCount(8)"),
            "");
  const gv::SGvFxEmitterData& after = data(8);
  EXPECT_EQ(after.BirthRate, before.BirthRate);
  EXPECT_EQ(after.Velocity.X, before.Velocity.X);
  EXPECT_EQ(after.Gravity.Y, before.Gravity.Y);
  EXPECT_EQ(after.ParentMotion, before.ParentMotion);
  EXPECT_EQ(after.Weight, before.Weight);
  EXPECT_EQ(after.ParticleLimit, before.ParticleLimit);
  EXPECT_EQ(after.AliveCount, before.AliveCount);  // the reset did not clear its particles
  ASSERT_EQ(run("gv.SetFxEmitterLifeTime(8, 9)"), "");  // not a motion setter
  EXPECT_EQ(after.LifeTime, 9.f);
}

TEST_F(EmitterCommandsTest, HidingLockingResettingAndDeleting) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeFxEmitterBox(1, '', 1, 1, 1) gv.SetFxEmitterBirthRate(1, 100)"
                " gv.SetFxEmitterLifeTime(1, 10)"),
            "");
  irr::scene::ISceneNode* node = gv::findFxEmitter(1);
  node->OnAnimate(1000);
  node->OnAnimate(1500);
  EXPECT_EQ(emitter(1).getAliveCount(), 50u);
  ASSERT_EQ(run("gv.HideFxEmitter(1)"), "");  // a shared-pool emitter is cleared
  EXPECT_FALSE(node->isVisible());
  EXPECT_EQ(emitter(1).getAliveCount(), 0u);
  ASSERT_EQ(run("gv.ShowFxEmitter(1)"), "");
  EXPECT_TRUE(node->isVisible());

  ASSERT_EQ(run("gv.LockFxEmitterOn(1)"), "");
  EXPECT_EQ(node->getParent(), gvEngine().sceneManager->getActiveCamera());
  ASSERT_EQ(run("gv.LockFxEmitterOff(1)"), "");
  EXPECT_EQ(node->getParent(), gvEngine().sceneManager->getRootSceneNode());

  ASSERT_EQ(run("gv.SetFxEmitterParticleLimit(1, 30)"), "");
  node->OnAnimate(2000);
  node->OnAnimate(3000);
  EXPECT_EQ(data(1).EmittedCount, 30u);
  ASSERT_EQ(run("gv.FxResetEmitterEmittedCount(1)"), "");
  EXPECT_EQ(data(1).EmittedCount, 0u);
  EXPECT_EQ(emitter(1).getAliveCount(), 30u);
  ASSERT_EQ(run("gv.FxResetEmitter(1)"), "");
  EXPECT_EQ(emitter(1).getAliveCount(), 0u);

  ASSERT_EQ(run("gv.DeleteFxEmitter(1)"), "");
  EXPECT_EQ(eval("gv.FxEmitterExist(1)"), "false");
}

TEST_F(EmitterCommandsTest, ImagesThatDoNotLoadFallBackToTheDefaultAndItsLackFailsTheMake) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeFxEmitterBox(1, 'broken.png', 1, 1, 1)"), "");
  EXPECT_TRUE(logged("FxEmitter ID 1: the image 'broken.png' does not load: the default particle image is used"));
  EXPECT_NE(sprite(1).ClipTexture, nullptr);
  std::filesystem::remove(dir.file("textures/GvDefaultParticle.png"));
  EXPECT_EQ(run("gv.MakeFxEmitterBox(2, '', 1, 1, 1)"), "bad argument #2 to 'MakeFxEmitterBox' (failed to setup material image)");
  EXPECT_EQ(eval("gv.FxEmitterExist(2)"), "false");
}

TEST_F(EmitterCommandsTest, SceneLoadingOperations) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.MakeFxEmitterBox(1, '', 1, 1, 1) gv.MakeFxEmitterBox(2, '', 1, 1, 1)"), "");
  // Parents.
  EXPECT_EQ(gv::setFxEmitterParent(2, 1), 0);
  EXPECT_EQ(data(2).Parent, &emitter(1).getData());
  EXPECT_EQ(gv::setFxEmitterParent(2, 9), -1);
  EXPECT_EQ(std::string(gvLogLastError(nullptr)).rfind("FxEmitter ID 2 : parent 9 does not exist. ", 0), 0u);
  EXPECT_EQ(gv::setFxEmitterParent(2, -3), -1);
  // Deleting the parent unhooks the child.
  gv::deleteFxEmitter(1);
  EXPECT_EQ(data(2).Parent, nullptr);

  // Gradients: cut to eight keys, a sentinel 100 past the last.
  const float colours[] = {0, 1, 0, 0, 1, 2, 0, 1, 0, 1};
  EXPECT_EQ(gv::setFxEmitterGradient(2, gv::EGVEG_COLOR, 2, colours), 0);
  const gv::SGvHyperVoxelGradient& c = sprite(2).ColorGradient;
  EXPECT_EQ(c.KeyCount, 2);
  EXPECT_EQ(c.Keys[1].Position, 2.f);
  EXPECT_EQ(c.Keys[1].Value[1], 1.f);
  EXPECT_EQ(c.Keys[2].Position, 102.f);
  EXPECT_EQ(c.Keys[2].Value[1], 1.f);
  std::vector<float> many(12 * 5, 1.f);
  EXPECT_EQ(gv::setFxEmitterGradient(2, gv::EGVEG_SIZE, 12, many.data()), 0);
  EXPECT_EQ(sprite(2).SizeGradient.KeyCount, 8);

  EXPECT_EQ(gv::setFxEmitterSelectionMask(2, 0x30), 0);
  EXPECT_EQ(gv::gvFindNodeExt(gv::findFxEmitter(2))->getSelectionMask(), 0x30u);

  gv::SGvEffectParameters record;
  record.file = "plain.dae";
  record.macros = "EXTRA=1";
  EXPECT_EQ(gv::setFxEmitterSceneEffect(2, record, false), 0);
  EXPECT_NE(gv::gvFindNodeExt(gv::findFxEmitter(2))->getMaterialEffect(0), nullptr);
  record.file = "missing.dae";
  EXPECT_EQ(gv::setFxEmitterSceneEffect(2, record, false), -1);
  EXPECT_STREQ(gvLogLastError(nullptr), "FxEmitter 2 : Failed to compile effect missing.dae");
}

}  // namespace
