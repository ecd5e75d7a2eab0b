#include "renderer/renderer_manager.h"

#include "core/log.h"
#include "renderer/renderer_lpp.h"

namespace gv {

CGvRendererManager::CGvRendererManager(irr::IrrlichtDevice* device, const IGvSceneTimeSource* sceneTime)
    : device_(device), lastFrame_(createLastFrameInfo(device, sceneTime)), targets_(device->getVideoDriver()),
      commandTextures_(device->getVideoDriver()) {
  cmdsServices_.Device = device;
  cmdsServices_.LastFrame = lastFrame_.get();
  services_.LastFrame = lastFrame_.get();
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

void CGvRendererManager::setServices(IGvEffectManager* effects, IGvRenderServices* render, IGvSceneManager* scene,
                                     IGvVideoDriverExt* driverExt) {
  services_.Device = device_;
  services_.DriverExt = driverExt;
  services_.Effects = effects;
  services_.Render = render;
  services_.Scene = scene;
}

IGvRendererCtx* CGvRendererManager::createRendererCtxAdv(const SGvRendererFileList& files) {
  if (!services_.Effects || !services_.Render || !services_.Scene || !services_.DriverExt) {
    lastFailure_ = "the advanced render context needs the effect manager, the render services and the driver extension";
    gvLog(GVLOG_ERROR, "CGvRendererManager::createRendererCtxAdv %s", lastFailure_.c_str());
    return nullptr;
  }
  auto* ctx = new CGvRendererCtxAdv(services_);
  if (ctx->init(files)) return ctx;
  lastFailure_ = ctx->getFailure();
  ctx->drop();
  return nullptr;
}

IGvRenderer* CGvRendererManager::createRendererLpp(IGvRendererCtx* ctx, const SGvRendererMaterialEffects& effects) {
  auto* advanced = dynamic_cast<CGvRendererCtxAdv*>(ctx);
  if (!advanced) {
    lastFailure_ = "the light pre-pass renderer needs an advanced render context";
    gvLog(GVLOG_ERROR, "CGvRendererManager::createRendererLpp %s", lastFailure_.c_str());
    return nullptr;
  }
  auto* renderer = new CGvRendererLpp(advanced);
  if (renderer->init(effects)) return renderer;
  lastFailure_ = "CGvRendererLpp failed to find render targets";
  renderer->drop();
  return nullptr;
}

}  // namespace gv
