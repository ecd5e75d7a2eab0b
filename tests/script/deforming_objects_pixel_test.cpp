// Point-cache and morph objects on the OpenGL driver, under an X virtual frame buffer: each is
// drawn where its cache frame or its morph weights put it, at the screen position of the
// points computed from the cache and the targets, and moves when the frame or weights change.
#include "script/command.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "engine/presented_frame.h"
#include "entities/objects.h"
#include "scene/gf_test_util.h"
#include "scene/gmdd_encode.h"
#include "support/gl_frame.h"
#include "support/lua_run.h"
#include "support/script_gl_fixture.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using irr::video::SColor;
using gv::test::Bytes;

const SColor kBackdrop(255, 0x00, 0x11, 0x22);
const SColor kOrange(255, 255, 128, 0);
constexpr float kHalf = 0.8f;  // half the side of the quads

// A square of side 2 kHalf around (x, y, 0) in the engine's space (the .obj reader turns x
// around), seen from the front by a camera on the -z side.
std::string quadObj(float x, float y) {
  std::ostringstream text;
  const float corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
  for (const auto& c : corners) text << "v " << -(x + c[0]) << ' ' << y + c[1] << " 0\n";
  text << "f 1 2 3\nf 1 3 4\nf 3 2 1\nf 4 3 1\n";
  return text.str();
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The quad's four corners moved to centre (x, y) in each frame.
std::string cacheFile(const std::vector<std::pair<float, float>>& centres) {
  SGvPointCache cache;
  cache.pointCount = 4;
  const float corners[4][2] = {{-kHalf, -kHalf}, {kHalf, -kHalf}, {kHalf, kHalf}, {-kHalf, kHalf}};
  for (const auto& [x, y] : centres) {
    cache.times.push_back(static_cast<float>(cache.times.size()));
    for (const auto& c : corners) cache.positions.insert(cache.positions.end(), {x + c[0], y + c[1], 0});
  }
  std::vector<std::uint8_t> out;
  std::string error;
  EXPECT_TRUE(gvGMDDEncode(cache, SGvGMDDEncodeOptions{}, out, error)) << error;
  return std::string(out.begin(), out.end());
}

Bytes identityLookup() {
  using namespace gv::test;
  return chunk("FORM", textBytes("GPNT") + bigEndian(4) + bigEndian(0) + bigEndian(1) + bigEndian(2) + bigEndian(3));
}

// One morph moving all four points by (dx, 0, 0).
Bytes slideMorph(float dx) {
  using namespace gv::test;
  Bytes map = bigEndian(4);
  for (std::uint32_t p = 0; p < 4; ++p) map = map + bigEndian(p);
  for (int p = 0; p < 4; ++p) map = map + floatWord(dx) + floatWord(0) + floatWord(0);
  for (int p = 0; p < 4; ++p) map = map + floatWord(0) + floatWord(0) + floatWord(0);
  const Bytes morph = chunk("VMOR", chunk("NAME", textBytes("slide") + Bytes{0}) + chunk("MMAP", map));
  return chunk("FORM", textBytes("GMOR") + bigEndian(1) + bigEndian(4) + morph);
}

class DeformingObjectsOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    setGlobalString("tinted", GAVO_SOURCE_DIR "/data/shaders/tinted_texture.fx");
  }
  // The colour the last frame shows at the screen position of (x, y, 0).
  static SColor at(irr::video::IImage* shot, lua_State* L, float x, float y) {
    std::ostringstream code;
    code << "return gv.PositionToScreen(" << x << ", " << y << ", 0)";
    EXPECT_EQ(luaL_dostring(L, code.str().c_str()), 0);
    const int sx = static_cast<int>(lua_tointeger(L, -2)), sy = static_cast<int>(lua_tointeger(L, -1));
    lua_pop(L, 2);
    return shot->getPixel(static_cast<irr::u32>(sx), static_cast<irr::u32>(sy));
  }
  static bool near(SColor a, SColor b) {
    return std::abs(int(a.getRed()) - int(b.getRed())) <= 3 && std::abs(int(a.getGreen()) - int(b.getGreen())) <= 3 &&
           std::abs(int(a.getBlue()) - int(b.getBlue())) <= 3;
  }

  // Inside the square in the middle most pixels carry a point; outside it none does.
  static void expectPointsOnTheSquare(irr::video::IImage* shot, const char* picture) {
    int inside = 0, outside = 0;
    for (irr::u32 y = 0; y < 96; ++y)
      for (irr::u32 x = 0; x < 128; ++x) {
        const bool in = std::abs(int(x) - 64) < 8 && std::abs(int(y) - 48) < 8;
        const bool lit = near(shot->getPixel(x, y), kOrange);
        if (in) inside += lit;
        else if (std::abs(int(x) - 64) > 12 || std::abs(int(y) - 48) > 12) outside += lit;
      }
    EXPECT_GT(inside, 15 * 15 / 2) << picture;
    EXPECT_EQ(outside, 0) << picture;
  }
};

TEST_F(DeformingObjectsOnOpenGL, CacheFramesAndMorphWeightsMoveTheObjectsWhereTheirPointsSay) {
  ASSERT_EQ(run("gv.Setup(128, 96) gv.PositionCamera(0, 0, -6) gv.SetCameraFOV(90)"), "");
  irr::video::IImage* white = gvEngine().driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  white->fill(SColor(255, 255, 255, 255));
  ASSERT_TRUE(gvEngine().driver->writeImageToFile(white, dir.file("white.png").c_str()));
  white->drop();
  // The point cache carries its quad from the upper left (frame 0) to the upper right (frame 1).
  dir.write("cached.obj", quadObj(-2, 1.5f));
  dir.write("cached.gpnts", text(identityLookup()));
  dir.write("cached.gmdd", cacheFile({{-2, 1.5f}, {2, 1.5f}}));
  ASSERT_EQ(gv::loadObjectAsMDD("cached.obj", 1, "cached.gmdd"), 0) << gvLogLastError(nullptr);
  // The morph slides its quad from the lower left to the lower right.
  dir.write("morphed.obj", quadObj(-2, -1.5f));
  dir.write("morphed.gmorph", text(slideMorph(4)));
  ASSERT_EQ(run("gv.LoadObject('morphed.obj', 2)"), "");
  ASSERT_EQ(run("gv.LoadEffect(tinted, 1) gv.SetEffectTexture(1, 'ColorMap', 'white.png')"
                "gv.SetEffectConstantFloat(1, 'Pulse', 0) gv.SetEffectConstantFloatN(1, 'Tint', 1, 0.5, 0, 1)"
                "gv.SetObjectSurfaceEffect(1, 0, 1) gv.SetObjectSurfaceEffect(2, 0, 1)"),
            "");
  ASSERT_EQ(gv::test::evalLua(L, "gv.TotalObjectFrames(1) .. ',' .. gv.GetObjectMorphCount(2)"), "2,1");

  struct Step {
    const char* code;
    const char* picture;
    float cachedX, morphedX;  // where the quads' centres must be
  } steps[] = {
      {"gv.SetObjectFrame(1, 0) gv.SetObjectMorph(2, {1}, {0})", "deforming_first.png", -2, -2},
      {"gv.SetObjectFrame(1, 1) gv.SetObjectMorph(2, {1}, {1})", "deforming_last.png", 2, 2},
      {"gv.SetObjectFrame(1, 0.5) gv.SetObjectMorph(2, {1}, {0.5})", "deforming_between.png", 0, 0},
  };
  for (const Step& step : steps) {
    ASSERT_EQ(run(step.code), "") << step.picture;
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + step.picture;
    ASSERT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
    irr::video::IImage* shot = gvEngine().driver->createImageFromFile(path.c_str());
    ASSERT_NE(shot, nullptr);
    for (float x : {-2.0f, 0.0f, 2.0f}) {
      EXPECT_TRUE(near(at(shot, L, x, 1.5f), x == step.cachedX ? kOrange : kBackdrop))
          << step.picture << " cached quad at x " << x;
      EXPECT_TRUE(near(at(shot, L, x, -1.5f), x == step.morphedX ? kOrange : kBackdrop))
          << step.picture << " morphed quad at x " << x;
    }
    shot->drop();
  }
}

TEST_F(DeformingObjectsOnOpenGL, APointCloudCoversItsMeshsSurfaceWithPoints) {
  ASSERT_EQ(run("gv.Setup(128, 96) gv.PositionCamera(0, 0, -6) gv.SetCameraFOV(90)"), "");
  irr::video::IImage* white = gvEngine().driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  white->fill(SColor(255, 255, 255, 255));
  ASSERT_TRUE(gvEngine().driver->writeImageToFile(white, dir.file("white.png").c_str()));
  white->drop();
  dir.write("square.obj", quadObj(0, 0));
  ASSERT_EQ(gv::loadObjectAsPointCloud("square.obj", 1, 3000), 0);
  ASSERT_EQ(run("gv.LoadEffect(tinted, 1) gv.SetEffectTexture(1, 'ColorMap', 'white.png')"
                "gv.SetEffectConstantFloat(1, 'Pulse', 0) gv.SetEffectConstantFloatN(1, 'Tint', 1, 0.5, 0, 1)"
                "gv.SetObjectSurfaceEffect(1, 0, 1)"),
            "");
  const std::string path = std::string(GAVO_PICTURE_DIR) + "/point_cloud.png";
  ASSERT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
  irr::video::IImage* shot = gvEngine().driver->createImageFromFile(path.c_str());
  ASSERT_NE(shot, nullptr);
  expectPointsOnTheSquare(shot, "point_cloud.png");
  shot->drop();

  // Renderers that draw the frame's node lists themselves draw the cloud's points too.
  irr::video::IVideoDriver* driver = gvEngine().driver;
  gv::IGvSceneManager* lists = gvManager()->getSceneManager();
  driver->beginScene(true, true, kBackdrop);
  lists->prepareFrame();
  EXPECT_EQ(lists->renderNodeList(lists->getSolidList(), irr::scene::ESNRP_SOLID), 1u);
  lists->cleanUpFrame();
  gv::engine::PresentedFrame presented;
  presented.keep(driver);
  driver->endScene();
  irr::video::IImage* listed = presented.createImage(driver);
  presented.release();
  ASSERT_NE(listed, nullptr);
  driver->writeImageToFile(listed, (std::string(GAVO_PICTURE_DIR) + "/point_cloud_listed.png").c_str());
  expectPointsOnTheSquare(listed, "point_cloud_listed.png");
  listed->drop();
}

TEST_F(DeformingObjectsOnOpenGL, AMorphObjectWithSolidAndTransparentSurfacesJoinsBothFrameLists) {
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  dir.write("two.mtl", "newmtl a\nKd 1 0 0\nnewmtl b\nKd 0 1 0\n");
  dir.write("two.obj", "mtllib two.mtl\n" + quadObj(0, 0).substr(0, quadObj(0, 0).find('f')) +
                           "usemtl a\nf 1 2 3\nusemtl b\nf 1 3 4\n");
  dir.write("two.gmorph", text(slideMorph(1)));
  ASSERT_EQ(run("gv.LoadObject('two.obj', 1)"), "");
  irr::scene::ISceneNode* node = gv::existingObject(1);
  ASSERT_EQ(node->getType(), gv::kGvMorphNodeType);
  ASSERT_EQ(node->getMaterialCount(), 2u);
  node->getMaterial(1).MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
  gv::IGvSceneManager* lists = gvManager()->getSceneManager();
  lists->prepareFrame();
  const std::vector<irr::scene::ISceneNode*> just{node};
  EXPECT_EQ(lists->getSolidList(), just);
  EXPECT_EQ(lists->getTransparentList(), just);
  lists->cleanUpFrame();
}

}  // namespace
