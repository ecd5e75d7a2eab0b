// Objects on the OpenGL driver, under an X virtual frame buffer: a cube drawn by a shipped
// effect takes the colour of the effect's tint constant, and hiding, showing and deleting the
// object change the very next frame.
#include "script/command.h"
#include "support/lua_run.h"
#include "script/script.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "support/gl_frame.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace {

using irr::video::SColor;

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

const SColor kBackdrop(255, 0x00, 0x11, 0x22);

class ObjectsOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    std::string whyNot;
    irr::IrrlichtDevice* probe = gv::test::createOpenGLTestDevice(8, 8, whyNot);
    if (!probe) GTEST_SKIP() << whyNot;
    probe->closeDevice();
    probe->drop();
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    dir.write("cube.obj", kCube);
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
    gv::script::pushString(L, GAVO_SOURCE_DIR "/data/shaders/tinted_texture.fx");
    lua_setglobal(L, "tinted");
  }
  void TearDown() override {
    if (L) lua_close(L);
    gvEngineStop();
    gvLogReset();
  }
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  // One frame, kept as a picture beside the test; the colour at its centre.
  void frame(const char* picture, SColor& centre) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    ASSERT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
    irr::video::IImage* shot = gvEngine().driver->createImageFromFile(path.c_str());
    ASSERT_NE(shot, nullptr);
    centre = shot->getPixel(32, 24);
    shot->drop();
  }
  static void expectColour(SColor seen, SColor expected, const char* picture) {
    EXPECT_NEAR(seen.getRed(), expected.getRed(), 3) << picture;
    EXPECT_NEAR(seen.getGreen(), expected.getGreen(), 3) << picture;
    EXPECT_NEAR(seen.getBlue(), expected.getBlue(), 3) << picture;
  }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

TEST_F(ObjectsOnOpenGL, TheSurfaceEffectsTintColoursTheCubeAndEachChangeShowsInTheNextFrame) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  irr::video::IImage* white = gvEngine().driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  white->fill(SColor(255, 255, 255, 255));
  ASSERT_TRUE(gvEngine().driver->writeImageToFile(white, dir.file("white.png").c_str()));
  white->drop();
  ASSERT_EQ(run("gv.LoadObject('cube.obj', 1) gv.RotateObject(1, 20, 30, 0)"
                "gv.LoadEffect(tinted, 1) gv.SetEffectTexture(1, 'ColorMap', 'white.png')"
                "gv.SetEffectConstantFloat(1, 'Pulse', 0) gv.SetEffectConstantFloatN(1, 'Tint', 1, 0.5, 0, 1)"
                "gv.SetObjectSurfaceEffect(1, 0, 1)"),
            "");
  const SColor orange(255, 255, 128, 0);
  struct Step {
    const char* code;
    const char* picture;
    SColor centre;
  } steps[] = {
      {"", "object_tinted.png", orange},
      {"gv.HideObject(1)", "object_hidden.png", kBackdrop},
      {"gv.ShowObject(1) gv.SetEffectConstantFloatN(1, 'Tint', 0, 0.25, 1, 1)", "object_shown.png",
       SColor(255, 0, 64, 255)},
      {"gv.DeleteObject(1)", "object_deleted.png", kBackdrop},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(run(step.code), "") << step.picture;
    SColor centre;
    frame(step.picture, centre);
    expectColour(centre, step.centre, step.picture);
  }
}

}  // namespace
