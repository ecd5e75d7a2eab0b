// Emitters on the OpenGL driver, under an X virtual frame buffer, drawn by the default
// particle effect in one instanced draw: sprites appear as particles are born and stop growing
// in number at the emitter's limit, additive sprites brighten where they overlap, and a hidden
// emitter draws nothing. The frames are kept beside the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "context/engine.h"
#include "core/log.h"
#include "entities/emitters.h"
#include "script/command.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

namespace {

using irr::video::SColor;

constexpr irr::u32 kWidth = 128, kHeight = 96;

class EmittersOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    for (const char* file : {"shaders/Particle.dae", "shaders/Particle.hlsl", "textures/GvDefaultParticle.png"}) {
      std::filesystem::create_directories(std::filesystem::path(dir.file(file)).parent_path());
      std::filesystem::copy_file(std::string(GAVO_SOURCE_DIR "/data/") + file, dir.file(file));
    }
    ASSERT_EQ(run("gv.Setup(" + std::to_string(kWidth) + ", " + std::to_string(kHeight) +
                  ") gv.ColorBackdrop(0xFF000000) gv.PositionCamera(0, 0, -10) gv.RotateCamera(0, 0, 0)"),
              "");
    gvEngine().device->getTimer()->stop();
  }

  // A frame at the engine time `timeMs`, kept as a picture; the picture is returned (drop it).
  irr::video::IImage* frame(irr::u32 timeMs, const std::string& picture) {
    gvEngine().device->getTimer()->setTime(timeMs);
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    EXPECT_EQ(run("gv.Sync() gv.ScreenShot('" + path + "')"), "");
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
  // Pixels brighter than the black backdrop.
  static int litPixels(irr::video::IImage* image) {
    int lit = 0;
    for (irr::u32 y = 0; y < kHeight; ++y)
      for (irr::u32 x = 0; x < kWidth; ++x) {
        const SColor c = image->getPixel(x, y);
        lit += c.getRed() + c.getGreen() + c.getBlue() > 24;
      }
    return lit;
  }
};

TEST_F(EmittersOnOpenGL, SpritesAppearAsParticlesAreBornAndStopAtTheLimit) {
  ASSERT_EQ(run("gv.MakeFxEmitterBox(1, '', 8, 6, 0) gv.SetFxEmitterDefaultEffect(1)"
                " gv.SetFxEmitterParticleSize(1, 0.3) gv.SetFxEmitterColor(1, 0xFFC040)"
                " gv.SetFxEmitterLifeTime(1, 100) gv.SetFxEmitterResistance(1, 0)"
                " gv.SetFxEmitterBirthRate(1, 40) gv.SetFxEmitterParticleLimit(1, 24)"),
            "");
  std::vector<int> lit;
  for (irr::u32 t = 1000; t <= 2600; t += 200) {
    irr::video::IImage* image = frame(t, "emitter_births_" + std::to_string(t) + ".png");
    ASSERT_NE(image, nullptr);
    lit.push_back(litPixels(image));
    image->drop();
  }
  // 1000: the first update births nothing; then 8 per 200 ms until 24 at 1600; then no change.
  EXPECT_EQ(lit[0], 0);
  EXPECT_GT(lit[1], 0);
  EXPECT_GT(lit[2], lit[1]);
  EXPECT_GT(lit[3], lit[2]);
  for (std::size_t i = 4; i < lit.size(); ++i) EXPECT_EQ(lit[i], lit[3]) << i;
  EXPECT_EQ(gv::findFxEmitter(1)->getEmitter()->getAliveCount(), 24u);
  EXPECT_EQ(static_cast<gv::CGvParticleSystemSceneNode*>(gv::findFxEmitter(1))->getDrawnCount(), 24u);

  // Hidden: nothing drawn (and the shared-pool emitter's particles are gone).
  ASSERT_EQ(run("gv.HideFxEmitter(1)"), "");
  irr::video::IImage* hidden = frame(2800, "emitter_hidden.png");
  ASSERT_NE(hidden, nullptr);
  EXPECT_EQ(litPixels(hidden), 0);
  hidden->drop();
}

TEST_F(EmittersOnOpenGL, AdditiveSpritesBrightenWhereTheyOverlap) {
  // Emitters of one particle each, at the same place: one, then two sprites over each other.
  for (int id : {1, 2})
    ASSERT_EQ(run("gv.MakeFxEmitterBox(" + std::to_string(id) + ", '', 0, 0, 0) gv.SetFxEmitterDefaultEffect(" +
                  std::to_string(id) + ") gv.SetFxEmitterParticleSize(" + std::to_string(id) +
                  ", 2) gv.SetFxEmitterColor(" + std::to_string(id) + ", 0x404040) gv.SetFxEmitterLifeTime(" +
                  std::to_string(id) + ", 100) gv.SetFxEmitterBirthRate(" + std::to_string(id) +
                  ", 10) gv.SetFxEmitterParticleLimit(" + std::to_string(id) + ", 1)"),
              "");
  ASSERT_EQ(run("gv.HideFxEmitter(2)"), "");
  irr::video::IImage* first = frame(1000, "emitter_one_init.png");
  first->drop();
  irr::video::IImage* one = frame(1200, "emitter_one.png");
  ASSERT_NE(one, nullptr);
  const SColor single = one->getPixel(kWidth / 2, kHeight / 2);
  one->drop();
  ASSERT_EQ(run("gv.ShowFxEmitter(2)"), "");
  frame(1400, "emitter_two_init.png")->drop();
  irr::video::IImage* two = frame(1600, "emitter_two.png");
  ASSERT_NE(two, nullptr);
  const SColor both = two->getPixel(kWidth / 2, kHeight / 2);
  two->drop();
  EXPECT_GT(single.getRed(), 40u);
  EXPECT_LT(single.getRed(), 90u);
  // Adding (ONE, ONE - source colour): 64 + 64 x (1 - 64/255) = 112.
  EXPECT_NEAR(both.getRed(), 112, 8);
  EXPECT_GT(both.getRed(), single.getRed() + 30);
}

// A colour gradient over the particle's age: red when born, blue two seconds later; the
// sprite's centre follows it.
TEST_F(EmittersOnOpenGL, SpritesTakeTheirGradientColourByAge) {
  ASSERT_EQ(run("gv.MakeFxEmitterBox(1, '', 0, 0, 0) gv.SetFxEmitterParticleSize(1, 2)"
                " gv.SetFxEmitterLifeTime(1, 100) gv.SetFxEmitterBirthRate(1, 10) gv.SetFxEmitterParticleLimit(1, 1)"),
            "");
  const float keys[] = {0, 1, 0, 0, 1, 2, 0, 0, 1, 1};
  ASSERT_EQ(gv::setFxEmitterGradient(1, gv::EGVEG_COLOR, 2, keys), 0);
  ASSERT_EQ(run("gv.SetFxEmitterDefaultEffect(1)"), "");  // built with the gradient's variant
  frame(1000, "emitter_gradient_start.png")->drop();
  struct Step {
    irr::u32 time;
    int red, blue;
  } steps[] = {{1100, 255, 0}, {2100, 128, 128}, {3100, 0, 255}, {5000, 0, 255}};
  for (const Step& step : steps) {
    const std::string picture = "emitter_gradient_" + std::to_string(step.time) + ".png";
    irr::video::IImage* image = frame(step.time, picture);
    ASSERT_NE(image, nullptr);
    const SColor centre = image->getPixel(kWidth / 2, kHeight / 2);
    image->drop();
    // Born at 1.1 s (the first update births nothing): ages 0, 1, 2 and 3.9 s.
    EXPECT_NEAR(centre.getRed(), step.red, 12) << picture;
    EXPECT_NEAR(centre.getBlue(), step.blue, 12) << picture;
  }
}

// A mesh keeps drawing in the frames after particles were drawn (the particle draw once left
// Irrlicht's vertex arrays so that later meshes vanished).
TEST_F(EmittersOnOpenGL, MeshesStillDrawInTheFramesAfterParticles) {
  dir.write("cube.obj",
            "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
            "f 1 3 2\nf 1 4 3\nf 5 6 7\nf 5 7 8\nf 1 2 6\nf 1 6 5\nf 4 8 7\nf 4 7 3\nf 1 5 8\nf 1 8 4\n"
            "f 2 3 7\nf 2 7 6\n");
  ASSERT_EQ(run("gv.ColorBackdrop(0xFF808080) gv.LoadObject('cube.obj', 1) gv.PositionObject(1, -3, 0, 0)"
                " gv.MakeFxEmitterBox(1, '', 0, 0, 0) gv.PositionFxEmitter(1, 3, 0, 0) gv.SetFxEmitterDefaultEffect(1)"
                " gv.SetFxEmitterLifeTime(1, 100) gv.SetFxEmitterBirthRate(1, 10) gv.SetFxEmitterParticleLimit(1, 1)"),
            "");
  auto darkPixels = [](irr::video::IImage* image) {
    int dark = 0;
    for (irr::u32 y = 0; y < kHeight; ++y)
      for (irr::u32 x = 0; x < kWidth; ++x) dark += image->getPixel(x, y).getRed() < 0x40;
    return dark;
  };
  std::vector<int> dark;
  for (irr::u32 t = 1000; t <= 2000; t += 250) {
    irr::video::IImage* image = frame(t, "emitter_and_mesh_" + std::to_string(t) + ".png");
    ASSERT_NE(image, nullptr);
    dark.push_back(darkPixels(image));
    image->drop();
  }
  EXPECT_EQ(gv::findFxEmitter(1)->getEmitter()->getAliveCount(), 1u);
  EXPECT_GT(dark.front(), 200);  // the unlit cube, dark on grey
  for (int d : dark) EXPECT_EQ(d, dark.front());
}

}  // namespace
