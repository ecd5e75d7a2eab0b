#include "renderer/renderer_manager.h"

#include "core/log.h"

namespace gv {

CGvRendererManager::CGvRendererManager(irr::IrrlichtDevice* device, const IGvSceneTimeSource* sceneTime)
    : device_(device), lastFrame_(createLastFrameInfo(device, sceneTime)), targets_(device->getVideoDriver()),
      commandTextures_(device->getVideoDriver()) {
  cmdsServices_.Device = device;
  cmdsServices_.LastFrame = lastFrame_.get();
}

void CGvRendererManager::setCmdsServices(IGvVideoDriverExt* driverExt, IGvSceneManager* scene,
                                         IGvRenderServices* services) {
  cmdsServices_.DriverExt = driverExt;
  cmdsServices_.Scene = scene;
  cmdsServices_.Services = services;
}

bool CGvRendererManager::createTextures(const std::vector<SGvRenderCommand>& commands) {
  return commandTextures_.create(commands);
}

IGvRenderer* CGvRendererManager::createRendererCmds(IGvRendererCtx* ctx, const SGvRendererCmdsDesc& description) {
  if (!cmdsServices_.Services || !cmdsServices_.Scene) {
    gvLog(GVLOG_ERROR, "CGvRendererManager::createRendererCmds the render services are not set");
    return nullptr;
  }
  auto* renderer = new CGvRendererCmds(cmdsServices_, ctx);
  if (renderer->init(description)) return renderer;
  renderer->drop();
  return nullptr;
}

bool CGvRendererManager::createRenderTargets(irr::video::ECOLOR_FORMAT colourFormat, irr::core::dimension2du size) {
  return targets_.create(colourFormat, size);
}

IGvRendererCtx* CGvRendererManager::createRendererCtx() { return new CGvRendererCtx; }

IGvRenderer* CGvRendererManager::createRendererSimple(IGvRendererCtx* ctx) {
  return new CGvRendererSimple(device_->getVideoDriver(), device_->getSceneManager(), ctx);
}

// The advanced context and the light pre-pass renderer come with the light pre-pass; until
// then their makers answer plainly.
IGvRendererCtx* CGvRendererManager::createRendererCtxAdv(const SGvRendererFileList&) {
  gvLog(GVLOG_INFO, "CGvRendererManager::createRendererCtxAdv the advanced render context is not available in this build");
  return nullptr;
}

IGvRenderer* CGvRendererManager::createRendererLpp(IGvRendererCtx*, const SGvRendererMaterialEffects&) {
  gvLog(GVLOG_INFO, "CGvRendererManager::createRendererLpp the light pre-pass renderer is not available in this build");
  return nullptr;
}

}  // namespace gv
