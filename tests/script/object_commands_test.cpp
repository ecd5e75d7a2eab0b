// The object commands as scripts call them, on the NULL driver: meshes from .obj and text .x
// files, every failure against its argument, and the edge cases of replacing, scaling,
// frames, collision, locking, surfaces and surface effects.
#include "script/command.h"
#include "support/lua_run.h"
#include "script/script.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/camera.h"
#include "entities/effects.h"
#include "entities/objects.h"
#include "scene/gmdd_encode.h"
#include "scenegraph/mdd_mesh.h"
#include "scenegraph/morph_mesh.h"
#include "scenegraph/node_ext.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>

namespace {

using irr::core::vector3df;

// Filled by recordLogLine while the sink is installed; a free function and a global vector are
// used so the sink can be passed to gvLogSetSink on its own.
std::vector<std::string> logLines;
void recordLogLine(const char* text) { logLines.push_back(text); }

// A cube of side 2 around the origin: 8 corners, 12 triangles.
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// One triangle whose frame moves along x over 20 frames.
const char* const kMovingTriangle =
    "xof 0303txt 0032\n"
    "Frame Root {\n"
    " FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
    " Mesh Tri {\n  3;\n  0.0;0.0;0.0;,\n  1.0;0.0;0.0;,\n  0.0;1.0;0.0;;\n  1;\n  3;0,1,2;;\n }\n"
    "}\n"
    "AnimationSet Move {\n Animation {\n  { Root }\n  AnimationKey {\n   2;\n   3;\n"
    "   0;3;0.0,0.0,0.0;;,\n   10;3;1.0,0.0,0.0;;,\n   20;3;2.0,0.0,0.0;;;\n  }\n }\n}\n";

// An effect with a colour constant and one pass without programs: it builds on the NULL driver.
const char* const kTint =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
    " <library_effects><effect id=\"tint\">\n"
    "  <newparam sid=\"Tint\"><float4>1 1 1 1</float4></newparam>\n"
    "  <profile_GLSL><technique sid=\"t\"><pass sid=\"p\"></pass></technique></profile_GLSL>\n"
    " </effect></library_effects>\n"
    "</COLLADA>\n";

// Separate triangles with their own corners: 3 vertices per triangle, one 16-bit buffer.
std::string triangleSoup(int triangles) {
  // No vertex is shared: triangle t gets three corners at x = t, so the vertex count is three
  // times `triangles` (23334 gives 70002).
  std::string obj;
  for (int t = 0; t < triangles; ++t) {
    const std::string x = std::to_string(t);
    obj += "v " + x + " 0 0\nv " + x + " 1 0\nv " + x + " 0 1\n";
  }
  // OBJ numbers vertices from 1, so triangle t uses 3t+1 to 3t+3; for example t = 0 gives "f 1 2
  // 3" and t = 1 gives "f 4 5 6".
  for (int t = 0; t < triangles; ++t) {
    const std::string a = std::to_string(3 * t + 1);
    obj += "f " + a + " " + std::to_string(3 * t + 2) + " " + std::to_string(3 * t + 3) + "\n";
  }
  return obj;
}

// Each test runs in its own temporary directory with a cube, an animated triangle and an effect
// already written, and with a script state whose engine is not yet started.
class ObjectCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    // Scripts load files by bare name, so the working directory must be the temporary one; failure
    // messages then quote the full path within it.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("cube.obj", kCube);
    dir.write("moving.x", kMovingTriangle);
    dir.write("tint.dae", kTint);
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
  // Gives the Irrlicht scene node behind an object number, so tests can check the engine's state
  // directly rather than only what scripts report.
  irr::scene::ISceneNode* node(std::int32_t id) { return gv::existingObject(id); }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

TEST_F(ObjectCommandsTest, EachFailureIsReportedAgainstItsArgumentAndLeavesNothingBehind) {
  EXPECT_EQ(run("gv.LoadObject('cube.obj', 1)"), "calling 'LoadObject' without Setup first");
  // Object 1 and effect 1 are loaded first so the cases have something to act on; the checks after
  // the loop show they survive every failure.
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1) gv.LoadEffect('tint.dae', 1)"), "");
  // The length is passed explicitly because the literal contains NUL bytes that would otherwise
  // end the string early.
  dir.write("garbage.obj", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16));
  dir.write("broken.x", "xof 0303txt 0032\nMesh Broken {\n 3;\n 0.0;0.0;");
  dir.write("notes.txt", "not a mesh");
  dir.write("past.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 87\n");  // no vertex 87
  dir.write("zero.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 x\n");  // reads as vertex 0
  dir.write("split.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nf 1/1 2/\v/1 3/1\n");  // a vertical tab splits the word
  dir.write("empty.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nf \n");
  dir.write("long.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 00000000000000000003\n");
  dir.write("folder.obj", " mtllib .\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n");
  dir.write("normal.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nvn 0 0 1\nf 1//1 2//2 3//1\n");
  dir.write("lone_cr.obj", "v5t/27  v0\rf3:/!\r \n:");  // found by fuzzing: a face after a lone '\r'
  dir.write("index.x", "xof 0303txt 0032\nMesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,7;; }\n");
  dir.write("binary.x", "xof 0303bin 0032" + std::string("\x01\x00\x04\x00\x00\x00Mesh", 10));
  // Failure messages name the absolute path, so the expected text is built from the temporary
  // directory.
  const std::string path = dir.path() + "/";
  // The argument number shows which check fails first: a bad file reports #1 and a bad number #2.
  // With 'diffuse' in lower case the parameter name is rejected (#3) even for missing object 5,
  // while 'Diffuse' reaches the object check (#1), so names are case-sensitive and are checked
  // before the object. Valid numbers run from 0 to 999. The cube has only surface 0.
  struct Case {
    const char* code;
    std::string error;  // the message starts with this; "" for none
  } cases[] = {
      {"gv.LoadObject('cube.obj', 1000)",
       "bad argument #2 to 'LoadObject' (invalid Object ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.LoadObject('cube.obj', -1)", "bad argument #2 to 'LoadObject' (invalid Object ID -1 : invalid negative ID -1)"},
      {"gv.LoadObject('missing.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "missing.obj')"},
      {"gv.LoadObject('notes.txt', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "notes.txt')"},
      {"gv.LoadObject('garbage.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "garbage.obj')"},
      {"gv.LoadObject('past.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "past.obj')"},
      {"gv.LoadObject('zero.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "zero.obj')"},
      {"gv.LoadObject('split.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "split.obj')"},
      {"gv.LoadObject('empty.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "empty.obj')"},
      {"gv.LoadObject('long.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "long.obj')"},
      {"gv.LoadObject('folder.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "folder.obj')"},
      {"gv.LoadObject('normal.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "normal.obj')"},
      {"gv.LoadObject('broken.x', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "broken.x')"},
      {"gv.LoadObject('lone_cr.obj', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "lone_cr.obj')"},
      {"gv.LoadObject('index.x', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "index.x')"},
      {"gv.LoadObject('binary.x', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "binary.x')"},
      {"gv.LoadObject('face.gmorph', 3)", "bad argument #1 to 'LoadObject' (Failed to load mesh '" + path + "face.gmorph')"},
      {"gv.CloneObject(3, 7)", "bad argument #2 to 'CloneObject' (Object ID 7 does not exist)"},
      {"gv.InstanceObject(1000, 1)",
       "bad argument #1 to 'InstanceObject' (invalid Object ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.ObjectVisible(5)", "bad argument #1 to 'ObjectVisible' (Object ID 5 does not exist. "},
      {"gv.PositionObject(5, 0, 0, 0)", "bad argument #1 to 'PositionObject' (Object ID 5 does not exist. "},
      {"gv.GhostObjectOn(5)", "bad argument #1 to 'GhostObjectOn' (Object ID 5 does not exist. "},
      {"gv.SetAlphaMappingOn(5, 1)", "bad argument #1 to 'SetAlphaMappingOn' (Object ID 5 does not exist. "},
      {"gv.GetObjectRadius(5)", "bad argument #1 to 'GetObjectRadius' (Object ID 5 does not exist. "},
      {"gv.SetObjectMorph(1, {1, 2}, {0.5, 0.5, 0.5})",
       "bad argument #3 to 'SetObjectMorph' (the number of morphs(2) is not equals to the number of weights(3))"},
      {"local t = {} for i = 1, 61 do t[i] = i end gv.SetObjectMorph(1, t, {})",
       "Exceed buffer capacity 61>60"},
      {"gv.SetObjectSurfaceParamFloat(1, 0, 'diffuse', 1)",
       "bad argument #3 to 'SetObjectSurfaceParamFloat' (the parameter does not exist)"},
      {"gv.SetObjectSurfaceParamFloat(5, 0, 'diffuse', 1)",
       "bad argument #3 to 'SetObjectSurfaceParamFloat' (the parameter does not exist)"},
      {"gv.SetObjectSurfaceParamFloat(5, 0, 'Diffuse', 1)",
       "bad argument #1 to 'SetObjectSurfaceParamFloat' (Object ID 5 does not exist. "},
      {"gv.SetObjectSurfaceParamInt(1, 4, 'Sidedness', 1)",
       "bad argument #2 to 'SetObjectSurfaceParamInt' (Object ID 1 has no surface 4)"},
      {"gv.SetObjectSurfaceParamFloat3(1, -1, 'BaseColor', 1, 0, 0)",
       "bad argument #2 to 'SetObjectSurfaceParamFloat3' (Object ID 1 has no surface -1)"},
      {"gv.SetObjectSurfaceParamTex(1, 0, 'BaseColor', 'nothere.png')",
       "bad argument #4 to 'SetObjectSurfaceParamTex' (Texture does not exist 'nothere.png')"},
      {"gv.SetObjectSurfaceParamTexImg(1, 0, 'BaseColor', 3)",
       "bad argument #4 to 'SetObjectSurfaceParamTexImg' (Image 3 does not exist)"},
      {"gv.SetObjectSurfaceEffect(1, 0, 9)", "bad argument #3 to 'SetObjectSurfaceEffect' (Effect ID 9 does not exist. "},
      {"gv.SetObjectSurfaceEffect(9, 0, 1)", "bad argument #1 to 'SetObjectSurfaceEffect' (Object ID 9 does not exist. "},
      {"gv.SetObjectSurfaceEffect(1, 4, 1)", "bad argument #2 to 'SetObjectSurfaceEffect' (Object ID 1 has no surface 4)"},
      {"gv.SetObjectSurfaceEffectTechnique(9, 0, 1)",
       "bad argument #1 to 'SetObjectSurfaceEffectTechnique' (Object ID 9 does not exist. "},
      {"gv.UpdateObjectFromSurfaces(9)", "bad argument #1 to 'UpdateObjectFromSurfaces' (Object ID 9 does not exist. "},
      {"gv.LoadEffectForObjectSurface('tint.dae', 2, 9, 0)",
       "bad argument #3 to 'LoadEffectForObjectSurface' (Object ID 9 does not exist. "},
      {"gv.LoadEffectForObjectSurface('tint.dae', 2, 1, 4)",
       "bad argument #4 to 'LoadEffectForObjectSurface' (Invalid surface ID 4 for the Object ID 1)"},
      {"gv.SetObjectSurfaces(1)", "bad argument #-1 to 'SetObjectSurfaces' (the function is not implemented)"},
      {"gv.DeleteObject(5) gv.DeleteObject(-3) gv.DeleteObject(1000)", ""},
  };
  // An empty expectation requires the call to succeed; otherwise only the start of the message is
  // compared, since some messages go on past ". ".
  for (const Case& c : cases) {
    const std::string error = run(c.code);
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.code;
    else
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.code;
  }
  // No failed load left object 3 or effect 2, and deleting missing or out-of-range numbers neither
  // fails nor touches object 1.
  EXPECT_EQ(eval("gv.ObjectExist(3)"), "false");
  EXPECT_EQ(eval("gv.EffectExist(2)"), "false");
  EXPECT_EQ(eval("gv.ObjectExist(1)"), "true");
}

TEST_F(ObjectCommandsTest, LoadingIntoAUsedNumberReplacesTheObjectAndItsNode) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 4)"), "");
  irr::scene::ISceneNode* root = gvEngine().sceneManager->getRootSceneNode();
  // The number of root children is taken before the replacement, so the check below shows the old
  // node was removed rather than left in the scene.
  const std::size_t children = root->getChildren().size();
  irr::scene::ISceneNode* first = node(4);
  // A text .x file with an animation set loads as an animated mesh node where the cube was a plain
  // mesh node.
  ASSERT_EQ(run("gv.LoadObject('moving.x', 4)"), "");
  EXPECT_NE(node(4), first);
  EXPECT_EQ(root->getChildren().size(), children);
  EXPECT_EQ(node(4)->getType(), irr::scene::ESNT_ANIMATED_MESH);
  // The number is emptied first, so there is nothing left to copy.
  EXPECT_EQ(run("gv.CloneObject(4, 4)"), "bad argument #2 to 'CloneObject' (Object ID 4 does not exist)");
  EXPECT_EQ(eval("gv.ObjectExist(4)"), "false");
  // One child fewer than before: the failed clone still took object 4's node out of the scene.
  EXPECT_EQ(root->getChildren().size(), children - 1);
}

TEST_F(ObjectCommandsTest, KindsFramesScaleRadiusVisibilityAndLocking) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1) gv.LoadObject('moving.x', 2)"), "");
  EXPECT_EQ(node(1)->getType(), irr::scene::ESNT_MESH);
  // A static mesh counts as one frame, and neither object has morphs without a morph map beside
  // it.
  EXPECT_EQ(eval("gv.TotalObjectFrames(1)"), "1");
  EXPECT_EQ(eval("gv.GetObjectMorphCount(1)"), "0");
  EXPECT_EQ(eval("gv.GetObjectMorphCount(2)"), "0");
  // At least 20, because the animation keys run from frame 0 to frame 20.
  EXPECT_GE(std::stoi(eval("gv.TotalObjectFrames(2)")), 20);
  // Setting a frame on a static mesh, and a morph weight on an object with no morphs, are both
  // accepted without error.
  ASSERT_EQ(run("gv.SetObjectFrame(2, 5) gv.SetObjectFrame(1, 5) gv.SetObjectMorph(1, {0}, {1})"), "");
  auto* animated = static_cast<irr::scene::IAnimatedMeshSceneNode*>(node(2));
  // The frame passed to SetObjectFrame counts from the animation's start frame.
  EXPECT_FLOAT_EQ(animated->getFrameNr(), static_cast<float>(animated->getStartFrame()) + 5.f);

  ASSERT_EQ(run("gv.ScaleObject(1, 100, 100, 100)"), "");
  // Scale is given in percent: 100 becomes a factor of 1.
  EXPECT_EQ(node(1)->getScale(), vector3df(1, 1, 1));
  ASSERT_EQ(run("gv.ScaleObject(1, 50, 200, 10) gv.PositionObject(1, 1, 2, 3) gv.RotateObject(1, 0, 90, 0)"), "");
  // 50, 200 and 10 percent become 0.5, 2 and 0.1; equals() allows for 0.1 having no exact float
  // value.
  EXPECT_TRUE(node(1)->getScale().equals(vector3df(0.5f, 2.f, 0.1f)));
  EXPECT_EQ(node(1)->getPosition(), vector3df(1, 2, 3));
  EXPECT_EQ(node(1)->getRotation(), vector3df(0, 90, 0));
  // Half the diagonal of the side-2 cube is sqrt(4+4+4)/2 = sqrt 3, about 1.732; the radius stays
  // at this value despite the scale set above.
  EXPECT_NEAR(std::stod(eval("gv.GetObjectRadius(1)")), std::sqrt(12.0) / 2, 1e-5);

  EXPECT_EQ(eval("gv.ObjectVisible(1)"), "true");
  ASSERT_EQ(run("gv.HideObject(1)"), "");
  EXPECT_EQ(eval("gv.ObjectVisible(1)"), "false");
  // Ghosting and alpha mapping do not count as hiding.
  ASSERT_EQ(run("gv.ShowObject(1) gv.GhostObjectOn(1) gv.SetAlphaMappingOn(1, 0.5)"), "");
  EXPECT_EQ(eval("gv.ObjectVisible(1)"), "true");

  ASSERT_EQ(run("gv.LockObjectOn(1)"), "");
  // Locking moves the node under the camera; unlocking moves it back under the scene root, and a
  // second unlock is accepted.
  EXPECT_EQ(node(1)->getParent(), gvEngine().camera);
  ASSERT_EQ(run("gv.LockObjectOff(1) gv.LockObjectOff(1)"), "");
  EXPECT_EQ(node(1)->getParent(), gvEngine().sceneManager->getRootSceneNode());
}

TEST_F(ObjectCommandsTest, CollisionJoinsStaticMeshesOnceAndDeletingLeavesIt) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1) gv.LoadObject('moving.x', 2)"), "");
  irr::scene::IMetaTriangleSelector* collision = gv::cameraCollisionSelector();
  ASSERT_EQ(run("gv.SetObjectCollisionOn(2)"), "");  // animated: nothing, no error
  // The selector is shared by every object with collision, and the animated mesh added nothing to
  // it.
  EXPECT_EQ(collision->getTriangleCount(), 0);
  EXPECT_EQ(node(2)->getTriangleSelector(), nullptr);
  ASSERT_EQ(run("gv.SetObjectCollisionOn(1) gv.SetObjectCollisionOff(1)"), "");
  // On followed by Off still leaves the cube's 12 triangles in the selector; only deleting the
  // object below takes them out.
  EXPECT_EQ(collision->getTriangleCount(), 12);
  ASSERT_EQ(run("gv.DeleteObject(1)"), "");
  EXPECT_EQ(collision->getTriangleCount(), 0);
}

TEST_F(ObjectCommandsTest, ClonesCarryTheirOwnSurfacesAndPlacement) {
  // InstanceObject takes the new number first and the source second; the red base colour is set on
  // the instance only.
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1) gv.PositionObject(1, 5, 0, 0)"
                "gv.InstanceObject(2, 1) gv.PositionObject(2, -5, 0, 0)"
                "gv.SetObjectSurfaceParamFloat3(2, 0, 'BaseColor', 1, 0, 0)"),
            "");
  EXPECT_EQ(node(1)->getPosition(), vector3df(5, 0, 0));
  EXPECT_EQ(node(2)->getPosition(), vector3df(-5, 0, 0));
  auto* original = static_cast<gv::IGvSurfaceLightwave*>(gv::gvFindNodeExt(node(1))->getMaterialSurface(0));
  auto* copy = static_cast<gv::IGvSurfaceLightwave*>(gv::gvFindNodeExt(node(2))->getMaterialSurface(0));
  ASSERT_NE(copy, nullptr);
  // The instance has its own surface object, so the change to its base colour leaves the
  // original's green channel above zero.
  EXPECT_NE(copy, original);
  EXPECT_FLOAT_EQ(copy->getData().Channels[gv::EGVLW_BASE_COLOR].Value[1], 0.f);
  EXPECT_GT(original->getData().Channels[gv::EGVLW_BASE_COLOR].Value[1], 0.f);
}

TEST_F(ObjectCommandsTest, SurfaceValuesReachTheMaterialAndEffectsTheExtension) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1)"
                "gv.SetObjectSurfaceParamFloat3(1, 0, 'BaseColor', 1, 0.5, 0)"
                "gv.SetObjectSurfaceParamFloat(1, 0, 'Diffuse', 1)"
                "gv.SetObjectSurfaceParamInt(1, 0, 'Sidedness', 1)"
                "gv.UpdateObjectFromSurfaces(1)"),
            "");
  gv::IGvSceneNodeExt* extension = gv::gvFindNodeExt(node(1));
  auto* surface = static_cast<gv::IGvSurfaceLightwave*>(extension->getMaterialSurface(0));
  EXPECT_EQ(surface->getChannelInt(gv::EGVLW_SIDEDNESS), 1);
  // Base colour (1, 0.5, 0) times a diffuse of 1 gives about (255, 128, 0); green is checked with
  // a tolerance because 0.5 × 255 = 127.5 can round either way.
  const irr::video::SColor diffuse = node(1)->getMaterial(0).DiffuseColor;
  EXPECT_EQ(diffuse.getRed(), 255u);
  EXPECT_NEAR(diffuse.getGreen(), 128, 1);
  EXPECT_EQ(diffuse.getBlue(), 0u);

  // Loading an effect for a surface only stores it under number 3; the surface has no effect until
  // SetObjectSurfaceEffect attaches it.
  ASSERT_EQ(run("gv.LoadEffectForObjectSurface('tint.dae', 3, 1, 0)"), "");
  EXPECT_EQ(eval("gv.EffectExist(3)"), "true");
  EXPECT_EQ(extension->getMaterialEffect(0), nullptr);  // stored only
  ASSERT_EQ(run("gv.SetObjectSurfaceEffect(1, 0, 3) gv.SetObjectSurfaceEffectTechnique(1, 0, 0)"), "");
  EXPECT_EQ(extension->getMaterialEffect(0), gv::existingEffect(3));
}

TEST_F(ObjectCommandsTest, ABufferPastTheSixteenBitLimitLoadsWithAWarningNamingIt) {
  // 23334 triangles of 3 unshared vertices give 70002 vertices, above the 65535 that a 16-bit
  // index can address.
  dir.write("soup.obj", triangleSoup(23334));  // 70002 vertices
  // The level is raised to warnings and the sink is installed only around the load, then removed,
  // so later log lines do not reach the vector.
  gvLogSetLevel(GVLOG_WARN);
  logLines.clear();
  gvLogSetSink(recordLogLine);
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('soup.obj', 6)"), "");
  gvLogSetSink(nullptr);
  EXPECT_EQ(eval("gv.ObjectExist(6)"), "true");
  // The warning may arrive as one of several lines, so each recorded line is searched for the
  // message that names the object, its file and the counts.
  bool warned = false;
  for (const std::string& line : logLines)
    warned = warned || line.find("Object 6 'soup.obj' has too much points on surface 0 ;\n70002 points > maximum 65535.") !=
                           std::string::npos;
  EXPECT_TRUE(warned);
}

TEST_F(ObjectCommandsTest, SceneSurfacesFillTheSurfacesBuildTheirEffectsAndStopAtAMissingSurface) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadObject('cube.obj', 1)"), "");
  gv::SGvObjectSurfaceRecord records[2];
  records[0].params[gv::EGVLW_BASE_COLOR].kind = gv::EGVEPK_FLOAT3;
  records[0].params[gv::EGVLW_BASE_COLOR].value[0] = 0.25f;
  records[0].params[gv::EGVLW_SIDEDNESS].kind = gv::EGVEPK_INTEGER;
  records[0].params[gv::EGVLW_SIDEDNESS].integer = 1;
  // A missing bump texture leaves that channel empty without failing the whole record.
  records[0].params[gv::EGVLW_BUMP].texture = "nothere.png";
  records[0].hasEffect = true;
  records[0].effect.file = "tint.dae";
  gv::SGvEffectParameterValue tint;
  tint.name = "Tint";
  tint.kind = gv::EGVEPK_FLOAT3;
  tint.floats[0] = 0.5f;
  records[0].effect.parameters.push_back(tint);

  // Applying one record to the one-surface cube returns 0 and sets the channels and the effect
  // with its Tint value.
  EXPECT_EQ(gv::applySceneSurfaces(1, records, 1, true), 0);
  gv::IGvSceneNodeExt* extension = gv::gvFindNodeExt(node(1));
  auto* surface = static_cast<gv::IGvSurfaceLightwave*>(extension->getMaterialSurface(0));
  EXPECT_FLOAT_EQ(surface->getData().Channels[gv::EGVLW_BASE_COLOR].Value[0], 0.25f);
  EXPECT_EQ(surface->getChannelInt(gv::EGVLW_SIDEDNESS), 1);
  EXPECT_EQ(surface->getData().Channels[gv::EGVLW_BUMP].Texture, nullptr);
  gv::IGvEffect* effect = extension->getMaterialEffect(0);
  ASSERT_NE(effect, nullptr);
  float value[3] = {};
  ASSERT_TRUE(effect->getFloats(effect->findParameterByName(nullptr, "Tint"), value, 3));
  EXPECT_FLOAT_EQ(value[0], 0.5f);

  gvLogClearLastError();
  // Two records against a cube with one surface return -1; the last error names surface 1 and
  // points at argument 1.
  EXPECT_EQ(gv::applySceneSurfaces(1, records, 2, false), -1);
  std::int32_t argument = 0;
  EXPECT_STREQ(gvLogLastError(&argument), "Object ID 1 has no surface 1, cannot SetSurfaces");
  EXPECT_EQ(argument, 1);
}

}  // namespace

namespace {

// Writes each word as four bytes, most significant first; for example 0x01020304 gives the bytes
// 01 02 03 04.
std::string bigEndianWords(std::initializer_list<std::uint32_t> words) {
  std::string bytes;
  for (std::uint32_t w : words)
    for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((w >> shift) & 0xFF);
  return bytes;
}
// memcpy takes the float's bit pattern without breaking type rules, and the pattern is then
// written big-endian like any other word.
std::string floatWords(std::initializer_list<float> values) {
  std::string bytes;
  for (float v : values) {
    std::uint32_t w;
    std::memcpy(&w, &v, 4);
    bytes += bigEndianWords({w});
  }
  return bytes;
}
// A chunk is the four-character id, the body length as a big-endian 32-bit word, then the body;
// iffChunk("NAME", "rise\0") gives "NAME", 00 00 00 05 and the five body bytes.
std::string iffChunk(const char* id, const std::string& body) {
  return id + bigEndianWords({static_cast<std::uint32_t>(body.size())}) + body;
}

TEST_F(ObjectCommandsTest, PointCacheMorphAndPointCloudObjectsLoadOrReportTheirKind) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  const std::string path = dir.path() + "/";
  std::int32_t argument = 0;
  // A missing cache file fails the whole load and is reported against argument 1, the mesh; a bad
  // number is reported against argument 2.
  EXPECT_EQ(gv::loadObjectAsMDD("cube.obj", 3, "none.gmdd"), -1);
  EXPECT_EQ(std::string(gvLogLastError(&argument)), "Failed to load mesh '" + path + "cube.obj' as MDD");
  EXPECT_EQ(argument, 1);
  EXPECT_EQ(gv::loadObjectAsPointCloud("cube.obj", 3, 0), -1);
  EXPECT_EQ(std::string(gvLogLastError(&argument)), "Failed to load mesh '" + path + "cube.obj' as point cloud");
  EXPECT_EQ(gv::loadObjectAsMDD("cube.obj", 1000, "none.gmdd"), -1);
  EXPECT_EQ(std::string(gvLogLastError(&argument)).rfind("invalid Object ID 1000 : ", 0), 0u);
  EXPECT_EQ(argument, 2);
  // None of the failed loads created object 3.
  EXPECT_FALSE(gv::objectExists(3));
  gvLogClearLastError();

  // The point cloud has exactly the requested 500 vertices, in a plain mesh with one frame and no
  // morphs.
  ASSERT_EQ(gv::loadObjectAsPointCloud("cube.obj", 3, 500), 0);
  EXPECT_EQ(node(3)->getType(), irr::scene::ESNT_MESH);
  EXPECT_EQ(static_cast<irr::scene::IMeshSceneNode*>(node(3))->getMesh()->getMeshBuffer(0)->getVertexCount(), 500u);
  EXPECT_EQ(eval("gv.TotalObjectFrames(3) .. ',' .. gv.GetObjectMorphCount(3)"), "1,0");

  // A morph map beside the moving triangle makes it a morph object on top of its animation:
  // point 1 (x = 1) rises by 2.
  const std::string morph =
      iffChunk("VMOR", iffChunk("NAME", std::string("rise") + '\0') +
                           iffChunk("MMAP", bigEndianWords({1, 1}) + floatWords({0, 2, 0}) + floatWords({0, 0, 0})));
  // LoadObject finds the morph map because it sits beside 'moving.x' under the same base name.
  dir.write("moving.gmorph", iffChunk("FORM", "GMOR" + bigEndianWords({1, 3}) + morph));
  ASSERT_EQ(run("gv.LoadObject('moving.x', 4)"), "");
  ASSERT_EQ(node(4)->getType(), gv::kGvMorphNodeType);
  EXPECT_EQ(eval("gv.GetObjectMorphCount(4)"), "1");
  EXPECT_GE(std::stoi(eval("gv.TotalObjectFrames(4)")), 20);
  // At weight 0.5 the point rises by half of 2: from (1, 0, 0) to (1, 1, 0).
  ASSERT_EQ(run("gv.SetObjectFrame(4, 0) gv.SetObjectMorph(4, {1}, {0.5}) gv.Sync()"), "");
  irr::scene::IMesh* mesh = static_cast<gv::CGvMorphMeshSceneNode*>(node(4))->getMesh();
  irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(0);
  ASSERT_EQ(buffer->getVertexCount(), 3u);
  int risen = 0;
  for (irr::u32 k = 0; k < 3; ++k) {
    const vector3df p = buffer->getPosition(k);
    risen += p.equals(vector3df(1, 1, 0), 1e-4f);
    EXPECT_TRUE(p.equals(vector3df(1, 1, 0), 1e-4f) || p.equals(vector3df(0, 0, 0), 1e-4f) ||
                p.equals(vector3df(0, 1, 0), 1e-4f))
        << k << ": " << p.X << "," << p.Y << "," << p.Z;
  }
  // Exactly one vertex moved; the other two keep their places.
  EXPECT_EQ(risen, 1);
  // Frame 10 carries the whole triangle one unit along x, the risen point with it.
  ASSERT_EQ(run("gv.SetObjectFrame(4, 10) gv.Sync()"), "");
  // Frame 10 is the key that moves the frame to x = 1, so the risen point at (1, 1, 0) ends up at
  // (2, 1, 0).
  EXPECT_EQ(static_cast<gv::CGvMorphMeshSceneNode*>(node(4))->getCurrentFrame(), 10.0f);
  bool carried = false;
  for (irr::u32 k = 0; k < 3; ++k) carried |= buffer->getPosition(k).equals(vector3df(2, 1, 0), 1e-3f);
  EXPECT_TRUE(carried);

  // A point cache of two frames on the cube: every corner goes to (0, 0, 0), then to
  // (0, 3, 0); the lookup sends all eight file points to cache point 0.
  SGvPointCache cache;
  // One cache point over two frames: at time 0.5 it sits at (0, 0, 0), at time 1.5 at (0, 3, 0).
  cache.pointCount = 1;
  cache.times = {0.5f, 1.5f};
  cache.positions = {0, 0, 0, 0, 3, 0};
  std::vector<std::uint8_t> packed;
  std::string error;
  ASSERT_TRUE(gvGMDDEncode(cache, SGvGMDDEncodeOptions{}, packed, error)) << error;
  dir.write("cube.gmdd", std::string(packed.begin(), packed.end()));
  // The count 8 is followed by eight zeros, one per cube corner, each naming cache point 0.
  dir.write("cube.gpnts", iffChunk("FORM", "GPNT" + bigEndianWords({8, 0, 0, 0, 0, 0, 0, 0, 0})));
  ASSERT_EQ(gv::loadObjectAsMDD("cube.obj", 5, "cube.gmdd"), 0);
  ASSERT_EQ(node(5)->getType(), gv::kGvMDDNodeType);
  // The cache's two frames become the object's frame count.
  EXPECT_EQ(eval("gv.TotalObjectFrames(5) .. ',' .. gv.GetObjectMorphCount(5)"), "2,0");
  // Frame 1 reports the cache's second time, 1.5; an object that is not a point cache gives 0.
  EXPECT_FLOAT_EQ(gv::objectCacheFrameTime(5, 1), 1.5f);
  EXPECT_FLOAT_EQ(gv::objectCacheFrameTime(3, 1), 0.0f) << "not a point cache";
  // CloneObject also takes the new number first; the clone is set back to frame 0 while the source
  // stays at frame 1.
  ASSERT_EQ(run("gv.SetObjectFrame(5, 1) gv.CloneObject(6, 5) gv.SetObjectFrame(6, 0) gv.Sync()"), "");
  auto cornerY = [this](std::int32_t id) {
    return static_cast<gv::CGvMDDMeshSceneNode*>(node(id))->getMesh()->getMeshBuffer(0)->getPosition(0).Y;
  };
  EXPECT_NEAR(cornerY(5), 3.0f, 1e-3f);
  EXPECT_NEAR(cornerY(6), 0.0f, 1e-3f) << "the clone moves on its own";
  // With wrapping, frame 1.5 lies between the last frame (y = 3) and the first (y = 0): 3 + 0.5 ×
  // (0 − 3) = 1.5.
  ASSERT_EQ(gv::setObjectCacheWrap(5, true), 0);
  ASSERT_EQ(run("gv.SetObjectFrame(5, 1.5) gv.Sync()"), "");
  EXPECT_NEAR(cornerY(5), 1.5f, 1e-3f) << "half way from the last frame back to the first";
}

}  // namespace
