/*
 * Finds the sampler parameters of an effect that match a name, and builds surfaces from a kind
 * name or a kind number. The sampler lookup takes matches by semantic first, then the parameter of
 * that name, and keeps only sampler types, each parameter once. The name overload of createSurface
 * maps two fixed strings onto the numeric overload.
 */
#include <cstring>

#include "scenegraph/surface_kinds.h"

namespace gv {

std::vector<const SParameter*> gvSurfaceSamplers(const IGvEffect& effect, const char* name) {
  Array<const SParameter*> bySemantic;
  effect.getParametersBySemantic(nullptr, name, bySemantic);
  std::vector<const SParameter*> samplers;
  auto add = [&samplers, &effect](const SParameter* parameter) {
    SParameterInfo info;
    // Parameters with no info, or of a non-sampler type, are dropped rather than failing the
    // lookup.
    if (!parameter || !effect.getParameterInfo(parameter, info) || !isSamplerType(info.Type)) return;
    for (const SParameter* known : samplers)
      if (known == parameter) return;
    samplers.push_back(parameter);
  };
  for (u32 i = 0; i < bySemantic.size(); ++i) add(bySemantic[i]);
  // The match by name comes last, and is skipped when a semantic match already added the same
  // parameter.
  add(effect.findParameterByName(nullptr, name));
  return samplers;
}

IGvSurface* CGvSurfaceManager::createSurface(const char* name) {
  if (!name) return nullptr;
  // Only these two exact strings are known; a null name or any other name gives nullptr.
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
