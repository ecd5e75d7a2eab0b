#pragma once
// Morphological anti-aliasing in three passes: luma edge detection into the target (marking
// the edge pixels in the stencil buffer), blending weights into the work texture for the
// marked pixels only (reading the area and search lookup textures), and neighbourhood blending
// of the source with those weights into the target or straight to the display.
#include <irrlicht.h>

#include "engine/render_target_depth.h"
#include "engine/video_driver_ext.h"
#include "renderer/post_effect.h"
#include "renderer/render_services.h"

namespace gv {

struct SGvRendererFileList;

class CGvPostSMAA {
 public:
  CGvPostSMAA(irr::video::IVideoDriver* driver, IGvVideoDriverExt* driverExt, IGvRenderServices* services);
  ~CGvPostSMAA();
  CGvPostSMAA(const CGvPostSMAA&) = delete;
  CGvPostSMAA& operator=(const CGvPostSMAA&) = delete;

  // Loads the three passes, the gamma pass and the two lookup textures (no mip-maps, 32 bits);
  // the first missing part is logged and leaves anti-aliasing off.
  bool init(IGvEffectManager* effects, const SGvRendererFileList& files);
  bool isReady() const { return ready_; }

  // target holds the edges and then the result (unless toDisplay: the result goes to the frame
  // buffer); work holds the linear source's encoded copy and then the blending weights.
  // sourceLinear: the source is linear and is gamma-encoded before edge detection. The three
  // textures differ and have one size; the stencil test is off again afterwards, and the
  // result's target (or the frame buffer) stays bound.
  bool render(irr::video::ITexture* target, irr::video::ITexture* source, irr::video::ITexture* work, bool toDisplay,
              bool sourceLinear);

 private:
  bool loadPass(CGvPostEffect& pass, IGvEffectManager* effects, const SGvRendererFileList& files, u32 file);
  irr::video::ITexture* loadLookup(const SGvRendererFileList& files, u32 file);
  void releaseLookups();
  // The passes' pixel size and target size.
  void setMetrics(irr::video::ITexture* target) const;

  irr::video::IVideoDriver* driver_;
  IGvVideoDriverExt* driverExt_;
  IGvRenderServices* services_;
  CGvPostEffect edges_;
  CGvPostEffect weights_;
  CGvPostEffect blending_;
  CGvPostEffect gamma_;
  irr::video::ITexture* area_ = nullptr;    // held
  irr::video::ITexture* search_ = nullptr;  // held
  engine::SharedStencilBuffer stencil_;     // the edge marks, on the target and work texture
  bool ready_ = false;
};

}  // namespace gv
