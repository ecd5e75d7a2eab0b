#include "support/render_manager_stack.h"

#include "core/log.h"
#include "support/gl_frame.h"

namespace gv::test {

bool RenderManagerStack::startRenderers(irr::u32 width, irr::u32 height, irr::video::ECOLOR_FORMAT format,
                                        std::string& whyNot) {
  irr::IrrlichtDevice* opened = createOpenGLTestDevice(width, height, whyNot);
  if (!opened || !build(opened)) return false;
  renderers = std::make_unique<CGvRendererManager>(device, scene.get());
  renderers->setCmdsServices(ext.get(), scene.get(), services.get());
  renderers->setServices(effects.get(), services.get(), scene.get(), ext.get());
  whyNot = "the shared render targets";
  return renderers->createRenderTargets(format, {width, height});
}

SGvRendererFileList RenderManagerStack::engineFiles() {
  SGvRendererFileList files;
  for (const char* name : kRendererFileNames)
    files.Files.push_back((std::string(GAVO_SOURCE_DIR) + "/data/shaders/" + name).c_str());
  return files;
}

CGvRendererCtxAdv* RenderManagerStack::createAdvancedContext(std::string& whyNot) {
  IGvRendererCtx* made = renderers->createRendererCtxAdv(engineFiles());
  whyNot = std::string("the advanced context: ") + renderers->getLastFailure().c_str();
  return dynamic_cast<CGvRendererCtxAdv*>(made);
}

RenderManagerStack::~RenderManagerStack() {
  renderers.reset();
  gvLogReset();
}

}  // namespace gv::test
