// Scene slots on the NULL driver: loading text scene files into slots, what each load creates
// under which numbers, clones across scenes, the progress callback, overlays, the camera and
// post-pass steps of animation, reloading in place, and the messages for missing files.
#include "entities/scenes.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/camera.h"
#include "entities/camera_effects.h"
#include "entities/emitters.h"
#include "entities/entity_tables.h"
#include "entities/lights.h"
#include "entities/objects.h"
#include "scene/scene_desc.h"
#include "scenegraph/morph_mesh.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using irr::core::vector3df;

std::vector<std::string> logLines;
void recordLogLine(const char* text) { logLines.push_back(text); }

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// An effect that builds on the NULL driver.
const char* const kTint =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    " <library_effects><effect id=\"tint\">\n"
    "  <newparam sid=\"Tint\"><float4>1 1 1 1</float4></newparam>\n"
    "  <profile_GLSL><technique sid=\"t\"><pass sid=\"p\"></pass></technique></profile_GLSL>\n"
    " </effect></library_effects>\n"
    "</COLLADA>\n";

std::string object(const std::string& mesh, const std::string& position = "0 0 0") {
  return "{ Object\n xfilename STR \"" + mesh + "\"\n position FP " + position + "\n }\n";
}
std::string camera(const std::string& position) {
  return "{ Camera\n position FP " + position + "\n rotation FP 0 0 0\n zoomFactor FP 1\n }\n";
}
const char* const kPointLight = "{ Light\n type I4 1\n rawColor FP 1 1 1\n intensity FP 1\n }\n";

// A scene at 1 frame per second: the step counter is the time in seconds.
std::string scene(const std::string& objects, const std::string& lights = kPointLight,
                  const std::string& cameras = camera("0 0 -10"), const std::string& extra = "") {
  return "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 30\n frameStep I4 1\n framesPerSecond FP 1\n"
         " renderCamera FP 0\n }\n { Cameras\n" + cameras + " }\n { Lights\n" + lights + " }\n { Objects\n" +
         objects + " }\n" + extra + "}\n";
}

class SceneSlots : public testing::Test {
 protected:
  static void SetUpTestSuite() { gvRegisterEntityTables(); }
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogDisableBoxes();
    logLines.clear();
    gvLogSetSink(recordLogLine);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("cube.obj", kCube);
    dir.write("ball.obj", kCube);
    dir.write("tint.dae", kTint);
    std::filesystem::create_directory(dir.file("textures"));
    std::filesystem::copy_file(GAVO_SOURCE_DIR "/data/textures/GvDefaultParticle.png",
                               dir.file("textures/GvDefaultParticle.png"));
    ASSERT_EQ(gvEngineStart(SGvSetupParams{}), 0);
    gv::setCameraMode(0);  // the camera plays the scene's poses
  }
  void TearDown() override {
    gvSceneSetLoadCallback(nullptr, nullptr);
    gvSceneSetObjectReporting(false);
    gvEngineStop();
    gvLogReset();
  }
  int load(const std::string& file, std::int32_t scene, std::int32_t firstObject = 1, std::int32_t firstLight = 0,
           bool overlay = false, std::int32_t firstPass = 0) {
    SGvSceneNumbers numbers;
    numbers.firstObject = firstObject;
    numbers.firstLight = firstLight;
    numbers.firstCameraShader = firstPass;
    return gvSceneLoad(dir.file(file).c_str(), scene, numbers, false, "", overlay);
  }
  std::string lastError() {
    const char* text = gvLogLastError(nullptr);
    return text ? text : "";
  }
  int logged(const std::string& piece) {
    auto mentions = [&piece](const std::string& line) { return line.find(piece) != std::string::npos; };
    return static_cast<int>(std::count_if(logLines.begin(), logLines.end(), mentions));
  }

  gv::test::TempDir dir;
};

TEST_F(SceneSlots, BadSlotsAndBadFilesFailWithTheirMessageAndLeaveTheSlotFree) {
  dir.write("two.gscn", scene(object("cube.obj") + object("ball.obj")));
  dir.write("broken.gscn", "{ Scene\n value XX 1\n}\n");
  dir.write("other.gscn", "{ Other\n}\n");
  ASSERT_EQ(load("two.gscn", 3), 0);
  struct Case {
    const char* file;
    std::int32_t scene;
    std::string error;
    std::int32_t value;
  } cases[] = {
      {"two.gscn", 60, "Invalid Scene ID 60", 2},
      {"two.gscn", -1, "Invalid Scene ID -1", 2},
      {"two.gscn", 3, "Scene ID 3 is already in use", 2},
      {"missing.gscn", 4, "Failed to load scene file '" + dir.file("missing.gscn") + "', error: ", 1},
      {"broken.gscn", 5, "Failed to load scene file '" + dir.file("broken.gscn") + "', error: ", 1},
      {"other.gscn", 6, "Failed to load scene file '" + dir.file("other.gscn") + "', error: ", 1},
  };
  for (const Case& c : cases) {
    gvLogClearLastError();
    EXPECT_EQ(load(c.file, c.scene, 100), -1) << c.file << " " << c.scene;
    std::int32_t value = 0;
    const char* text = gvLogLastError(&value);
    EXPECT_EQ(std::string(text ? text : "").substr(0, c.error.size()), c.error);
    EXPECT_EQ(value, c.value) << c.error;
    EXPECT_FALSE(gv::objectExists(100)) << c.error;
    if (c.scene >= 0 && c.scene < kGvSceneSlots && c.scene != 3) {
      EXPECT_FALSE(gvSceneExists(c.scene));
    }
  }
  // The first load is untouched by the failed second one.
  EXPECT_EQ(gvSceneObjectCount(3), 2);
  EXPECT_TRUE(gv::objectExists(1));
}

TEST_F(SceneSlots, QueriesOnFreeAndInvalidSlotsAnswerWithoutAMessage) {
  for (std::int32_t scene : {0, 59, 60, -5, 1000}) {
    EXPECT_FALSE(gvSceneExists(scene));
    EXPECT_EQ(gvSceneObjectCount(scene), -1);
    EXPECT_EQ(gvSceneLightCount(scene), -1);
    EXPECT_EQ(gvSceneEmitterCount(scene), -1);
    EXPECT_EQ(gvSceneCubeMapCount(scene), -1);
    EXPECT_EQ(gvSceneCameraShaderCount(scene), -1);
    EXPECT_EQ(gvSceneEffectCount(scene), -1);
    EXPECT_EQ(gvSceneHasRenderer(scene), -1);
    EXPECT_EQ(gvSceneDurationMs(scene), 0);
    EXPECT_EQ(gvSceneFps(scene), 0);
    EXPECT_EQ(gvSceneAudioFile(scene), "");
    EXPECT_FALSE(gvSceneAnimated(scene));
    gvSceneAnimate(scene, 100);
    gvSceneShow(scene);
    gvSceneFree(scene);
  }
  EXPECT_EQ(lastError(), "");
}

TEST_F(SceneSlots, ALoadCreatesEveryEntityHiddenUnderItsNumbersAndFreeDeletesThem) {
  dir.write("s.gscn", scene(object("cube.obj") + object("ball.obj"), std::string(kPointLight) + kPointLight));
  ASSERT_EQ(load("s.gscn", 0, 10, 5), 0);
  EXPECT_EQ(gvSceneObjectCount(0), 2);
  EXPECT_EQ(gvSceneLightCount(0), 2);
  EXPECT_EQ(gvSceneDurationMs(0), 30000);
  EXPECT_EQ(gvSceneFps(0), 1);
  EXPECT_TRUE(gvSceneAnimated(0));
  for (std::int32_t n : {10, 11}) EXPECT_EQ(gv::objectVisible(n), 0) << n;
  bool visible = true;
  for (std::int32_t n : {5, 6}) {
    ASSERT_EQ(gv::lightVisible(n, visible), 0) << n;
    EXPECT_FALSE(visible) << n;
  }
  gvSceneShow(0);
  EXPECT_EQ(gv::objectVisible(10), 1);
  gv::lightVisible(6, visible);
  EXPECT_TRUE(visible);
  gvSceneHide(0);
  EXPECT_EQ(gv::objectVisible(11), 0);
  gvSceneFree(0);
  EXPECT_FALSE(gvSceneExists(0));
  for (std::int32_t n : {10, 11}) EXPECT_FALSE(gv::objectExists(n));
  for (std::int32_t n : {5, 6}) EXPECT_FALSE(gv::lightExists(n));
  EXPECT_EQ(logged("There is no camera"), 0);
}

TEST_F(SceneSlots, ObjectsWhoseMeshAnotherSceneLoadedBecomeCopiesOfIt) {
  dir.write("a.gscn", scene(object("cube.obj")));
  dir.write("b.gscn", scene(object("CUBE.OBJ") + object("cube.obj")));
  ASSERT_EQ(load("a.gscn", 0, 1), 0);
  // The file is gone: only copies of scene 0's object can stand for it.
  ASSERT_EQ(unlink(dir.file("cube.obj").c_str()), 0);
  dir.write("CUBE.OBJ", kCube);
  ASSERT_EQ(unlink(dir.file("CUBE.OBJ").c_str()), 0);
  ASSERT_EQ(load("b.gscn", 1, 20), 0);
  EXPECT_TRUE(gv::objectExists(20));
  EXPECT_TRUE(gv::objectExists(21));
}

TEST_F(SceneSlots, AProgressCallbackThatStopsAtHalfWayLeavesTheFirstHalfAndTheSlotInUse) {
  dir.write("four.gscn", scene(object("cube.obj") + object("cube.obj") + object("cube.obj") + object("cube.obj")));
  std::vector<int> seen;
  gvSceneSetLoadCallback(
      [](int percent, void* data) {
        static_cast<std::vector<int>*>(data)->push_back(percent);
        return percent >= 50 ? 1 : 0;
      },
      &seen);
  EXPECT_EQ(load("four.gscn", 2, 1), 1);
  EXPECT_EQ(seen, (std::vector<int>{0, 0, 25, 50}));
  EXPECT_TRUE(gvSceneExists(2));
  EXPECT_TRUE(gv::objectExists(1));
  EXPECT_TRUE(gv::objectExists(2));
  EXPECT_FALSE(gv::objectExists(3));
  gvSceneFree(2);
  EXPECT_FALSE(gv::objectExists(1));
  // A callback that says stop at once leaves nothing at all.
  gvSceneSetLoadCallback([](int, void*) { return 1; }, nullptr);
  EXPECT_EQ(load("four.gscn", 2, 1), 1);
  EXPECT_FALSE(gvSceneExists(2));
}

TEST_F(SceneSlots, AnOverlayMakesNoLightsAndCarriesItsObjectsWithTheCamera) {
  dir.write("overlay.gscn", scene(object("cube.obj", "1 2 3"), kPointLight, camera("1 0 0")));
  ASSERT_EQ(load("overlay.gscn", 0, 1, 7, true), 0);
  EXPECT_FALSE(gv::lightExists(7));
  gvSceneShow(0);
  gvSceneAnimate(0, 0);
  irr::scene::ISceneNode* node = gv::existingObject(1);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->getPosition(), vector3df(0, 2, 3));
  EXPECT_EQ(node->getParent(), gvEngine().camera);
  // An overlay leaves the engine camera where it was.
  EXPECT_NE(gvEngine().camera->getPosition(), vector3df(1, 0, 0));
  gvSceneReset(0);
  EXPECT_EQ(node->getPosition(), vector3df(0, 0, -1000000));
}

TEST_F(SceneSlots, TheCameraChannelPicksTheActiveCameraTruncatedAndClamped) {
  struct Case {
    float value;
    std::int32_t count, expected;
  } cases[] = {{2.7f, 2, 1}, {0.9f, 2, 0}, {1.0f, 3, 1}, {-3.0f, 2, 0}, {99.0f, 4, 3}, {0.5f, 1, 0}};
  for (const Case& c : cases) EXPECT_EQ(gvSceneCameraIndex(c.value, c.count), c.expected) << c.value;
  std::string two = scene(object("cube.obj"), kPointLight, camera("0 0 -10") + camera("5 6 7"));
  two.replace(two.find("renderCamera FP 0"), 17, "renderCamera FP 2.7");
  dir.write("two.gscn", two);
  ASSERT_EQ(load("two.gscn", 0), 0);
  gvSceneShow(0);
  gvSceneAnimate(0, 0);
  EXPECT_EQ(gvEngine().camera->getPosition(), vector3df(5, 6, 7));
}

TEST_F(SceneSlots, APostPassWithAFrameWindowIsShownFromItsStartUntilItsEnd) {
  const std::string pass =
      "{ GavoPostProcs\n { PostProc\n useframe I4 1\n startframe I4 10\n endframe I4 20\n"
      " { Effect\n filename STR \"tint.dae\"\n }\n }\n }\n";
  dir.write("pass.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), pass));
  ASSERT_EQ(load("pass.gscn", 0, 1, 0, false, 40), 0);
  EXPECT_EQ(gvSceneCameraShaderCount(0), 1);
  ASSERT_TRUE(gv::cameraEffectExists(40));
  gvSceneShow(0);
  struct Step {
    std::int32_t timeMs;
    bool shown;
  } steps[] = {{0, false}, {9999, false}, {10000, true}, {19999, true}, {20000, false}, {15000, true}, {30000, false}};
  std::vector<gv::IGvEffect*> shown;
  for (const Step& step : steps) {
    gvSceneAnimate(0, step.timeMs);
    gv::shownCameraEffects(shown);
    EXPECT_EQ(shown.size(), step.shown ? 1u : 0u) << step.timeMs;
  }
  gvSceneAnimate(0, 12000);
  gvSceneHide(0);
  gv::shownCameraEffects(shown);
  EXPECT_TRUE(shown.empty());
  gvSceneFree(0);
  EXPECT_FALSE(gv::cameraEffectExists(40));
}

TEST_F(SceneSlots, PointCacheTimesFollowTheEndBehaviour) {
  struct Case {
    float g, length;
    std::int32_t behaviour;
    float expected;
  } cases[] = {
      {3.0f, 2.0f, 3, 1.0f},  {-0.5f, 2.0f, 3, 0.5f}, {5.0f, 2.0f, 3, 1.0f}, {1.5f, 2.0f, 3, 1.5f},
      {2.5f, 2.0f, 1, 0.5f},  {-0.5f, 2.0f, 1, 1.5f}, {2.5f, 2.0f, 2, 0.0f}, {-0.1f, 2.0f, 2, 0.0f},
      {1.25f, 2.0f, 2, 1.25f}, {7.0f, 2.0f, 0, 2.0f}, {-7.0f, 2.0f, 0, 0.0f}, {1.0f, 0.0f, 1, 0.0f},
  };
  for (const Case& c : cases)
    EXPECT_FLOAT_EQ(gvSceneMddTime(c.g, c.length, c.behaviour), c.expected) << c.g << " " << c.behaviour;
}

// How far from the middle along x the mesh the object draws reaches (the OBJ reader mirrors x).
float widestVertex(std::int32_t object) {
  irr::scene::ISceneNode* node = gv::existingObject(object);
  if (!node || node->getType() != gv::kGvMorphNodeType) return -1;
  node->OnAnimate(0);  // the drawn mesh takes its weights as the node animates
  irr::scene::IMesh* mesh = static_cast<gv::CGvMorphMeshSceneNode*>(node)->getMesh();
  float widest = 0;
  for (irr::u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    for (irr::u32 v = 0; v < buffer->getVertexCount(); ++v) widest = std::max(widest, std::fabs(buffer->getPosition(v).X));
  }
  return widest;
}

TEST_F(SceneSlots, MorphWeightsPastTheSixtiethAreIgnored) {
  // 61 targets; only the last moves a corner, 2 further out along x.
  dir.write("m.obj", kCube);
  dir.write("m.morph1.obj", kCube);
  std::string moved = kCube;
  moved.replace(0, 10, "v -3 -1 -1");
  for (int t = 1; t <= 61; ++t) dir.write("m.morph" + std::to_string(t + 1) + ".obj", t == 61 ? moved : kCube);
  const struct {
    float firstWeight;
    float widest;  // the 61st target counts only while one before it is zero
  } kCases[] = {{1.0f, 1.0f}, {0.0f, 3.0f}};
  for (const auto& c : kCases) {
    std::string morphs = " { Morphs\n";
    for (int t = 1; t <= 61; ++t)
      morphs += "  { m" + std::to_string(t) + "\n value FP " + (t == 1 ? std::to_string(c.firstWeight) : "1") +
                "\n }\n";
    dir.write("morph.gscn", scene("{ Object\n xfilename STR \"m.obj\"\n position FP 0 0 0\n" + morphs +
                                  " }\n }\n"));
    ASSERT_EQ(load("morph.gscn", 0, 1), 0);
    ASSERT_EQ(gv::getObjectMorphCount(1), 61);
    gvSceneAnimate(0, 0);
    EXPECT_FLOAT_EQ(widestVertex(1), c.widest) << c.firstWeight;
    gvSceneFree(0);
  }
}

TEST_F(SceneSlots, ChannelsDriveObjectsAndLightsAtTheSceneTime) {
  const std::string moving =
      "{ Object\n xfilename STR \"cube.obj\"\n position FP_C [\n DAT 3 0 10 20\n RUN 3 0\n RUN 3 0\n ]\n"
      " scale FP 2 2 2\n }\n";
  const std::string pulsing =
      "{ Light\n type I4 1\n rawColor FP 1 0.5 0\n intensity FP_C DAT 3 0 1 0.5\n falloff I4 1\n range FP 50\n }\n";
  dir.write("moving.gscn", scene(moving, pulsing));
  ASSERT_EQ(load("moving.gscn", 0, 1, 3), 0);
  gvSceneShow(0);
  gvSceneAnimate(0, 1500);  // frame 1.5
  irr::scene::ISceneNode* node = gv::existingObject(1);
  ASSERT_NE(node, nullptr);
  EXPECT_FLOAT_EQ(node->getPosition().X, 15.0f);
  EXPECT_EQ(node->getScale(), vector3df(2, 2, 2));
  ASSERT_NE(gv::findLightData(3), nullptr);
  EXPECT_FLOAT_EQ(gv::findLight(3)->getLightData().DiffuseColor.r, 0.75f);
  EXPECT_FLOAT_EQ(gv::findLight(3)->getLightData().Radius, 50.0f);
  // One object animated alone, and its scene-number check.
  EXPECT_EQ(gvSceneAnimateObject(0, 500, 1), 0);
  EXPECT_FLOAT_EQ(node->getPosition().X, 5.0f);
  EXPECT_EQ(gvSceneAnimateObject(0, 500, 2), -1);
  std::int32_t value = 0;
  EXPECT_STREQ(gvLogLastError(&value), "Invalid Object ID 2");
  EXPECT_EQ(value, 3);
  EXPECT_EQ(gvSceneAnimateObject(70, 500, 1), -1);
  EXPECT_STREQ(gvLogLastError(&value), "Invalid Scene ID 70");
  EXPECT_EQ(value, 1);
}

TEST_F(SceneSlots, AReloadRecreatesOnlyWhatChangedAndAFailedOneKeepsTheScene) {
  dir.write("r.gscn", scene(object("cube.obj") + object("cube.obj", "4 0 0")));
  ASSERT_EQ(load("r.gscn", 0, 1, 2), 0);
  irr::scene::ISceneNode* first = gv::existingObject(1);
  irr::scene::ISceneNode* second = gv::existingObject(2);
  irr::scene::ILightSceneNode* light = gv::findLight(2);
  // Same meshes, a new position: nothing is recreated.
  dir.write("r.gscn", scene(object("cube.obj", "1 1 1") + object("cube.obj", "4 0 0")));
  ASSERT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 0), 0);
  EXPECT_EQ(gv::existingObject(1), first);
  EXPECT_EQ(gv::existingObject(2), second);
  EXPECT_EQ(gv::findLight(2), light);
  gvSceneShow(0);
  gvSceneAnimate(0, 0);
  EXPECT_EQ(first->getPosition(), vector3df(1, 1, 1));
  // The count of objects stays but their files change: all are made again.
  dir.write("r.gscn", scene(object("cube.obj") + object("ball.obj")));
  ASSERT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 0), 0);
  EXPECT_TRUE(gv::objectExists(2));
  EXPECT_EQ(gv::findLight(2), light);
  // A third object and a second light.
  dir.write("r.gscn", scene(object("cube.obj") + object("ball.obj") + object("ball.obj"),
                            std::string(kPointLight) + kPointLight));
  ASSERT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 0), 0);
  EXPECT_EQ(gvSceneObjectCount(0), 3);
  EXPECT_TRUE(gv::objectExists(3));
  EXPECT_TRUE(gv::lightExists(3));
  // Fewer objects: the ones past the end go.
  dir.write("r.gscn", scene(object("cube.obj")));
  ASSERT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 0), 0);
  EXPECT_FALSE(gv::objectExists(2));
  EXPECT_FALSE(gv::objectExists(3));
  irr::scene::ISceneNode* kept = gv::existingObject(1);
  dir.write("r.gscn", "{ Scene\n value XX 1\n}\n");
  EXPECT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 0), -1);
  EXPECT_EQ(lastError().rfind("Failed to load scene file", 0), 0u);
  EXPECT_EQ(gvSceneObjectCount(0), 1);
  EXPECT_EQ(gv::existingObject(1), kept);
  EXPECT_EQ(gvSceneReload(dir.file("r.gscn").c_str(), 9), -1);
}

TEST_F(SceneSlots, AReloadRemakesOnlyThePostPassesThatChanged) {
  auto passes = [](const char* first, const char* second) {
    return std::string("{ GavoPostProcs\n { PostProc\n { Effect\n filename STR \"tint.dae\"\n cflags STR \"") + first +
           "\"\n }\n }\n { PostProc\n { Effect\n filename STR \"tint.dae\"\n cflags STR \"" + second +
           "\"\n }\n }\n }\n";
  };
  auto shownEffects = [] {
    std::vector<gv::IGvEffect*> shown;
    gv::shownCameraEffects(shown);
    return shown;
  };
  dir.write("p.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), passes("A=1", "B=1")));
  ASSERT_EQ(load("p.gscn", 0, 1, 0, false, 30), 0);
  gvSceneShow(0);
  gvSceneAnimate(0, 0);
  const std::vector<gv::IGvEffect*> before = shownEffects();
  ASSERT_EQ(before.size(), 2u);
  // The second pass's macros change: it alone is made again, hidden until the next frame.
  dir.write("p.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), passes("A=1", "B=2")));
  ASSERT_EQ(gvSceneReload(dir.file("p.gscn").c_str(), 0), 0);
  EXPECT_EQ(shownEffects(), std::vector<gv::IGvEffect*>{before[0]});
  gvSceneAnimate(0, 0);
  EXPECT_EQ(shownEffects().size(), 2u);
  // Nothing changes: both stay as they are.
  ASSERT_EQ(gvSceneReload(dir.file("p.gscn").c_str(), 0), 0);
  EXPECT_EQ(shownEffects().size(), 2u);
}

TEST_F(SceneSlots, MissingFilesAreNamedOnceEachAndTheRestOfTheSceneLoads) {
  const std::string pass = "{ GavoPostProcs\n { PostProc\n { Effect\n filename STR \"nowhere.fx\"\n }\n }\n }\n";
  const std::string surfaces =
      "{ SceneObjects\n { SceneObject\n filename STR \"ball.lwo\"\n { Surfaces\n { Surface\n name STR \"Default\"\n"
      " { Parameters\n { BaseColor\n value FP 1 0 0\n img_filename STR \"nowhere.png\"\n }\n }\n }\n }\n }\n }\n";
  const std::string ball = "{ Object\n xfilename STR \"ball.obj\"\n filename STR \"ball.lwo\"\n }\n";
  dir.write("holes.gscn", scene(object("cube.obj") + object("gone.obj") + ball, kPointLight, camera("0 0 -10"),
                                pass + surfaces));
  gvSceneSetObjectReporting(true);
  ASSERT_EQ(load("holes.gscn", 0, 1, 0, false, 5), 0);
  EXPECT_TRUE(gv::objectExists(1));
  EXPECT_FALSE(gv::objectExists(2));
  EXPECT_TRUE(gv::objectExists(3));
  EXPECT_FALSE(gv::cameraEffectExists(5));
  EXPECT_EQ(logged("The object id=2 'gone.obj' cannot be loaded"), 1);
  EXPECT_EQ(logged("The camera shader id=5 file='nowhere.fx' cannot be loaded"), 1);
  EXPECT_EQ(logged("Object ID 3, Surf 0, Param 0: texture 'nowhere.png' not found"), 1);
  EXPECT_EQ(logged("gone.obj"), 1) << testing::PrintToString(logLines);
  EXPECT_EQ(logged("nowhere.fx"), 1) << testing::PrintToString(logLines);
  EXPECT_EQ(logged("cube.obj"), 0);
  // A file that is there but is no mesh is the mesh loader's to report.
  dir.write("notes.obj", "f 1 2 3\n");
  dir.write("notes.gscn", scene(object("notes.obj")));
  ASSERT_EQ(load("notes.gscn", 1, 10), 0);
  EXPECT_EQ(logged("Failed to load mesh '" + dir.file("notes.obj") + "'"), 1);
  EXPECT_EQ(logged("The object id=10 'notes.obj' cannot be loaded"), 1);
}

// An emitter of the scene's emitter list: type, nozzle, the object or parent it names.
std::string emitter(const std::string& name, int type, int nozzle, const std::string& parent = "") {
  return "{ Emitter\n name STR \"" + name + "\"\n type I4 " + std::to_string(type) +
         (parent.empty() ? "" : "\n parentName STR \"" + parent + "\"") +
         "\n position FP 1 2 3\n { HyperVoxel\n particleSize FP 2\n color FP 1 0.5 0\n }\n"
         " { ParticleFx\n nozzle I4 " + std::to_string(nozzle) +
         "\n generatorSize FP 4 4 4\n birthRate FP 50\n lifeTime FP 2\n }\n }\n";
}

TEST_F(SceneSlots, EmittersAreMadeUnderTheirNumbersFromTheirNozzleAndParent) {
  const std::string hull = "{ Object\n name STR \"Hull\"\n xfilename STR \"cube.obj\"\n position FP 0 0 0\n }\n";
  const std::string emitters = "{ FxEmitters\n" + emitter("Box", 0, 0) + emitter("hull", 0, 2) +
                               emitter("Nothing", 0, 3) + emitter("Odd", 0, 4) + emitter("Child", 0, 8, "BOX") +
                               emitter("Orphan", 0, 9, "ghost") + emitter("", 1, 0) + " }\n";
  dir.write("sparks.gscn", scene(hull, kPointLight, camera("0 0 -10"), emitters));
  SGvSceneNumbers numbers;
  numbers.firstObject = 1;
  numbers.firstEmitter = 40;
  ASSERT_EQ(gvSceneLoad(dir.file("sparks.gscn").c_str(), 0, numbers, false, "", false), 0);
  EXPECT_EQ(gvSceneEmitterCount(0), 7);
  const struct {
    std::int32_t number;
    bool exists;
  } kMade[] = {{40, true}, {41, true}, {42, false}, {43, false}, {44, true}, {45, true}, {46, false}};
  for (const auto& c : kMade) EXPECT_EQ(gv::fxEmitterExists(c.number), c.exists) << c.number;
  EXPECT_EQ(logged("fxemitter mesh id=42 image file='<no clip file>' cannot find object "), 1);
  EXPECT_EQ(logged("fxemitter mesh id=46 image file='<no clip file>' cannot find object "), 1);
  EXPECT_EQ(logged("Unsupported Nozzle type 4 for fxemitter id=43 (image file='<no clip file>')"), 1);
  for (std::int32_t n : {42, 43, 46})
    EXPECT_EQ(logged("The fxemitter id=" + std::to_string(n) + " (image file='<no clip file>') cannot be created"), 1);
  // The parent is found by name without regard to case; a missing one is named.
  EXPECT_EQ(logged("fxemitter parent-emitter id=44"), 0);
  EXPECT_EQ(logged("fxemitter parent-emitter id=45 cannot find parent emitter"), 1);
  EXPECT_EQ(logged("not available"), 0);

  for (std::int32_t n : {40, 41, 44}) EXPECT_FALSE(gv::findFxEmitter(n)->isVisible()) << n;
  gvSceneShow(0);
  gvSceneAnimate(0, 1000);
  for (std::int32_t n : {40, 41, 44}) EXPECT_TRUE(gv::findFxEmitter(n)->isVisible()) << n;
  EXPECT_EQ(gv::findFxEmitter(40)->getPosition(), vector3df(1, 2, 3));
  gvSceneHide(0);
  EXPECT_FALSE(gv::findFxEmitter(40)->isVisible());
  gvSceneFree(0);
  for (const auto& c : kMade) EXPECT_FALSE(gv::fxEmitterExists(c.number)) << c.number;
}

TEST_F(SceneSlots, AReloadKeepsUnchangedEmittersAndRemakesChangedOnes) {
  const std::string before = "{ FxEmitters\n" + emitter("A", 0, 0) + emitter("B", 0, 0) + " }\n";
  std::string after = before;
  after.replace(after.rfind("nozzle I4 0"), 11, "nozzle I4 1");
  dir.write("e.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), before));
  SGvSceneNumbers numbers;
  numbers.firstEmitter = 40;
  ASSERT_EQ(gvSceneLoad(dir.file("e.gscn").c_str(), 0, numbers, false, "", false), 0);
  // A mark the scene never sets: a kept emitter keeps it, a remade one starts at the origin.
  for (std::int32_t n : {40, 41}) gv::positionFxEmitter(n, 9, 9, 9);
  dir.write("e.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), after));
  ASSERT_EQ(gvSceneReload(dir.file("e.gscn").c_str(), 0), 0);
  EXPECT_EQ(gv::findFxEmitter(40)->getPosition(), vector3df(9, 9, 9));
  ASSERT_TRUE(gv::fxEmitterExists(41));
  EXPECT_EQ(gv::findFxEmitter(41)->getPosition(), vector3df(0, 0, 0));
  // The scene is hidden: so is what the reload made.
  EXPECT_FALSE(gv::findFxEmitter(41)->isVisible());
  dir.write("e.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), "{ FxEmitters\n" + emitter("A", 0, 0) + " }\n"));
  ASSERT_EQ(gvSceneReload(dir.file("e.gscn").c_str(), 0), 0);
  EXPECT_TRUE(gv::fxEmitterExists(40));
  EXPECT_FALSE(gv::fxEmitterExists(41));
}

TEST_F(SceneSlots, AScenewithoutCamerasSaysSoAndStillLoads) {
  dir.write("nocam.gscn", scene(object("cube.obj"), kPointLight, ""));
  ASSERT_EQ(load("nocam.gscn", 0), 0);
  EXPECT_EQ(logged("There is no camera in the scene"), 1);
  gvSceneAnimate(0, 100);
}

TEST_F(SceneSlots, RenderSettingsReachTheEngineAndTheViewSettingsComeWithShow) {
  const std::string settings =
      "{ GavoRenderSettings\n CH_BLOOM_ENABLE I4 1\n CH_BLOOM_THRESHOLD FP_C DAT 3 0.5 0.7 0.9\n"
      " CH_BLOOM_INTENSITY FP 2\n CH_GLOW_ENABLE I4 1\n CH_GLOW_RADIUS FP 6\n CH_AA_MODE I4 3\n"
      " CH_AA_VLIMIT_VAL FP 0.25\n CH_CAMERARANGE_ENABLE I4 1\n CH_CAMERARANGE_MIN FP 2\n"
      " CH_CAMERARANGE_MAX FP 900\n }\n"
      "{ ImageProcessing\n glowEffect I4 0\n glowRadius FP 99\n }\n"
      "{ BackdropInfo\n zenith FP 1 0.5 0\n }\n{ ColorSpace\n ColorSpaceViewer I4 1\n }\n";
  dir.write("settings.gscn", scene(object("cube.obj"), kPointLight, camera("0 0 -10"), settings));
  ASSERT_EQ(load("settings.gscn", 0), 0);
  gvSceneShow(0);
  const SGvEngine& engine = gvEngine();
  EXPECT_EQ(engine.backdrop.color, 0xFFFF7F00u);
  EXPECT_EQ(engine.renderSettings.gamma, 1);
  EXPECT_FLOAT_EQ(engine.camera->getNearValue(), 2.0f);
  EXPECT_FLOAT_EQ(engine.camera->getFarValue(), 900.0f);
  gvSceneAnimate(0, 1500);
  const SGvRenderSettings& out = engine.renderSettings;
  EXPECT_EQ(out.bloom.on, 1);
  EXPECT_FLOAT_EQ(out.bloom.threshold, 0.8f);
  EXPECT_FLOAT_EQ(out.bloom.intensity, 2.0f);
  // CH_GLOW_ENABLE overrides the image-processing glow.
  EXPECT_EQ(out.glow.on, 1);
  EXPECT_FLOAT_EQ(out.glow.radius, 6.0f);
  EXPECT_EQ(out.antiAliasing.mode, 3);
  EXPECT_EQ(out.antiAliasing.location, 1);
  EXPECT_FLOAT_EQ(out.antiAliasing.velocityLimit, 0.25f);
  EXPECT_EQ(out.shadows.on, 0);
  // Only the render settings, on their own.
  EXPECT_EQ(gvSceneAnimateProcessing(0, 0), 0);
  EXPECT_FLOAT_EQ(out.bloom.threshold, 0.5f);
}

TEST_F(SceneSlots, TheMusicIsFoundBesideTheSceneAndStartsAtItsOffset) {
  std::string text = scene(object("cube.obj"));
  text.replace(text.find("frameStart I4 0"), 15, "frameStart I4 12");
  text.replace(text.find("framesPerSecond FP 1"), 20,
               "framesPerSecond FP 24\n loadAudio STR \"song.ogg\"\n audioStartTime FP 0.25");
  dir.write("music/m.gscn", text);
  dir.write("music/song.ogg", "not really music");
  ASSERT_EQ(load("music/m.gscn", 0), 0);
  EXPECT_EQ(gvSceneAudioFile(0), dir.file("music/song.ogg"));
  EXPECT_EQ(gvSceneAudioOffsetMs(0), 250);  // frame 12 at 24 per second is 0.5 s, music from 0.25 s
  EXPECT_EQ(gvSceneDurationMs(0), 750);     // frames 12 to 30
  EXPECT_FLOAT_EQ(gvSceneFrameStart(0), 12.0f);
}

TEST_F(SceneSlots, StoppingTheEngineFreesEveryScene) {
  dir.write("s.gscn", scene(object("cube.obj")));
  ASSERT_EQ(load("s.gscn", 4), 0);
  gvEngineStop();
  EXPECT_FALSE(gvSceneExists(4));
  ASSERT_EQ(gvEngineStart(SGvSetupParams{}), 0);
  EXPECT_EQ(load("s.gscn", 4), 0);
}

}  // namespace
