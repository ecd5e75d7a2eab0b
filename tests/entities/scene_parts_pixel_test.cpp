// Scene loading's cube-map and command-renderer steps on the OpenGL driver (under an X
// virtual frame buffer): the scene's cube maps made, attached by influence and baked; its
// renderer made with its effects, switched by show and hide, freed, and remade by a reload
// only when its command list changed.
#include "entities/scenes.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/cube_maps.h"
#include "entities/effects.h"
#include "entities/emitters.h"
#include "entities/entity_tables.h"
#include "entities/objects.h"
#include "entities/renderers.h"
#include "platform/process.h"
#include "scenegraph/node_ext.h"
#include "support/engine_start.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A closed cube of 8 vertices and 12 triangles, written as cube.obj for the reflecting scene.
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// Two cube maps; the object reflects "near" weakly and "far" strongly after frame 0.
const char* const kReflectingScene =
    "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 30\n frameStep I4 1\n framesPerSecond FP 1\n"
    " renderCamera FP 0\n }\n"
    " { Cameras\n { Camera\n position FP 0 0 -10\n rotation FP 0 0 0\n zoomFactor FP 1\n }\n }\n"
    " { CubeMaps\n { CubeMap\n name STR \"near\"\n textureSize I4 32\n position FP 0 0 5\n }\n"
    "  { CubeMap\n name STR \"far\"\n textureSize I4 32\n position FP 0 0 50\n }\n }\n"
    " { Objects\n { Object\n name STR \"Ball\"\n xfilename STR \"cube.obj\"\n position FP 0 0 0\n"
    "  { UseCubeMaps\n { Use\n renderCubeMap STR \"near\"\n influence FP 0.2\n }\n"
    "   { Use\n renderCubeMap STR \"far\"\n influence FP_C DAT 2 0 0.8\n }\n }\n }\n }\n"
    "}\n";

// The log sink appends every line here, so the tests can scan them for WARN or ERROR. The tests
// that use it clear the vector first.
std::vector<std::string> logLines;
void recordLogLine(const char* text) { logLines.push_back(text); }

// Reads a whole file into a string so a scene can be edited and written back.
std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScenePartsOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    gvLogSetLevel(GVLOG_NONE);
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
    gvRegisterEntityTables();
    SGvSetupParams p;
    p.width = 64;
    p.height = 64;
    p.vsync = 0;
    // The engine's shaders and textures are linked into a temporary base folder, so the engine
    // finds its data there without touching the source tree.
    std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/shaders", base.file("shaders"));
    std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/textures", base.file("textures"));
    p.baseDirectory = base.path() + "/";
    if (gvEngineStart(p) != 0) GV_END_TEST_ON_FAILED_START();
    // The trails example with everything it names, in a folder the test may change.
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GAVO_SOURCE_DIR) + "/examples/scenes"))
      std::filesystem::copy(entry.path(), scenes.file(entry.path().filename().string()),
                            std::filesystem::copy_options::recursive);
    // The example folder holds no cube.obj; the reflecting scene's object names it.
    scenes.write("cube.obj", kCube);
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
  // Loads a scene from the copied folder with objects from 1, cube maps from 20, renderer 3 and
  // effects from 10; the scene is hidden after loading.
  int load(const std::string& file, std::int32_t scene) {
    SGvSceneNumbers numbers;
    numbers.firstObject = 1;
    numbers.firstCubeMap = 20;
    numbers.renderer = 3;
    numbers.firstEffect = 10;
    return gvSceneLoad(scenes.file(file).c_str(), scene, numbers, false, "", false);
  }
  // The cube map currently attached to an object, read through its node extension.
  static gv::IGvCubeMap* reflected(std::int32_t object) {
    return gv::gvFindNodeExt(gv::existingObject(object))->getCubeMap();
  }
  gv::test::TempDir base;
  gv::test::TempDir scenes;
};

// "near" becomes cube map 20 and "far" becomes 21, following their order in the scene.
TEST_F(ScenePartsOnOpenGL, CubeMapsAreMadeAttachedByInfluenceAndBaked) {
  scenes.write("reflect.gscn", kReflectingScene);
  ASSERT_EQ(load("reflect.gscn", 0), 0);
  ASSERT_TRUE(gv::cubeMapExists(20));
  ASSERT_TRUE(gv::cubeMapExists(21));
  EXPECT_EQ(gvSceneCubeMapCount(0), 2);
  // At load the first use is attached; from then on the strongest at the frame.
  EXPECT_EQ(reflected(1), gv::getCubeMap(20));
  // At 1000 ms the curve of "far" has passed the 0.2 of "near", so 21 is attached; back at 0 ms,
  // "near" is attached again.
  gvSceneAnimate(0, 1000);
  EXPECT_EQ(reflected(1), gv::getCubeMap(21));
  gvSceneAnimate(0, 0);
  EXPECT_EQ(reflected(1), gv::getCubeMap(20));

  EXPECT_FALSE(gv::isCubeMapRendered(20));
  // Preparing the render bakes every cube map of the scene, not just the one that is attached.
  gvScenePrepareRender(0);
  EXPECT_TRUE(gv::isCubeMapRendered(20));
  EXPECT_TRUE(gv::isCubeMapRendered(21));
  // Baking leaves the hidden scene hidden.
  EXPECT_EQ(gv::objectVisible(1), 0);
  // Freeing the scene frees its cube maps along with it.
  gvSceneFree(0);
  EXPECT_FALSE(gv::cubeMapExists(20));
  EXPECT_FALSE(gv::cubeMapExists(21));
}

TEST_F(ScenePartsOnOpenGL, TheRendererFollowsShowHideFreeAndChangesOfItsCommandList) {
  // A reference to the engine's current renderer, so each read sees what show, hide and reload
  // have switched it to.
  gv::IGvRenderer*& drawing = gvEngine().currentRenderer;
  gv::IGvRenderer* standard = drawing;
  ASSERT_EQ(load("trails.gscn", 0), 0);
  ASSERT_TRUE(gv::rendererExists(3));
  const std::int32_t effects = gvSceneEffectCount(0);
  ASSERT_GT(effects, 0);
  for (std::int32_t e = 0; e < effects; ++e) EXPECT_TRUE(gv::effectExists(10 + e)) << e;
  EXPECT_EQ(drawing, standard);  // loaded hidden
  gvSceneShow(0);
  gv::IGvRenderer* scenes0 = drawing;
  EXPECT_NE(scenes0, standard);
  gvSceneHide(0);
  EXPECT_EQ(drawing, standard);

  // Held, so that a renderer made again cannot take the same address.
  scenes0->grab();
  // The reload finds the same command list, so the renderer that draws after show is the held one.
  ASSERT_EQ(gvSceneReload(scenes.file("trails.gscn").c_str(), 0), 0);
  gvSceneShow(0);
  EXPECT_EQ(drawing, scenes0) << "an unchanged command list keeps its renderer";
  std::string changed = readText(scenes.file("trails.gscn"));
  const std::string name = "name STR \"Clear scene\"";
  ASSERT_NE(changed.find(name), std::string::npos);
  // Renaming one command is enough to make the command list differ, so the next reload makes
  // renderer 3 anew.
  changed.replace(changed.find(name), name.size(), "name STR \"Clear the scene\"");
  scenes.write("trails.gscn", changed);
  ASSERT_EQ(gvSceneReload(scenes.file("trails.gscn").c_str(), 0), 0);
  EXPECT_TRUE(gv::rendererExists(3));
  EXPECT_NE(drawing, scenes0) << "a changed command list makes its renderer again, and it draws";
  EXPECT_NE(drawing, standard);
  // Released only after the address comparison, which the hold kept meaningful.
  scenes0->drop();

  // Freeing the scene removes renderer 3 and its effects and puts the standard renderer back.
  gvSceneFree(0);
  EXPECT_FALSE(gv::rendererExists(3));
  EXPECT_EQ(drawing, standard);
  for (std::int32_t e = 0; e < effects; ++e) EXPECT_FALSE(gv::effectExists(10 + e)) << e;
}

TEST_F(ScenePartsOnOpenGL, TheShippedSceneMakesItsSparksWithoutAWarning) {
  logLines.clear();
  // INFO level with a recording sink lets every warning and error of load, animation, drawing and
  // freeing be checked afterwards.
  gvLogSetLevel(GVLOG_INFO);
  gvLogSetSink(recordLogLine);
  SGvSceneNumbers numbers;
  numbers.firstObject = 1;
  numbers.firstLight = 1;
  numbers.firstEmitter = 7;
  ASSERT_EQ(gvSceneLoad(scenes.file("first_light.gscn").c_str(), 0, numbers, false, "", false), 0);
  EXPECT_TRUE(gv::fxEmitterExists(7));
  gvSceneShow(0);
  gvSceneAnimate(0, 1000);
  // One synced frame draws the sparks before the scene is freed.
  gvSync();
  gvSceneFree(0);
  EXPECT_FALSE(gv::fxEmitterExists(7));
  for (const std::string& line : logLines) {
    EXPECT_EQ(line.find("WARN"), std::string::npos) << line;
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  }
}

TEST_F(ScenePartsOnOpenGL, TheParticlesSceneEmitsOffTheCrateAndFromACurlingBoxWithoutAWarning) {
  logLines.clear();
  gvLogSetLevel(GVLOG_INFO);
  gvLogSetSink(recordLogLine);
  SGvSceneNumbers numbers;
  numbers.firstObject = 1;
  numbers.firstLight = 1;
  numbers.firstEmitter = 7;
  ASSERT_EQ(gvSceneLoad(scenes.file("particles.gscn").c_str(), 0, numbers, false, "", false), 0);
  ASSERT_TRUE(gv::fxEmitterExists(7));
  ASSERT_TRUE(gv::fxEmitterExists(8));
  // References into the emitters' data, read again after the animation below; the sparks emit from
  // mesh vertices and the smoke from a box.
  const gv::SGvFxEmitterData& sparks = gv::findFxEmitter(7)->getEmitter()->getData();
  const gv::SGvFxEmitterData& smoke = gv::findFxEmitter(8)->getEmitter()->getData();
  EXPECT_EQ(sparks.Nozzle, gv::EGVNZ_MESH_VERTICES);
  EXPECT_NE(sparks.NozzleMesh, nullptr);
  EXPECT_EQ(smoke.Nozzle, gv::EGVNZ_BOX);
  gvSceneShow(0);
  for (std::int32_t t : {0, 500, 1000, 1500}) gvSceneAnimate(0, t);
  // Animating through 1500 ms leaves the smoke with a curl noise power above zero.
  EXPECT_GT(smoke.CurlNoisePower, 0.f);
  // Births follow the device's clock: a few drawn frames apart.
  for (int frame = 0; frame < 6; ++frame) {
    gvSleep(100);
    gvSync();
  }
  // Both emitters must have particles alive and also drawn.
  for (std::int32_t id : {7, 8}) {
    EXPECT_GT(gv::findFxEmitter(id)->getEmitter()->getAliveCount(), 0u) << id;
    EXPECT_GT(static_cast<gv::CGvParticleSystemSceneNode*>(gv::findFxEmitter(id))->getDrawnCount(), 0u) << id;
  }
  gvSceneFree(0);
  for (const std::string& line : logLines) {
    EXPECT_EQ(line.find("WARN"), std::string::npos) << line;
    EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
  }
}

// A Shader block placed before the emitter's HyperVoxel block gives it a material effect. That
// effect is built at load, and after animating to 2000 ms the same pointer is still in place, with
// no error recorded.
TEST_F(ScenePartsOnOpenGL, AnEmittersEffectIsBuiltOnceAndTakesItsValuesEveryFrame) {
  std::string text = readText(scenes.file("first_light.gscn"));
  const std::string hyperVoxel = "{ HyperVoxel";
  ASSERT_NE(text.find(hyperVoxel), std::string::npos);
  text.insert(text.find(hyperVoxel), "{ Shader\n filename STR \"Particle.dae\"\n }\n      ");
  scenes.write("effect.gscn", text);
  SGvSceneNumbers numbers;
  numbers.firstObject = 1;
  numbers.firstLight = 1;
  numbers.firstEmitter = 7;
  ASSERT_EQ(gvSceneLoad(scenes.file("effect.gscn").c_str(), 0, numbers, false, "", false), 0);
  const gv::IGvSceneNodeExt* extension = gv::gvFindNodeExt(gv::findFxEmitter(7));
  ASSERT_NE(extension, nullptr);
  const gv::IGvEffect* built = extension->getMaterialEffect(0);
  ASSERT_NE(built, nullptr);
  gvSceneShow(0);
  for (std::int32_t t : {0, 500, 1000, 2000}) gvSceneAnimate(0, t);
  EXPECT_EQ(extension->getMaterialEffect(0), built);
  EXPECT_EQ(gvLogLastError(nullptr), nullptr) << gvLogLastError(nullptr);
}

}  // namespace
