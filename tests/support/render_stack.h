#pragma once
// Renderer tests and benchmarks: the engine's render services on one OpenGL device, built in
// the order the engine manager builds them (driver extension, scene manager extension,
// texture manager, GPU services, render services, effect manager).
#include <irrlicht.h>

#include <functional>
#include <memory>

#include "effects/binds/bind_sources.h"
#include "effects/runtime/effect_manager.h"
#include "effects/shaders/gpu_programming_services.h"
#include "renderer/render_services.h"
#include "renderer/texture_manager.h"

namespace gv::test {

struct RenderStack {
  irr::IrrlichtDevice* device = nullptr;  // held: dropped with the stack
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<IGvVideoDriverExt> ext;
  std::unique_ptr<CGvSceneManager> scene;
  std::unique_ptr<CGvTextureManager> textures;
  std::unique_ptr<CGvGPUProgrammingServices> gpu;
  CGvEffectMaterialLayers layers;
  CGvEffectTechLookup* lookup = nullptr;
  std::unique_ptr<CGvEffectManager> effects;
  std::unique_ptr<CGvRenderServices> services;

  // Builds the services over `openedDevice`, which the stack takes. `moreBindSources` adds
  // sources beyond the device and the material layers (the render services exist by then).
  // False when the render services refused to start.
  bool build(irr::IrrlichtDevice* openedDevice,
             const std::function<void(SGvEffectBindSources&)>& moreBindSources = {});
  // One frame cleared to `background` with `draw` run inside it; the shown pixels (the caller
  // drops them), or null.
  irr::video::IImage* presentFrame(irr::video::SColor background, const std::function<void()>& draw);
  ~RenderStack();
};

}  // namespace gv::test
