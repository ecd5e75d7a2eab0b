#include "support/render_stack.h"

#include "effects/binds/effect_bind.h"
#include "support/gl_frame.h"

namespace gv::test {

bool RenderStack::build(irr::IrrlichtDevice* openedDevice,
                        const std::function<void(SGvEffectBindSources&)>& moreBindSources) {
  device = openedDevice;
  driver = device->getVideoDriver();
  ext = createVideoDriverExt(driver);
  scene = std::make_unique<CGvSceneManager>(device->getSceneManager());
  textures = std::make_unique<CGvTextureManager>(device, ext.get());
  gpu = std::make_unique<CGvGPUProgrammingServices>(device);
  lookup = new CGvEffectTechLookup;
  bool ok = false;
  services = std::make_unique<CGvRenderServices>(device, ext.get(), lookup, scene.get(), ok);
  SGvEffectBindSources sources;
  sources.Device = device;
  sources.MaterialLayers = &layers;
  if (moreBindSources) moreBindSources(sources);
  effects = std::make_unique<CGvEffectManager>(device, gpu.get(), lookup, createBuiltInEffectBinds(sources),
                                               textures.get());
  return ok;
}

irr::video::IImage* RenderStack::presentFrame(irr::video::SColor background, const std::function<void()>& draw) {
  return gv::test::presentFrame(driver, background, draw);
}

RenderStack::~RenderStack() {
  services.reset();
  effects.reset();
  textures.reset();
  if (lookup) lookup->drop();
  if (device) device->drop();
}

}  // namespace gv::test
