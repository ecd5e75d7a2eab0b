// The render services on the OpenGL driver: a full-screen pass, node lists by technique and
// selection, and reflection-map filtering into every mip level.
#include <gtest/gtest.h>

#include <functional>

#include "core/log.h"
#include "effects/runtime/effect_manager.h"
#include "effects/runtime/resource_manager.h"
#include "engine/gl_textures.h"
#include "renderer/render_services.h"
#include "renderer/texture_manager.h"
#include "support/gl_frame.h"
#include "support/render_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;

// A pass that inverts its source. The vertex shader passes position and uv through untransformed,
// so drawQuad's vertices must already be in clip space. The output is 1 minus the sampled rgb,
// with alpha forced to 1. The texture given to drawQuad is read through Source at register s0.
const char* const kInvert =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "sampler2D Source : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return float4(1 - tex2D(Source, uv).rgb, 1); }\n";

// Everything a render-services test needs on one OpenGL device.
struct Fixture : test::RenderStack {
  // Returns false, with whyNot filled in, when no OpenGL device can be opened; callers skip rather
  // than fail. build gets a callback that sets the effect bind sources' Lights to this fixture's
  // render services.
  bool start(irr::u32 width, irr::u32 height, std::string& whyNot) {
    irr::IrrlichtDevice* opened = test::createOpenGLTestDevice(width, height, whyNot);
    return opened && build(opened, [this](SGvEffectBindSources& sources) { sources.Lights = services.get(); });
  }
  // Runs gvLogReset when each fixture is destroyed, after tests that installed recordLogLine with
  // gvLogSetSink.
  ~Fixture() { gvLogReset(); }
  // Clears to opaque black, runs draw, and returns the presented image. The caller owns that image
  // and must drop it.
  irr::video::IImage* frame(const std::function<void()>& draw) { return presentFrame(SColor(255, 0, 0, 0), draw); }
};

// A function-local static, so it persists across tests. Tests that read it clear it before
// installing the sink.
std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
// Sink handed to gvLogSetSink: each logged message becomes one entry.
void recordLogLine(const char* text) { logLines().push_back(text); }
// Joins every recorded line, each followed by a newline, so one substring search covers the whole
// log and the text can be streamed into a failure message.
std::string logText() {
  std::string all;
  for (const std::string& line : logLines()) all += line + "\n";
  return all;
}

// GAVO_PICTURE_DIR is a build-time define. The images written there are not read back by any
// assertion.
std::string picture(const char* name) { return std::string(GAVO_PICTURE_DIR) + "/" + name; }

TEST(RenderServicesPixels, FullScreenPassInvertsItsTexture) {
  Fixture f;
  std::string whyNot;
  if (!f.start(32, 16, whyNot)) GTEST_SKIP() << whyNot;
  test::TempDir dir;
  // Two red texels, then two blue: bilinear reads stay within one colour at a quarter and
  // three quarters across.
  irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {4, 1});
  // Columns 0 and 1 are red, 2 and 3 are blue.
  for (irr::u32 x = 0; x < 4; ++x) image->setPixel(x, 0, x < 2 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
  // Mip maps are off so the 4x1 texture has one level and sampling reads exactly these texels.
  f.driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  irr::video::ITexture* source = f.driver->addTexture("halves", image);
  image->drop();
  // createEffect returns null on failure, and getLastError then holds the reason.
  IGvEffect* invert = f.effects->createEffect(dir.write("invert.fx", kInvert).c_str(), -1, nullptr, nullptr);
  ASSERT_NE(invert, nullptr) << f.effects->getLastError().c_str();

  // Technique 0, pass 0 covers the whole 32x16 frame. Pixel 8 sits at u = 8.5/32 ≈ 0.27, which is
  // texel coordinate 1.06. That lies between the centres of texels 0 and 1, both red. Pixel 24
  // sits at u ≈ 0.77, texel coordinate 3.06, between the two blue texels.
  irr::video::IImage* shot = f.frame([&] { EXPECT_TRUE(f.services->drawQuad(invert, 0, 0, source)); });
  ASSERT_NE(shot, nullptr);
  f.driver->writeImageToFile(shot, picture("inverted_pass.png").c_str());
  // OR-ing in a full alpha compares only the RGB that was read back.
  EXPECT_EQ(shot->getPixel(8, 8).color | 0xff000000u, SColor(255, 0, 255, 255).color) << "red becomes cyan";
  EXPECT_EQ(shot->getPixel(24, 8).color | 0xff000000u, SColor(255, 255, 255, 0).color) << "blue becomes yellow";
  shot->drop();
  // The effect has no technique 3, so drawQuad reports failure instead of drawing.
  EXPECT_FALSE(f.services->drawQuad(invert, 3, 0, source)) << "no such technique";
  invert->drop();
}

// Binding a render target and then going back to the back buffer with (nullptr, 0) must leave the
// green drawn beforehand in place.
TEST(RenderServicesPixels, FrameBufferBindingClearsNothing) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  irr::video::ITexture* target = f.driver->addRenderTargetTexture({16, 16}, "target");
  irr::video::IImage* shot = f.frame([&] {
    f.driver->draw2DRectangle(SColor(255, 0, 255, 0), irr::core::recti(0, 0, 16, 16));
    irr::video::ITexture* const targets[1] = {target};
    EXPECT_TRUE(f.services->setRenderTargets(targets, 1));
    EXPECT_EQ(f.driver->getCurrentRenderTargetSize(), irr::core::dimension2du(16, 16));
    EXPECT_TRUE(f.services->setRenderTargets(nullptr, 0));
  });
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(8, 8).getGreen(), 255) << "the frame buffer keeps what was drawn before";
  shot->drop();
}

// A pass that writes one colour to both of its outputs.
std::string bothOutputs(const char* colour) {
  // The colour expression is spliced into the pixel shader, and COLOR1 copies COLOR0. A two-target
  // list therefore receives the same colour in both textures.
  return std::string(
             "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
             "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
             "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
             "  VsOut o; o.position = position; o.uv = uv; return o;\n"
             "}\n"
             "struct Both { float4 first : COLOR0; float4 second : COLOR1; };\n"
             "Both ps_main(float2 uv : TEXCOORD0) { Both o; o.first = ") +
         colour + "; o.second = o.first; return o; }\n";
}

// Irrlicht takes a target list equal to the last one it was given as still bound; whatever was
// bound in between, the draws after binding a list again land in the list's textures.
TEST(RenderServicesPixels, ATargetListIsBoundAgainAfterOtherBindings) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  test::TempDir dir;
  irr::video::ITexture* first = f.driver->addRenderTargetTexture({16, 16}, "first");
  irr::video::ITexture* second = f.driver->addRenderTargetTexture({16, 16}, "second");
  irr::video::ITexture* single = f.driver->addRenderTargetTexture({16, 16}, "single");
  // A list with a target of another size is bound as its first target alone (with a warning).
  irr::video::ITexture* small = f.driver->addRenderTargetTexture({8, 8}, "small");
  // Each entry pairs an HLSL colour with the packed ARGB expected on read-back. Step n of a case
  // draws with painter n, so a case can have at most four steps.
  const struct {
    const char* hlsl;
    irr::u32 colour;
  } paints[] = {{"float4(1, 0, 0, 1)", 0xffff0000u},
                {"float4(0, 1, 0, 1)", 0xff00ff00u},
                {"float4(0, 0, 1, 1)", 0xff0000ffu},
                {"float4(1, 1, 0, 1)", 0xffffff00u}};
  std::vector<IGvEffect*> painters;
  for (const auto& paint : paints) {
    // Files are named paint0 to paint3, because painters.size() is read before each push.
    painters.push_back(f.effects->createEffect(
        dir.write("paint" + std::to_string(painters.size()) + ".fx", bothOutputs(paint.hlsl)).c_str(), -1, nullptr,
        nullptr));
    ASSERT_NE(painters.back(), nullptr) << f.effects->getLastError().c_str();
  }
  // Reads the first texel of level 0 through a read-only lock, then unlocks before returning. A
  // failed lock gives 0, which matches no paint colour because every paint has alpha 255.
  auto pixel = [&](irr::video::ITexture* texture) {
    SGvLockRecord record;
    SGvTextureLock* lock = f.ext->lockTexture2D(texture, EGV_LOCK_READ_ONLY, 0, record);
    if (!lock) return 0u;
    const irr::u32 value = *static_cast<const irr::u32*>(record.Bits);
    f.ext->unlock(lock);
    return value | 0xff000000u;
  };

  enum class EBind { List, Single, BackBuffer };
  const struct Case {
    const char* name;
    std::vector<EBind> steps;
    bool truncated;  // the list's second target is of another size
  } cases[] = {
      {"single, list, single, the same list", {EBind::Single, EBind::List, EBind::Single, EBind::List}, false},
      {"list, back buffer, the same list", {EBind::List, EBind::BackBuffer, EBind::List}, false},
      {"the same list twice", {EBind::List, EBind::List}, false},
      {"a list bound as one target, single, the same list", {EBind::List, EBind::Single, EBind::List}, true},
      {"a list bound as one target, back buffer, the same list", {EBind::List, EBind::BackBuffer, EBind::List}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In truncated cases the second slot is the 8x8 target, so the list is bound as first alone.
    irr::video::ITexture* const list[2] = {first, c.truncated ? small : second};
    // Each holds the colour of the last draw made while that binding was active; 0 means it was
    // never bound.
    irr::u32 listColour = 0, singleColour = 0;
    f.frame([&] {
      for (size_t step = 0; step < c.steps.size(); ++step) {
        switch (c.steps[step]) {
          case EBind::List:
            EXPECT_TRUE(f.services->setRenderTargets(list, 2));
            // Example for "single, list, single, the same list": step 0 draws red into single and
            // step 1 draws green into the list. Step 2 draws blue into single and step 3 draws
            // yellow into the list. The list's targets must end up yellow and single blue.
            listColour = paints[step].colour;
            break;
          case EBind::Single:
            EXPECT_TRUE(f.services->setRenderTargets(&single, 1));
            singleColour = paints[step].colour;
            break;
          // Draws made while the back buffer is bound land in the frame, not in any target
          // texture.
          case EBind::BackBuffer: EXPECT_TRUE(f.services->setRenderTargets(nullptr, 0)); break;
        }
        // A null texture: the painters sample nothing.
        EXPECT_TRUE(f.services->drawQuad(painters[step], 0, 0, nullptr));
      }
      // Returns to the back buffer before the frame is presented, so the targets are no longer
      // bound when they are locked below.
      f.services->setRenderTargets(nullptr, 0);
    })->drop();
    // first is checked in every case, because truncated binding keeps the first target.
    EXPECT_EQ(pixel(first), listColour);
    if (!c.truncated) {
      // In truncated cases the small target was never bound, so its content is not checked.
      EXPECT_EQ(pixel(second), listColour);
    }
    // Cases without a Single step leave singleColour at 0 and skip this check.
    if (singleColour) {
      EXPECT_EQ(pixel(single), singleColour);
    }
  }
  for (IGvEffect* painter : painters) painter->drop();
}

// A node with an extension whose material has no effect technique, and a plain node.
TEST(RenderServicesPixels, NodeListsFollowTechniqueAndSelectionRules) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  irr::scene::ISceneNode* plain = smgr->addCubeSceneNode(1.f);
  irr::scene::ISceneNode* extended = smgr->addCubeSceneNode(1.f);
  IGvSceneNodeExt* ext = f.scene->getNodeExt(extended);
  ASSERT_NE(ext, nullptr);
  // Bit 0x4 is the extended node's selection mask. The plain node has no extension, so hide and
  // show masks never exclude it.
  ext->setSelectionMask(0x4);
  // Rendering a list must leave the node's own material type as it was; this is checked after
  // every case.
  const irr::video::E_MATERIAL_TYPE typeBefore = extended->getMaterial(0).MaterialType;
  // Looking up "glow" makes it a known technique name, unlike "nosuch". A known technique that no
  // node has draws nothing and succeeds, while an unknown name fails.
  f.lookup->getTechniqueId("glow");

  struct Case {
    const char* technique;
    u32 hide, show;
    bool ok;
    u32 drawn;
  } cases[] = {
      {"", 0, 0, true, 2},            // everything
      {"", 0xffffffffu, 0, true, 1},  // the plain node has no mask to hide
      {"", 0, 0x8, true, 1},          // the extended node's mask misses the shown bits
      {"", 0, 0x4, true, 2},
      {"glow", 0, 0, true, 0},        // neither has the technique: nothing drawn, nothing counted
      {"nosuch", 0, 0, false, 0},
  };
  const std::vector<irr::scene::ISceneNode*> nodes = {plain, extended};
  for (const Case& c : cases) {
    // 99 is a sentinel: every case, failing ones included, must overwrite it with the real count.
    u32 drawn = 99;
    f.frame([&] {
      EXPECT_EQ(f.services->renderNodeList(nodes, irr::scene::ESNRP_SOLID, c.technique, nullptr, c.hide, c.show, 0,
                                           drawn),
                c.ok);
    })->drop();
    EXPECT_EQ(drawn, c.drawn) << c.technique << " hide " << c.hide << " show " << c.show;
    // The extended node's material type must be unchanged after every case.
    EXPECT_EQ(extended->getMaterial(0).MaterialType, typeBefore);
  }
  u32 drawn = 99;
  // Unlike the two-node case, an empty list with an unknown technique succeeds and counts nothing.
  EXPECT_TRUE(f.services->renderNodeList({}, irr::scene::ESNRP_SOLID, "nosuch", nullptr, 0, 0, 0, drawn));
  EXPECT_EQ(drawn, 0u);
}

TEST(RenderServicesPixels, FilteringWithoutEffectsIsReported) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  // The log is cleared first so that only messages from this test are searched.
  logLines().clear();
  gvLogSetSink(recordLogLine);
  // No resource manager has set up the filter effects, so all three calls fail on null arguments
  // and the missing effect is logged by name.
  EXPECT_FALSE(f.services->renderReflectionMapSeamlessCube(nullptr, nullptr, false));
  EXPECT_FALSE(f.services->renderReflectionMapFilteredLatLong(nullptr, nullptr, false));
  EXPECT_FALSE(f.services->copyCubeMapToLatLong(nullptr, nullptr));
  EXPECT_NE(logText().find("CGvRenderServices::renderReflectionMapSeamlessCube EffectReflectionMapSeamlessCubeMip is "
                             "not initialized"),
            std::string::npos);
}

// A 256 cube with a full chain: each level is filtered from the one above.
TEST(RenderServicesPixels, SeamlessFilteringFillsEveryMipSize) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  logLines().clear();
  gvLogSetSink(recordLogLine);
  // Loads the filter effects into the render services; without this the filtering fails as in the
  // previous test.
  CGvResourceManager resources(f.device, f.effects.get(), f.services.get());
  ASSERT_TRUE(resources.initEffectReflectionMapFilter(GAVO_SHADER_DIR "/ReflectionMapFilter.hlsl"))
      << f.effects->getLastError().c_str();

  // Face order +X, -X, +Y, -Y, +Z, -Z, so only face 0 (+X) is red.
  const SColor faceColours[6] = {SColor(255, 255, 0, 0),   SColor(255, 0, 255, 0),   SColor(255, 0, 0, 255),
                                 SColor(255, 255, 255, 0), SColor(255, 255, 0, 255), SColor(255, 0, 255, 255)};
  irr::video::IImage* faces[6];
  for (int i = 0; i < 6; ++i) {
    faces[i] = f.driver->createImage(irr::video::ECF_A8R8G8B8, {256, 256});
    faces[i]->fill(faceColours[i]);
  }
  irr::video::ITexture* source = engine::CGvGLTexture::createCube("source", faces, false);
  for (irr::video::IImage* image : faces) image->drop();
  ASSERT_NE(source, nullptr);
  // A 256 edge with a manual chain has levels 256, 128, …, 1, which is 9 levels.
  irr::video::ITexture* filtered = f.textures->createTextureCubeManualMipMap(256, irr::video::ECF_A8R8G8B8, "filtered");
  ASSERT_NE(filtered, nullptr);
  ASSERT_EQ(f.ext->getMipLevelCount(filtered), 9u);

  ASSERT_TRUE(f.services->renderReflectionMapSeamlessCube(filtered, source, false)) << logText();
  u32 expected = 256;
  // expected halves on each pass, so it matches each level's edge: 256 down to 1.
  for (u32 mip = 0; mip < 9; ++mip, expected /= 2) {
    SGvLockRecord record;
    SGvTextureLock* lock = f.ext->lockTextureCube(filtered, EGV_LOCK_READ_ONLY, mip, 0, record);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(record.Width, expected);
    EXPECT_EQ(record.Height, expected);
    // The middle of face +X keeps its colour at every level.
    const u32 middle = *reinterpret_cast<const u32*>(static_cast<const char*>(record.Bits) +
                                                     (record.Height / 2) * record.Pitch + (record.Width / 2) * 4);
    // At 2x2 and 1x1 the middle texel is also an edge texel, so only levels of 4 or more are
    // required to be pure red.
    if (expected >= 4) {
      EXPECT_EQ(SColor(middle).getRed(), 255) << "mip " << mip;
    }
    // The image is written and dropped before unlock, while record.Bits is still locked.
    irr::video::IImage* level = f.driver->createImageFromData(irr::video::ECF_A8R8G8B8, {record.Width, record.Height},
                                                             record.Bits, false, false);
    f.driver->writeImageToFile(level, picture(("seamless_mip" + std::to_string(mip) + ".png").c_str()).c_str());
    level->drop();
    f.ext->unlock(lock);
  }
  source->drop();
}

// Visible nodes depth first; invisible subtrees, lights and cameras (and what hangs below
// them) are left out; shadow casters are those whose extension says so.
TEST(RenderServicesPixels, GatheringWalksVisibleObjects) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  irr::scene::ISceneNode* a = smgr->addEmptySceneNode();
  irr::scene::ISceneNode* a1 = smgr->addEmptySceneNode(a);
  irr::scene::ISceneNode* hidden = smgr->addEmptySceneNode();
  smgr->addEmptySceneNode(hidden);
  hidden->setVisible(false);
  irr::scene::ISceneNode* light = smgr->addLightSceneNode();
  smgr->addEmptySceneNode(light);
  irr::scene::ISceneNode* b = smgr->addEmptySceneNode();
  f.scene->getNodeExt(a1)->setCastShadow(1);
  f.scene->getNodeExt(b)->setCastShadow(0);

  // out starts out non-empty, which shows that gathering replaces its content instead of
  // appending.
  std::vector<irr::scene::ISceneNode*> out = {light};
  f.services->getAllVisibleObjects(out);
  // hidden and its child are dropped because hidden is invisible. light and its child are dropped
  // because light is a light. What remains keeps depth-first order: a, then its child a1, then b.
  EXPECT_EQ(out, (std::vector<irr::scene::ISceneNode*>{a, a1, b}));
  // a1 was set to cast and b was set not to, and a was never set; only a1 is returned.
  f.services->getShadowCastersFromGraph(out);
  EXPECT_EQ(out, (std::vector<irr::scene::ISceneNode*>{a1}));
  // Filters the given list instead of walking the graph, with the same result for these nodes.
  f.services->getShadowCasters(out, {b, a1, a});
  EXPECT_EQ(out, (std::vector<irr::scene::ISceneNode*>{a1}));
}

// The cell n of a 3x2 view looks along face n's axis (+X, -X, +Y, -Y, +Z, -Z).
const char* const kAxes =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "samplerCUBE Sky : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
    "  float face = floor(uv.y * 2) * 3 + floor(uv.x * 3);\n"
    "  float3 axis = face < 0.5 ? float3(1, 0, 0) : face < 1.5 ? float3(-1, 0, 0)\n"
    "              : face < 2.5 ? float3(0, 1, 0) : face < 3.5 ? float3(0, -1, 0)\n"
    "              : face < 4.5 ? float3(0, 0, 1) : float3(0, 0, -1);\n"
    "  return texCUBE(Sky, axis);\n"
    "}\n";

// Six unlit boxes, one on each axis around the origin, each in its own colour: the cube
// rendered from the origin shows each box on the face that looks at it.
TEST(RenderServicesPixels, CubeMapFacesLookAlongTheirAxes) {
  // A 48x32 frame splits into a 3x2 grid of 16x16 cells, one per kAxes face.
  Fixture f;
  std::string whyNot;
  if (!f.start(48, 32, whyNot)) GTEST_SKIP() << whyNot;
  const SColor colours[6] = {SColor(255, 255, 0, 0),   SColor(255, 0, 255, 0),   SColor(255, 0, 0, 255),
                             SColor(255, 255, 255, 0), SColor(255, 255, 0, 255), SColor(255, 0, 255, 255)};
  // The same face order as kAxes, so box i should appear in cell i.
  const irr::core::vector3df axes[6] = {{1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  // Mips are off so every 1x1 colour texture has a single level.
  f.driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  for (int i = 0; i < 6; ++i) {
    irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {1, 1});
    image->fill(colours[i]);
    irr::video::ITexture* texture = f.driver->addTexture(("colour" + std::to_string(i)).c_str(), image);
    image->drop();
    // 4-wide boxes centred 10 units out on each axis, so each one is seen from the origin.
    irr::scene::ISceneNode* box = smgr->addCubeSceneNode(4.f, nullptr, -1, axes[i] * 10.f);
    box->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    box->setMaterialTexture(0, texture);
  }
  // Two markers beside the +X box: white above it, grey towards +Z. In the +X face's texel
  // layout up is towards the first row and +Z towards the first column.
  const std::pair<irr::core::vector3df, SColor> markers[2] = {{{10, 5, 0}, SColor(255, 255, 255, 255)},
                                                              {{10, 0, 5}, SColor(255, 128, 128, 128)}};
  for (const auto& [where, colour] : markers) {
    irr::video::IImage* image = f.driver->createImage(irr::video::ECF_A8R8G8B8, {1, 1});
    image->fill(colour);
    irr::video::ITexture* texture = f.driver->addTexture(("marker" + std::to_string(colour.color)).c_str(), image);
    image->drop();
    // 2-wide boxes offset 5 units from the +X box's centre, one along +Y and one along +Z.
    irr::scene::ISceneNode* box = smgr->addCubeSceneNode(2.f, nullptr, -1, where);
    box->setMaterialFlag(irr::video::EMF_LIGHTING, false);
    box->setMaterialTexture(0, texture);
  }
  irr::scene::ICameraSceneNode* viewer = smgr->addCameraSceneNode(nullptr, {0, 0, -50}, {0, 0, 0});
  irr::video::ITexture* face = f.driver->addRenderTargetTexture({32, 32}, "face");
  irr::video::ITexture* cube =
      engine::CGvGLTexture::createEmpty("cube", EGVTT_CUBE, {32, 32}, irr::video::ECF_A8R8G8B8, false);
  ASSERT_NE(cube, nullptr);
  CGvRendererSimple renderer(f.driver, smgr, nullptr);

  ASSERT_TRUE(f.services->renderCubeMap(cube, face, {0, 0, 0}, &renderer));
  EXPECT_EQ(smgr->getActiveCamera(), viewer) << "the viewer's camera is active again";
  SGvLockRecord plusX;
  SGvTextureLock* lock = f.ext->lockTextureCube(cube, EGV_LOCK_READ_ONLY, 0, 0, plusX);
  ASSERT_NE(lock, nullptr);
  // Reads level 0 of face +X: row times Pitch, plus 4 bytes per column.
  const auto texel = [&](u32 column, u32 row) {
    return *reinterpret_cast<const u32*>(static_cast<const char*>(plusX.Bits) + row * plusX.Pitch + column * 4);
  };
  // On the +X face a direction (x, y, z) lands at column (1 − z/x)·16 and row (1 − y/x)·16. The
  // white marker at (10, 5, 0) gives row (1 − 0.5)·16 = 8, column 16. The grey one at (10, 0, 5)
  // gives column 8, row 16.
  EXPECT_EQ(texel(16, 8) | 0xff000000u, markers[0].second.color) << "up is towards the first row ";
  EXPECT_EQ(texel(8, 16) | 0xff000000u, markers[1].second.color) << "+Z is towards the first column";
  f.ext->unlock(lock);

  test::TempDir dir;
  // The kAxes face for a pixel is floor(v·2)·3 + floor(u·3). For example, uv (0.5, 0.75) gives 1·3
  // + 1 = 4, which looks along +Z.
  IGvEffect* axesEffect = f.effects->createEffect(dir.write("axes.fx", kAxes).c_str(), -1, nullptr, nullptr);
  ASSERT_NE(axesEffect, nullptr) << f.effects->getLastError().c_str();
  irr::video::IImage* shot = f.frame([&] { EXPECT_TRUE(f.services->drawQuad(axesEffect, 0, 0, cube)); });
  ASSERT_NE(shot, nullptr);
  f.driver->writeImageToFile(shot, picture("cube_map_axes.png").c_str());
  // Samples each cell's centre: column 8 + 16·(i mod 3), row 8 + 16·(i / 3).
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(shot->getPixel(8 + 16 * (i % 3), 8 + 16 * (i / 3)).color | 0xff000000u, colours[i].color)
        << "face " << i;
  shot->drop();
  axesEffect->drop();
  cube->drop();
}

// The texture manager's filtered copy of a cube with a mip chain: a cube of the same edge whose
// every level is filtered from the source's level of the same size.
TEST(RenderServicesPixels, FilteredCubeHasEveryLevel) {
  Fixture f;
  std::string whyNot;
  if (!f.start(16, 16, whyNot)) GTEST_SKIP() << whyNot;
  // The texture manager needs the render services for createFilteredTexture.
  f.textures->setRenderServices(f.services.get());
  CGvResourceManager resources(f.device, f.effects.get(), f.services.get());
  ASSERT_TRUE(resources.initEffectReflectionMapFilter(GAVO_SHADER_DIR "/ReflectionMapFilter.hlsl"));
  irr::video::IImage* faces[6];
  for (int i = 0; i < 6; ++i) {
    faces[i] = f.driver->createImage(irr::video::ECF_A8R8G8B8, {64, 64});
    // Face 0 (+X) is red and the other five are blue, so the middle of +X tells whether the right
    // face was filtered into each level.
    faces[i]->fill(i == 0 ? SColor(255, 255, 0, 0) : SColor(255, 0, 0, 255));
  }
  irr::video::ITexture* source = engine::CGvGLTexture::createCube("sky_cube", faces, true);
  for (irr::video::IImage* image : faces) image->drop();
  ASSERT_NE(source, nullptr);
  irr::video::ITexture* filtered = f.textures->createFilteredTexture(source, "sky_cube_filtered");
  ASSERT_NE(filtered, nullptr);
  // A 64 edge gives levels 64, 32, …, 1, which is 7 levels.
  ASSERT_EQ(f.ext->getMipLevelCount(filtered), 7u);
  for (u32 mip = 0, edge = 64; mip < 7; ++mip, edge /= 2) {
    SGvLockRecord record;
    SGvTextureLock* lock = f.ext->lockTextureCube(filtered, EGV_LOCK_READ_ONLY, mip, 0, record);
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(record.Width, edge);
    const u32 middle = *reinterpret_cast<const u32*>(static_cast<const char*>(record.Bits) +
                                                     (record.Height / 2) * record.Pitch + (record.Width / 2) * 4);
    // The threshold, rather than an exact 255, leaves room for blending with the blue faces, while
    // still requiring red to dominate at every level down to 1x1.
    EXPECT_GT(SColor(middle).getRed(), 200) << "mip " << mip << " " << std::hex << middle;
    f.ext->unlock(lock);
  }
  source->drop();
}

}  // namespace
}  // namespace gv
