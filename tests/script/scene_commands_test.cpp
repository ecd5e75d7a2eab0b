// The scene commands as scripts call them, on the NULL driver: loading into slots (replacing
// what a slot holds), the failures against their arguments, the queries, and the progress
// callback whose answers never stop a load.
#include "script/command.h"
#include "script/script.h"
#include "support/lua_run.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/objects.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// A cube of eight vertices and twelve triangles in OBJ form, with 1-based vertex indices in the
// face lines; every scene object loads it.
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// Builds a scene text with one camera, one type-0 light and `objects` objects, with frameEnd fixed
// at 60; scene(3) gives three objects, and scene(1, "0", "30") gives one object at 30 frames per
// second.
std::string scene(int objects, const char* frameStart = "12", const char* fps = "24") {
  std::string text = std::string("{ Scene\n { SceneInfo\n frameStart I4 ") + frameStart +
                     "\n frameEnd I4 60\n frameStep I4 1\n framesPerSecond FP " + fps +
                     "\n }\n { Cameras\n { Camera\n position FP 0 0 -5\n }\n }\n"
                     " { Lights\n { Light\n type I4 0\n }\n }\n { Objects\n";
  // Each object names cube.obj by a relative path, so it resolves against the folder that SetUp
  // changes into.
  for (int i = 0; i < objects; ++i) text += " { Object\n xfilename STR \"cube.obj\"\n }\n";
  return text + " }\n}\n";
}

class SceneCommandsTest : public testing::Test {
 protected:
  // The NULL driver needs no display, and logging is silenced so that only the returned error
  // strings are compared.
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    // Scripts name files by relative paths, so the process must work inside the temporary folder
    // before any script runs.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("cube.obj", kCube);
    dir.write("three.gscn", scene(3));
    dir.write("one.gscn", scene(1, "0", "30"));
    // Each test gets a fresh interpreter, so globals and the load callback from one test do not
    // reach the next.
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
  }
  // The interpreter is closed before the engine stops; the engine is left running between commands
  // within a test.
  void TearDown() override {
    lua_close(L);
    gvEngineStop();
    gvLogReset();
  }
  // run returns the script's error message, or an empty string on success; eval returns the
  // expression's value as text.
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  std::string eval(const std::string& expression) { return gv::test::evalLua(L, expression); }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

// In every LoadScene call here, the second argument is the scene slot and the third is the first
// object number; slot 60 is refused, while the missing and malformed files fail by name.
TEST_F(SceneCommandsTest, FailuresAreReportedAgainstTheirArguments) {
  EXPECT_EQ(run("gv.LoadScene('three.gscn', 0, 1, 5, 0, 0, 0, 0, 0, false, '')"),
            "calling 'LoadScene' without Setup first");
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  dir.write("bad.gscn", "{ Scene\n value XX 1\n}\n");
  struct Case {
    const char* code;
    const char* error;
  } cases[] = {
      {"gv.LoadScene('three.gscn', 60, 1, 0, 0, 0, 0, 0, 0, false, '')", "Failed to load scene 'three.gscn'"},
      {"gv.LoadScene('bad.gscn', 1, 1, 0, 0, 0, 0, 0, 0, false, '')", "Failed to load scene 'bad.gscn'"},
      {"gv.LoadScene('missing.gscn', 1, 1, 0, 0, 0, 0, 0, 0, false, '')", "Failed to load scene 'missing.gscn'"},
      {"gv.LoadScene('three.gscn', 1, 1, 0, 0, 0, 0, 0, 0, 1, '')",
       "bad argument #10 to 'LoadScene' (boolean expected, got number)"},
      {"gv.AnimateSceneObject(70, 0, 1)", "bad argument #1 to 'AnimateSceneObject' (Invalid Scene ID 70)"},
      {"gv.AnimateSceneProcessing(5, 0)", "bad argument #1 to 'AnimateSceneProcessing' (Invalid Scene ID 5)"},
      {"gv.AnimateSceneCameraShaders(60, 0)", "bad argument #1 to 'AnimateSceneCameraShaders' (Invalid Scene ID 60)"},
      {"gv.SetLoadSceneCallback(3)", "bad argument #1 to 'SetLoadSceneCallback' (function expected, got number)"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.code), c.error) << c.code;
  // A failed load leaves no error pending for the next command.
  EXPECT_EQ(run("gv.LoadObject('cube.obj', 900)"), "");
  // Objects are numbered from 10 for three objects, so 10 to 12 exist and 13 does not.
  ASSERT_EQ(run("gv.LoadScene('three.gscn', 2, 10, 5, 0, 0, 0, 0, 0, false, '')"), "");
  EXPECT_EQ(run("gv.AnimateSceneObject(2, 0, 13)"), "bad argument #3 to 'AnimateSceneObject' (Invalid Object ID 13)");
  // AnimateScene on the empty slot 44 raises no error, unlike the per-object and processing
  // commands on invalid slots.
  EXPECT_EQ(run("gv.AnimateSceneObject(2, 0, 12) gv.AnimateScene(2, 100) gv.AnimateScene(44, 100)"), "");
}

// Scene 7 takes objects from 10 and lights from 3. Counts for an empty or invalid slot answer -1,
// and the end time answers 0. The 2000 fits (60 - 12) / 24 = 2 seconds, and one.gscn's (60 - 0) /
// 30 also gives 2000.
TEST_F(SceneCommandsTest, QueriesAnswerForLoadedEmptyAndInvalidSlots) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadScene('three.gscn', 7, 10, 3, 0, 0, 0, 0, 0, false, '')"), "");
  struct Case {
    const char* expression;
    const char* value;
  } cases[] = {
      {"gv.SceneExist(7)", "true"},        {"gv.SceneExist(8)", "false"},
      {"gv.SceneExist(60)", "false"},      {"gv.SceneTotalObjects(7)", "3"},
      {"gv.SceneTotalLights(7)", "1"},     {"gv.SceneTotalFxEmitters(7)", "0"},
      {"gv.SceneTotalCubeMaps(7)", "0"},   {"gv.SceneTotalCameraShaders(7)", "0"},
      {"gv.SceneTotalEffects(7)", "0"},    {"gv.SceneTotalObjects(8)", "-1"},
      {"gv.SceneTotalLights(60)", "-1"},   {"gv.SceneTotalEffects(8)", "-1"},
      {"gv.SceneAnimTimeEnd(7)", "2000"},  {"gv.SceneAnimTimeEnd(60)", "0"},
      {"gv.SceneFps(7)", "24"},            {"gv.SceneFrameStart(7)", "12"},
      {"gv.ObjectExist(12)", "true"},      {"gv.LightExist(3)", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
  // Loading into a used slot replaces what it holds.
  ASSERT_EQ(run("gv.LoadScene('one.gscn', 7, 10, 3, 0, 0, 0, 0, 0, false, '')"), "");
  EXPECT_EQ(eval("gv.SceneTotalObjects(7)"), "1");
  // one.gscn's single object takes number 10, so object 11 from the old three-object scene must
  // have been freed.
  EXPECT_EQ(eval("gv.ObjectExist(11)"), "false");
  EXPECT_EQ(eval("gv.SceneAnimTimeEnd(7)"), "2000");
  ASSERT_EQ(run("gv.ShowScene(7) gv.AnimateScene(7, 500) gv.PrepareSceneRender(7) gv.HideScene(7) gv.DeleteScene(7)"),
            "");
  EXPECT_EQ(eval("gv.SceneExist(7)"), "false");
  // Deleting the scene also frees the objects it made.
  EXPECT_EQ(eval("gv.ObjectExist(10)"), "false");
}

// For a three-object scene the callback hears four values, and its return of 1 leaves object 3
// (objects 1 to 3) in place.
TEST_F(SceneCommandsTest, TheProgressCallbackHearsEachStepAndNeverStopsTheLoad) {
  ASSERT_EQ(run("gv.Setup(64, 48) seen = {}"
                " gv.SetLoadSceneCallback(function(p) seen[#seen + 1] = p return 1 end)"
                " gv.LoadScene('three.gscn', 0, 1, 5, 0, 0, 0, 0, 0, false, '')"),
            "");
  EXPECT_EQ(eval("table.concat(seen, ' ')"), "0 0 33 66");
  EXPECT_EQ(eval("gv.ObjectExist(3)"), "true");
  // A callback that raises an error changes nothing either.
  ASSERT_EQ(run("gv.SetLoadSceneCallback(function(p) error('no') end)"
                " gv.LoadScene('one.gscn', 1, 20, 6, 0, 0, 0, 0, 0, false, '')"),
            "");
  EXPECT_EQ(eval("gv.ObjectExist(20)"), "true");
  // Closing the interpreter takes its callback away from the loader.
  lua_close(L);
  L = gvNewScriptState();
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadScene('one.gscn', 1, 20, 6, 0, 0, 0, 0, 0, false, '')"), "");
}

// Setup's light 0 conflicts with the scene's first light number 0, so the message is raised after
// the rest of the scene has loaded.
TEST_F(SceneCommandsTest, ALoadThatAnEntityOperationRefusedRaisesThatOperationsMessage) {
  // Setup's default light holds number 0: the scene's light cannot take it, the rest loads.
  EXPECT_EQ(run("gv.Setup(64, 48) gv.LoadScene('three.gscn', 0, 1, 0, 0, 0, 0, 0, 0, false, '')"),
            "bad argument #1 to 'LoadScene' (invalid Light ID 0 : id 0 already exist)");
  EXPECT_EQ(eval("gv.SceneExist(0)"), "true");
  EXPECT_EQ(eval("gv.ObjectExist(3)"), "true");
  // Freeing the scene leaves the light it did not make.
  ASSERT_EQ(run("gv.DeleteScene(0)"), "");
  EXPECT_EQ(eval("gv.LightExist(0)"), "true");
  EXPECT_EQ(eval("gv.ObjectExist(3)"), "false");
}

}  // namespace
