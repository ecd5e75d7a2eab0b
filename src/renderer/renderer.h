#pragma once
// Renderers turn the current scene into a frame; render contexts hold what several renderers
// share. Both are reference counted: whoever keeps one grabs it, whoever lets go drops it.
#include <irrlicht.h>

#include "core/shader_macro.h"

namespace gv {

// What every render context carries.
struct SGvRendererCtxHeader {
  irr::video::SColor BackgroundColour = irr::video::SColor(0);
  irr::u32 ShowRenderTargets = 0;  // nonzero: renderers that can show their targets do
};

class IGvRendererCtx : public virtual irr::IReferenceCounted {
 public:
  virtual SGvRendererCtxHeader& getHeader() = 0;
};

// The simple context: the header alone.
class CGvRendererCtx final : public IGvRendererCtx {
 public:
  SGvRendererCtxHeader& getHeader() override { return header_; }

 private:
  SGvRendererCtxHeader header_;
};

class IGvRenderer : public virtual irr::IReferenceCounted {
 public:
  // Draws one frame into `target`, or into the frame buffer when it is null. False when the
  // target cannot be bound; then nothing was drawn.
  virtual bool render(irr::video::ITexture* target) = 0;
  // The effect file and macros that draw materials of `materialType` which have no effect of
  // their own. `macros` has room for `inOutCount` entries; on return `inOutCount` says how
  // many were written. The default: no file (materials keep their own renderers), no macros.
  virtual bool getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro* macros, irr::u32& inOutCount,
                                 irr::s32 materialType) const;
};

// Clears the target to the context's background colour and lets the scene manager draw the
// scene. Works on every driver.
class CGvRendererSimple final : public IGvRenderer {
 public:
  // ctx may be null (the background is then black); it is grabbed.
  CGvRendererSimple(irr::video::IVideoDriver* driver, irr::scene::ISceneManager* sceneManager, IGvRendererCtx* ctx);
  ~CGvRendererSimple() override;
  CGvRendererSimple(const CGvRendererSimple&) = delete;
  CGvRendererSimple& operator=(const CGvRendererSimple&) = delete;

  bool render(irr::video::ITexture* target) override;

 private:
  irr::video::IVideoDriver* driver_;
  irr::scene::ISceneManager* sceneManager_;
  IGvRendererCtx* ctx_;
};

}  // namespace gv
