// An effect file built into an effect as the engine builds it, on the NULL driver over the fake
// shader additions (which report no constant tables, so that every constant and sampler the
// file declares is bound): the Gavo definition, pass materials, bind families, textures and
// layers; then the built effect is copied, fed for a draw, given textures and cloned.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include "core/log.h"
#include "effects/defs/gavo_effect_loader.h"
#include "effects/runtime/effect.h"
#include "effects/runtime/technique_lookup.h"
#include "effects/runtime/texture_resolver.h"
#include "effects/shaders/fake_shader_programming.h"

namespace {

using namespace gv;

// Takes every write of a draw and keeps none.
class DiscardingServices final : public irr::video::IMaterialRendererServices {
 public:
  explicit DiscardingServices(irr::video::IVideoDriver* driver) : driver_(driver) {}
  void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
  bool setVertexShaderConstant(const irr::c8*, const f32*, int) override { return true; }
  bool setVertexShaderConstant(const irr::c8*, const bool*, int) override { return true; }
  bool setVertexShaderConstant(const irr::c8*, const s32*, int) override { return true; }
  void setVertexShaderConstant(const f32*, s32, s32) override {}
  bool setPixelShaderConstant(const irr::c8*, const f32*, int) override { return true; }
  bool setPixelShaderConstant(const irr::c8*, const bool*, int) override { return true; }
  bool setPixelShaderConstant(const irr::c8*, const s32*, int) override { return true; }
  void setPixelShaderConstant(const f32*, s32, s32) override {}
  irr::video::IVideoDriver* getVideoDriver() override { return driver_; }

 private:
  irr::video::IVideoDriver* driver_;
};

// What lives for the whole run. The shader services are made anew now and then: they keep
// every program and material they made, and the fuzzer names many.
struct SWorld {
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  test::FakeProgrammingLog log;
  std::unique_ptr<CGvGPUProgrammingServices> services;
  CGvEffectMaterialLayers layers;
  std::vector<IGvEffectBind*> binds;
  CGvEffectTextureResolver* resolver = new CGvEffectTextureResolver(device, nullptr);
  CGvEffectTechLookup lookup;
  CGvEffectCallback callback;
  std::string file = (std::filesystem::temp_directory_path() / ("gavo-fuzz-effect-" + std::to_string(getpid()) + ".fx")).string();
  int runs = 0;

  SWorld() {
    gvLogSetLevel(GVLOG_NONE);
    log.tables = [](engine::SShaderConstantTable&, engine::SShaderConstantTable&) { return false; };
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    binds = createBuiltInEffectBinds(sources);
  }

  CGvGPUProgrammingServices& freshServices() {
    if (!services || ++runs % 500 == 0)
      services = std::make_unique<CGvGPUProgrammingServices>(device, std::make_unique<test::FakeShaderProgramming>(log));
    return *services;
  }
};

SWorld& world() {
  static SWorld* w = new SWorld;  // lives to the end of the process
  return *w;
}

void useEffect(CGvEffect& effect, SWorld& w) {
  DiscardingServices services(w.device->getVideoDriver());
  irr::video::ITexture* texture = w.device->getVideoDriver()->addTexture({2, 2}, "fuzz");
  for (s32 t = 0; t < static_cast<s32>(effect.techniques().size()); ++t)
    for (s32 p = 0; p < static_cast<s32>(effect.techniques()[t].Passes.size()); ++p) {
      irr::video::SMaterial material;
      engine::SGvMaterialLayers layers;
      effect.copyPassMaterial(t, p, material, true, &layers);
      SGvMaterialExtension extension;
      extension.Effect = &effect;
      extension.Technique = t;
      extension.Pass = p;
      effect.onSetShaderConstants(&services, 0, material, extension);
      for (u32 i = 0; i < effect.values().size(); ++i)
        effect.applyTexture(t, p, effect.getParameter(nullptr, i), material, &layers, texture, true);
    }
  for (u32 i = 0; i < effect.values().size(); ++i) effect.setTextureByIndex(static_cast<s32>(i), texture, false);
  IGvEffect* copy = effect.clone();
  copy->setTextureByIndex(0, nullptr, true);
  copy->drop();
  w.device->getVideoDriver()->removeAllTextures();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SWorld& w = world();
  {
    std::ofstream out(w.file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  const CGvMacro macros[] = {{"USE_FOG", "1"}, {nullptr, nullptr}};
  CGvEffectDefLoaderGavo loader;
  const char* error = nullptr;
  IGvEffectDef* def = loader.createEffectDef(w.file.c_str(), macros, false, &error);
  if (!error) {
    SGvEffectBuildParts parts;
    parts.Services = &w.freshServices();
    parts.FileSystem = w.device->getFileSystem();
    parts.Binds = w.binds;
    parts.Resolvers = {w.resolver};
    parts.TechniqueLookup = &w.lookup;
    parts.Callback = &w.callback;
    auto* effect = new CGvEffect(parts, def, -1, macros);
    if (effect->ok()) useEffect(*effect, w);
    effect->drop();
  }
  def->drop();
  return 0;
}
