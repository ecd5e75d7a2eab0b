// Feeding the constants of a draw through a node extension on the NULL driver over the fake
// shader additions (no GPU in the measurement): the effect callback finds the material's record,
// the LightWave family takes the node's surface, and 30 constants (six matrices, 24 surface
// channels) are written into the programs' constant buffers; against writing the same constants
// straight into those buffers.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "baseline.h"
#include "buffer_services.h"
#include "effects/defs/gavo_vocabulary.h"
#include "effects/runtime/effect_manager.h"
#include "effects/shaders/fake_shader_programming.h"
#include "scenegraph/scene_manager_ext.h"
#include "support/temp_dir.h"

namespace {

using namespace gv;

constexpr int kMatrixCount = 6;
constexpr int kChannelConstants = 24;

struct SPrograms {
  engine::SShaderConstantTable vertex = bench::matrixTable(), pixel;
  SPrograms() {
    for (int i = 0; i < kChannelConstants; ++i)
      pixel.Constants.push_back(bench::registerConstant("C" + std::to_string(i), i, 1));
    pixel.BufferSize = kChannelConstants * 16;
  }
};

const SPrograms& programs() {
  static const SPrograms tables;
  return tables;
}

// The first 24 surface channels, the base colour as a colour.
std::string effectText() {
  std::string text = "/*\n[GAVO_BEGIN]\n";
  for (const char* matrix : bench::kMatrixSemantics) text += std::string("// float4x4 ") + matrix + " : " + matrix + "\n";
  for (u32 i = 0; i < kChannelConstants; ++i)
    text += std::string("// ") + (i == 0 ? "float3" : "float") + " C" + std::to_string(i) + " : Surface_" +
            gavo::surfaceChannelName(i) + " : pixel\n";
  return text + "[GAVO_END]\n*/\n";
}

void BM_FeedThroughNodeExtension(benchmark::State& state) {
  test::FakeProgrammingLog log;
  log.tables = [](engine::SShaderConstantTable& vertex, engine::SShaderConstantTable& pixel) {
    vertex = programs().vertex;
    pixel = programs().pixel;
    return true;
  };
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  {
    CGvGPUProgrammingServices services(device, std::make_unique<test::FakeShaderProgramming>(log));
    CGvSceneManager scene(device->getSceneManager());
    CGvSurfaceManager surfaces;
    CGvEffectMaterialLayers layers;
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    sources.SceneTime = &scene;
    sources.NodeExtensions = &scene;
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    CGvEffectManager manager(device, &services, lookup, createBuiltInEffectBinds(sources), nullptr);
    lookup->drop();
    test::TempDir dir;
    IGvEffect* effect = manager.createEffect(dir.write("surface.fx", effectText()).c_str(), -1, nullptr, nullptr);
    if (!effect) {
      state.SkipWithError(manager.getLastError().c_str());
    } else {
      irr::scene::ISceneNode* node =
          device->getSceneManager()->addCubeSceneNode();  // one material
      IGvSurface* surface = surfaces.createSurface("lightwave");
      IGvSceneNodeExt* extension = scene.getNodeExt(node);
      extension->setMaterialSurface(0, surface);
      extension->setMaterialEffect(0, effect, 0, 0);

      bench::BufferServices buffers(device->getVideoDriver(), programs().vertex, programs().pixel);
      CGvEffectCallback callback;
      const irr::video::SMaterial& material = node->getMaterial(0);
      auto feed = [&] {
        callback.OnSetMaterial(material);
        callback.OnSetConstants(&buffers, 0);
      };
      // The same 30 constants, their values at hand, written by register.
      f32 matrices[kMatrixCount][16] = {}, floats[kChannelConstants][4] = {};
      auto writeDirectly = [&] {
        for (int i = 0; i < kMatrixCount; ++i) buffers.setVertexShaderConstant(matrices[i], i * 4, 4);
        for (int i = 0; i < kChannelConstants; ++i) buffers.setPixelShaderConstant(floats[i], i, 1);
      };
      // The surface's base colour reaches the pixel program, or the draw measures a refusal.
      feed();
      f32 red = 0;
      std::memcpy(&red, buffers.pixel().bytes().data(), sizeof red);
      if (red != 0.78f) state.SkipWithError("the surface's base colour did not reach the program");
      for (auto _ : state) feed();
      state.counters["vs_direct_writes"] = bench::runsPerSecond(writeDirectly) / bench::runsPerSecond(feed);
      surface->drop();
      effect->drop();
      device->getSceneManager()->clear();
    }
  }
  device->drop();
}
BENCHMARK(BM_FeedThroughNodeExtension)->Unit(benchmark::kMicrosecond);

}  // namespace
