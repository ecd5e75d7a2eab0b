#pragma once
// Renderer pixel tests: the render stack with a renderer manager on top, holding the shared
// render targets, and the advanced context built from the engine's own shaders.
#include <irrlicht.h>

#include <memory>
#include <string>

#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "support/render_stack.h"

namespace gv::test {

struct RenderManagerStack : RenderStack {
  std::unique_ptr<CGvRendererManager> renderers;

  // Opens an OpenGL device of the given size, builds the services and a renderer manager
  // that has them all, and the shared render targets in `format`. False with the reason in
  // `whyNot` (tests skip with it).
  bool startRenderers(irr::u32 width, irr::u32 height, irr::video::ECOLOR_FORMAT format, std::string& whyNot);
  // The engine's renderer files from the source tree's data/shaders.
  static SGvRendererFileList engineFiles();
  // The advanced context on the engine's files (the caller drops it), or null with the
  // manager's reason in `whyNot`.
  CGvRendererCtxAdv* createAdvancedContext(std::string& whyNot);
  // Drops the manager before the services it uses, and the log's sink and last error.
  ~RenderManagerStack();
};

}  // namespace gv::test
