// Glow and light streaks in the light pre-pass renderer, on the OpenGL driver under an X virtual
// frame buffer: a luminous square on black, seen from straight above, with the scene's glow
// and streak settings switched as a scene would.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "context/engine.h"
#include "core/log.h"
#include "renderer/renderer_lpp.h"
#include "support/script_gl_fixture.h"

namespace {

using irr::video::SColor;

// A square of 4 x 4 units at height 0 facing up.
const char* const kSquare =
    "v -2 0 -2\nv 2 0 -2\nv 2 0 2\nv -2 0 2\nvn 0 1 0\nvt 0 0\n"
    "f 1/1/1 4/1/1 3/1/1 2/1/1\n";

constexpr int kSize = 128;
constexpr int kCentre = kSize / 2;
// The square's half width on the screen is about 9 pixels from 20 units up.
constexpr int kHalfWidth = 9;

class GlowOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    dir.write("square.obj", kSquare);
    startLightPrePass(kSize);
    if (HasFatalFailure()) return;
    // Lit by nothing but its own luminosity (0.78 grey), marked as glowing.
    ASSERT_EQ(run("gv.LoadObject('square.obj', 1)"
                  "gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 1, 1, 0) gv.SetObjectSurfaceEffect(1, 0, 1)"
                  "gv.SetObjectSurfaceParamFloat(1, 0, 'Luminosity', 1)"
                  "gv.SetObjectSurfaceParamFloat(1, 0, 'Diffuse', 0)"
                  "gv.SetObjectSurfaceParamFloat(1, 0, 'Specularity', 0)"
                  "gv.SetObjectSurfaceParamFloat(1, 0, 'GlowValue', 1)"),
              "");
    gvEngine().backdrop = SColor(255, 0, 0, 0);
    irr::scene::ICameraSceneNode* camera = gvEngine().camera;
    camera->removeAnimators();
    camera->setPosition({0, 20, 0});
    camera->setUpVector({0, 0, 1});
    camera->setTarget({0, 0, 0});
    camera->updateAbsolutePosition();
  }
  static void setGlow(bool on, float radius, float intensity = 1) {
    SGvRenderSettings& settings = gvEngine().renderSettings;
    settings.glow.on = on ? 1 : 0;
    settings.glow.intensity = intensity;
    settings.glow.radius = radius;
    settings.glow.surfaceIntensity = 1;
  }
  static void setStreaks(bool on, float angleDegrees) {
    auto& streaks = gvEngine().renderSettings.lightStreaks;
    streaks.on = on ? 1 : 0;
    streaks.threshold = 0.1f;
    streaks.intensity = 1.8f;
    streaks.angleDegrees = angleDegrees;
    streaks.tintRed = streaks.tintGreen = streaks.tintBlue = 1;
    streaks.attenuation = 0.5f;
  }
  // One frame, saved as `picture` beside the test and read back; null when it failed.
  irr::video::IImage* frame(const std::string& picture) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    if (!run("gv.Sync() gv.ScreenShot('" + path + "')").empty()) return nullptr;
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
  static int at(irr::video::IImage* image, int x, int y) {
    const SColor c = image->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
    return static_cast<int>(c.getRed() + c.getGreen() + c.getBlue());
  }
  // The darkest of the four points `d` pixels beyond the square's edges, on the axes.
  static int aroundSquare(irr::video::IImage* image, int d) {
    const int r = kHalfWidth + d;
    return std::min(std::min(at(image, kCentre + r, kCentre), at(image, kCentre - r, kCentre)),
                    std::min(at(image, kCentre, kCentre + r), at(image, kCentre, kCentre - r)));
  }
};

TEST_F(GlowOnOpenGL, AGlowingSquareGainsAHaloOnlyWithGlowOn) {
  const struct {
    const char* Picture;
    bool GlowOn;
    float GlowValue;  // the surface's glow mask
    float Radius;
    int NearMin, NearMax;  // brightness 4 pixels beyond the edge
    int FarMax;            // 20 pixels beyond
    int CornerMax;
  } kCases[] = {
      {"glow_off.png", false, 1, 48, 0, 3, 3, 3},
      {"glow_on_r16.png", true, 1, 16, 30, 765, 40, 3},
      {"glow_on_r48.png", true, 1, 48, 30, 765, 765, 20},
      {"glow_on_not_glowing.png", true, 0, 48, 0, 3, 3, 3},
  };
  int farWithRadius[2] = {};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Picture);
    ASSERT_EQ(run("gv.SetObjectSurfaceParamFloat(1, 0, 'GlowValue', " + std::to_string(c.GlowValue) + ")"), "");
    setGlow(c.GlowOn, c.Radius);
    irr::video::IImage* shot = frame(c.Picture);
    ASSERT_NE(shot, nullptr);
    const int centre = at(shot, kCentre, kCentre), near = aroundSquare(shot, 4), far = aroundSquare(shot, 20),
              corner = at(shot, 2, 2);
    shot->drop();
    EXPECT_GT(centre, 500) << "the square itself";
    EXPECT_GE(near, c.NearMin);
    EXPECT_LE(near, c.NearMax);
    EXPECT_LE(far, c.FarMax);
    EXPECT_LE(corner, c.CornerMax) << "the glow reaches the corner";
    if (c.GlowOn && c.GlowValue > 0) farWithRadius[c.Radius > 16] = far;
  }
  EXPECT_GT(farWithRadius[1], farWithRadius[0] + 5) << "a larger radius reaches further";
}

// A glowing square at the top edge of the picture: its glow must not reach round to the bottom.
TEST_F(GlowOnOpenGL, TheGlowDoesNotWrapRoundToTheOppositeEdge) {
  ASSERT_EQ(run("gv.PositionObject(1, 0, 0, 14)"), "");  // up on the screen, its top edge cut
  setGlow(true, 16, 2);
  irr::video::IImage* shot = frame("glow_at_the_edge.png");
  ASSERT_NE(shot, nullptr);
  const int top = at(shot, kCentre, 1), bottom = at(shot, kCentre, kSize - 1);
  shot->drop();
  EXPECT_GT(top, 500);
  EXPECT_LE(bottom, 6);
}

// Streaks from a small square's light (its glow mask off, so only streaks show) run along the
// set angle, both ways.
TEST_F(GlowOnOpenGL, StreaksRunAlongTheSetAngle) {
  ASSERT_EQ(run("gv.SetObjectSurfaceParamFloat(1, 0, 'GlowValue', 0) gv.ScaleObject(1, 25, 100, 25)"), "");
  setGlow(true, 16);
  const int d = 24;  // pixels from the square's centre
  const struct {
    const char* Picture;
    bool On;
    float Angle;
    // Which of the points beyond the edges get the streak: right and left, up and down, the
    // diagonal up-right and down-left.
    bool Horizontal, Vertical, Diagonal;
  } kCases[] = {
      {"streaks_off.png", false, 0, false, false, false},
      {"streaks_0.png", true, 0, true, false, false},
      {"streaks_90.png", true, 90, false, true, false},
      {"streaks_45.png", true, 45, false, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Picture);
    setStreaks(c.On, c.Angle);
    irr::video::IImage* shot = frame(c.Picture);
    ASSERT_NE(shot, nullptr);
    const int r = d;
    const int horizontal = std::min(at(shot, kCentre + r, kCentre), at(shot, kCentre - r, kCentre));
    const int vertical = std::min(at(shot, kCentre, kCentre - r), at(shot, kCentre, kCentre + r));
    // Up on the screen is +y of the streak's angle.
    const int diagonal = std::min(at(shot, kCentre + r, kCentre - r), at(shot, kCentre - r, kCentre + r));
    shot->drop();
    const int lit = 30, dark = 6;
    EXPECT_EQ(horizontal >= lit, c.Horizontal) << horizontal;
    EXPECT_EQ(vertical >= lit, c.Vertical) << vertical;
    EXPECT_EQ(diagonal >= lit, c.Diagonal) << diagonal;
    if (!c.Horizontal) {
      EXPECT_LE(horizontal, dark);
    }
    if (!c.Vertical) {
      EXPECT_LE(vertical, dark);
    }
    if (!c.Diagonal) {
      EXPECT_LE(diagonal, dark);
    }
  }
}

}  // namespace
