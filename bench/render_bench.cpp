// The render services on the OpenGL driver at 1280 x 720 (needs a display: xvfb-run):
// - a full-screen effect pass against drawing the same quad with the same program straight
//   through the driver ("vs_bare_quad": bare time / pass time, 1 = no overhead);
// - 500 nodes drawn by technique through renderNodeList against Irrlicht's drawAll of the same
//   nodes ("vs_draw_all": drawAll time / node-list time);
// - a two-target list bound through the services after a single target, against the same
//   binds straight through the driver, which binds such a list again by itself
//   ("vs_driver_binds": driver time / services time; the binds alone, nothing drawn).
// Each draw waits for the GPU (glFinish), so the times are the frames' real cost.
#include "baseline.h"
#include "engine/device.h"
#include "engine/gl_access.h"
#include "platform/process.h"
#include "renderer/render_services.h"
#include "renderer/texture_manager.h"
#include "support/render_stack.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace gv;

constexpr irr::u32 kWidth = 1280, kHeight = 720;
constexpr int kNodeCount = 500;

const char* const kQuadEffect =
    "/*\n[GAVO_BEGIN]\n[GAVO_END]\n*/\n"
    "sampler2D Source : register(s0);\n"
    "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
    "  VsOut o; o.position = position; o.uv = uv; return o;\n"
    "}\n"
    "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 { return float4(1 - tex2D(Source, uv).rgb, 1); }\n";

// A lit-looking colour by normal; the "shade" technique is the same program under its own name.
const char* const kNodeEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// config techniques : shade\n"
    "// float4x4 WorldViewProj : WorldViewProjection\n"
    "[GAVO_END]\n*/\n"
    "float4x4 WorldViewProj;\n"
    "struct VsOut { float4 position : POSITION; float3 normal : TEXCOORD0; };\n"
    "VsOut vs_main(float4 position : POSITION, float3 normal : NORMAL) {\n"
    "  VsOut o; o.position = mul(WorldViewProj, position); o.normal = normal; return o;\n"
    "}\n"
    "float4 ps_main(float3 normal : TEXCOORD0) : COLOR0 { return float4(normal * 0.5 + 0.5, 1); }\n";

using GlFinish = void (*)();

// One OpenGL device and the services over it, for the whole run.
struct World : test::RenderStack {
  test::TempDir dir;
  GlFinish finish = nullptr;

  World() {
    if (!platform::hasDisplay()) return;
    irr::SIrrlichtCreationParameters parameters;
    parameters.DriverType = irr::video::EDT_OPENGL;
    parameters.WindowSize = {kWidth, kHeight};
    irr::IrrlichtDevice* opened = engine::createDevice(parameters);
    if (!opened) return;
    build(opened, [this](SGvEffectBindSources& sources) { sources.NodeExtensions = scene.get(); });
    engine::loadGl(finish, "glFinish");
    driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
  }
  IGvEffect* effect(const char* name, const char* text) {
    return effects->createEffect(dir.write(name, text).c_str(), -1, nullptr, nullptr);
  }
};

World& world() {
  static World w;
  return w;
}

// The quad the services draw, with the same corners and texture coordinates.
struct BareQuad {
  irr::video::S3DVertex vertices[6];
  BareQuad() {
    const irr::f32 corners[6][4] = {{-1, -1, 0, 1}, {-1, 1, 0, 0}, {1, 1, 1, 0},
                                    {1, -1, 1, 1},  {-1, -1, 0, 1}, {1, 1, 1, 0}};
    for (int i = 0; i < 6; ++i)
      vertices[i] = irr::video::S3DVertex(corners[i][0], corners[i][1], 0, 0, 0, 1, irr::video::SColor(0),
                                          corners[i][2], corners[i][3]);
  }
};

irr::video::ITexture* sourceTexture(World& w) {
  irr::video::IImage* image = w.driver->createImage(irr::video::ECF_A8R8G8B8, {kWidth, kHeight});
  image->fill(irr::video::SColor(255, 200, 40, 90));
  irr::video::ITexture* texture = w.driver->addTexture("bench source", image);
  image->drop();
  return texture;
}

void BM_FullScreenPass(benchmark::State& state) {
  World& w = world();
  if (!w.services || !w.finish) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  IGvEffect* effect = w.effect("quad.fx", kQuadEffect);
  if (!effect) return state.SkipWithError(w.effects->getLastError().c_str());
  irr::video::ITexture* source = sourceTexture(w);

  // The same program set once on a material of our own, then only the quad drawn.
  irr::video::SMaterial material;
  engine::SGvMaterialLayers layers;
  effect->copyPassMaterial(0, 0, material, true, &layers);
  layers.Layers[0].Texture = source;
  engine::copyIrrlichtLayers(layers, material);
  material.ZBuffer = irr::video::ECFN_ALWAYS;
  material.ZWriteEnable = false;
  material.Lighting = false;
  SGvMaterialExtension header;
  header.Effect = effect;
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&header, &layers);
  static const irr::u16 kIndices[6] = {0, 1, 2, 3, 4, 5};
  BareQuad quad;
  const auto bare = [&] {
    w.driver->setMaterial(material);
    w.driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    w.driver->drawIndexedTriangleList(quad.vertices, 6, kIndices, 2);
    w.finish();
  };
  const double bareRate = bench::runsPerSecond(bare, 1.0);
  gvUnregisterMaterialExtension(&header);

  bench::Stopwatch watch;
  for (auto _ : state) {
    w.services->drawQuad(effect, 0, 0, source);
    w.finish();
  }
  const double passRate = static_cast<double>(state.iterations()) / watch.seconds();
  state.counters["vs_bare_quad"] = passRate / bareRate;
  w.driver->removeTexture(source);
  effect->drop();
}
BENCHMARK(BM_FullScreenPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NodeListByTechnique(benchmark::State& state) {
  World& w = world();
  if (!w.services || !w.finish) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  IGvEffect* effect = w.effect("node.fx", kNodeEffect);
  if (!effect) return state.SkipWithError(w.effects->getLastError().c_str());
  irr::scene::ISceneManager* smgr = w.device->getSceneManager();
  irr::scene::ICameraSceneNode* camera = smgr->addCameraSceneNode(nullptr, {0, 0, -120}, {0, 0, 0});
  irr::scene::IMesh* cube = smgr->getGeometryCreator()->createCubeMesh({2, 2, 2});
  std::vector<irr::scene::ISceneNode*> nodes;
  for (int i = 0; i < kNodeCount; ++i) {
    const irr::core::vector3df at(static_cast<irr::f32>(i % 25 * 4 - 48), static_cast<irr::f32>(i / 25 * 3 - 28), 0);
    irr::scene::IMeshSceneNode* node = smgr->addMeshSceneNode(cube, nullptr, -1, at);
    w.scene->getNodeExt(node)->setMaterialEffect(0, effect, 0, 0);
    nodes.push_back(node);
  }
  cube->drop();
  camera->render();  // view and projection for the node lists

  const auto drawAll = [&] {
    smgr->drawAll();
    w.finish();
  };
  const double drawAllRate = bench::runsPerSecond(drawAll, 1.0);

  bench::Stopwatch watch;
  for (auto _ : state) {
    irr::u32 drawn = 0;
    camera->render();
    w.services->renderNodeList(nodes, irr::scene::ESNRP_SOLID, "shade", nullptr, 0, 0, 0, drawn);
    w.finish();
    if (drawn != kNodeCount) return state.SkipWithError("the nodes were not all drawn");
  }
  const double listRate = static_cast<double>(state.iterations()) / watch.seconds();
  state.counters["vs_draw_all"] = listRate / drawAllRate;
  for (irr::scene::ISceneNode* node : nodes) node->remove();
  camera->remove();
  effect->drop();
}
BENCHMARK(BM_NodeListByTechnique)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TargetListAfterSingleTarget(benchmark::State& state) {
  World& w = world();
  if (!w.services || !w.finish) return state.SkipWithError("no OpenGL display: run under xvfb-run");
  const irr::core::dimension2du size(256, 256);
  irr::video::ITexture* const list[2] = {w.driver->addRenderTargetTexture(size, "bench list 0"),
                                         w.driver->addRenderTargetTexture(size, "bench list 1")};
  irr::video::ITexture* single = w.driver->addRenderTargetTexture(size, "bench single");
  irr::core::array<irr::video::IRenderTarget> driverList;
  for (irr::video::ITexture* texture : list) driverList.push_back(irr::video::IRenderTarget(texture));

  const auto throughDriver = [&] {
    w.driver->setRenderTarget(driverList, false, false);
    w.driver->setRenderTarget(single, false, false);
  };
  const double driverRate = bench::runsPerSecond(throughDriver, 1.0);

  bench::Stopwatch watch;
  for (auto _ : state) {
    w.services->setRenderTargets(list, 2);
    w.services->setRenderTargets(&single, 1);
  }
  const double servicesRate = static_cast<double>(state.iterations()) / watch.seconds();
  state.counters["vs_driver_binds"] = servicesRate / driverRate;
  w.services->setRenderTargets(nullptr, 0);
  for (irr::video::ITexture* texture : {list[0], list[1], single}) w.driver->removeTexture(texture);
}
BENCHMARK(BM_TargetListAfterSingleTarget)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
