// The light pre-pass at 1280 x 720 on the OpenGL driver. Needs an OpenGL display:
//   xvfb-run -a -s "-screen 0 1280x800x24" bin/lpp_bench
// BM_LightPass/N: the light pass with N unshadowed point lights, each of whose volumes covers
//   about a tenth of the screen, over a floor that fills it. "us_per_light" shows how the cost
//   grows; "vs_tenth_screen" is the pass over N full-screen draws of the same program squeezed
//   to a tenth of the screen, measured in the same run (goal: at most 1). Those draws light
//   every pixel they cover, and draw i covers the tenth i mod 10 of the screen, as the lights
//   spread over it (draws piled on one tenth would find its pixels in the cache).
//   "us_per_added_light" and "vs_tenth_screen_lights_only" leave out the buffer's clearing,
//   timed as a pass without lights in the same run.
// BM_ShadowMap: a shadowed spot light's shadow-map pass over 100 cubes; "vs_depth_only" is its
//   time over drawing the same cubes straight into the map with the shadow-depth program alone
//   (goal: at most 1.2).
#include "baseline.h"
#include "context/engine.h"
#include "core/environment.h"
#include "effects/runtime/effect.h"
#include "engine/gl_access.h"
#include "platform/process.h"
#include "renderer/renderer_lpp.h"
#include "resources/files/files.h"
#include "scenegraph/node_ext.h"
#include "scenegraph/surface_kinds.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

namespace {

constexpr float kCameraHeight = 40;
// The volume drawn for a reach of 11.8 seen from 39 units through the 72 degree lens covers a
// tenth of the screen on average (1.00 tenth over the 64 lights, 1.02 over the first 16, 1.12 for
// the first one alone).
constexpr float kLightRadius = 11.8f;
// The full-screen draws' light reaches every pixel of their tenth.
constexpr float kBaselineReach = 100;

gv::CGvRendererCtxAdv* context() { return dynamic_cast<gv::CGvRendererCtxAdv*>(gvEngine().rendererCtx); }

// The engine with the light pre-pass over a floor drawn with the Lpp material, seen from above.
bool startEngine() {
  if (gvEngineReady() && context()) return true;
  if (!gv::platform::hasDisplay()) return false;
  gvApplyEnvironment(SGvEnvironment{});
  SGvSetupParams p;
  p.width = 1280;
  p.height = 720;
  p.vsync = 0;
  // The engine's shaders seen from a base directory of the run's own, which takes the
  // compiled-shader cache.
  static gv::test::TempDir base;
  std::error_code ignored;
  std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/shaders", base.file("shaders"),
                                            ignored);
  p.baseDirectory = base.path() + "/";
  if (gvEngineStart(p) != 0 || !context()) return false;
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  irr::scene::IMesh* plane =
      scene->getGeometryCreator()->createPlaneMesh({200, 200}, {1, 1}, nullptr, {1, 1});
  irr::scene::IMeshSceneNode* floor = scene->addMeshSceneNode(plane);
  plane->drop();
  gv::IGvSceneNodeExt* ext = gvManager()->getSceneManager()->getNodeExt(floor);
  gv::IGvSurface* surface = gvManager()->getSurfaceManager()->createSurface(gv::EGVST_LIGHTWAVE);
  if (!surface) return false;
  surface->setFromMaterial(floor->getMaterial(0));
  ext->setMaterialSurface(0, surface);
  surface->drop();
  const gv::CGvMacro macros[] = {{"USE_OUTDEPTH", ""}, {nullptr, nullptr}};
  gv::IGvEffect* effect = gvManager()->getEffectManager()->createEffect(
      gv::findDataFile("Lpp.hlsl").c_str(), irr::video::EMT_SOLID, macros, nullptr);
  if (!effect) return false;
  ext->setMaterialEffect(0, effect, 0, 0);
  effect->drop();
  irr::scene::ICameraSceneNode* camera = gvEngine().camera;
  camera->removeAnimators();
  camera->setPosition({0, kCameraHeight, 0});
  camera->setUpVector({0, 0, 1});
  camera->setTarget({0, 0, 0});
  gvSync();  // fills the normal and depth buffers
  return true;
}

std::vector<irr::scene::ISceneNode*> pointLights(int count) {
  static std::vector<irr::scene::ISceneNode*> made;
  std::mt19937 random(7);
  std::uniform_real_distribution<float> x(-30, 30), z(-15, 15);
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  while (static_cast<int>(made.size()) < count) {
    irr::scene::ILightSceneNode* light =
        scene->addLightSceneNode(nullptr, {x(random), 1, z(random)}, irr::video::SColorf(0.2f, 0.2f, 0.2f), kLightRadius);
    light->setVisible(false);  // drawn by the benchmark only
    light->updateAbsolutePosition();
    made.push_back(light);
  }
  return {made.begin(), made.begin() + count};
}

// The view and projection of the camera, as a frame leaves them.
void cameraTransforms() {
  gvEngine().camera->OnAnimate(0);
  gvEngine().camera->render();
}

void BM_LightPass(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  const int count = static_cast<int>(state.range(0));
  const std::vector<irr::scene::ISceneNode*> lights = pointLights(count);
  gv::CGvRendererCtxAdv* ctx = context();
  irr::video::IVideoDriver* driver = gvEngine().driver;
  irr::video::ITexture* target = driver->findTexture("LightRTT");
  driver->beginScene(false, false);
  cameraTransforms();
  auto lightPass = [&](const std::vector<irr::scene::ISceneNode*>& drawn) {
    ctx->getLightPass().render(target, drawn, {}, ctx->getShadowMaps());
    gv::engine::finishGl();
  };
  // The same program over a tenth of the screen, once per light.
  gv::IGvEffect* effect = ctx->getLightBuffer().effect(8);
  irr::core::vector3df position(0, 0, 20);
  effect->setFloatsByName("LightPosition", &position.X, 3);
  effect->setFloatByName("InvLightRadiusSqr", 1.f / (kBaselineReach * kBaselineReach));
  auto tenths = [&] {
    driver->setRenderTarget(target, true, false, irr::video::SColor(0));
    for (int i = 0; i < count; ++i) {
      irr::core::matrix4 strip;  // the screen quad squeezed to the tenth i mod 10 of the screen's height
      strip.setScale(irr::core::vector3df(1, 0.1f, 1));
      strip[13] = -0.9f + 0.2f * static_cast<float>(i % 10);
      effect->setMatrixByName("WorldViewProjection", strip);
      gvManager()->getRenderServices()->drawQuad(effect, 0, 0, nullptr);
    }
    gv::engine::finishGl();
  };
  lightPass(lights);
  tenths();
  double ours = 0, baseline = 0, empty = 0;
  for (auto _ : state) {
    gv::bench::Stopwatch watch;
    lightPass(lights);
    ours += watch.seconds();
    gv::bench::Stopwatch other;
    tenths();
    baseline += other.seconds();
    gv::bench::Stopwatch clearOnly;
    lightPass({});
    empty += clearOnly.seconds();
  }
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
  const double runs = static_cast<double>(state.iterations());
  state.counters["us_per_light"] = ours / runs / count * 1e6;
  state.counters["vs_tenth_screen"] = ours / baseline;
  // Without the buffer's clearing, which both passes share.
  state.counters["us_per_added_light"] = (ours - empty) / runs / count * 1e6;
  state.counters["vs_tenth_screen_lights_only"] = (ours - empty) / (baseline - empty);
  state.counters["full_screen_lights"] = ctx->getLightBuffer().statistics().FullScreen;
}
BENCHMARK(BM_LightPass)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_ShadowMap(benchmark::State& state) {
  if (!startEngine()) return state.SkipWithError("no OpenGL display or no light pre-pass: run under xvfb-run");
  gv::CGvRendererCtxAdv* ctx = context();
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  irr::video::IVideoDriver* driver = gvEngine().driver;
  static std::vector<irr::scene::ISceneNode*> casters;
  if (casters.empty()) {
    irr::scene::IMesh* cube = scene->getGeometryCreator()->createCubeMesh({2, 2, 2});
    for (int i = 0; i < 100; ++i) {
      irr::scene::IMeshSceneNode* node =
          scene->addMeshSceneNode(cube, nullptr, -1, {static_cast<float>(i % 10) * 3 - 15, 3, static_cast<float>(i / 10) * 3 - 15});
      node->updateAbsolutePosition();
      gvManager()->getSceneManager()->getNodeExt(node)->setCastShadow(1);
      casters.push_back(node);
    }
    cube->drop();
  }
  irr::scene::ILightSceneNode* spot = scene->addLightSceneNode(nullptr, {0, 30, 0});
  spot->setLightType(irr::video::ELT_SPOT);
  spot->getLightData().OuterCone = 45;
  spot->getLightData().Radius = 60;
  spot->setRotation({90, 0, 0});
  spot->updateAbsolutePosition();
  spot->setVisible(false);
  irr::video::ITexture* map = ctx->getShadowMaps()[1].Target;
  driver->beginScene(false, false);
  irr::core::matrix4 viewProjection;
  float nearValue = 0, farValue = 0;
  auto shadowPass = [&] {
    ctx->getShadowMapRenderer().render(map, spot, casters, viewProjection, nearValue, farValue);
    gv::engine::finishGl();
  };
  // The casters straight into the map with the shadow-depth program.
  gv::IGvEffect* depth = gvManager()->getEffectManager()->createEffect(
      gv::findDataFile("LppShadowDepth.hlsl").c_str(), -1, nullptr, nullptr);
  irr::video::SMaterial material;
  depth->copyPassMaterial(0, 0, material, false);
  gv::SGvMaterialExtension header;
  header.Effect = depth;
  material.MaterialTypeParam2 = gv::gvRegisterMaterialExtension(&header);
  const gv::SGvLightCamera camera = gv::gvLightCamera(spot);
  depth->setFloatByName("ShadowMaxD", camera.Far);
  auto depthOnly = [&] {
    driver->setRenderTarget(map, true, true, irr::video::SColor(0xFFFFFFFF));
    driver->setTransform(irr::video::ETS_VIEW, camera.View);
    driver->setTransform(irr::video::ETS_PROJECTION, camera.Projection);
    for (irr::scene::ISceneNode* node : casters) {
      driver->setTransform(irr::video::ETS_WORLD, node->getAbsoluteTransformation());
      driver->setMaterial(material);
      driver->drawMeshBuffer(static_cast<irr::scene::IMeshSceneNode*>(node)->getMesh()->getMeshBuffer(0));
    }
    gv::engine::finishGl();
  };
  shadowPass();
  depthOnly();
  double ours = 0, baseline = 0;
  for (auto _ : state) {
    gv::bench::Stopwatch watch;
    shadowPass();
    ours += watch.seconds();
    gv::bench::Stopwatch other;
    depthOnly();
    baseline += other.seconds();
  }
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
  gv::gvUnregisterMaterialExtension(&header);
  depth->drop();
  spot->remove();
  state.counters["vs_depth_only"] = ours / baseline;
}
BENCHMARK(BM_ShadowMap)->Unit(benchmark::kMillisecond);

}  // namespace
