// Effects on the NULL driver over the fake shader additions (no GPU in the measurement):
// feeding a pass of 24 constants on a draw through the bind families, against writing the same
// constants straight into the program's constant buffer; and a repeated request for an effect
// file with the same macros, against the first.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "baseline.h"
#include "buffer_services.h"
#include "effects/runtime/effect_manager.h"
#include "effects/shaders/fake_shader_programming.h"
#include "support/temp_dir.h"

namespace {

using namespace gv;

// Six matrices (vertex program), the time, five screen sizes and twelve floats (pixel program).
const char* const kScreen[] = {"TargetSize", "PixelSize", "HalfPixelSize", "ScreenSize", "ScreenPixelSize"};
constexpr int kPlainFloats = 12;

struct SPrograms {
  engine::SShaderConstantTable vertex = bench::matrixTable(), pixel;
  SPrograms() {
    int next = 0;
    pixel.Constants.push_back(bench::registerConstant("Time", next++, 1));
    for (const char* name : kScreen) pixel.Constants.push_back(bench::registerConstant(name, next++, 1));
    for (int i = 0; i < kPlainFloats; ++i)
      pixel.Constants.push_back(bench::registerConstant("F" + std::to_string(i), next++, 1));
    pixel.BufferSize = static_cast<u32>(next) * 16;
  }
};

const SPrograms& programs() {
  static const SPrograms tables;
  return tables;
}

// A NULL device, the shader services over the fake additions and an effect manager with the
// built-in families.
struct SEngine {
  test::FakeProgrammingLog log;
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  std::unique_ptr<CGvGPUProgrammingServices> services;
  CGvEffectMaterialLayers layers;
  std::unique_ptr<CGvEffectManager> manager;
  test::TempDir dir;

  SEngine() {
    log.tables = [](engine::SShaderConstantTable& vertex, engine::SShaderConstantTable& pixel) {
      vertex = programs().vertex;
      pixel = programs().pixel;
      return true;
    };
    services = std::make_unique<CGvGPUProgrammingServices>(device, std::make_unique<test::FakeShaderProgramming>(log));
    manager = newManager();
  }
  std::unique_ptr<CGvEffectManager> newManager() {
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    auto made = std::make_unique<CGvEffectManager>(device, services.get(), lookup, createBuiltInEffectBinds(sources),
                                                   nullptr);
    lookup->drop();
    return made;
  }
  ~SEngine() {
    manager.reset();
    services.reset();
    device->drop();
  }

  // An effect file declaring the 24 constants.
  std::string effectFile() const {
    std::string text = "/*\n[GAVO_BEGIN]\n";
    for (const char* matrix : bench::kMatrixSemantics) text += std::string("// float4x4 ") + matrix + " : " + matrix + "\n";
    text += "// float Time : Time : pixel\n";
    for (const char* size : kScreen) text += std::string("// float2 ") + size + " : " + size + " : pixel\n";
    for (int i = 0; i < kPlainFloats; ++i) text += "// float F" + std::to_string(i) + " : " + std::to_string(i) + " : pixel\n";
    text += "[GAVO_END]\n*/\n";
    return dir.write("constants.fx", text);
  }
};

void BM_FeedPassConstants(benchmark::State& state) {
  SEngine engine;
  IGvEffect* effect = engine.manager->createEffect(engine.effectFile().c_str(), -1, nullptr, nullptr);
  if (!effect) return state.SkipWithError(engine.manager->getLastError().c_str());
  gv::bench::BufferServices services(engine.device->getVideoDriver(), programs().vertex, programs().pixel);
  SGvMaterialExtension extension;
  extension.Effect = effect;
  irr::video::SMaterial material;
  effect->copyPassMaterial(0, 0, material, false);

  auto feed = [&] { effect->onSetShaderConstants(&services, 0, material, extension); };
  // The same 24 constants, their values at hand, written by register.
  f32 matrices[6][16] = {}, floats[18][4] = {};
  auto writeDirectly = [&] {
    for (int i = 0; i < 6; ++i) services.setVertexShaderConstant(matrices[i], i * 4, 4);
    for (int i = 0; i < 18; ++i) services.setPixelShaderConstant(floats[i], i, 1);
  };
  for (auto _ : state) feed();
  state.counters["vs_direct_writes"] =
      gv::bench::runsPerSecond(writeDirectly) / gv::bench::runsPerSecond(feed);
  effect->drop();
}
BENCHMARK(BM_FeedPassConstants)->Unit(benchmark::kMicrosecond);

// A repeated request finds the cached definition; "vs_first_request" says how many times
// faster that is than the first request of a fresh manager (made for it), which reads and
// parses the file.
void BM_RepeatedEffectRequest(benchmark::State& state) {
  SEngine engine;
  const std::string path = engine.effectFile();
  const CGvMacro macros[] = {{"USE_FOG", "1"}, {"QUALITY", "2"}, {nullptr, nullptr}};
  if (!engine.manager->getEffectDef(path.c_str(), macros)) return state.SkipWithError("effect not read");
  for (auto _ : state) benchmark::DoNotOptimize(engine.manager->getEffectDef(path.c_str(), macros));
  const double repeated = gv::bench::runsPerSecond([&] { engine.manager->getEffectDef(path.c_str(), macros); });
  const double first = gv::bench::runsPerSecond([&] { engine.newManager()->getEffectDef(path.c_str(), macros); });
  state.counters["vs_first_request"] = repeated / first;
}
BENCHMARK(BM_RepeatedEffectRequest)->Unit(benchmark::kMicrosecond);

}  // namespace
