// Morphological anti-aliasing on the OpenGL driver: slanted edges drawn without any
// anti-aliasing get intermediate values along them that approach each pixel's true coverage,
// straight edges and flat areas stay as they were, and a missing part leaves it off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "log_lines.h"
#include "engine/presented_frame.h"
#include "renderer/post_smaa.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "support/gl_frame.h"
#include "support/render_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::ITexture;

constexpr irr::u32 kSize = 64;

// Object (grey Edge.w) where Edge.x * x + Edge.y * y + Edge.z > 0 at a pixel's centre, in
// target pixels of texture space; background black. No anti-aliasing at all.
const char* const kHalfPlane =
    "/*\n[GAVO_BEGIN]\n// float4 Edge : 0, 0, 0, 0 : pixel\n// float2 Size : 1, 1 : pixel\n[GAVO_END]\n*/\n"
    "float4 Edge;\nfloat2 Size;\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  float2 p = float2(uv.x, 1 - uv.y) * Size;\n"
    "  return dot(Edge.xy, p) + Edge.z > 0 ? float4(Edge.www, 1) : float4(0, 0, 0, 1);\n"
    "}\n";

// Linear to display encoding, standing in for the engine's gamma pass.
const char* const kGamma =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "sampler2D Source : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  float4 c = tex2D(Source, float2(uv.x, 1 - uv.y)); return float4(pow(c.rgb, 1 / 2.2), c.a);\n"
    "}\n";

// Grey values of a picture, row 0 at texture coordinate 0.
using Picture = std::vector<std::vector<float>>;

struct Fixture : test::RenderStack {
  test::TempDir dir;
  SGvRendererFileList files;
  ITexture* source = nullptr;
  ITexture* target = nullptr;
  ITexture* work = nullptr;
  IGvEffect* halfPlane = nullptr;

  // The engine's screen targets are half floats; the readable ones here are 8-bit.
  bool start(std::string& whyNot, irr::video::ECOLOR_FORMAT format = irr::video::ECF_A8R8G8B8) {
    irr::IrrlichtDevice* opened = test::createOpenGLTestDevice(kSize, kSize, whyNot);
    if (!opened || !build(opened)) return false;
    files.SmaaEnabled = true;
    for (const char* name : kRendererFileNames) files.Files.push_back((std::string(GAVO_SHADER_DIR) + "/" + name).c_str());
    files.Files[EGVRF_GAMMA] = dir.write("gamma.hlsl", kGamma).c_str();
    for (ITexture** texture : {&source, &target, &work})
      *texture = driver->addRenderTargetTexture({kSize, kSize}, "smaa target", format);
    halfPlane = effects->createEffect(dir.write("half_plane.fx", kHalfPlane).c_str(), -1, nullptr, nullptr);
    return source && target && work && halfPlane;
  }
  ~Fixture() {
    if (halfPlane) halfPlane->drop();
    gvLogReset();
  }

  void drawHalfPlane(const f32 (&edge)[3], ITexture* into, f32 object = 1) {
    const f32 values[4] = {edge[0], edge[1], edge[2], object};
    const f32 size[2] = {kSize, kSize};
    halfPlane->setFloatsByName("Edge", values, 4);
    halfPlane->setFloatsByName("Size", size, 2);
    driver->setRenderTarget(into, true, true, irr::video::SColor(255, 0, 0, 0));
    services->drawQuad(halfPlane, 0, 0, nullptr);
  }

  Picture read(ITexture* texture) {
    SGvLockRecord record;
    SGvTextureLock* lock = ext->lockTexture2D(texture, EGV_LOCK_READ_ONLY, 0, record);
    Picture picture(kSize, std::vector<float>(kSize, -1));
    if (!lock) return picture;
    for (irr::u32 y = 0; y < kSize; ++y)
      for (irr::u32 x = 0; x < kSize; ++x)
        picture[y][x] = static_cast<const irr::u8*>(record.Bits)[y * record.Pitch + 4 * x + 1] / 255.f;
    ext->unlock(lock);
    return picture;
  }
};

// Writes pictures side by side, each pixel 4 x 4, row 0 at the top, for a look.
void writePictures(irr::video::IVideoDriver* driver, const std::vector<const Picture*>& pictures, const char* name) {
  const irr::u32 scale = 4, width = kSize * scale;
  irr::video::IImage* image =
      driver->createImage(irr::video::ECF_A8R8G8B8, {width * static_cast<irr::u32>(pictures.size()), width});
  for (std::size_t i = 0; i < pictures.size(); ++i)
    for (irr::u32 y = 0; y < width; ++y)
      for (irr::u32 x = 0; x < width; ++x) {
        const irr::u32 grey = static_cast<irr::u32>((*pictures[i])[y / scale][x / scale] * 255 + 0.5f);
        image->setPixel(static_cast<irr::u32>(i) * width + x, y, irr::video::SColor(255, grey, grey, grey));
      }
  driver->writeImageToFile(image, (std::string(GAVO_PICTURE_DIR) + "/" + name).c_str());
  image->drop();
}

// The frame's green channel, its bottom row first as the targets hold it.
Picture frameOf(irr::video::IVideoDriver* driver, const engine::PresentedFrame& presented) {
  Picture picture(kSize, std::vector<float>(kSize, -1));
  irr::video::IImage* shot = presented.createImage(driver);
  if (!shot) return picture;
  for (irr::u32 y = 0; y < kSize; ++y)
    for (irr::u32 x = 0; x < kSize; ++x) picture[y][x] = shot->getPixel(x, kSize - 1 - y).getGreen() / 255.f;
  shot->drop();
  return picture;
}

// The fraction of the pixel inside the half-plane, from 16 x 16 samples.
float coverage(const f32 (&edge)[3], irr::u32 x, irr::u32 y) {
  int inside = 0;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i)
      inside += edge[0] * (x + (i + 0.5f) / 16) + edge[1] * (y + (j + 0.5f) / 16) + edge[2] > 0;
  return inside / 256.f;
}

// Neighbouring pixels (along the axis that crosses the edge more steeply) that go from
// background straight to object, or back, with nothing in between.
int hardSteps(const Picture& p, bool acrossRows) {
  int steps = 0;
  for (irr::u32 a = 0; a < kSize; ++a)
    for (irr::u32 b = 0; b + 1 < kSize; ++b) {
      const float v0 = acrossRows ? p[b][a] : p[a][b], v1 = acrossRows ? p[b + 1][a] : p[a][b + 1];
      steps += std::fabs(v1 - v0) > 0.97f;
    }
  return steps;
}

struct EdgeCase {
  const char* name;
  f32 edge[3];
  bool acrossRows;  // the edge runs closer to horizontal
};

const EdgeCase kSlanted[] = {
    {"shallow, object below", {-0.3f, 1, -20}, true},
    {"shallow, object above, falling", {-0.25f, -1, 45}, true},
    {"steep, object right", {1, -0.3f, -20}, false},
    {"steep, object left, other slope", {-1, -0.35f, 50}, false},
    {"runs longer than the search", {-0.025f, 1, -30.3f}, true},
};

TEST(PostSmaaPixels, SlantedEdgesLoseTheirStairStepsAndApproachCoverage) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostSMAA smaa(f.driver, f.ext.get(), f.services.get());
  ASSERT_TRUE(smaa.init(f.effects.get(), f.files)) << f.effects->getLastError().c_str();

  for (const EdgeCase& c : kSlanted) {
    SCOPED_TRACE(c.name);
    f.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    f.drawHalfPlane(c.edge, f.source);
    EXPECT_TRUE(smaa.render(f.target, f.source, f.work, false, false));
    f.driver->setRenderTarget(nullptr, false, false);
    f.driver->endScene();
    const Picture before = f.read(f.source), after = f.read(f.target);

    double errorBefore = 0, errorAfter = 0;
    int changedAway = 0;
    for (irr::u32 y = 0; y < kSize; ++y)
      for (irr::u32 x = 0; x < kSize; ++x) {
        const float truth = coverage(c.edge, x, y);
        const bool centreInside = c.edge[0] * (x + 0.5f) + c.edge[1] * (y + 0.5f) + c.edge[2] > 0;
        ASSERT_EQ(before[y][x], centreInside ? 1.f : 0.f) << "the source is aliased: " << x << "," << y;
        errorBefore += std::fabs(before[y][x] - truth);
        errorAfter += std::fabs(after[y][x] - truth);
        if ((truth == 0 || truth == 1) && std::fabs(after[y][x] - truth) > 0.5f / 255) ++changedAway;
      }
    const int stepsBefore = hardSteps(before, c.acrossRows), stepsAfter = hardSteps(after, c.acrossRows);
    writePictures(f.driver, {&before, &after}, (std::string("smaa_") + std::to_string(&c - kSlanted) + ".png").c_str());
    std::printf("%s: hard steps %d -> %d, coverage error %.1f -> %.1f\n", c.name, stepsBefore, stepsAfter,
                errorBefore, errorAfter);
    EXPECT_GE(stepsBefore, 60);
    EXPECT_LT(stepsAfter, stepsBefore / 4) << "hard steps " << stepsBefore << " -> " << stepsAfter;
    EXPECT_LT(errorAfter, errorBefore * 0.5) << "coverage error " << errorBefore << " -> " << errorAfter;
    EXPECT_LT(changedAway, 8) << "pixels far from the edge changed";
  }
}

TEST(PostSmaaPixels, StraightEdgesAndFlatAreasStayAsTheyWere) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostSMAA smaa(f.driver, f.ext.get(), f.services.get());
  ASSERT_TRUE(smaa.init(f.effects.get(), f.files));
  const f32 straight[][3] = {{0, 1, -31.5f}, {-1, 0, 20.5f}, {0, 0, 1}};
  for (const auto& edge : straight) {
    for (bool linear : {false, true}) {
      f.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
      f.drawHalfPlane(edge, f.source);
      EXPECT_TRUE(smaa.render(f.target, f.source, f.work, false, linear));
      f.driver->setRenderTarget(nullptr, false, false);
      f.driver->endScene();
      EXPECT_EQ(f.read(f.target), f.read(f.source)) << edge[0] << " " << edge[1] << " linear " << linear;
    }
  }
}

// A dark grey of 0.05 on black steps by less than the edge threshold, but by 0.26 once
// encoded for display: only a source marked linear is anti-aliased, and the blend stays
// within the linear values.
TEST(PostSmaaPixels, LinearSourceIsEncodedForEdgesAndBlendedAsItIs) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvPostSMAA smaa(f.driver, f.ext.get(), f.services.get());
  ASSERT_TRUE(smaa.init(f.effects.get(), f.files));
  const EdgeCase& c = kSlanted[0];
  for (bool linear : {false, true}) {
    f.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    f.drawHalfPlane(c.edge, f.source, 0.05f);
    EXPECT_TRUE(smaa.render(f.target, f.source, f.work, false, linear));
    f.driver->setRenderTarget(nullptr, false, false);
    f.driver->endScene();
    const Picture before = f.read(f.source), after = f.read(f.target);
    int between = 0;
    float highest = 0;
    for (irr::u32 y = 0; y < kSize; ++y)
      for (irr::u32 x = 0; x < kSize; ++x) {
        between += after[y][x] > 0.5f / 255 && after[y][x] < before[y][x] - 0.5f / 255;
        between += after[y][x] > before[y][x] + 0.5f / 255;
        highest = std::max(highest, after[y][x]);
      }
    if (linear)
      EXPECT_GE(between, 32) << "pixels blended along the edge";
    else
      EXPECT_EQ(after, before) << "no edge seen in the linear values";
    EXPECT_LE(highest, before[kSize - 1][0]) << "blends stay between the source's values";
  }
}

// Straight to the display: the frame shows the same picture as the target would hold, with
// the target's last row at the top (targets hold their bottom row first); and on half-float
// targets, as the engine's, the stair steps go as well.
TEST(PostSmaaPixels, ToTheDisplayTheFrameShowsWhatTheTargetWouldHold) {
  const EdgeCase& c = kSlanted[2];
  for (irr::video::ECOLOR_FORMAT format : {irr::video::ECF_A8R8G8B8, irr::video::ECF_A16B16G16R16F}) {
    SCOPED_TRACE(format);
    Fixture f;
    std::string whyNot;
    if (!f.start(whyNot, format)) GTEST_SKIP() << whyNot;
    CGvPostSMAA smaa(f.driver, f.ext.get(), f.services.get());
    ASSERT_TRUE(smaa.init(f.effects.get(), f.files));
    f.driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
    f.drawHalfPlane(c.edge, f.source);
    EXPECT_TRUE(smaa.render(f.target, f.source, f.work, false, false));
    f.driver->setRenderTarget(nullptr, false, false);
    f.driver->endScene();
    const Picture intoTarget = f.read(f.target);

    f.driver->beginScene(true, true, irr::video::SColor(255, 255, 0, 0));
    EXPECT_TRUE(smaa.render(f.target, f.source, f.work, true, false));
    engine::PresentedFrame presented;
    presented.keep(f.driver);
    f.driver->endScene();
    const Picture shown = frameOf(f.driver, presented);
    if (format == irr::video::ECF_A8R8G8B8) {
      EXPECT_EQ(shown, intoTarget);
      continue;
    }
    Picture aliased(kSize, std::vector<float>(kSize, 0));
    double errorAliased = 0, errorShown = 0;
    for (irr::u32 y = 0; y < kSize; ++y)
      for (irr::u32 x = 0; x < kSize; ++x) {
        aliased[y][x] = c.edge[0] * (x + 0.5f) + c.edge[1] * (y + 0.5f) + c.edge[2] > 0 ? 1.f : 0.f;
        errorAliased += std::fabs(aliased[y][x] - coverage(c.edge, x, y));
        errorShown += std::fabs(shown[y][x] - coverage(c.edge, x, y));
      }
    EXPECT_LT(hardSteps(shown, c.acrossRows), hardSteps(aliased, c.acrossRows) / 4);
    EXPECT_LT(errorShown, errorAliased * 0.5);
  }
}

// The advanced context makes it only when the file list enables it and every part loads; a
// missing part leaves the context working without it.
TEST(PostSmaaPixels, TheAdvancedContextHasItOnlyWhenEnabledAndComplete) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  CGvRendererManager renderers(f.device, f.scene.get());
  renderers.setServices(f.effects.get(), f.services.get(), f.scene.get(), f.ext.get());
  ASSERT_TRUE(renderers.createRenderTargets(irr::video::ECF_A8R8G8B8, {kSize, kSize}));
  const struct {
    const char* name;
    bool enabled;
    bool searchMissing;
    bool expected;
  } kCases[] = {{"enabled", true, false, true}, {"disabled", false, false, false}, {"incomplete", true, true, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SGvRendererFileList files = f.files;
    files.SmaaEnabled = c.enabled;
    if (c.searchMissing) files.Files[EGVRF_SEARCH_TEXTURE] = f.dir.file("nothing.png").c_str();
    test::LogLines log;
    IGvRendererCtx* ctx = renderers.createRendererCtxAdv(files);
    ASSERT_NE(ctx, nullptr) << renderers.getLastFailure().c_str();
    auto* advanced = dynamic_cast<CGvRendererCtxAdv*>(ctx);
    ASSERT_NE(advanced, nullptr);
    EXPECT_EQ(advanced->getSmaa() != nullptr, c.expected);
    EXPECT_EQ(log.count("CGvPostSMAA failed to load " + f.dir.file("nothing.png")), c.searchMissing ? 1 : 0);
    ctx->drop();
  }
}

TEST(PostSmaaPixels, AMissingPartLeavesItOffAndNamesTheFile) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  for (EGvRendererFile missing : {EGVRF_SMAA_EDGES, EGVRF_SMAA_WEIGHTS, EGVRF_SMAA_BLENDING, EGVRF_GAMMA,
                                  EGVRF_AREA_TEXTURE, EGVRF_SEARCH_TEXTURE}) {
    SGvRendererFileList files = f.files;
    files.Files[missing] = f.dir.file("missing.file").c_str();
    test::LogLines log;
    f.driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, true);
    f.driver->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, false);
    CGvPostSMAA smaa(f.driver, f.ext.get(), f.services.get());
    EXPECT_FALSE(smaa.init(f.effects.get(), files)) << missing;
    EXPECT_FALSE(smaa.isReady());
    EXPECT_EQ(log.count("CGvPostSMAA failed to load " + f.dir.file("missing.file")), 1) << missing;
    EXPECT_FALSE(smaa.render(f.target, f.source, f.work, false, false));
    EXPECT_TRUE(f.driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS)) << "creation flags restored";
    EXPECT_FALSE(f.driver->getTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT));
  }
}

}  // namespace
}  // namespace gv
