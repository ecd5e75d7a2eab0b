// Objects on the OpenGL driver, under an X virtual frame buffer: a cube drawn by a shipped
// effect takes the colour of the effect's tint constant, hiding, showing and deleting the
// object change the very next frame, and the camera's pose and field of view put an object
// where PositionToScreen says it is.
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>
#include <cmath>
#include <cstdlib>

namespace {

using irr::video::SColor;

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

const SColor kBackdrop(255, 0x00, 0x11, 0x22);

class ObjectsOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    dir.write("cube.obj", kCube);
    setGlobalString("tinted", GAVO_SOURCE_DIR "/data/shaders/tinted_texture.fx");
  }
  // One frame, kept as a picture beside the test; the colour at its centre.
  void frame(const char* picture, SColor& centre) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    ASSERT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
    irr::video::IImage* shot = gvEngine().driver->createImageFromFile(path.c_str());
    ASSERT_NE(shot, nullptr);
    centre = shot->getPixel(32, 24);
    shot->drop();
  }
  // A white 4x4 picture for the tinted effect's colour map.
  void writeWhitePicture() {
    irr::video::IImage* white = gvEngine().driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
    white->fill(SColor(255, 255, 255, 255));
    ASSERT_TRUE(gvEngine().driver->writeImageToFile(white, dir.file("white.png").c_str()));
    white->drop();
  }
  static void expectColour(SColor seen, SColor expected, const char* picture) {
    EXPECT_NEAR(seen.getRed(), expected.getRed(), 3) << picture;
    EXPECT_NEAR(seen.getGreen(), expected.getGreen(), 3) << picture;
    EXPECT_NEAR(seen.getBlue(), expected.getBlue(), 3) << picture;
  }
};

TEST_F(ObjectsOnOpenGL, TheSurfaceEffectsTintColoursTheCubeAndEachChangeShowsInTheNextFrame) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  writeWhitePicture();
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

// A cube of side 0.2 around the origin.
std::string smallCube() {
  std::string obj;
  for (const char* corner : {"-1 -1 -1", "1 -1 -1", "1 1 -1", "-1 1 -1", "-1 -1 1", "1 -1 1", "1 1 1", "-1 1 1"}) {
    float x, y, z;
    std::sscanf(corner, "%f %f %f", &x, &y, &z);
    obj += "v " + std::to_string(0.1f * x) + " " + std::to_string(0.1f * y) + " " + std::to_string(0.1f * z) + "\n";
  }
  return obj + std::string(kCube).substr(std::string(kCube).find('f'));
}

TEST_F(ObjectsOnOpenGL, TheCameraPoseAndFieldOfViewPutAnObjectWherePositionToScreenSays) {
  constexpr int kWidth = 160, kHeight = 120;
  dir.write("small.obj", smallCube());
  ASSERT_EQ(run("gv.Setup(" + std::to_string(kWidth) + ", " + std::to_string(kHeight) + ")"), "");
  writeWhitePicture();
  ASSERT_EQ(run("gv.LoadObject('small.obj', 1) gv.LoadEffect(tinted, 1) gv.SetEffectTexture(1, 'ColorMap', 'white.png')"
                "gv.SetEffectConstantFloat(1, 'Pulse', 0) gv.SetEffectConstantFloatN(1, 'Tint', 1, 1, 1, 1)"
                "gv.SetObjectSurfaceEffect(1, 0, 1)"),
            "");
  // Where the camera is and looks, and the object's place before the camera: `ahead` is in
  // the camera's own frame (x right, y up, z forward), so every pose sees it.
  struct Pose {
    const char* picture;
    float fov;
    irr::core::vector3df position, degrees, ahead;
    int expectedX, expectedY;  // worked out by hand where the pose is simple; -1 otherwise
  } poses[] = {
      // Straight ahead with 90 degrees across: 80 pixels per unit of x/z.
      {"camera_straight.png", 90, {0, 0, 0}, {0, 0, 0}, {2, 1, 10}, 96, 52},
      {"camera_narrow.png", 40, {5, 2, -3}, {10, 20, 0}, {0.6f, -0.4f, 8}, -1, -1},
      {"camera_wide.png", 120, {-4, 1, 6}, {-15, -60, 5}, {-3, 1.5f, 5}, -1, -1},
  };
  for (const Pose& pose : poses) {
    irr::core::matrix4 turn;
    turn.setRotationDegrees(pose.degrees);
    irr::core::vector3df place = pose.ahead;
    turn.rotateVect(place);
    place += pose.position;
    char code[512];
    std::snprintf(code, sizeof code,
                  "gv.SetCameraFOV(%g) gv.PositionCamera(%g, %g, %g) gv.RotateCamera(%g, %g, %g)"
                  "gv.PositionObject(1, %.6f, %.6f, %.6f)",
                  pose.fov, pose.position.X, pose.position.Y, pose.position.Z, pose.degrees.X, pose.degrees.Y,
                  pose.degrees.Z, place.X, place.Y, place.Z);
    ASSERT_EQ(run(code), "") << pose.picture;
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + pose.picture;
    ASSERT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
    std::snprintf(code, sizeof code, "sx, sy = gv.PositionToScreen(%.6f, %.6f, %.6f)", place.X, place.Y, place.Z);
    ASSERT_EQ(run(code), "");
    lua_getglobal(L, "sx");
    lua_getglobal(L, "sy");
    const double saidX = lua_tonumber(L, -2), saidY = lua_tonumber(L, -1);
    lua_pop(L, 2);
    if (pose.expectedX >= 0) {
      EXPECT_EQ(saidX, pose.expectedX) << pose.picture;
      EXPECT_EQ(saidY, pose.expectedY) << pose.picture;
    }
    // The centre of the drawn pixels (pixel i covers i to i + 1).
    irr::video::IImage* shot = gvEngine().driver->createImageFromFile(path.c_str());
    ASSERT_NE(shot, nullptr);
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) {
        const SColor seen = shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
        if (seen.getRed() + seen.getGreen() + seen.getBlue() < 300) continue;
        sumX += x + 0.5;
        sumY += y + 0.5;
        ++count;
      }
    shot->drop();
    ASSERT_GT(count, 0) << pose.picture << ": the object is not on screen";
    EXPECT_NEAR(sumX / count, saidX, 1.5) << pose.picture;
    EXPECT_NEAR(sumY / count, saidY, 1.5) << pose.picture;
  }
}

}  // namespace
