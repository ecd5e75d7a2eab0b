#include "renderer/renderer.h"

namespace gv {

bool IGvRenderer::getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro*, irr::u32& inOutCount,
                                    irr::s32) const {
  outFileName = "";
  inOutCount = 0;
  return true;
}

CGvRendererSimple::CGvRendererSimple(irr::video::IVideoDriver* driver, irr::scene::ISceneManager* sceneManager,
                                     IGvRendererCtx* ctx)
    : driver_(driver), sceneManager_(sceneManager), ctx_(ctx) {
  if (ctx_) ctx_->grab();
}

CGvRendererSimple::~CGvRendererSimple() {
  if (ctx_) ctx_->drop();
}

bool CGvRendererSimple::render(irr::video::ITexture* target) {
  const irr::video::SColor background = ctx_ ? ctx_->getHeader().BackgroundColour : irr::video::SColor(0);
  // The frame buffer always exists, even where the driver has nothing to clear (the NULL
  // driver refuses every target); a texture it refuses is not drawn into.
  if (!driver_->setRenderTarget(target, true, true, background) && target) return false;
  sceneManager_->drawAll();
  return true;
}

}  // namespace gv
