// Camera effects on screen through the light pre-pass renderer: the shown effects run in the
// order they were shown, whatever their priorities, keep the picture the right way up, and
// stop when hidden. The picture: a black floor seen from above with its top right corner lit.
#include "context/engine.h"
#include "core/log.h"
#include "renderer/renderer_lpp.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <tuple>

namespace {

using irr::video::SColor;

const char* const kFloor =
    "v -20 0 -20\nv 20 0 -20\nv 20 0 20\nv -20 0 20\nvn 0 1 0\nvt 0 0\n"
    "f 1/1/1 4/1/1 3/1/1 2/1/1\n";

constexpr int kSize = 64;
constexpr int kLitX = kSize / 2 + 13, kLitY = kSize / 2 - 13;   // about 6 units right and up
constexpr int kDarkX = kSize / 2 - 13, kDarkY = kSize / 2 + 13;  // the opposite corner

// A camera shader written as the demo's are: the scene in SceneMap at the quad's coordinates.
std::string cameraShader(const char* colour) {
  return std::string(
             "/*\n[GAVO_BEGIN]\n// texture SceneMap : Color : clamp linear\n[GAVO_END]\n*/\n"
             "sampler2D SceneMap;\n"
             "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
             "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
             "  VsOut o; o.position = position; o.uv = uv; return o;\n"
             "}\n"
             "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { float4 c = tex2D(SceneMap, uv); ") +
         colour + " }\n";
}

class CameraEffectsOnScreen : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    dir.write("floor.obj", kFloor);
    dir.write("copy.fx", cameraShader("return c;"));
    dir.write("tint.fx", cameraShader("return float4(c.r, c.g * 0.5, c.b * 0.5, 1);"));
    dir.write("invert.fx", cameraShader("return float4(1 - c.rgb, 1);"));
    startLightPrePass(kSize);
    if (HasFatalFailure()) return;
    gvEngine().backdrop = SColor(255, 0, 0, 0);
    ASSERT_EQ(run("gv.LoadObject('floor.obj', 1)"
                  "gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 1, 1, 0) gv.SetObjectSurfaceEffect(1, 0, 1)"
                  "gv.SetObjectSurfaceParamFloat(1, 0, 'Specularity', 0)"
                  "gv.MakeLight(1) gv.SetPointLight(1, 6, 3, 6) gv.SetLightRange(1, 8)"
                  "gv.MakeCameraEffectFromFile(1, 'copy.fx') gv.MakeCameraEffectFromFile(2, 'tint.fx')"
                  "gv.MakeCameraEffectFromFile(3, 'invert.fx')"
                  "gv.SetCameraEffectPriority(2, 10) gv.SetCameraEffectPriority(3, -10)"),
              "");
    irr::scene::ICameraSceneNode* camera = gvEngine().camera;
    camera->removeAnimators();
    camera->setPosition({0, 20, 0});
    camera->setUpVector({0, 0, 1});
    camera->setTarget({0, 0, 0});
    camera->updateAbsolutePosition();
  }
  // One frame with only `shown` shown, in that order; null when it failed.
  irr::video::IImage* frameWith(const std::string& shown, const char* picture) {
    std::string code = "for i = 1, 3 do gv.HideCameraEffect(i) end ";
    for (char id : shown) code += std::string("gv.ShowCameraEffect(") + id + ") ";
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    if (!run(code + "gv.Sync() gv.ScreenShot('" + path + "')").empty()) return nullptr;
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
};

TEST_F(CameraEffectsOnScreen, ShownEffectsRunInShowOrderTheRightWayUp) {
  irr::video::IImage* plain = frameWith("", "camera_effects_none.png");
  ASSERT_NE(plain, nullptr);
  const SColor lit = plain->getPixel(kLitX, kLitY), dark = plain->getPixel(kDarkX, kDarkY);
  plain->drop();
  ASSERT_GT(lit.getRed(), 100) << "the top right corner is lit";
  ASSERT_LT(dark.getRed() + dark.getGreen() + dark.getBlue(), 10u) << "the opposite corner is not";

  const auto tint = [](SColor c) { return SColor(255, c.getRed(), c.getGreen() / 2, c.getBlue() / 2); };
  const auto invert = [](SColor c) { return SColor(255, 255 - c.getRed(), 255 - c.getGreen(), 255 - c.getBlue()); };
  struct Case {
    const char* shown;  // camera effect numbers in show order
    const char* picture;
    SColor lit, dark;
  } cases[] = {
      {"1", "camera_effects_copy.png", lit, dark},
      {"23", "camera_effects_tint_then_invert.png", invert(tint(lit)), invert(tint(dark))},
      {"32", "camera_effects_invert_then_tint.png", tint(invert(lit)), tint(invert(dark))},
      {"132", "camera_effects_three.png", tint(invert(lit)), tint(invert(dark))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    irr::video::IImage* shot = frameWith(c.shown, c.picture);
    ASSERT_NE(shot, nullptr);
    for (const auto& [x, y, expected] : {std::tuple{kLitX, kLitY, c.lit}, std::tuple{kDarkX, kDarkY, c.dark}}) {
      const SColor got = shot->getPixel(x, y);
      EXPECT_NEAR(got.getRed(), expected.getRed(), 3) << x << "," << y;
      EXPECT_NEAR(got.getGreen(), expected.getGreen(), 3) << x << "," << y;
      EXPECT_NEAR(got.getBlue(), expected.getBlue(), 3) << x << "," << y;
    }
    shot->drop();
  }
}

}  // namespace
