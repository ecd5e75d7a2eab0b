#include "renderer/renderer_manager.h"

#include "core/log.h"

namespace gv {

CGvRendererManager::CGvRendererManager(irr::IrrlichtDevice* device, const IGvSceneTimeSource* sceneTime)
    : device_(device), lastFrame_(createLastFrameInfo(device, sceneTime)), targets_(device->getVideoDriver()) {}

bool CGvRendererManager::createRenderTargets(irr::video::ECOLOR_FORMAT colourFormat, irr::core::dimension2du size) {
  return targets_.create(colourFormat, size);
}

IGvRendererCtx* CGvRendererManager::createRendererCtx() { return new CGvRendererCtx; }

IGvRenderer* CGvRendererManager::createRendererSimple(IGvRendererCtx* ctx) {
  return new CGvRendererSimple(device_->getVideoDriver(), device_->getSceneManager(), ctx);
}

// The advanced context, the light pre-pass renderer and the command renderer come with the
// light pre-pass; until then their makers answer plainly.
IGvRendererCtx* CGvRendererManager::createRendererCtxAdv(const SGvRendererFileList&) {
  gvLog(GVLOG_INFO, "CGvRendererManager::createRendererCtxAdv the advanced render context is not available in this build");
  return nullptr;
}

IGvRenderer* CGvRendererManager::createRendererLpp(IGvRendererCtx*, const SGvRendererMaterialEffects&) {
  gvLog(GVLOG_INFO, "CGvRendererManager::createRendererLpp the light pre-pass renderer is not available in this build");
  return nullptr;
}

IGvRenderer* CGvRendererManager::createRendererCmds(IGvRendererCtx*, const SGvRendererMaterialEffects&) {
  gvLog(GVLOG_INFO, "CGvRendererManager::createRendererCmds the command renderer is not available in this build");
  return nullptr;
}

}  // namespace gv
