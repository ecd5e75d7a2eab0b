#include "renderer/post_smaa.h"

#include "core/log.h"

namespace gv {

CGvPostSMAA::CGvPostSMAA(irr::video::IVideoDriver* driver, IGvVideoDriverExt* driverExt, IGvRenderServices* services)
    : driver_(driver), driverExt_(driverExt), services_(services) {}

CGvPostSMAA::~CGvPostSMAA() = default;

bool CGvPostSMAA::init(IGvEffectManager*, const SGvRendererFileList&) {
  gvLog(GVLOG_WARN, "CGvPostSMAA: morphological anti-aliasing is not available in this build yet");
  return false;
}

bool CGvPostSMAA::render(irr::video::ITexture*, irr::video::ITexture*, irr::video::ITexture*, bool, bool) { return false; }

}  // namespace gv
