// The post chain on the OpenGL driver: which effects a stage runs, where each pass draws (the
// render services are watched), that pictures keep their orientation from pass to pass, the
// aside target, the glow buffer, and the missing second texture.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "log_lines.h"
#include "renderer/post_chain.h"
#include "renderer/renderer_manager.h"
#include "support/gl_frame.h"
#include "support/render_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::ITexture;
using irr::video::SColor;

constexpr irr::u32 kWidth = 32, kHeight = 24;

// An effect file: `config` lines go into the declaration block, `pixel` is the body of the
// pixel program, which reads its input from Source at uv.
std::string effectSource(const std::string& config, const char* pixel) {
  return "/*\n[GAVO_BEGIN]\n" + config +
         "[GAVO_END]\n*/\n"
         "sampler2D Source : register(s0);\n"
         "sampler2D GlowRTT : register(s1);\n"
         "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
         "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
         "  VsOut o; o.position = position; o.uv = uv; return o;\n"
         "}\n"
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { " +
         pixel + " }\n";
}
const char* const kCopy = "return tex2D(Source, uv);";
const char* const kInvert = "return float4(1 - tex2D(Source, uv).rgb, 1);";
const char* const kRedTint = "float4 c = tex2D(Source, uv); return float4(c.r, c.g * 0.5, c.b * 0.5, 1);";
const char* const kGreen = "return float4(0, 1, 0, 1);";
// Four quadrants told apart by red (right half) and green (top half, as the quad runs).
const char* const kQuadrants = "return float4(uv.x > 0.5, uv.y < 0.5, 0.5, 1);";

// The real render services, with the targets set and the copies made written down.
class WatchedServices final : public IGvRenderServices {
 public:
  explicit WatchedServices(IGvRenderServices* real) : real_(real) {}
  std::vector<ITexture*> targets;  // the first target of every setRenderTargets
  u32 copies = 0;

  bool setRenderTargets(ITexture* const* textures, u32 count) override {
    targets.push_back(count && textures ? textures[0] : nullptr);
    return real_->setRenderTargets(textures, count);
  }
  void copyTexture(ITexture* texture) override {
    ++copies;
    real_->copyTexture(texture);
  }
  bool drawQuad(IGvEffect* e, s32 t, s32 p, ITexture* texture) override { return real_->drawQuad(e, t, p, texture); }
  bool drawQuadTextures(IGvEffect* e, s32 t, s32 p, ITexture* const* x, u32 n) override {
    return real_->drawQuadTextures(e, t, p, x, n);
  }
  bool drawQuadTexturesUpright(IGvEffect* e, s32 t, s32 p, ITexture* const* x, u32 n) override {
    return real_->drawQuadTexturesUpright(e, t, p, x, n);
  }
  bool renderNodeList(const std::vector<irr::scene::ISceneNode*>& nodes, irr::scene::E_SCENE_NODE_RENDER_PASS pass,
                      const char* technique, const irr::video::SOverrideMaterial* o, u32 hide, u32 show, s32 alpha,
                      u32& count) override {
    return real_->renderNodeList(nodes, pass, technique, o, hide, show, alpha, count);
  }
  bool renderCubeMap(ITexture* cube, ITexture* face, const irr::core::vector3df& at, IGvRenderer* r) override {
    return real_->renderCubeMap(cube, face, at, r);
  }
  bool clearCubeMap(ITexture* cube) override { return real_->clearCubeMap(cube); }
  bool copyCubeMapToLatLong(ITexture* to, ITexture* cube) override { return real_->copyCubeMapToLatLong(to, cube); }
  bool renderReflectionMapFiltered(ITexture* d, ITexture* s, bool b) override {
    return real_->renderReflectionMapFiltered(d, s, b);
  }
  bool renderReflectionMapFilteredLatLong(ITexture* d, ITexture* s, bool b) override {
    return real_->renderReflectionMapFilteredLatLong(d, s, b);
  }
  bool renderReflectionMapFilteredCube(ITexture* d, ITexture* s, bool b) override {
    return real_->renderReflectionMapFilteredCube(d, s, b);
  }
  bool renderReflectionMapSeamlessCube(ITexture* d, ITexture* s, bool b) override {
    return real_->renderReflectionMapSeamlessCube(d, s, b);
  }
  const std::vector<irr::scene::ISceneNode*>& getLightList() const override { return real_->getLightList(); }
  const std::vector<irr::scene::ISceneNode*>& getSolidList() const override { return real_->getSolidList(); }
  const std::vector<irr::scene::ISceneNode*>& getTransparentList() const override {
    return real_->getTransparentList();
  }
  const std::vector<irr::scene::ISceneNode*>& getTransparentEffectList() const override {
    return real_->getTransparentEffectList();
  }
  void getAllVisibleObjects(std::vector<irr::scene::ISceneNode*>& out) override { real_->getAllVisibleObjects(out); }
  void getShadowCastersFromGraph(std::vector<irr::scene::ISceneNode*>& out) override {
    real_->getShadowCastersFromGraph(out);
  }
  void getShadowCasters(std::vector<irr::scene::ISceneNode*>& out,
                        const std::vector<irr::scene::ISceneNode*>& nodes) override {
    real_->getShadowCasters(out, nodes);
  }
  bool copyTextureCubeToMip(ITexture* d, ITexture* s, u32 mip) override { return real_->copyTextureCubeToMip(d, s, mip); }
  bool renderReflectionMapSeamlessCubeMip(ITexture* d, ITexture* s, u32 mip, bool b) override {
    return real_->renderReflectionMapSeamlessCubeMip(d, s, mip, b);
  }
  void drawBox(const irr::core::aabbox3df& box) override { real_->drawBox(box); }
  void drawLightBox(irr::scene::ILightSceneNode* light) override { real_->drawLightBox(light); }
  void setEffectCubeMapToLatLong(IGvEffect* effect) override { real_->setEffectCubeMapToLatLong(effect); }
  void setReflectionMapFilterEffects(IGvEffect* a, IGvEffect* b, IGvEffect* c) override {
    real_->setReflectionMapFilterEffects(a, b, c);
  }

 private:
  IGvRenderServices* real_;
};

struct Fixture : test::RenderStack {
  std::unique_ptr<CGvRendererManager> renderers;
  std::unique_ptr<WatchedServices> watched;
  std::unique_ptr<CGvPostChain> chain;
  test::TempDir dir;
  std::vector<IGvEffect*> made;
  u32 files = 0;

  bool start(std::string& whyNot) {
    irr::IrrlichtDevice* opened = test::createOpenGLTestDevice(kWidth, kHeight, whyNot);
    if (!opened || !build(opened)) return false;
    renderers = std::make_unique<CGvRendererManager>(device, scene.get());
    whyNot = "the shared render targets";
    if (!renderers->createRenderTargets(irr::video::ECF_A8R8G8B8, {kWidth, kHeight})) return false;
    watched = std::make_unique<WatchedServices>(services.get());
    chain = std::make_unique<CGvPostChain>(driver, watched.get());
    return true;
  }
  ~Fixture() {
    chain.reset();
    for (IGvEffect* effect : made) effect->drop();
    renderers.reset();
    gvLogReset();
  }
  IGvEffect* effect(const char* pixel, const std::string& config = "") {
    const std::string name = "effect" + std::to_string(files++) + ".fx";
    IGvEffect* built = effects->createEffect(dir.write(name, effectSource(config, pixel)).c_str(), -1, nullptr, nullptr);
    EXPECT_NE(built, nullptr) << effects->getLastError().c_str();
    if (built) made.push_back(built);
    return built;
  }
  ITexture* texture(const char* name) { return driver->findTexture(name); }
  // Fills the target with the pixel program's colours (drawn the way the engine draws passes).
  void paint(ITexture* target, const char* pixel) {
    IGvEffect* painter = effect(pixel);
    driver->beginScene(false, false);
    services->setRenderTargets(&target, 1);
    services->drawQuad(painter, 0, 0, nullptr);
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
  }
  // Runs the chain inside a frame; the watch starts afresh.
  ITexture* run(const std::vector<IGvEffect*>& list, ITexture* target, ITexture* source, ITexture* work,
                const char* stage, bool sourceCopied = false, bool glowActive = false) {
    chain->setList(list);
    watched->targets.clear();
    watched->copies = 0;
    driver->beginScene(false, false);
    ITexture* result = chain->render(target, source, work, stage, sourceCopied, glowActive);
    driver->setRenderTarget(nullptr, false, false);
    driver->endScene();
    return result;
  }
  // The texture's pixel in its stored row order.
  SColor pixel(ITexture* texture, irr::u32 x, irr::u32 y) {
    SGvLockRecord record;
    SGvTextureLock* lock = ext->lockTexture2D(texture, EGV_LOCK_READ_ONLY, 0, record);
    EXPECT_NE(lock, nullptr);
    if (!lock) return SColor(0);
    const irr::u32 value = *reinterpret_cast<const irr::u32*>(static_cast<const char*>(record.Bits) + y * record.Pitch + x * 4);
    ext->unlock(lock);
    return SColor(value | 0xff000000u);
  }
  // The colours of the four quadrants' centres.
  std::vector<irr::u32> quadrants(ITexture* texture) {
    std::vector<irr::u32> colours;
    for (irr::u32 y : {kHeight / 4, kHeight * 3 / 4})
      for (irr::u32 x : {kWidth / 4, kWidth * 3 / 4}) colours.push_back(pixel(texture, x, y).color);
    return colours;
  }
};

#define START(f)                          \
  Fixture f;                              \
  {                                       \
    std::string whyNot;                   \
    if (!f.start(whyNot)) GTEST_SKIP() << whyNot; \
  }

bool isGreen(SColor c) { return c.getGreen() > 200 && c.getRed() < 50 && c.getBlue() < 50; }

TEST(PostChainPixels, AStageRunsOnlyTheEffectsNamedForIt) {
  START(f);
  IGvEffect* solidPost = f.effect(kGreen, "// config render : SolidPost\n");
  IGvEffect* unnamed = f.effect(kGreen);
  ITexture* source = f.texture("BackRTT[0]");
  ITexture* work = f.texture("BackRTT[1]");
  struct Case {
    IGvEffect* effect;
    const char* stage;
    bool runs;
  } cases[] = {
      {solidPost, "solidpost", true}, {solidPost, "SOLIDPOST", true}, {solidPost, "transpost", false},
      {solidPost, nullptr, false},    {solidPost, "", false},         {unnamed, nullptr, true},
      {unnamed, "", true},            {unnamed, "solidpost", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.effect == solidPost ? "SolidPost effect" : "unnamed effect") + " in stage '" +
                 (c.stage ? c.stage : "(none)") + "'");
    f.paint(source, "return float4(0, 0, 1, 1);");
    ITexture* result = f.run({c.effect}, source, source, work, c.stage);
    EXPECT_EQ(result, source);
    EXPECT_EQ(isGreen(f.pixel(source, 4, 4)), c.runs);
    EXPECT_EQ(f.watched->copies, c.runs ? 1u : 0u);
  }
}

// Target and source one texture with a work texture: the first pass draws into work, the
// second back into the source, and nothing is copied. With three passes the picture ends in
// work and is copied back once.
TEST(PostChainPixels, PassesPingPongBetweenSourceAndWorkWithoutCopies) {
  START(f);
  IGvEffect* tint = f.effect(kRedTint);
  IGvEffect* invert = f.effect(kInvert);
  ITexture* source = f.texture("BackRTT[0]");
  ITexture* work = f.texture("BackRTT[1]");
  f.paint(source, "return float4(0.2, 0.6, 0.8, 1);");
  ITexture* result = f.run({tint, invert}, source, source, work, nullptr);
  EXPECT_EQ(result, source);
  EXPECT_EQ(f.watched->targets, (std::vector<ITexture*>{work, source, source}));
  EXPECT_EQ(f.watched->copies, 0u);
  const SColor tinted = f.pixel(work, 4, 4), final = f.pixel(source, 4, 4);
  EXPECT_NEAR(tinted.getRed(), 51, 2);
  EXPECT_NEAR(tinted.getGreen(), 77, 2);
  EXPECT_NEAR(final.getRed(), 204, 2);
  EXPECT_NEAR(final.getGreen(), 178, 2);

  result = f.run({invert, invert, invert}, source, source, work, nullptr);
  EXPECT_EQ(result, source);
  EXPECT_EQ(f.watched->targets, (std::vector<ITexture*>{work, source, work, source, source}));
  EXPECT_EQ(f.watched->copies, 1u);
  EXPECT_NEAR(f.pixel(source, 4, 4).getRed(), 51, 2);
}

// Where the result ends for each kind of stage the renderers run: a separate target keeps
// the result where the last pass drew unless the source was copied; a chain with nothing to
// do hands back the source untouched.
TEST(PostChainPixels, TheResultLandsInTheTargetOnlyWhenItMust) {
  START(f);
  IGvEffect* invert = f.effect(kInvert);
  ITexture* b0 = f.texture("BackRTT[0]");
  ITexture* b1 = f.texture("BackRTT[1]");
  ITexture* b2 = f.texture("BackRTT[2]");
  struct Case {
    const char* what;
    u32 passes;
    ITexture* target;
    ITexture* work;
    bool copied;
    ITexture* result;
    u32 copies;
  } cases[] = {
      {"one pass into the target", 1, b1, nullptr, false, b1, 0},
      {"two passes, back in the source", 2, b1, nullptr, false, b0, 0},
      {"two passes, source copied", 2, b1, b2, true, b1, 1},
      {"no target: work", 1, nullptr, b2, false, b2, 0},
      {"nothing listed", 0, b1, b2, true, b0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    f.paint(b0, "return float4(0.2, 0.6, 0.8, 1);");
    ITexture* result = f.run(std::vector<IGvEffect*>(c.passes, invert), c.target, b0, c.work, nullptr, c.copied);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(f.watched->copies, c.copies);
    EXPECT_NEAR(f.pixel(result, 4, 4).getRed(), c.passes % 2 ? 204 : 51, 2);
  }
}

// Passes written for Direct3D read their input at the interpolated coordinates; however many
// run, and with the copy into the target, the picture keeps its orientation.
TEST(PostChainPixels, PicturesKeepTheirOrientationThroughAnyNumberOfPasses) {
  START(f);
  IGvEffect* copy = f.effect(kCopy);
  ITexture* source = f.texture("BackRTT[0]");
  ITexture* other = f.texture("BackRTT[1]");
  ITexture* work = f.texture("BackRTT[2]");
  f.paint(other, kQuadrants);
  const std::vector<irr::u32> painted = f.quadrants(other);
  ASSERT_NE(painted[0], painted[2]) << "the quadrants differ from top to bottom";
  ASSERT_NE(painted[0], painted[1]) << "and from left to right";
  for (u32 passes = 1; passes <= 3; ++passes)
    for (bool copied : {false, true}) {
      SCOPED_TRACE(std::to_string(passes) + (copied ? " passes, copied into the target" : " passes"));
      f.paint(source, kQuadrants);
      ITexture* result = f.run(std::vector<IGvEffect*>(passes, copy), copied ? source : other, source, work, nullptr);
      EXPECT_EQ(f.quadrants(result), painted);
    }
}

// An effect with a "rendertarget" draws aside: the next effect reads the chain's picture.
TEST(PostChainPixels, AnEffectWithARenderTargetDrawsAside) {
  START(f);
  IGvEffect* aside = f.effect(kGreen, "// config rendertarget : BackRTT[3]\n");
  IGvEffect* invert = f.effect(kInvert);
  ITexture* source = f.texture("BackRTT[0]");
  ITexture* target = f.texture("BackRTT[1]");
  f.paint(source, "return float4(0.2, 0.6, 0.8, 1);");
  f.paint(f.texture("BackRTT[3]"), "return float4(0, 0, 0, 1);");
  ITexture* result = f.run({aside, invert}, target, source, nullptr, nullptr);
  EXPECT_EQ(result, target);
  EXPECT_TRUE(isGreen(f.pixel(f.texture("BackRTT[3]"), 4, 4)));
  EXPECT_NEAR(f.pixel(target, 4, 4).getRed(), 204, 2) << "the inversion read the source";
}

// An effect that samples "GlowRTT" reads the glow buffer, and runs only while glow is active.
TEST(PostChainPixels, TheGlowBufferReaderRunsOnlyWithGlow) {
  START(f);
  IGvEffect* glow = f.effect("return tex2D(GlowRTT, uv);", "// texture GlowRTT\n");
  ITexture* source = f.texture("BackRTT[0]");
  ITexture* target = f.texture("BackRTT[1]");
  f.paint(f.texture(kPostGlowBuffer), kGreen);
  for (bool active : {false, true}) {
    SCOPED_TRACE(active ? "glow active" : "glow off");
    f.paint(source, "return float4(0, 0, 1, 1);");
    f.paint(target, "return float4(1, 0, 0, 1);");
    ITexture* result = f.run({glow}, target, source, nullptr, nullptr, false, active);
    EXPECT_EQ(result, active ? target : source);
    EXPECT_EQ(isGreen(f.pixel(result, 4, 4)), active);
  }
}

// The render services bind a target again after the frame buffer was bound in between (the
// driver takes a list equal to its last one as still bound).
TEST(PostChainPixels, ATargetBoundAgainAfterTheFrameBufferReceivesTheDraws) {
  START(f);
  ITexture* target = f.texture("BackRTT[0]");
  const struct {
    const char* pixel;
    irr::u32 colour;
  } paints[] = {{"return float4(0, 0, 1, 1);", 0xff0000ffu}, {kGreen, 0xff00ff00u}, {"return float4(1, 0, 0, 1);", 0xffff0000u}};
  for (const auto& paint : paints) {
    SCOPED_TRACE(paint.pixel);
    f.paint(target, paint.pixel);
    EXPECT_EQ(f.pixel(target, 4, 4).color, paint.colour);
  }
}

TEST(PostChainPixels, WithoutASecondTextureTheSourceComesBackAndTheLogSaysWhy) {
  START(f);
  IGvEffect* invert = f.effect(kInvert);
  ITexture* source = f.texture("BackRTT[0]");
  test::LogLines log;
  EXPECT_EQ(f.run({invert}, source, source, nullptr, nullptr), source);
  EXPECT_EQ(f.run({invert}, nullptr, source, nullptr, nullptr), source);
  EXPECT_EQ(log.count("ERROR : CGvPostChain: cannot set second flipflop texture"), 2);
  EXPECT_TRUE(f.watched->targets.empty());
}

}  // namespace
}  // namespace gv
