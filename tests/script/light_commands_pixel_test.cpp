// Lights seen on screen, on the OpenGL driver under an X virtual frame buffer: a cube drawn by
// the simple renderer with fixed-function lighting, lit by the light commands.
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>

namespace {

using irr::video::SColor;

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
    "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 5//3 8//3 4//3\n"
    "f 2//4 3//4 7//4 6//4\nf 4//5 8//5 7//5 3//5\nf 1//6 2//6 6//6 5//6\n";

class LightCommandsOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    gvLogSetLevel(GVLOG_NONE);
  }
  // A cube of side 2 at the origin, in front of Setup's camera, turned about Y by `yaw`. Each
  // face has its own normal, so a face is lit evenly or not at all.
  void addCube(float yaw) {
    dir.write("cube.obj", kCube);
    irr::scene::IAnimatedMesh* mesh = gvEngine().sceneManager->getMesh(dir.file("cube.obj").c_str());
    ASSERT_NE(mesh, nullptr);
    irr::scene::IMeshSceneNode* cube = gvEngine().sceneManager->addMeshSceneNode(mesh->getMesh(0));
    ASSERT_NE(cube, nullptr);
    cube->setRotation({0, yaw, 0});
  }
  // One frame drawn and shown, saved as `picture` beside the test, and read back.
  irr::video::IImage* frame(const char* picture) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    if (!run("gv.Sync() gv.ScreenShot('" + path + "')").empty()) return nullptr;
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
  static irr::u32 brightness(SColor c) { return c.getRed() + c.getGreen() + c.getBlue(); }
};

TEST_F(LightCommandsOnOpenGL, TheFaceTurnedToAPointLightIsBrighterThanTheFarFace) {
  ASSERT_EQ(run("gv.Setup(64, 64) gv.HideLight(0)"
                "gv.MakeLight(1) gv.SetPointLight(1, -20, 0, -5)"),
            "");
  addCube(45);  // two faces towards the camera: the left one faces the light
  irr::video::IImage* shot = frame("point_light_cube.png");
  ASSERT_NE(shot, nullptr);
  const SColor lit = shot->getPixel(24, 32), far = shot->getPixel(40, 32);
  shot->drop();
  EXPECT_GT(brightness(lit), 300u);
  EXPECT_LT(brightness(far), 60u);
}

TEST_F(LightCommandsOnOpenGL, ADirectionalLightsColourTintsTheLitFace) {
  ASSERT_EQ(run("gv.Setup(64, 64) gv.ColorLight(0, 0xFF4000)"), "");  // light 0 shines along +Z
  addCube(0);
  irr::video::IImage* shot = frame("directional_light_cube.png");
  ASSERT_NE(shot, nullptr);
  const SColor face = shot->getPixel(32, 32);
  shot->drop();
  EXPECT_GT(face.getRed(), 200u);
  EXPECT_NEAR(face.getGreen(), 64, 12);
  EXPECT_LT(face.getBlue(), 16u);
  // Hidden, the light no longer reaches the face.
  ASSERT_EQ(run("gv.HideLight(0)"), "");
  shot = frame("directional_light_hidden.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_LT(brightness(shot->getPixel(32, 32)), 30u);
  shot->drop();
}

}  // namespace
