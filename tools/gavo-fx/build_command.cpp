#include "build_command.h"

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "core/log.h"
#include "effects/runtime/effect_manager.h"
#include "engine/device.h"
#include "platform/process.h"
#include "renderer/texture_manager.h"

namespace gv::fx {
namespace {

constexpr int kBuilt = 0;
constexpr int kFailed = 1;

const char* stageName(s32 stage) {
  return stage == ESS_VERTEX ? "vertex" : stage == ESS_PIXEL ? "pixel" : "other";
}

// The build's log: warnings are shown after the report, everything else is dropped.
std::vector<std::string>& warnings() {
  static std::vector<std::string> lines;
  return lines;
}
void keepWarnings(const char* text) {
  std::string line = text;
  while (!line.empty() && line.back() == '\n') line.pop_back();
  if (line.compare(0, 4, "WARN") == 0) warnings().push_back(line);
}

irr::IrrlichtDevice* createWindowDevice() {
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_OPENGL;
  parameters.WindowSize = {64, 64};
  parameters.LoggingLevel = irr::ELL_ERROR;
  return engine::createDevice(parameters);
}

void printConstant(const SGvFxConstBind& constant, std::ostream& out) {
  out << "    constant " << stageName(constant.Stage) << " " << constant.Name << " semantic "
      << (*constant.Semantic ? constant.Semantic : "-") << " ";
  if (constant.Register < 0)
    out << "by name";
  else
    out << "register " << constant.Register << " count " << constant.RegisterCount;
  out << " " << constant.Bind->getFamilyName() << "\n";
}

void printTexture(const CGvEffect& effect, const SGvFxTextureBind& texture, std::ostream& out) {
  const SParameter* parameter = effect.getParameter(nullptr, static_cast<u32>(texture.ParameterIndex));
  const s32 layer = texture.Stage == ESS_VERTEX ? 8 + texture.Sampler : texture.Sampler;
  out << "    texture " << stageName(texture.Stage) << " " << (texture.Name ? texture.Name : "(state)")
      << " parameter " << (parameter ? parameter->Name.c_str() : "?") << " unit " << texture.Sampler
      << " layer " << layer << "\n";
}

void printEffect(const CGvEffect& effect, std::ostream& out) {
  const std::vector<SGvFxTechnique>& techniques = effect.techniques();
  for (u32 t = 0; t < techniques.size(); ++t) {
    STechniqueInfo technique;
    effect.getTechniqueInfo(effect.getTechnique(t), technique);
    out << "technique " << t << " \"" << technique.Name << "\"\n";
    for (u32 p = 0; p < techniques[t].Passes.size(); ++p) {
      const SGvFxPass& pass = techniques[t].Passes[p];
      SPassInfo info;
      effect.getPassInfo(effect.getPass(effect.getTechnique(t), p), info);
      out << "  pass " << p << " \"" << info.Name << "\" material type " << pass.Material.MaterialType << "\n";
      for (const SGvFxShader& shader : pass.Shaders)
        for (const SGvFxConstBind& constant : shader.ConstBinds) printConstant(constant, out);
      for (const SGvFxShader& shader : pass.Shaders)
        for (const SGvFxTextureBind& texture : shader.TextureBinds) printTexture(effect, texture, out);
    }
  }
  for (const std::string& warning : warnings()) out << warning << "\n";
}

}  // namespace

int buildEffect(const char* path, const CGvMacro* macros) {
  if (!platform::hasDisplay()) {
    std::cerr << "gavo-fx: build needs a display to compile for OpenGL (run it under xvfb-run)\n";
    return kFailed;
  }
  irr::IrrlichtDevice* device = createWindowDevice();
  if (!device) {
    std::cerr << "gavo-fx: the display offers no OpenGL window\n";
    return kFailed;
  }
  gvLogSetLevel(GVLOG_WARN);
  const GvLogSink previous = gvLogSetSink(keepWarnings);
  int status = kBuilt;
  {
    CGvGPUProgrammingServices services(device);
    // Textures load as the engine loads them: named, cube and volume textures included.
    const std::unique_ptr<IGvVideoDriverExt> driverExt = createVideoDriverExt(device->getVideoDriver());
    CGvTextureManager textures(device, driverExt.get());
    CGvEffectMaterialLayers layers;
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    CGvEffectManager manager(device, &services, lookup, createBuiltInEffectBinds(sources), &textures);
    lookup->drop();
    IGvEffect* effect = manager.createEffect(path, -1, macros, nullptr);
    gvLogSetSink(previous);
    if (effect) {
      printEffect(*static_cast<CGvEffect*>(effect), std::cout);
      effect->drop();
    } else {
      const stringc& error = manager.getLastError();
      std::cerr << "gavo-fx: " << path << ": " << (error.empty() ? "no loader takes this file" : error.c_str()) << "\n";
      status = kFailed;
    }
  }
  device->closeDevice();
  device->drop();
  return status;
}

}  // namespace gv::fx
