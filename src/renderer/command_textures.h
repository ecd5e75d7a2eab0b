#pragma once
// The textures a command list makes with its "Create Texture" records: render targets by
// name, format and size, made once and accepted again only when a later list asks for the
// same thing.
#include <irrlicht.h>

#include <map>
#include <string>
#include <vector>

#include "engine/render_target_depth.h"
#include "renderer/render_commands.h"

namespace gv {

class CGvCommandTextures {
 public:
  explicit CGvCommandTextures(irr::video::IVideoDriver* driver) : driver_(driver) {}
  CGvCommandTextures(const CGvCommandTextures&) = delete;
  CGvCommandTextures& operator=(const CGvCommandTextures&) = delete;

  // Runs every "Create Texture" record of the list; false, with the reason logged, at the
  // first that fails. Call outside a frame.
  bool create(const std::vector<SGvRenderCommand>& commands);

 private:
  // How a texture of ours was made.
  struct SMade {
    bool OwnDepth = false;
    bool MipMaps = false;
  };
  bool createOne(const SGvRenderCommand& record);
  bool acceptExisting(const SGvRenderCommand& record, irr::video::ITexture* existing,
                      irr::video::ECOLOR_FORMAT format, irr::core::dimension2du size, bool ownDepth,
                      bool mipMaps) const;

  irr::video::IVideoDriver* driver_;
  engine::OwnDepthBuffers depthBuffers_;
  std::map<std::string, SMade> made_;
};

}  // namespace gv
