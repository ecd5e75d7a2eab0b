// The light pre-pass renderer seen on screen, on the OpenGL driver under an X virtual frame
// buffer: a grey floor drawn with the engine's Lpp.hlsl material, seen from straight above,
// lit by point and spot lights (shadowed or not), through the script commands.
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "entities/cube_maps.h"
#include "entities/effects.h"
#include "entities/lights.h"
#include "entities/objects.h"
#include "engine/video_driver_ext.h"
#include "renderer/light_renderers.h"
#include "scenegraph/node_ext.h"
#include "renderer/renderer_lpp.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <sstream>

namespace {

using irr::video::SColor;

// A floor of 40 x 40 units at height 0 facing up, and a cube of side 2.
const char* const kFloor =
    "v -20 0 -20\nv 20 0 -20\nv 20 0 20\nv -20 0 20\nvn 0 1 0\nvt 0 0\n"
    "f 1/1/1 4/1/1 3/1/1 2/1/1\n";
const char* const kCube =
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vn 0 0 -1\nvn 0 0 1\nvn -1 0 0\nvn 1 0 0\nvn 0 1 0\nvn 0 -1 0\n"
    "f 1//1 4//1 3//1 2//1\nf 5//2 6//2 7//2 8//2\nf 1//3 5//3 8//3 4//3\n"
    "f 2//4 3//4 7//4 6//4\nf 4//5 8//5 7//5 3//5\nf 1//6 2//6 6//6 5//6\n";

constexpr int kSize = 128;

class LightPrePassOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    dir.write("floor.obj", kFloor);
    dir.write("cube.obj", kCube);
    startLightPrePass(kSize);
    if (HasFatalFailure()) return;
    ASSERT_EQ(run("gv.LoadObject('floor.obj', 1)"
                  "gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 1, 1, 0) gv.SetObjectSurfaceEffect(1, 0, 1)"),
              "");
    lookDownFrom(20);
  }
  void lookDownFrom(float height) {
    irr::scene::ICameraSceneNode* camera = gvEngine().camera;
    camera->removeAnimators();
    camera->setPosition({0, height, 0});
    camera->setUpVector({0, 0, 1});
    camera->setTarget({0, 0, 0});
    camera->updateAbsolutePosition();
  }
  // A cube of side 2 hanging at (x, 8, z), casting shadows.
  void addCasterAt(float x, float z) {
    ASSERT_EQ(run("gv.LoadObject('cube.obj', 2)"
                  "gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 2, 2, 0) gv.SetObjectSurfaceEffect(2, 0, 2)"),
              "");
    moveCaster(x, z);
    ASSERT_EQ(gv::setObjectCastShadow(2, true), 0);
  }
  void moveCaster(float x, float z) {
    ASSERT_EQ(run("gv.PositionObject(2, " + std::to_string(x) + ", 8, " + std::to_string(z) + ")"), "");
  }
  // One frame, saved as `picture` beside the test and read back; null when it failed.
  irr::video::IImage* frame(const char* picture) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    if (!run("gv.Sync() gv.ScreenShot('" + path + "')").empty()) return nullptr;
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
  static int brightness(SColor c) { return static_cast<int>(c.getRed() + c.getGreen() + c.getBlue()); }
  // Brightness at a screen point; the screen centre is the floor's origin, x to the right.
  static int at(irr::video::IImage* image, int x, int y) { return brightness(image->getPixel(x, y)); }
};

TEST_F(LightPrePassOnOpenGL, APointLightIsBrightestUnderItAndFallsOffWithDistance) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 3, 0) gv.SetLightRange(1, 15)"), "");
  irr::video::IImage* shot = frame("lpp_point_light.png");
  ASSERT_NE(shot, nullptr);
  const int centre = at(shot, kSize / 2, kSize / 2), near = at(shot, kSize / 2 + 16, kSize / 2),
            far = at(shot, kSize / 2 + 40, kSize / 2), corner = at(shot, 2, 2);
  shot->drop();
  EXPECT_GT(centre, 300);
  EXPECT_GT(centre, near);
  EXPECT_GT(near, far);
  EXPECT_GT(far, corner);
  EXPECT_LT(corner, 10);  // outside the light's range
}

// The light buffer is read where it was written: a light off to one corner lights that corner
// of the picture (+X is right, +Z up, as the camera looks down).
TEST_F(LightPrePassOnOpenGL, ALightOffCentreLightsItsOwnCorner) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 6, 3, 6) gv.SetLightRange(1, 8)"), "");
  irr::video::IImage* shot = frame("lpp_corner_light.png");
  ASSERT_NE(shot, nullptr);
  const int offset = 26;  // about 6 units
  const int lit = at(shot, kSize / 2 + offset, kSize / 2 - offset);
  const int others[3] = {at(shot, kSize / 2 - offset, kSize / 2 - offset), at(shot, kSize / 2 + offset, kSize / 2 + offset),
                         at(shot, kSize / 2 - offset, kSize / 2 + offset)};
  shot->drop();
  EXPECT_GT(lit, 300);
  for (int other : others) EXPECT_LT(other, 10);
}

TEST_F(LightPrePassOnOpenGL, ASpotLightsConeEdgeShowsOnTheFloor) {
  // Straight down from 10 units with a 20 degree cone: the lit disc has a radius of about 3.6
  // units, 12 pixels at this height.
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 10, 0) gv.SetSpotLight(1, 15, 20)"
                "gv.RotateLight(1, 90, 0, 0) gv.SetLightRange(1, 30)"),
            "");
  irr::video::IImage* shot = frame("lpp_spot_light.png");
  ASSERT_NE(shot, nullptr);
  const int centre = at(shot, kSize / 2, kSize / 2), inside = at(shot, kSize / 2 + 7, kSize / 2),
            outside = at(shot, kSize / 2 + 18, kSize / 2);
  shot->drop();
  EXPECT_GT(centre, 200);
  EXPECT_GT(inside, 150);
  EXPECT_LT(outside, 10);
}

TEST_F(LightPrePassOnOpenGL, AShadowedSpotLightLeavesAShadowThatMovesWithTheCaster) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 12, 0) gv.SetSpotLight(1, 40, 45)"
                "gv.RotateLight(1, 90, 0, 0) gv.SetLightRange(1, 40) gv.SetLightShadow(1, true)"),
            "");
  // A cube hanging at height 8, 2 units right of the light: its shadow falls 3 to 9 units to
  // the right on the floor, beyond the cube as the camera above sees it.
  addCasterAt(2, 0);
  irr::video::IImage* shot = frame("lpp_shadow_right.png");
  ASSERT_NE(shot, nullptr);
  const int kShadowX = 34;  // about 8 units at this height
  const int rightBefore = at(shot, kSize / 2 + kShadowX, kSize / 2), leftBefore = at(shot, kSize / 2 - kShadowX, kSize / 2);
  shot->drop();
  moveCaster(-2, 0);
  shot = frame("lpp_shadow_left.png");
  ASSERT_NE(shot, nullptr);
  const int rightAfter = at(shot, kSize / 2 + kShadowX, kSize / 2), leftAfter = at(shot, kSize / 2 - kShadowX, kSize / 2);
  shot->drop();
  EXPECT_LT(rightBefore, leftBefore / 3) << "no shadow right of the cube";
  EXPECT_LT(leftAfter, rightAfter / 3) << "no shadow left of the moved cube";
  EXPECT_NEAR(rightAfter, leftBefore, 20) << "the shadow stayed where the cube was";
}

// A directional light lights the whole floor alike, by the cosine of its angle to the floor's
// normal, and nothing once it shines from below; the scene's ambient light alone lights the
// floor evenly too, and a light of another kind drawn after it adds to it. The floor has no highlight here (its specular colour from the mesh file
// would make one), so that only the diffuse light shows on its base colour of 0.8.
TEST_F(LightPrePassOnOpenGL, DirectionalAndAmbientLightReachTheWholeFloor) {
  ASSERT_EQ(run("gv.SetObjectSurfaceParamFloat(1, 0, 'Specularity', 0)"), "");
  const double fullyLit = 0.8 * 255 * 3;
  struct Case {
    const char* setup;
    const char* picture;
    double light;  // the light the floor receives
  } cases[] = {
      {"gv.MakeLight(1) gv.SetDirectionalLight(1, 90, 0, 0)", "lpp_directional_down.png", 1},
      {"gv.MakeLight(1) gv.SetDirectionalLight(1, 30, 0, 0)", "lpp_directional_slanted.png", 0.5},
      {"gv.MakeLight(1) gv.SetDirectionalLight(1, -90, 0, 0)", "lpp_directional_below.png", 0},
      {"gv.ColorAmbientLight(0x808080)", "lpp_ambient_only.png", 128 / 255.0},
      // A light of another kind drawn next over the whole screen (the camera is inside its
      // range) adds nothing to it, as it lights the floor from below.
      {"gv.MakeLight(1) gv.SetDirectionalLight(1, 90, 0, 0)"
       "gv.MakeLight(2) gv.SetPointLight(2, 0, -5, 0) gv.SetLightRange(2, 30)",
       "lpp_directional_then_point.png", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(run(c.setup), "");
    irr::video::IImage* shot = frame(c.picture);
    ASSERT_NE(shot, nullptr);
    const int centre = at(shot, kSize / 2, kSize / 2), corner = at(shot, 4, 4);
    shot->drop();
    EXPECT_NEAR(centre, c.light * fullyLit, 12);
    EXPECT_NEAR(corner, centre, 6) << "the light is not the same all over the floor";
    ASSERT_EQ(run("for i = 1, 2 do if gv.LightExist(i) then gv.DeleteLight(i) end end gv.ColorAmbientLight(0)"), "");
  }
}

TEST_F(LightPrePassOnOpenGL, ABlackLightChangesNothing) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 3, 0) gv.SetLightRange(1, 15)"), "");
  irr::video::IImage* before = frame("lpp_black_before.png");
  ASSERT_NE(before, nullptr);
  ASSERT_EQ(run("gv.MakeLight(2) gv.SetPointLight(2, 5, 3, 0) gv.SetLightRange(2, 15) gv.ColorLight(2, 0)"), "");
  irr::video::IImage* after = frame("lpp_black_after.png");
  ASSERT_NE(after, nullptr);
  int differing = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) differing += before->getPixel(x, y) != after->getPixel(x, y);
  before->drop();
  after->drop();
  EXPECT_EQ(differing, 0);
}

TEST_F(LightPrePassOnOpenGL, ACameraInsideAPointLightsSphereStillLightsTheScreen) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 3, 0) gv.SetLightRange(1, 15)"), "");
  lookDownFrom(4);  // 1 unit from the light, well inside 15 x 1.15
  irr::video::IImage* shot = frame("lpp_inside_light.png");
  ASSERT_NE(shot, nullptr);
  const int centre = at(shot, kSize / 2, kSize / 2), edge = at(shot, 4, kSize / 2);
  shot->drop();
  EXPECT_GT(centre, 300);
  EXPECT_GT(edge, 60);
}

gv::CGvRendererCtxAdv& advancedContext() { return dynamic_cast<gv::CGvRendererCtxAdv&>(*gvEngine().rendererCtx); }

// The light of a light number's node extension.
gv::SGvLightExtData& lightExtension(std::int32_t id) {
  return gv::gvFindLightNodeExt(static_cast<irr::scene::ISceneNode*>(gv::findLight(id)))->getData();
}

TEST_F(LightPrePassOnOpenGL, TheContextInitialisesOnceAndNamesTheMaterialEffects) {
  gv::SGvRendererFileList files;
  for (const char* name : gv::kRendererFileNames) files.Files.push_back(name);
  EXPECT_FALSE(advancedContext().init(files)) << "a second initialisation fails";
  const struct {
    irr::s32 Type;
    const char* File;
  } kCases[] = {{0, "Lpp.hlsl"}, {11, "Lpp.hlsl"}, {12, "Forward.hlsl"}, {13, "Forward.hlsl"}, {15, "Forward.hlsl"},
                {16, "Lpp.hlsl"}};
  for (const auto& c : kCases) {
    irr::core::stringc file;
    gv::SShaderMacro macros[2];
    irr::u32 count = 2;
    ASSERT_TRUE(gvEngine().currentRenderer->getMaterialEffect(file, macros, count, c.Type));
    EXPECT_EQ(file, c.File) << c.Type;
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(macros[0].Name.c_str(), "USE_OUTDEPTH");
  }
  irr::core::stringc file;
  gv::SShaderMacro one[1];
  irr::u32 count = 1;
  EXPECT_FALSE(gvEngine().currentRenderer->getMaterialEffect(file, one, count, 0)) << "no room for the macros";
}

TEST_F(LightPrePassOnOpenGL, ShadowMapsGoToShadowedSpotLightsThatSeeACaster) {
  addCasterAt(0, 0);
  // Two volumetric spot lights over the cube asking for 512 maps, a point light asking for a
  // shadow, and a spot light looking away from the cube.
  ASSERT_EQ(run("for id = 1, 2 do gv.MakeLight(id) gv.SetPointLight(id, id, 12, 0) gv.SetSpotLight(id, 20, 30)"
                "  gv.RotateLight(id, 90, 0, 0) gv.SetLightRange(id, 40) gv.SetLightShadow(id, true) end "
                "gv.MakeLight(3) gv.SetPointLight(3, 0, 12, 0) gv.SetLightShadow(3, true)"
                "gv.MakeLight(4) gv.SetPointLight(4, 0, 12, 0) gv.SetSpotLight(4, 20, 30)"
                "gv.RotateLight(4, -90, 0, 0) gv.SetLightShadow(4, true)"),
            "");
  lightExtension(1).VolumetricOn = 1;
  lightExtension(2).VolumetricOn = 1;
  irr::video::IImage* shot = frame("lpp_shadow_maps.png");
  ASSERT_NE(shot, nullptr);
  shot->drop();
  const std::vector<gv::SGvShadowMapEntry>& maps = advancedContext().getShadowMaps();
  ASSERT_EQ(maps.size(), 4u);
  EXPECT_EQ(maps[0].User, nullptr);
  EXPECT_EQ(maps[1].User, static_cast<irr::scene::ISceneNode*>(gv::findLight(1))) << "the first takes ShadowMap.512";
  EXPECT_EQ(maps[2].User, static_cast<irr::scene::ISceneNode*>(gv::findLight(2))) << "the second ShadowMap.512.1";
  EXPECT_EQ(maps[3].User, nullptr) << "neither the point light nor the spot light without casters keeps a map";
  EXPECT_EQ(advancedContext().getLightBuffer().statistics().Shadowed, 2u);
}

// A sphere of radius 2 around the origin, faces wound as the .obj reader expects.
std::string sphereObj() {
  const int rings = 24, segments = 32;
  std::ostringstream obj;
  for (int r = 0; r <= rings; ++r)
    for (int s = 0; s <= segments; ++s) {
      const double polar = M_PI * r / rings, around = 2 * M_PI * s / segments;
      const double x = std::sin(polar) * std::cos(around), y = std::cos(polar), z = std::sin(polar) * std::sin(around);
      obj << "v " << 2 * x << " " << 2 * y << " " << 2 * z << "\nvn " << x << " " << y << " " << z << "\nvt "
          << double(s) / segments << " " << double(r) / rings << "\n";
    }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      const int a = r * (segments + 1) + s + 1, b = a + segments + 1;
      obj << "f " << a << "/" << a << "/" << a << " " << a + 1 << "/" << a + 1 << "/" << a + 1 << " " << b + 1 << "/"
          << b + 1 << "/" << b + 1 << " " << b << "/" << b << "/" << b << "\n";
    }
  return obj.str();
}

// Six unlit walls of their own colours around the origin, 10 units away.
void addColouredWalls() {
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  const struct {
    irr::core::vector3df Position, Scale;
    SColor Colour;
  } kWalls[] = {
      {{10, 0, 0}, {1, 30, 30}, SColor(255, 255, 0, 0)},   {{-10, 0, 0}, {1, 30, 30}, SColor(255, 0, 255, 0)},
      {{0, 10, 0}, {30, 1, 30}, SColor(255, 0, 0, 255)},   {{0, -10, 0}, {30, 1, 30}, SColor(255, 255, 255, 0)},
      {{0, 0, 10}, {30, 30, 1}, SColor(255, 0, 255, 255)}, {{0, 0, -10}, {30, 30, 1}, SColor(255, 255, 0, 255)},
  };
  for (const auto& wall : kWalls) {
    irr::scene::IMeshSceneNode* node = scene->addCubeSceneNode(1, nullptr, -1, wall.Position, {0, 0, 0}, wall.Scale);
    scene->getMeshManipulator()->setVertexColors(node->getMesh(), wall.Colour);
    node->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    node->setMaterialFlag(irr::video::EMF_BACK_FACE_CULLING, false);
  }
}

TEST_F(LightPrePassOnOpenGL, AReflectiveSphereShowsTheWallsAroundItThroughItsCubeMap) {
  ASSERT_EQ(run("gv.HideObject(1)"), "");
  dir.write("sphere.obj", sphereObj());
  addColouredWalls();
  ASSERT_EQ(run("gv.LoadObject('sphere.obj', 3)"
                "gv.SetObjectSurfaceParamInt(3, 0, 'ReflectionOptions', 2)"
                "gv.SetObjectSurfaceParamFloat(3, 0, 'Reflectivity', 1)"),
            "");
  ASSERT_EQ(gv::makeCubeMap(1, 64, true, false), 0);
  ASSERT_EQ(gv::setObjectCubeMap(3, 1), 0);
  ASSERT_EQ(gv::renderCubeMap(1, 0, 0, 0, true), 0);
  EXPECT_TRUE(gv::isCubeMapRendered(1));
  ASSERT_EQ(run("gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 3, 3, 0) gv.SetObjectSurfaceEffect(3, 0, 3)"), "");
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  camera->setPosition({0, 0, -6});
  camera->setUpVector({0, 1, 0});
  camera->setTarget({0, 0, 0});
  camera->updateAbsolutePosition();
  irr::video::IImage* shot = frame("lpp_reflective_sphere.png");
  ASSERT_NE(shot, nullptr);
  // The sphere's middle faces the camera and mirrors the wall behind it; its sides mirror the
  // side walls, its top the ceiling.
  const SColor middle = shot->getPixel(kSize / 2, kSize / 2), left = shot->getPixel(kSize / 2 - 22, kSize / 2),
               right = shot->getPixel(kSize / 2 + 22, kSize / 2), top = shot->getPixel(kSize / 2, kSize / 2 - 22);
  shot->drop();
  EXPECT_EQ(middle.color & 0xFFFFFF, 0xFF00FFu) << std::hex << middle.color;
  EXPECT_EQ(left.color & 0xFFFFFF, 0x00FF00u) << std::hex << left.color;
  EXPECT_EQ(right.color & 0xFFFFFF, 0xFF0000u) << std::hex << right.color;
  EXPECT_EQ(top.color & 0xFFFFFF, 0x0000FFu) << std::hex << top.color;
  ASSERT_EQ(gv::clearCubeMap(1), 0);
  EXPECT_FALSE(gv::isCubeMapRendered(1));
  ASSERT_EQ(gv::deleteCubeMap(1), 0);
  EXPECT_FALSE(gv::cubeMapExists(1));
}

// Half floats whose exponent bits are all set: infinities and NaNs.
int nonFiniteHalves(const char* target) {
  irr::video::ITexture* texture = gvEngine().driver->findTexture(target);
  gv::IGvVideoDriverExt* ext = gvManager()->getVideoDriverExt();
  gv::SGvLockRecord record;
  gv::SGvTextureLock* lock = texture ? ext->lockTexture2D(texture, gv::EGV_LOCK_READ_ONLY, 0, record) : nullptr;
  if (!lock) return -1;
  int found = 0;
  for (irr::u32 y = 0; y < record.Height; ++y) {
    const auto* row = reinterpret_cast<const irr::u16*>(static_cast<const char*>(record.Bits) + y * record.Pitch);
    for (irr::u32 i = 0; i < record.Width * 4; ++i) found += (row[i] & 0x7C00) == 0x7C00;
  }
  ext->unlock(lock);
  return found;
}

float halfToFloat(irr::u16 half) {
  const int exponent = (half >> 10) & 0x1F, mantissa = half & 0x3FF;
  const float magnitude = exponent == 0 ? std::ldexp(static_cast<float>(mantissa), -24)
                                        : std::ldexp(static_cast<float>(mantissa | 0x400), exponent - 25);
  return half & 0x8000 ? -magnitude : magnitude;
}

// The four channels of every texel of a half-float target, row after row.
std::vector<float> halfTexels(const char* target) {
  irr::video::ITexture* texture = gvEngine().driver->findTexture(target);
  gv::IGvVideoDriverExt* ext = gvManager()->getVideoDriverExt();
  gv::SGvLockRecord record;
  gv::SGvTextureLock* lock = texture ? ext->lockTexture2D(texture, gv::EGV_LOCK_READ_ONLY, 0, record) : nullptr;
  std::vector<float> texels;
  if (!lock) return texels;
  for (irr::u32 y = 0; y < record.Height; ++y) {
    const auto* row = reinterpret_cast<const irr::u16*>(static_cast<const char*>(record.Bits) + y * record.Pitch);
    for (irr::u32 i = 0; i < record.Width * 4; ++i) texels.push_back(halfToFloat(row[i]));
  }
  ext->unlock(lock);
  return texels;
}

// A light seen whole is drawn over a shape of its own (a point light over a disc around its reach,
// or a sphere when the disc would cross the near plane; a spot light over a pyramid around its
// cone); the light buffer must come out as when the same light covers the whole screen, which it
// does once the near plane reaches past the light.
TEST_F(LightPrePassOnOpenGL, ALightDrawnOverItsVolumeFillsTheLightBufferAsOverTheWholeScreen) {
  const struct {
    float Camera, X, Y, Z, Range;
    const char* Spot;
  } kCases[] = {
      {20, 0, 3, 0, 10, ""},   // under the camera
      {20, 14, 2, 9, 8, ""},   // partly off the screen
      {20, 0, 7, 0, 8, ""},    // large on the screen
      {8, 6, 2, 0, 5, ""},     // off to the side and close: the disc would cross the near plane
      {60, 0, 10, 0, 12, "gv.SetSpotLight(1, 30, 40) gv.RotateLight(1, 90, 0, 0)"},  // straight down
      {60, -4, 6, 3, 14, "gv.SetSpotLight(1, 20, 35) gv.RotateLight(1, 60, 30, 0)"},  // at a slant
  };
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  const gv::CGvRenderLightBuffer::SStatistics& drawn = advancedContext().getLightBuffer().statistics();
  ASSERT_EQ(run("gv.MakeLight(1)"), "");
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "light at " << c.X << ", " << c.Y << ", " << c.Z);
    lookDownFrom(c.Camera);
    std::ostringstream place;
    place << "gv.SetPointLight(1, " << c.X << ", " << c.Y << ", " << c.Z << ") gv.SetLightRange(1, " << c.Range << ") "
          << c.Spot;
    ASSERT_EQ(run(place.str()), "");
    camera->setNearValue(1);
    ASSERT_EQ(run("gv.Sync()"), "");
    ASSERT_EQ(drawn.FullScreen, 0u) << "drawn over the whole screen";
    const std::vector<float> volume = halfTexels("LightRTT");
    camera->setNearValue(c.Camera - 0.5f);  // the floor stays in view
    ASSERT_EQ(run("gv.Sync()"), "");
    ASSERT_EQ(drawn.FullScreen, 1u);
    const std::vector<float> screen = halfTexels("LightRTT");
    ASSERT_EQ(volume.size(), screen.size());
    ASSERT_FALSE(volume.empty());
    int lit = 0, differing = 0;
    for (std::size_t i = 0; i < volume.size(); ++i) {
      lit += i % 4 == 0 && volume[i] > 0.01f;
      differing += std::abs(volume[i] - screen[i]) > 1e-3f + 1e-3f * std::abs(screen[i]);
    }
    EXPECT_GT(lit, 50) << "the light reaches the floor";
    EXPECT_EQ(differing, 0);
  }
  camera->setNearValue(1);
}

// With the debug view on, the light buffer carries the outline of each light's volume (white over
// a dim light) and the screen shows the normal buffer in its top left corner: a floor seen from
// above faces the camera, half red and half green.
TEST_F(LightPrePassOnOpenGL, TheDebugViewOutlinesLightVolumesAndShowsTheNormalBuffer) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 3, 0) gv.SetLightRange(1, 10) gv.ColorLight(1, 0x333333)"), "");
  int outline[2] = {};
  SColor centre[2];
  for (int debug : {0, 1}) {
    ASSERT_EQ(run("gv.RenderSetDebug(" + std::to_string(debug) + ")"), "");
    irr::video::IImage* shot = frame(debug ? "lpp_debug_on.png" : "lpp_debug_off.png");
    ASSERT_NE(shot, nullptr);
    centre[debug] = shot->getPixel(kSize / 2, kSize / 2);
    shot->drop();
    const std::vector<float> light = halfTexels("LightRTT");
    for (std::size_t i = 0; i < light.size(); i += 4) outline[debug] += light[i] > 0.9f;
  }
  ASSERT_EQ(run("gv.RenderSetDebug(0)"), "");
  EXPECT_EQ(outline[0], 0) << "a dim light alone";
  EXPECT_GT(outline[1], 2 * kSize) << "the volume's outline";
  EXPECT_NEAR(centre[1].getRed(), 128, 8);
  EXPECT_NEAR(centre[1].getGreen(), 128, 8);
  EXPECT_LT(centre[1].getBlue(), 8);
  EXPECT_NE(centre[0].color, centre[1].color) << "the lit floor without the debug view";
}

// Lights the rules must draw without a NaN: a black light with a shaft, spot lights with zero
// cones (shadowed, with a shaft, asking for a shadow-map size that is none of the four), a
// light of zero range.
TEST_F(LightPrePassOnOpenGL, DegenerateLightsLeaveNoNaNInTheBuffers) {
  addCasterAt(0, 0);
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 3, 0) gv.SetLightRange(1, 15) gv.ColorLight(1, 0)"
                "gv.MakeLight(2) gv.SetPointLight(2, 0, 12, 0) gv.SetSpotLight(2, 0, 0) gv.RotateLight(2, 90, 0, 0)"
                "gv.SetLightRange(2, 40) gv.SetLightShadow(2, true) gv.SetShadowMapSize(2, 333)"
                "gv.MakeLight(3) gv.SetPointLight(3, 3, 12, 0) gv.SetSpotLight(3, 30, 0) gv.RotateLight(3, 90, 0, 0)"
                "gv.SetLightRange(3, 40) gv.SetShadowMapFuzz(3, 1000)"
                "gv.MakeLight(4) gv.SetPointLight(4, -3, 2, 0) gv.SetLightRange(4, 0)"),
            "");
  for (std::int32_t id : {1, 2, 3, 4}) {
    lightExtension(id).VolumetricOn = 1;
    lightExtension(id).VolumetricQuality = 2;
  }
  irr::video::IImage* shot = frame("lpp_degenerate_lights.png");
  ASSERT_NE(shot, nullptr);
  shot->drop();
  EXPECT_EQ(nonFiniteHalves("LightRTT"), 0);
  EXPECT_EQ(nonFiniteHalves("BackRTT[0]"), 0);
  EXPECT_EQ(nonFiniteHalves("NormalRTT"), 0);
}

// A volumetric light adds a glowing shaft around it to the lit picture; a spot light's shaft
// stays inside its cone.
TEST_F(LightPrePassOnOpenGL, VolumetricLightsAddShafts) {
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, -8, 6, 0) gv.SetLightRange(1, 4)"
                "gv.MakeLight(2) gv.SetPointLight(2, 8, 10, 0) gv.SetSpotLight(2, 10, 15) gv.RotateLight(2, 90, 0, 0)"
                "gv.SetLightRange(2, 9)"),
            "");
  irr::video::IImage* plain = frame("lpp_without_shafts.png");
  ASSERT_NE(plain, nullptr);
  lightExtension(1).VolumetricOn = 1;
  lightExtension(2).VolumetricOn = 1;
  irr::video::IImage* shafts = frame("lpp_with_shafts.png");
  ASSERT_NE(shafts, nullptr);
  const int pointLight = kSize / 2 - 36, spotLight = kSize / 2 + 36;  // 8 units left and right
  const int pointBefore = at(plain, pointLight, kSize / 2), pointAfter = at(shafts, pointLight, kSize / 2);
  const int spotBefore = at(plain, spotLight, kSize / 2), spotAfter = at(shafts, spotLight, kSize / 2);
  const int outsideBefore = at(plain, spotLight, kSize / 2 - 30), outsideAfter = at(shafts, spotLight, kSize / 2 - 30);
  plain->drop();
  shafts->drop();
  EXPECT_GT(pointAfter, pointBefore + 30);
  EXPECT_GT(spotAfter, spotBefore + 8);
  EXPECT_LE(outsideAfter, outsideBefore + 3) << "the spot light's shaft leaked out of its cone";
}

// An effect that reads a light's view conversion: each floor point, taken to camera space, is
// carried into the light's shadow-map space and its map coordinates written as red and green.
// They must be where the light's own camera puts that point.
const char* const kViewConvertEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// float4x4 WorldViewProj : WorldViewProjection\n"
    "// float4x4 WorldView : WorldView\n"
    "// float4x4 ByNumber : LightViewConvert1\n"
    "// float4x4 ByMember : Light[1].ViewConvert\n"
    "[GAVO_END]\n*/\n"
    "float4x4 WorldViewProj;\n"
    "float4x4 WorldView;\n"
    "float4x4 ByNumber;\n"
    "float4x4 ByMember;\n"
    "struct VsOut { float4 position : POSITION; float4 byNumber : TEXCOORD0; float4 byMember : TEXCOORD1; };\n"
    "VsOut vs_main(float4 p : POSITION) {\n"
    "  VsOut o;\n"
    "  o.position = mul(WorldViewProj, p);\n"
    "  float4 seen = float4(mul(WorldView, p).xyz, 1);\n"
    "  o.byNumber = mul(seen, ByNumber);\n"
    "  o.byMember = mul(seen, ByMember);\n"
    "  return o;\n"
    "}\n"
    "float4 ps_main(float4 byNumber : TEXCOORD0, float4 byMember : TEXCOORD1) : COLOR0 {\n"
    "  float2 a = byNumber.xy / byNumber.w * 0.5 + 0.5, b = byMember.xy / byMember.w * 0.5 + 0.5;\n"
    "  return float4(a, length(a - b), 1);\n"
    "}\n";

TEST_F(LightPrePassOnOpenGL, AnEffectFindsFloorPointsInTheShadowMapWhereTheLightCameraPutsThem) {
  // Light 1, the second light under the scene's root, a spot light at an angle to the floor.
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 2, 10, -1) gv.SetSpotLight(1, 30, 40)"
                "gv.RotateLight(1, 70, 20, 0) gv.SetLightRange(1, 40) gv.SetLightShadow(1, true)"),
            "");
  dir.write("convert.fx", kViewConvertEffect);
  ASSERT_EQ(run("gv.LoadEffect('convert.fx', 7) gv.SetObjectSurfaceEffect(1, 0, 7)"), "");
  irr::video::IImage* shot = frame("lpp_view_convert.png");
  ASSERT_NE(shot, nullptr);
  const gv::SGvLightCamera lightCamera = gv::gvLightCamera(gv::findLight(1));
  const irr::core::matrix4 lightViewProjection = lightCamera.Projection * lightCamera.View;
  irr::scene::ISceneCollisionManager* screen = gvEngine().sceneManager->getSceneCollisionManager();
  int checked = 0;
  for (const irr::core::vector3df& floor : {irr::core::vector3df{2, 0, 2}, {4, 0, 3}, {0, 0, 1}, {3, 0, 6}, {1, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << "floor point " << floor.X << ", " << floor.Z);
    float clip[4];
    lightViewProjection.transformVect(clip, floor);
    ASSERT_GT(clip[3], 0);
    const float u = clip[0] / clip[3] * 0.5f + 0.5f, v = clip[1] / clip[3] * 0.5f + 0.5f;
    ASSERT_TRUE(u > 0.05f && u < 0.95f && v > 0.05f && v < 0.95f) << "the point is outside the light's view";
    const irr::core::position2di pixel = screen->getScreenCoordinatesFrom3DPosition(floor, gvEngine().camera);
    const SColor seen = shot->getPixel(pixel.X, pixel.Y);
    EXPECT_NEAR(seen.getRed(), u * 255, 4);
    EXPECT_NEAR(seen.getGreen(), v * 255, 4);
    EXPECT_LE(seen.getBlue(), 1) << "the two names give different matrices";
    ++checked;
  }
  shot->drop();
  EXPECT_EQ(checked, 5);
}

// A spot light's shaft seen from the side, in air: as bright as the light is where the ray
// crosses the cone (its fall-off between the cones, 1 - d^2/R^2 over its range, per unit of
// range, as the point light's shaft), and dark beside the cone.
TEST_F(LightPrePassOnOpenGL, ASpotLightsShaftIsAsBrightInAirAsTheLightThere) {
  const float inner = 15, outer = 25, range = 12, below = 5;  // the ray passes 5 units below the apex
  ASSERT_EQ(run("gv.MakeLight(1) gv.SetPointLight(1, 0, 10, 0) gv.SetSpotLight(1, 15, 25) gv.RotateLight(1, 90, 0, 0)"
                "gv.SetLightRange(1, 12)"),
            "");
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  camera->setPosition({0, 10 - below, -20});
  camera->setUpVector({0, 1, 0});
  camera->setTarget({0, 10 - below, 0});
  camera->updateAbsolutePosition();
  irr::video::IImage* plain = frame("lpp_spot_side_plain.png");
  ASSERT_NE(plain, nullptr);
  lightExtension(1).VolumetricOn = 1;
  irr::video::IImage* shaft = frame("lpp_spot_side_shaft.png");
  ASSERT_NE(shaft, nullptr);
  irr::scene::ISceneCollisionManager* screen = gvEngine().sceneManager->getSceneCollisionManager();
  auto added = [&](irr::core::vector3df at) {
    const irr::core::position2di pixel = screen->getScreenCoordinatesFrom3DPosition(at, camera);
    return static_cast<int>(shaft->getPixel(pixel.X, pixel.Y).getRed()) -
           static_cast<int>(plain->getPixel(pixel.X, pixel.Y).getRed());
  };
  const int onTheAxis = added({0, 10 - below, 0});
  const int beside = added({4, 10 - below, 0});  // the cone is 2.3 units wide here
  plain->drop();
  shaft->drop();
  // The light along the ray through the axis, integrated over the path.
  const double cosInner = std::cos(inner * M_PI / 180), cosOuter = std::cos(outer * M_PI / 180);
  double expected = 0;
  const double step = 0.001;
  for (double x = -5; x < 5; x += step) {
    const double cosAngle = below / std::sqrt(below * below + x * x);
    const double spot = std::clamp((cosAngle - cosOuter) / (cosInner - cosOuter), 0.0, 1.0);
    const double attenuation = std::max(0.0, 1 - (below * below + x * x) / (range * range));
    expected += spot * attenuation * step / range;
  }
  EXPECT_GT(expected * 255, 50) << "the set-up no longer makes a clearly visible shaft";
  EXPECT_NEAR(onTheAxis, expected * 255, expected * 255 * 0.12 + 3);
  EXPECT_LE(beside, 2) << "the shaft leaked out of its cone";
}

// A floor like the other, with its texture coordinates: u grows along +X, v along +Z.
const char* const kTexturedFloor =
    "v -20 0 -20\nv 20 0 -20\nv 20 0 20\nv -20 0 20\nvn 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\n"
    "f 1/1/1 4/4/1 3/3/1 2/2/1\n";

// A picture of one colour, written where the script finds it.
void writeImage(const std::string& path, irr::u32 width, irr::u32 height, std::function<SColor(irr::u32 x)> colourAt) {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {width, height});
  for (irr::u32 y = 0; y < height; ++y)
    for (irr::u32 x = 0; x < width; ++x) image->setPixel(x, y, colourAt(x));
  EXPECT_TRUE(driver->writeImageToFile(image, path.c_str())) << path;
  image->drop();
}

// The world direction in which a mesh node's first texture coordinate grows (the mesh reader
// may mirror the file's x).
irr::core::vector3df growingU(irr::scene::ISceneNode* node) {
  irr::scene::IMeshBuffer* buffer = static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh()->getMeshBuffer(0);
  irr::core::vector3df sum;
  for (irr::u32 v = 0; v < buffer->getVertexCount(); ++v)
    sum += buffer->getPosition(v) * (buffer->getTCoords(v).X - 0.5f);
  node->getAbsoluteTransformation().rotateVect(sum);
  return sum.normalize();
}

// A normal map tilts the lit floor: under a slanted directional light, a floor whose normals
// lean towards the light is brighter than a flat one, one whose normals lean away darker, each
// as bright as its tilted normal faces the light. Tangents come from the mesh's tangent
// vertices or, when the object never gets them, from the screen-space derivatives.
TEST_F(LightPrePassOnOpenGL, ANormalMapTiltsTheLitSideOfAFlatFloor) {
  dir.write("uvfloor.obj", kTexturedFloor);
  const float tilt = 30 * irr::core::DEGTORAD;
  // Normals leaning 30 degrees towards +u and towards -u (x along u, z out of the surface).
  const auto tiltedMap = [tilt](float side) {
    const float x = side * std::sin(tilt), z = std::cos(tilt);
    return SColor(255, static_cast<irr::u32>((x * 0.5f + 0.5f) * 255 + 0.5f), 128,
                  static_cast<irr::u32>((z * 0.5f + 0.5f) * 255 + 0.5f));
  };
  writeImage(dir.file("towards_plus_u.png"), 4, 4, [&](irr::u32) { return tiltedMap(1); });
  writeImage(dir.file("towards_minus_u.png"), 4, 4, [&](irr::u32) { return tiltedMap(-1); });
  ASSERT_EQ(run("gv.HideObject(1) gv.MakeLight(1) gv.SetDirectionalLight(1, 40, 90, 0)"), "");
  const double fullyLit = 0.8 * 255 * 3;
  const struct Case {
    const char* picture;
    const char* mesh;
    bool meshTangents;
    const char* map;
    float bump;
    float side;  // the direction the normals lean along u; 0 flat
  } kCases[] = {
      {"lpp_normal_plus_u.png", "uvfloor.obj", true, "towards_plus_u.png", 1, 1},
      {"lpp_normal_minus_u.png", "uvfloor.obj", true, "towards_minus_u.png", 1, -1},
      {"lpp_normal_bump_zero.png", "uvfloor.obj", true, "towards_plus_u.png", 0, 0},
      {"lpp_normal_derivatives_plus_u.png", "uvfloor.obj", false, "towards_plus_u.png", 1, 1},
      {"lpp_normal_derivatives_minus_u.png", "uvfloor.obj", false, "towards_minus_u.png", 1, -1},
      // Coordinates that do not grow across the floor give no tangent frame: it stays flat.
      {"lpp_normal_no_coordinates.png", "floor.obj", true, "towards_plus_u.png", 1, 0},
      {"lpp_normal_derivatives_no_coordinates.png", "floor.obj", false, "towards_plus_u.png", 1, 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(run(std::string("gv.LoadObject('") + c.mesh +
                  "', 3) gv.SetObjectSurfaceParamFloat(3, 0, 'Specularity', 0)"
                  "gv.SetObjectSurfaceParamFloat(3, 0, 'Bump', " +
                  std::to_string(c.bump) + ") gv.SetObjectSurfaceParamTex(3, 0, 'Bump', '" + c.map + "')"),
              "");
    gv::IGvSceneNodeExt* extension = gv::gvFindNodeExt(gv::existingObject(3));
    ASSERT_NE(extension, nullptr);
    if (!c.meshTangents) extension->setTangentMode(gv::EGVTM_NEVER);
    ASSERT_EQ(run("gv.UpdateObjectFromSurfaces(3)"
                  "gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 3, 3, 0) gv.SetObjectSurfaceEffect(3, 0, 3)"),
              "");
    irr::video::IImage* shot = frame(c.picture);
    ASSERT_NE(shot, nullptr);
    const int centre = at(shot, kSize / 2, kSize / 2), corner = at(shot, 8, 8);
    shot->drop();
    irr::core::vector3df toLight = -gv::gvWorldLight(gv::findLight(1)).Direction;
    toLight.normalize();
    const irr::core::vector3df normal =
        c.side == 0 ? irr::core::vector3df(0, 1, 0)
                    : growingU(gv::existingObject(3)) * (c.side * std::sin(tilt)) + irr::core::vector3df(0, std::cos(tilt), 0);
    EXPECT_NEAR(centre, fullyLit * std::max(0.f, normal.dotProduct(toLight)), 15);
    EXPECT_NEAR(corner, centre, 6) << "the tilt is not the same all over the floor";
    ASSERT_EQ(run("gv.DeleteObject(3)"), "");
  }
}

// A floor lit from below shows the light that passes through it by its translucency (which the
// normal buffer keeps in steps of 1/15); lit from above, translucency adds nothing.
TEST_F(LightPrePassOnOpenGL, TranslucencyLetsLightThroughABackLitFloor) {
  ASSERT_EQ(run("gv.SetObjectSurfaceParamFloat(1, 0, 'Specularity', 0)"), "");
  const double fullyLit = 0.8 * 255 * 3;
  const struct Case {
    const char* picture;
    int pitch;  // 90 shines down onto the floor, -90 up from below it
    float translucency;
    double light;
  } kCases[] = {
      {"lpp_translucent_none.png", -90, 0, 0},
      {"lpp_translucent_some.png", -90, 0.4f, 0.4},
      {"lpp_translucent_full.png", -90, 1, 1},
      {"lpp_translucent_lit_from_above.png", 90, 1, 1},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    ASSERT_EQ(run("gv.MakeLight(1) gv.SetDirectionalLight(1, " + std::to_string(c.pitch) +
                  ", 0, 0) gv.SetObjectSurfaceParamFloat(1, 0, 'Translucency', " + std::to_string(c.translucency) +
                  ") gv.LoadEffectForObjectSurface('shaders/Lpp.hlsl', 1, 1, 0) gv.SetObjectSurfaceEffect(1, 0, 1)"),
              "");
    irr::video::IImage* shot = frame(c.picture);
    ASSERT_NE(shot, nullptr);
    const int centre = at(shot, kSize / 2, kSize / 2);
    shot->drop();
    EXPECT_NEAR(centre, c.light * fullyLit, 12);
    ASSERT_EQ(run("gv.DeleteLight(1)"), "");
  }
}

// The second UV set: a floor whose second coordinates run the other way along u shows its
// colour texture (red on one half, green on the other) mirrored when the surface reads the
// colour through them.
TEST_F(LightPrePassOnOpenGL, TheSecondUVSetSelectsTheSecondCoordinates) {
  dir.write("uvfloor.obj", kTexturedFloor);
  writeImage(dir.file("halves.png"), 8, 8,
             [](irr::u32 x) { return x < 4 ? SColor(255, 255, 0, 0) : SColor(255, 0, 255, 0); });
  ASSERT_EQ(run("gv.HideObject(1) gv.LoadObject('uvfloor.obj', 3) gv.SetObjectSurfaceParamTex(3, 0, 'BaseColor', "
                "'halves.png') gv.SetObjectSurfaceParamFloat(3, 0, 'Luminosity', 1)"
                "gv.SetObjectSurfaceParamFloat(3, 0, 'Diffuse', 0) gv.SetObjectSurfaceParamFloat(3, 0, 'Specularity', 0)"),
            "");
  // The second coordinates run the other way along u: in two-coordinate vertices, or in the
  // binormals of tangent vertices (as the object's tangent conversion keeps them).
  auto* node = static_cast<irr::scene::IMeshSceneNode*>(gv::existingObject(3));
  irr::scene::IMesh* original = node->getMesh();
  original->grab();
  irr::scene::IMeshManipulator* manipulator = gvEngine().sceneManager->getMeshManipulator();
  const auto useMirroredSecondSet = [&](bool inTangentVertices) {
    irr::scene::IMesh* mesh = inTangentVertices ? manipulator->createMeshWithTangents(original)
                                                : manipulator->createMeshWith2TCoords(original);
    ASSERT_NE(mesh, nullptr);
    for (irr::u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
      irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
      for (irr::u32 v = 0; v < buffer->getVertexCount(); ++v) {
        const irr::core::vector2df mirrored(1 - buffer->getTCoords(v).X, buffer->getTCoords(v).Y);
        if (inTangentVertices) {
          auto& vertex = static_cast<irr::video::S3DVertexTangents*>(buffer->getVertices())[v];
          vertex.Binormal.X = mirrored.X;
          vertex.Binormal.Y = mirrored.Y;
        } else {
          static_cast<irr::video::S3DVertex2TCoords*>(buffer->getVertices())[v].TCoords2 = mirrored;
        }
      }
    }
    node->setMesh(mesh);
    mesh->drop();
  };
  // Where the first coordinates put the red half.
  const bool redOnTheRight = growingU(node).X < 0;
  const struct Case {
    const char* picture;
    bool tangentVertices;
    std::vector<const char*> macros;
    bool redRight;
  } kCases[] = {
      {"lpp_uv_first.png", false, {"USE_TEX_COLOR"}, redOnTheRight},
      {"lpp_uv_second.png", false, {"USE_TEX_COLOR", "USE_UV2", "USE_UV2_TEX_COLOR"}, !redOnTheRight},
      {"lpp_uv_second_in_binormals.png", true, {"USE_TEX_COLOR", "USE_UV2", "USE_UV2INTEX2", "USE_UV2_TEX_COLOR"},
       !redOnTheRight},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.picture);
    useMirroredSecondSet(c.tangentVertices);
    irr::core::array<gv::SShaderMacro> macros;
    for (const char* name : c.macros) macros.push_back({name, ""});
    const gv::CGvMacroList list(macros);
    gv::deleteEffect(3);
    ASSERT_EQ(gv::loadEffect("shaders/Lpp.hlsl", 3, irr::video::EMT_SOLID, list.get()), 0);
    ASSERT_EQ(run("gv.SetObjectSurfaceEffect(3, 0, 3)"), "");
    irr::video::IImage* shot = frame(c.picture);
    ASSERT_NE(shot, nullptr);
    const SColor left = shot->getPixel(kSize / 4, kSize / 2), right = shot->getPixel(kSize * 3 / 4, kSize / 2);
    shot->drop();
    const SColor& red = c.redRight ? right : left;
    const SColor& green = c.redRight ? left : right;
    EXPECT_GT(red.getRed(), 150u);
    EXPECT_LT(red.getGreen(), 20u);
    EXPECT_GT(green.getGreen(), 150u);
    EXPECT_LT(green.getRed(), 20u);
  }
  original->drop();
}

}  // namespace
