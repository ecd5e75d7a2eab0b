// Temporal anti-aliasing on the OpenGL driver: the blend of current frame and history by
// weight, a camera cut that takes the current frame alone, a slanted edge drawn with the
// eight-sample jitter that gains intermediate values approaching its true coverage and then
// settles, a panning camera whose history follows it only when reprojected, and the same
// on the screen through the light pre-pass renderer and the "Antialias" command.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/presented_frame.h"
#include "log_lines.h"
#include "renderer/post_antialias.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "support/gl_frame.h"
#include "support/render_stack.h"

namespace gv {
namespace {

using irr::video::ITexture;
using irr::video::SColor;

constexpr irr::u32 kSize = 64;
// The edge of the drawn half-plane: view-space y = kSlope x + kOffset (everything below is white).
constexpr f32 kSlope = 0.37f, kOffset = 0.05f;

std::string shaderFile(const char* name) { return std::string(GAVO_SOURCE_DIR) + "/data/shaders/" + name; }

// The render services and the shared render targets on one OpenGL device.
struct Fixture : test::RenderStack {
  std::unique_ptr<CGvRendererManager> renderers;
  ITexture* back[4] = {};
  ITexture* depth = nullptr;

  bool start(std::string& whyNot) {
    irr::IrrlichtDevice* opened = test::createOpenGLTestDevice(kSize, kSize, whyNot);
    if (!opened) return false;
    whyNot = "the render services";
    if (!RenderStack::build(opened)) return false;
    renderers = std::make_unique<CGvRendererManager>(device, scene.get());
    renderers->setServices(effects.get(), services.get(), scene.get(), ext.get());
    whyNot = "the shared render targets";
    if (!renderers->createRenderTargets(irr::video::ECF_A8R8G8B8, {kSize, kSize})) return false;
    const char* names[4] = {"BackRTT[0]", "BackRTT[1]", "BackRTT[2]", "BackRTT[3]"};
    for (int i = 0; i < 4; ++i) back[i] = driver->findTexture(names[i]);
    depth = driver->findTexture("DepthRTT");
    return true;
  }
  ~Fixture() { renderers.reset(); }

  SGvRendererServices rendererServices() {
    SGvRendererServices record;
    record.Device = device;
    record.Effects = effects.get();
    record.Render = services.get();
    record.Scene = scene.get();
    record.DriverExt = ext.get();
    record.LastFrame = renderers->getLastFrameInfo();
    return record;
  }
  void fill(ITexture* texture, SColor colour) { driver->setRenderTarget(texture, true, true, colour); }
  // The red channel, 0..1, rows from the top of the picture.
  std::vector<f32> red(ITexture* texture) {
    std::vector<f32> values;
    SGvLockRecord record;
    SGvTextureLock* lock = ext->lockTexture2D(texture, EGV_LOCK_READ_ONLY, 0, record);
    if (!lock) return values;
    for (irr::u32 row = 0; row < record.Height; ++row) {
      // Render targets hold their bottom row first.
      const irr::u32 y = record.Height - 1 - row;
      const auto* line = reinterpret_cast<const irr::u32*>(static_cast<const char*>(record.Bits) + y * record.Pitch);
      for (irr::u32 x = 0; x < record.Width; ++x) values.push_back(SColor(line[x]).getRed() / 255.f);
    }
    ext->unlock(lock);
    return values;
  }
};

TEST(PostAntialiasPixels, TheHistoryTakesTheWeightOfTheCurrentFrameOrAllOfItOnACut) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostAntialias antialias(f.rendererServices(), nullptr);
  ASSERT_TRUE(antialias.init(shaderFile("BlendAntialias.hlsl").c_str())) << f.effects->getLastError().c_str();

  const f32 current = 200 / 255.f, history = 40 / 255.f;
  struct Case {
    const char* what;
    f32 weightCode;
    s32 jitter;
    bool cut;
    f32 blended;  // expected in the history and the result
    bool resultIsSource;
  } cases[] = {
      {"code 0 with jitter 2", 0, 2, false, 0.25f * current + 0.75f * history, false},
      {"the same on a camera cut", 0, 2, true, current, true},
      {"code 5", 5, 0, false, 0.0625f * current + 0.9375f * history, false},
      {"code 1 takes the current frame", 1, 3, false, current, true},
  };
  for (const Case& c : cases) {
    f.driver->beginScene(false, false);
    f.fill(f.back[0], SColor(255, 200, 0, 0));
    f.fill(f.back[3], SColor(255, 40, 0, 0));
    f.fill(f.back[1], SColor(255, 0, 0, 0));
    SGvAntiAliasSettings settings;
    settings.Blending = 1;
    settings.BlendingWeight = c.weightCode;
    settings.Jitter = c.jitter;
    ITexture* result = antialias.render(settings, f.back[1], f.back[0], f.back[2], f.back[3], false, false, c.cut);
    f.driver->setRenderTarget(nullptr, false, false);
    f.driver->endScene();
    EXPECT_EQ(result, c.resultIsSource ? f.back[0] : f.back[1]) << c.what;
    const std::vector<f32> kept = f.red(f.back[3]), shown = f.red(result);
    ASSERT_EQ(kept.size(), kSize * kSize);
    ASSERT_EQ(shown.size(), kSize * kSize);
    EXPECT_NEAR(kept[kSize * kSize / 2 + 5], c.blended, 1.5f / 255) << c.what << ": history";
    EXPECT_NEAR(shown[7], c.blended, 1.5f / 255) << c.what << ": result";
    EXPECT_NEAR(f.red(f.back[0])[9], current, 0.5f / 255) << c.what << ": the source is left alone";
  }
}

TEST(PostAntialiasPixels, NeitherMorphologicalNorBlendingSaysNothingWasRendered) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostAntialias antialias(f.rendererServices(), nullptr);
  ASSERT_TRUE(antialias.init(shaderFile("BlendAntialias.hlsl").c_str()));
  test::LogLines log;
  SGvAntiAliasSettings settings;
  settings.Mode = 1;  // no morphological pass in this fixture
  EXPECT_EQ(antialias.render(settings, f.back[1], f.back[0], f.back[2], f.back[3], false, false, false), f.back[0]);
  EXPECT_EQ(log.count("CGvPostAntialias: nothing rendered"), 1);
}

TEST(PostAntialiasPixels, AMissingBlendFileIsNamed) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  test::LogLines log;
  CGvPostAntialias antialias(f.rendererServices(), nullptr);
  EXPECT_FALSE(antialias.init("NoSuchBlend.hlsl"));
  EXPECT_EQ(log.count("CGvPostAntialias failed to load NoSuchBlend.hlsl"), 1);
}

TEST(PostAntialiasPixels, AJitteredFrameMovesTheProjectionBySubPixelsAndRestoresIt) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  irr::core::matrix4 projection;
  projection.buildProjectionMatrixPerspectiveFovLH(1.f, 1.25f, 0.5f, 100.f);
  f.driver->setTransform(irr::video::ETS_PROJECTION, projection);
  const irr::core::vector3df point(1.5f, -0.7f, 9.f);
  auto ndcOf = [&f](const irr::core::vector3df& p) {
    f32 clip[4];
    f.driver->getTransform(irr::video::ETS_PROJECTION).transformVect(clip, p);
    return irr::core::vector2df(clip[0] / clip[3], clip[1] / clip[3]);
  };
  const irr::core::vector2df still = ndcOf(point);
  for (u32 frame = 0; frame < 3; ++frame) {
    const u32 counter = gvJitterFrameCounter();
    {
      CGvJitteredFrame jittered(f.driver, true, 3, {640, 480});
      EXPECT_EQ(gvJitterFrameCounter(), counter + 1);
      const irr::core::vector2df offset = gvJitterOffset(3, counter + 1);
      const irr::core::vector2df moved = ndcOf(point);
      EXPECT_NEAR(moved.X - still.X, offset.X * 2 / 640, 1e-6f) << "frame " << frame;
      EXPECT_NEAR(moved.Y - still.Y, offset.Y * 2 / 480, 1e-6f) << "frame " << frame;
      EXPECT_NE(gvFrameJitter(), irr::core::matrix4());
    }
    EXPECT_EQ(f.driver->getTransform(irr::video::ETS_PROJECTION), projection);
    EXPECT_EQ(gvFrameJitter(), irr::core::matrix4());
  }
  const u32 counter = gvJitterFrameCounter();
  {
    CGvJitteredFrame off(f.driver, false, 3, {640, 480});
    EXPECT_EQ(f.driver->getTransform(irr::video::ETS_PROJECTION), projection) << "jitter off";
  }
  EXPECT_EQ(gvJitterFrameCounter(), counter);
}

TEST(PostAntialiasPixels, TheAdvancedContextHasItOnlyWithSmaaAndNamesAMissingBlendFile) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  struct Case {
    bool smaa;
    const char* blendFile;
    bool built, antialias;
  } cases[] = {
      {false, "BlendAntialias.hlsl", true, false},
      {true, "BlendAntialias.hlsl", true, true},
      {false, "NoSuchBlend.hlsl", true, false},
      {true, "NoSuchBlend.hlsl", false, false},
  };
  for (const Case& c : cases) {
    SGvRendererFileList files;
    files.SmaaEnabled = c.smaa;
    for (const char* name : kRendererFileNames) files.Files.push_back(shaderFile(name).c_str());
    files.Files[EGVRF_BLEND_ANTIALIAS] = shaderFile(c.blendFile).c_str();
    test::LogLines log;
    IGvRendererCtx* ctx = f.renderers->createRendererCtxAdv(files);
    EXPECT_EQ(ctx != nullptr, c.built) << c.smaa << " " << c.blendFile;
    if (ctx) {
      EXPECT_EQ(static_cast<CGvRendererCtxAdv*>(ctx)->getAntialias() != nullptr, c.antialias) << c.smaa;
      ctx->drop();
    } else {
      const std::string failure = f.renderers->getLastFailure().c_str();
      EXPECT_NE(failure.find("CGvPostAntialias failed to load " + shaderFile(c.blendFile)), std::string::npos)
          << failure;
      EXPECT_EQ(log.count("CGvPostAntialias failed to load"), 1);
    }
  }
}

// The share of each pixel that lies below the edge, with the camera moved `cameraX` to the right.
std::vector<f32> coverage(f32 cameraX) {
  std::vector<f32> values;
  constexpr int kSub = 16;
  for (irr::u32 row = 0; row < kSize; ++row)
    for (irr::u32 column = 0; column < kSize; ++column) {
      int inside = 0;
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const f32 x = (column + (sx + 0.5f) / kSub) / kSize * 2 - 1 + cameraX;
          const f32 y = 1 - (row + (sy + 0.5f) / kSub) / kSize * 2;
          inside += y < kSlope * x + kOffset;
        }
      values.push_back(static_cast<f32>(inside) / (kSub * kSub));
    }
  return values;
}

// Frames of the half-plane below the edge, each with the eight-sample jitter, blended by the
// anti-aliasing; the camera moves `panPixels` to the right every frame.
struct EdgeFrames {
  Fixture& f;
  CGvPostAntialias& antialias;
  SGvAntiAliasSettings settings;
  f32 panPixels = 0;
  u32 frame = 0;

  std::vector<f32> next() {
    const f32 cameraX = cameraAt(frame);
    irr::core::matrix4 projection, view;
    projection.buildProjectionMatrixOrthoLH(2, 2, 0.5f, 10);
    view.setTranslation({-cameraX, 0, 0});
    f.driver->beginScene(false, false);
    f.driver->setTransform(irr::video::ETS_PROJECTION, projection);
    f.driver->setTransform(irr::video::ETS_VIEW, view);
    ITexture* result = nullptr;
    {
      CGvJitteredFrame jittered(f.driver, true, 3, {kSize, kSize});
      f.fill(f.depth, SColor(255, 255, 255, 255));  // everything at view depth 1
      draw(f.back[0]);
      result = antialias.render(settings, f.back[1], f.back[0], f.back[2], f.back[3], false, false, frame == 0);
    }
    f.driver->setRenderTarget(nullptr, false, false);
    f.renderers->getLastFrameInfo()->update();
    f.driver->endScene();
    ++frame;
    return f.red(result);
  }
  f32 cameraAt(u32 n) const { return n * panPixels * 2 / kSize; }
  void draw(ITexture* target) {
    f.fill(target, SColor(255, 0, 0, 0));
    irr::video::SMaterial material;
    material.Lighting = false;
    material.BackfaceCulling = false;
    material.ZBuffer = irr::video::ECFN_ALWAYS;
    material.ZWriteEnable = false;
    f.driver->setMaterial(material);
    f.driver->setTransform(irr::video::ETS_WORLD, irr::core::matrix4());
    const SColor white(255, 255, 255, 255);
    irr::video::S3DVertex corners[3] = {
        {-20, -20 * kSlope + kOffset, 1, 0, 0, -1, white, 0, 0},
        {20, 20 * kSlope + kOffset, 1, 0, 0, -1, white, 0, 0},
        {20, -60, 1, 0, 0, -1, white, 0, 0},
    };
    const irr::u16 indices[3] = {0, 1, 2};
    f.driver->drawIndexedTriangleList(corners, 3, indices, 1);
  }
};

bool intermediate(f32 value) { return value > 0.03f && value < 0.97f; }

// Mean distance from the true coverage over the pixels the edge crosses.
f32 edgeError(const std::vector<f32>& values, const std::vector<f32>& truth) {
  f32 sum = 0;
  int count = 0;
  for (std::size_t i = 0; i < truth.size(); ++i)
    if (truth[i] > 0.02f && truth[i] < 0.98f) sum += std::fabs(values[i] - truth[i]), ++count;
  return count ? sum / count : 1.f;
}

void writePicture(Fixture& f, const std::vector<f32>& values, const char* name) {
  irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {kSize, kSize});
  for (irr::u32 i = 0; i < values.size(); ++i) {
    const irr::u32 level = static_cast<irr::u32>(values[i] * 255 + 0.5f);
    image->setPixel(i % kSize, i / kSize, SColor(255, level, level, level));
  }
  f.driver->writeImageToFile(image, (std::string(GAVO_PICTURE_DIR) + "/" + name).c_str());
  image->drop();
}

TEST(PostAntialiasPixels, ASlantedEdgeWithEightSampleJitterConvergesAndSettles) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostAntialias antialias(f.rendererServices(), nullptr);
  ASSERT_TRUE(antialias.init(shaderFile("BlendAntialias.hlsl").c_str())) << f.effects->getLastError().c_str();
  const std::vector<f32> truth = coverage(0);
  int edgePixels = 0;
  for (f32 t : truth) edgePixels += t > 0.02f && t < 0.98f;
  ASSERT_GT(edgePixels, 50);

  for (s32 blending : {1, 2}) {
    SCOPED_TRACE(blending == 1 ? "plain blending" : "reprojected blending");
    SGvAntiAliasSettings settings;
    settings.Blending = blending;
    settings.Jitter = 3;  // eight samples, weight code 0: an eighth of each new frame
    EdgeFrames frames{f, antialias, settings};
    std::vector<std::vector<f32>> shown;
    for (int i = 0; i < 41; ++i) shown.push_back(frames.next());
    ASSERT_EQ(shown[0].size(), truth.size());

    // Pixels the edge cuts well inside: one sample each is all or nothing, eight are not.
    int hard = 0, soft = 0, halves = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) {
      hard += intermediate(shown[0][i]);
      if (truth[i] < 0.15f || truth[i] > 0.85f) continue;
      ++halves;
      soft += intermediate(shown[8][i]);
    }
    EXPECT_EQ(hard, 0) << "the cut frame is the raster alone: stair steps";
    EXPECT_GE(soft, halves * 9 / 10) << "after eight frames the cut pixels lie between";
    EXPECT_GT(edgeError(shown[0], truth), 0.15f) << "one jittered sample per pixel is far from the coverage";
    EXPECT_LT(edgeError(shown[24], truth), 0.08f) << "eight samples come close";
    f32 drift = 0;
    for (std::size_t i = 0; i < truth.size(); ++i) drift = std::max(drift, std::fabs(shown[40][i] - shown[32][i]));
    EXPECT_LT(drift, 0.06f) << "a period later the picture is the same";
    if (blending == 1) {
      writePicture(f, shown[0], "temporal_aa_cut_frame.png");
      writePicture(f, shown[40], "temporal_aa_converged.png");
    }
  }
}

TEST(PostAntialiasPixels, APanningCameraLeavesAGhostUnlessTheHistoryIsReprojected) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostAntialias antialias(f.rendererServices(), nullptr);
  ASSERT_TRUE(antialias.init(shaderFile("BlendAntialias.hlsl").c_str())) << f.effects->getLastError().c_str();
  struct Case {
    const char* what;
    s32 blending;
    s32 velocityLimitOn;
    f32 velocityLimit;
    bool ghost;
    bool converged;
  } cases[] = {
      {"plain", 1, 0, 0, true, false},
      {"reprojected", 2, 0, 0, false, true},
      {"reprojected, within the velocity limit", 2, 1, 4, false, true},
      {"reprojected, beyond the velocity limit", 2, 1, 0.25f, false, false},
  };
  for (const Case& c : cases) {
    SGvAntiAliasSettings settings;
    settings.Blending = c.blending;
    settings.Jitter = 3;
    settings.VelocityLimitOn = c.velocityLimitOn;
    settings.VelocityLimit = c.velocityLimit;
    EdgeFrames frames{f, antialias, settings, 1.f};
    std::vector<f32> shown;
    for (int i = 0; i < 24; ++i) shown = frames.next();
    const std::vector<f32> truth = coverage(frames.cameraAt(23));
    // Pixels well clear of the edge: three pixels in the edge's normal direction.
    int ghosts = 0;
    const f32 pixel = 2.f / kSize, normal = std::sqrt(1 + kSlope * kSlope);
    for (irr::u32 i = 0; i < truth.size(); ++i) {
      const f32 x = ((i % kSize) + 0.5f) * pixel - 1 + frames.cameraAt(23), y = 1 - ((i / kSize) + 0.5f) * pixel;
      if (std::fabs(y - kSlope * x - kOffset) / normal > 3 * pixel && std::fabs(shown[i] - truth[i]) > 0.1f) ++ghosts;
    }
    if (c.ghost) {
      EXPECT_GT(ghosts, 30) << c.what;
    } else {
      EXPECT_EQ(ghosts, 0) << c.what;
    }
    if (c.converged) {
      EXPECT_LT(edgeError(shown, truth), 0.1f) << c.what << ": the edge still converges";
    } else if (!c.ghost) {
      EXPECT_GT(edgeError(shown, truth), 0.15f) << c.what << ": moving pixels keep no history";
    }
    if (c.blending == 1) writePicture(f, shown, "temporal_aa_pan_plain.png");
    if (c.blending == 2 && !c.velocityLimitOn) writePicture(f, shown, "temporal_aa_pan_reprojected.png");
  }
}

// A white square turned 20 degrees in front of the camera, on the screen through a renderer
// of the advanced context with anti-aliasing: blending by an eighth, eight-sample jitter.
struct ScreenFrames {
  Fixture& f;
  IGvRendererCtx* ctx = nullptr;
  irr::scene::ICameraSceneNode* camera = nullptr;

  bool start(std::string& why) {
    SGvRendererFileList files;
    files.SmaaEnabled = true;
    for (const char* name : kRendererFileNames) files.Files.push_back(shaderFile(name).c_str());
    ctx = f.renderers->createRendererCtxAdv(files);
    why = f.renderers->getLastFailure().c_str();
    if (!ctx) return false;
    SGvAntiAliasSettings& settings = static_cast<CGvRendererCtxAdv*>(ctx)->getAntiAliasSettings();
    settings.Blending = 1;
    settings.Jitter = 3;
    irr::scene::ISceneManager* smgr = f.device->getSceneManager();
    camera = smgr->addCameraSceneNode(nullptr, {0, 0, -5}, {0, 0, 0});
    irr::scene::IMesh* plane = smgr->getGeometryCreator()->createPlaneMesh({3, 3});
    irr::scene::IMeshSceneNode* square = smgr->addMeshSceneNode(plane, nullptr, -1, {0, 0, 0}, {-90, 0, 20});
    plane->drop();
    square->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    square->setMaterialFlag(irr::video::EMF_BACK_FACE_CULLING, false);
    return true;
  }
  ~ScreenFrames() {
    f.device->getSceneManager()->clear();
    if (ctx) ctx->drop();
  }
  // Pixels of one frame: between background and square, and white (the square itself).
  struct Counts {
    int between = 0, white = 0;
  };
  // Frames through the renderer, counted; the last one written to `picture` when given.
  std::vector<Counts> run(IGvRenderer* renderer, int count, const char* picture = nullptr) {
    std::vector<Counts> frames;
    for (int i = 0; i < count; ++i) {
      f.driver->beginScene(true, true, SColor(255, 0, 0, 0));
      EXPECT_TRUE(renderer->render(nullptr));
      engine::PresentedFrame presented;
      presented.keep(f.driver);
      f.driver->endScene();
      irr::video::IImage* shot = presented.createImage(f.driver);
      presented.release();
      f.renderers->getLastFrameInfo()->update();
      if (!shot) return frames;
      Counts counts;
      for (irr::u32 y = 0; y < kSize; ++y)
        for (irr::u32 x = 0; x < kSize; ++x) {
          const f32 value = shot->getPixel(x, y).getRed() / 255.f;
          counts.between += intermediate(value);
          counts.white += value >= 0.97f;
        }
      if (picture && i == count - 1)
        f.driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/" + picture).c_str());
      shot->drop();
      frames.push_back(counts);
    }
    return frames;
  }
};

TEST(PostAntialiasPixels, TheLightPrePassBlendsJitteredFramesOnTheScreenAtEitherLocation) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  ScreenFrames screen{f};
  ASSERT_TRUE(screen.start(whyNot)) << whyNot;
  auto* ctx = static_cast<CGvRendererCtxAdv*>(screen.ctx);
  ASSERT_NE(ctx->getAntialias(), nullptr) << "SMAA enabled: the anti-aliasing is there";
  IGvRenderer* renderer = f.renderers->createRendererLpp(ctx, {"Lpp.hlsl", "Forward.hlsl"});
  ASSERT_NE(renderer, nullptr);
  struct Case {
    irr::s32 location;
    irr::s32 blending;
    bool smooth;
  } cases[] = {{1, 1, true}, {2, 1, true}, {1, 0, false}};
  for (const Case& c : cases) {
    ctx->getSettings().AaLocation = c.location;
    ctx->getAntiAliasSettings().Blending = c.blending;
    f.renderers->getLastFrameInfo()->setRestart();
    const std::vector<ScreenFrames::Counts> frames =
        screen.run(renderer, 12, c.location == 2 ? "temporal_aa_light_prepass.png" : nullptr);
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_GT(frames[0].white, 600) << "location " << c.location << ": the square is there";
    EXPECT_EQ(frames[0].between, 0) << "location " << c.location << ": the first frame is a cut";
    if (c.smooth) {
      EXPECT_GT(frames[11].between, 60) << "location " << c.location << ": the square's edges are smoothed";
    } else {
      EXPECT_EQ(frames[11].between, 0) << "no blending: every frame is its own raster";
    }
  }
  // A camera that jumps cuts: that frame shows its own raster, and blending starts again.
  ctx->getSettings().AaLocation = 1;
  ctx->getAntiAliasSettings().Blending = 1;
  ASSERT_GT(screen.run(renderer, 12).back().between, 60);
  screen.camera->setPosition({0.3f, 0, -7});
  screen.camera->setTarget({0.3f, 0, 0});
  const std::vector<ScreenFrames::Counts> afterJump = screen.run(renderer, 12);
  ASSERT_EQ(afterJump.size(), 12u);
  EXPECT_GT(afterJump[0].white, 300);
  EXPECT_EQ(afterJump[0].between, 0) << "the frame after the jump is not blended with the old view";
  EXPECT_GT(afterJump[11].between, 40);
  renderer->drop();
}

TEST(PostAntialiasPixels, TheAntialiasCommandBlendsJitteredFramesOntoTheDisplay) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  ScreenFrames screen{f};
  ASSERT_TRUE(screen.start(whyNot)) << whyNot;
  f.renderers->setCmdsServices(f.ext.get(), f.scene.get(), f.services.get());
  auto connect = [](const char* name, const char* texture) { return SGvCommandConnect{name, texture}; };
  auto integer = [](const char* name, irr::s32 value) {
    SGvCommandParameter parameter;
    parameter.Name = name;
    parameter.Integer = value;
    return parameter;
  };
  struct Case {
    const char* source;
    bool smooth;
    int errors;  // frames that say the source must be a ring
    irr::s32 when;
  } cases[] = {{"BackRTT[0-1]", true, 0, 0}, {"BackRTT[0]", false, 12, 0}, {"BackRTT[0-1]", false, 0, 2}};
  static_cast<CGvRendererCtxAdv*>(screen.ctx)->getSettings().AaLocation = 1;
  for (const Case& c : cases) {
    const std::vector<SGvRenderCommand> commands = {
        {"clear", "Clear", {}, {connect("Color0", c.source)}, {integer("ClearTarget", 1), integer("ClearZBuffer", 1)}},
        {"scene", "Render Objects", {}, {connect("Color0", c.source)}, {integer("RenderList", 1)}},
        {"aa", "Antialias", {connect("Source", c.source), connect("Work", "BackRTT[2]"), connect("History", "BackRTT[3]")},
         {connect("Color0", "Display")}, {integer("When", c.when)}},
    };
    IGvRenderer* renderer = f.renderers->createRendererCmds(screen.ctx, {"Lpp.hlsl", "Forward.hlsl", commands});
    ASSERT_NE(renderer, nullptr) << c.source;
    test::LogLines log;
    f.renderers->getLastFrameInfo()->setRestart();
    const std::vector<ScreenFrames::Counts> frames = screen.run(renderer, 12, c.smooth ? "temporal_aa_command.png" : nullptr);
    ASSERT_EQ(frames.size(), 12u);
    EXPECT_GT(frames[11].white, 600) << c.source << ": the square is there";
    EXPECT_EQ(frames[0].between, 0) << c.source;
    if (c.smooth) {
      EXPECT_GT(frames[11].between, 60) << c.source;
    } else {
      EXPECT_EQ(frames[11].between, 0) << c.source << ": the source shown as it is";
    }
    EXPECT_EQ(log.count("Use flipflop texture([]) as input when output is Display"), c.errors) << c.source;
    renderer->drop();
  }
}

}  // namespace
}  // namespace gv
