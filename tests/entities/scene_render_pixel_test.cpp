// Scenes rendered by gavo-render under an X virtual frame buffer: a camera flying along its
// channels puts an object where the camera pose, evaluated by hand from the same channel
// samples, projects it; a light whose intensity channel rises brightens the object; the
// shipped first_light scene renders; bad input fails with the loader's message.
#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/camera.h"
#include "entities/entity_tables.h"
#include "support/gl_frame.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

using irr::video::SColor;

constexpr int kWidth = 160;
constexpr int kHeight = 120;

const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
    "f 2 3 7\nf 2 7 6\n";

// The same cube with a normal per face, for light to fall on.
const char* const kLitCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
    "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 5//3 8//3 4//3\n"
    "f 2//4 3//4 7//4 6//4\nf 4//5 8//5 7//5 3//5\nf 1//6 2//6 6//6 5//6\n";

// Frames 0 to 10 at 10 frames per second: the camera slides from (0, 0, -200) to
// (-60, 20, -200) and turns its heading from 0 to 0.2 radians; a small cube sits at (30, 10, 0)
// in full ambient light.
const char* const kFlyingCamera =
    "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 10\n frameStep I4 1\n framesPerSecond FP 10\n }\n"
    " { Cameras\n { Camera\n"
    "  position FP_C [\n   DAT 11 0 -6 -12 -18 -24 -30 -36 -42 -48 -54 -60\n"
    "   DAT 11 0 2 4 6 8 10 12 14 16 18 20\n   RUN 11 -200\n  ]\n"
    "  rotation FP_C [\n   DAT 11 0 0.02 0.04 0.06 0.08 0.1 0.12 0.14 0.16 0.18 0.2\n   RUN 11 0\n   RUN 11 0\n  ]\n"
    "  zoomFactor FP 2\n  resolution I4 640 480\n }\n }\n"
    " { Objects\n { Object\n  xfilename STR \"cube.obj\"\n  position FP 30 10 0\n  scale FP 4 4 4\n }\n }\n"
    " { LightInfo\n  ambient FP 1 1 1\n }\n"
    "}\n";

// A cube in front of the camera lit only by a point light whose intensity rises from 0 to 1.
const char* const kRisingLight =
    "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 10\n frameStep I4 1\n framesPerSecond FP 10\n }\n"
    " { Cameras\n { Camera\n  position FP 0 0 -100\n  rotation FP 0 0 0\n  zoomFactor FP 2\n }\n }\n"
    " { Lights\n { Light\n  type I4 1\n  position FP 0 0 -60\n  rawColor FP 1 1 1\n"
    "  intensity FP_C DAT 11 0 0.1 0.2 0.3 0.4 0.5 0.6 0.7 0.8 0.9 1\n }\n }\n"
    " { Objects\n { Object\n  xfilename STR \"lit_cube.obj\"\n  scale FP 20 20 20\n }\n }\n"
    "}\n";

struct Picture {
  int lit = 0;  // pixels brighter than the backdrop
  double x = 0, y = 0;  // their centre
  double brightness = 0;  // mean of the lit pixels' red, green and blue
};

class SceneRender : public testing::Test {
 protected:
  static void SetUpTestSuite() { gvRegisterEntityTables(); }
  void SetUp() override {
    gvApplyEnvironment(SGvEnvironment{});
    gvLogReset();
    gvLogDisableBoxes();
    std::string whyNot;
    if (!gv::test::openGLAvailable(whyNot)) GTEST_SKIP() << whyNot;
    dir.write("cube.obj", kCube);
    dir.write("lit_cube.obj", kLitCube);
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }

  // Renders the scene at the time into a picture beside the test; the status and output.
  gv::test::CommandResult render(const std::string& scene, const std::string& when, const std::string& picture) {
    return gv::test::runCommand(std::string(GAVO_RENDER_TOOL) + " " + when + " -size " + std::to_string(kWidth) +
                                "x" + std::to_string(kHeight) + " -o '" + GAVO_PICTURE_DIR + "/" + picture + "' '" +
                                scene + "' 2>&1");
  }
  Picture look(const std::string& picture) {
    Picture result;
    irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
    irr::video::IImage* image =
        device->getVideoDriver()->createImageFromFile((std::string(GAVO_PICTURE_DIR) + "/" + picture).c_str());
    if (image) {
      for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
          const SColor c = image->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
          const int sum = static_cast<int>(c.getRed() + c.getGreen() + c.getBlue());
          if (sum < 30) continue;
          ++result.lit;
          result.x += x;
          result.y += y;
          result.brightness += sum / 3.0;
        }
      image->drop();
    }
    device->drop();
    if (result.lit) {
      result.x /= result.lit;
      result.y /= result.lit;
      result.brightness /= result.lit;
    }
    return result;
  }

  gv::test::TempDir dir;
};

TEST_F(SceneRender, TheObjectSitsWhereTheCameraPoseFromItsChannelsProjectsIt) {
  const std::string scene = dir.write("flying.gscn", kFlyingCamera);
  // The camera pose at each time, worked out from the channel samples above.
  struct Case {
    const char* when;
    float x, y, headingRadians;
    const char* picture;
  } cases[] = {
      {"-time 0", 0, 0, 0, "flying_0.png"},
      {"-time 350", -21, 7, 0.07f, "flying_350.png"},
      {"-frame 10", -60, 20, 0.2f, "flying_10.png"},
  };
  SGvSetupParams setup;
  setup.width = kWidth;
  setup.height = kHeight;
  Picture previous;
  for (const Case& c : cases) {
    const gv::test::CommandResult result = render(scene, c.when, c.picture);
    ASSERT_EQ(result.status, 0) << result.output;
    const Picture picture = look(c.picture);
    ASSERT_GT(picture.lit, 4) << c.when;
    // Where the engine's camera, posed by hand, projects the cube's centre.
    ASSERT_EQ(gvEngineStart(setup), 0);
    gv::setCameraMode(0);
    gv::setCameraFOV(2.0f * std::atan(1.0f / (2.0f * 480.0f / 640.0f)) * 57.2957795f);
    gv::positionCamera(c.x, c.y, -200);
    gv::rotateCamera(0, c.headingRadians * 57.2957795f, 0);
    gvSync();  // the camera's matrices follow the pose in a frame
    const irr::core::position2di expected = gv::positionToScreen(30, 10, 0);
    gvEngineStop();
    EXPECT_NEAR(picture.x, expected.X, 1.5) << c.when;
    EXPECT_NEAR(picture.y, expected.Y, 1.5) << c.when;
    if (previous.lit) {
      EXPECT_GT(std::abs(picture.x - previous.x), 3.0) << c.when;
    }
    previous = picture;
  }
}

TEST_F(SceneRender, ALightChannelBrightensTheSceneOverTime) {
  const std::string scene = dir.write("light.gscn", kRisingLight);
  ASSERT_EQ(render(scene, "-time 100", "light_early.png").status, 0);
  ASSERT_EQ(render(scene, "-time 1000", "light_late.png").status, 0);
  const Picture early = look("light_early.png");
  const Picture late = look("light_late.png");
  ASSERT_GT(late.lit, 100);
  EXPECT_GT(late.lit * late.brightness, 3 * (early.lit * early.brightness + 1));
}

TEST_F(SceneRender, TheShippedSceneRendersAndBadInputFailsWithTheLoadersMessage) {
  const gv::test::CommandResult shipped =
      render(std::string(GAVO_SOURCE_DIR) + "/examples/scenes/first_light.gscn", "-frame 20", "first_light.png");
  ASSERT_EQ(shipped.status, 0) << shipped.output;
  EXPECT_GT(look("first_light.png").lit, kWidth * kHeight / 20);
  EXPECT_EQ(shipped.output.find("ERROR"), std::string::npos) << shipped.output;

  dir.write("broken.gscn", "{ Scene\n value XX 1\n}\n");
  struct Case {
    std::string arguments;
    int status;
    std::string message;
  } cases[] = {
      {"'" + dir.file("missing.gscn") + "'", 1, "Failed to load scene file '" + dir.file("missing.gscn") + "'"},
      {"'" + dir.file("broken.gscn") + "'", 1, "Failed to load scene file '" + dir.file("broken.gscn") + "'"},
      {"-frame 3 -time 4 x.gscn", 2, "usage: gavo-render"},
      {"-size 0x10 x.gscn", 2, "usage: gavo-render"},
      {"", 2, "usage: gavo-render"},
  };
  for (const Case& c : cases) {
    const gv::test::CommandResult result =
        gv::test::runCommand(std::string(GAVO_RENDER_TOOL) + " -o '" + dir.file("out.png") + "' " + c.arguments +
                             " 2>&1");
    EXPECT_EQ(result.status, c.status) << c.arguments;
    EXPECT_NE(result.output.find(c.message), std::string::npos) << c.arguments << "\n" << result.output;
  }
}

// Every example scene renders through the light pre-pass without a warning or an error (a
// missing engine shader or a refused target would say so and fall back to the simple renderer).
TEST_F(SceneRender, TheExampleScenesRenderWithoutWarnings) {
  for (const char* scene : {"first_light", "particles", "trails"}) {
    const std::string picture = std::string("example_") + scene + ".png";
    const gv::test::CommandResult result =
        render(std::string(GAVO_SOURCE_DIR) + "/examples/scenes/" + scene + ".gscn", "-frame 20", picture);
    EXPECT_EQ(result.status, 0) << scene << "\n" << result.output;
    for (const char* level : {"WARN", "ERROR"})
      EXPECT_EQ(result.output.find(level), std::string::npos) << scene << "\n" << result.output;
    EXPECT_GT(look(picture).lit, 0) << scene;
  }
}

}  // namespace
