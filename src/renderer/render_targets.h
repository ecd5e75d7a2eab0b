#pragma once
// The render targets the renderers share, made once and found later by name in the driver's
// texture cache, and the engine's numbering of colour formats.
#include <irrlicht.h>

#include <vector>

#include "engine/render_target_depth.h"

namespace gv {

// The small target a frame is drawn into when only its side effects matter (warming up).
constexpr const char* kDummyRenderTarget = "DummyRenderTarget";

// Colour formats as scripts and command lists number them: 0 A1R5G5B5, 1 R5G6B5, 2 R8G8B8,
// 3 A8R8G8B8, 10 R16F, 11 G16R16F, 12 A16B16G16R16F, 13 R32F, 14 G32R32F, 15 A32B32G32R32F,
// 16 unknown. False for any other number.
bool gvColourFormatFromNumber(irr::s32 number, irr::video::ECOLOR_FORMAT& format);

// The dummy target, 32 x 32 A8R8G8B8 without mip-maps, or null when the driver refuses it.
irr::video::ITexture* gvCreateDummyRenderTarget(irr::video::IVideoDriver* driver);

class CGvRenderTargets {
 public:
  explicit CGvRenderTargets(irr::video::IVideoDriver* driver) : driver_(driver) {}
  CGvRenderTargets(const CGvRenderTargets&) = delete;
  CGvRenderTargets& operator=(const CGvRenderTargets&) = delete;

  // Makes the whole table for a screen of `size` (0 x 0: the driver's screen size) in
  // `colourFormat` (unknown: A8R8G8B8); the R32F rows keep R32F and the shadow maps get a depth
  // buffer each. Targets that exist already with the same size and format are kept. On
  // failure the ERROR is logged, every target this call made is removed again, and false is
  // returned. Call outside a frame.
  bool create(irr::video::ECOLOR_FORMAT colourFormat, irr::core::dimension2du size);

 private:
  irr::video::ITexture* findOrAdd(const char* name, irr::core::dimension2du size, irr::video::ECOLOR_FORMAT format,
                                  std::vector<irr::video::ITexture*>& made);
  void removeAll(std::vector<irr::video::ITexture*>& made);

  irr::video::IVideoDriver* driver_;
  engine::OwnDepthBuffers depthBuffers_;
};

}  // namespace gv
