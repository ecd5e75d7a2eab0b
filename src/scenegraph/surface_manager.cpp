#include <cstring>

#include "scenegraph/surface_kinds.h"

namespace gv {

IGvSurface* CGvSurfaceManager::createSurface(const char* name) {
  if (!name) return nullptr;
  if (std::strcmp(name, "lightwave") == 0) return createSurface(EGVST_LIGHTWAVE);
  if (std::strcmp(name, "lightwave_hv") == 0) return createSurface(EGVST_LIGHTWAVEHV);
  return nullptr;
}

IGvSurface* CGvSurfaceManager::createSurface(u32 type) {
  switch (type) {
    case EGVST_LIGHTWAVE: return gvCreateSurfaceLightwave();
    case EGVST_LIGHTWAVEHV: return gvCreateSurfaceLightwaveHV();
    default: return nullptr;
  }
}

}  // namespace gv
