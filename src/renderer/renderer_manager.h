#pragma once
// The renderer manager: makes the shared render targets, the render contexts and the
// renderers, and owns the record of the last frame shown.
#include <irrlicht.h>

#include <memory>
#include <vector>

#include "renderer/command_textures.h"
#include "renderer/last_frame_info.h"
#include "renderer/render_targets.h"
#include "renderer/renderer.h"
#include "renderer/renderer_cmds.h"
#include "renderer/renderer_ctx_adv.h"

namespace gv {

// What the advanced context is initialised from: the SMAA switch and its shader and texture
// files, in the renderer's fixed order.
struct SGvRendererFileList {
  bool SmaaEnabled = false;
  std::vector<irr::core::stringc> Files;
};

// The effect files for materials without an effect of their own: solid, then transparent.
struct SGvRendererMaterialEffects {
  irr::core::stringc Solid;
  irr::core::stringc Transparent;
};

class IGvRendererManager {
 public:
  virtual ~IGvRendererManager() = default;
  // The shared render targets for a screen of `size` (0 x 0: the driver's); false on failure.
  virtual bool createRenderTargets(irr::video::ECOLOR_FORMAT colourFormat, irr::core::dimension2du size) = 0;
  // Each create... returns a new object with one reference for the caller, or null.
  virtual IGvRendererCtx* createRendererCtx() = 0;
  virtual IGvRendererCtx* createRendererCtxAdv(const SGvRendererFileList& files) = 0;
  virtual IGvRenderer* createRendererSimple(IGvRendererCtx* ctx) = 0;
  virtual IGvRenderer* createRendererLpp(IGvRendererCtx* ctx, const SGvRendererMaterialEffects& effects) = 0;
  // A command renderer built from the description; null when it cannot be built (the reason
  // is logged).
  virtual IGvRenderer* createRendererCmds(IGvRendererCtx* ctx, const SGvRendererCmdsDesc& description) = 0;
  // Makes the textures of every "Create Texture" record of the list; false at the first failure.
  virtual bool createTextures(const std::vector<SGvRenderCommand>& commands) = 0;
  virtual IGvLastFrameInfo* getLastFrameInfo() = 0;
  // Why the last create... of an advanced context or renderer returned null.
  virtual const irr::core::stringc& getLastFailure() const = 0;
};

class CGvRendererManager final : public IGvRendererManager {
 public:
  // sceneTime: the scene manager extension's clock for the last-frame record, or null.
  CGvRendererManager(irr::IrrlichtDevice* device, const IGvSceneTimeSource* sceneTime);
  CGvRendererManager(const CGvRendererManager&) = delete;
  CGvRendererManager& operator=(const CGvRendererManager&) = delete;

  bool createRenderTargets(irr::video::ECOLOR_FORMAT colourFormat, irr::core::dimension2du size) override;
  IGvRendererCtx* createRendererCtx() override;
  IGvRendererCtx* createRendererCtxAdv(const SGvRendererFileList& files) override;
  IGvRenderer* createRendererSimple(IGvRendererCtx* ctx) override;
  IGvRenderer* createRendererLpp(IGvRendererCtx* ctx, const SGvRendererMaterialEffects& effects) override;
  IGvRenderer* createRendererCmds(IGvRendererCtx* ctx, const SGvRendererCmdsDesc& description) override;
  bool createTextures(const std::vector<SGvRenderCommand>& commands) override;
  IGvLastFrameInfo* getLastFrameInfo() override { return lastFrame_.get(); }
  // The services command renderers draw through, once they exist (borrowed).
  void setCmdsServices(IGvVideoDriverExt* driverExt, IGvSceneManager* scene, IGvRenderServices* services);
  const irr::core::stringc& getLastFailure() const override { return lastFailure_; }
  // The effect manager, render services, scene manager extension and driver extension the
  // advanced renderers draw through; they exist after the renderer manager, so they are handed
  // in later.
  void setServices(IGvEffectManager* effects, IGvRenderServices* render, IGvSceneManager* scene,
                   IGvVideoDriverExt* driverExt);

 private:
  irr::IrrlichtDevice* device_;
  SGvRendererServices services_;
  irr::core::stringc lastFailure_;
  std::unique_ptr<IGvLastFrameInfo> lastFrame_;
  CGvRenderTargets targets_;
  CGvCommandTextures commandTextures_;
  SGvRendererCmdsServices cmdsServices_;
};

}  // namespace gv
