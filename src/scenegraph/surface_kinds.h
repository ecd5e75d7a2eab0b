#pragma once
// The two surface kinds, made by the surface manager, and what they share.
#include <vector>

#include "effects/runtime/effect.h"
#include "scenegraph/surface.h"

namespace gv {

IGvSurfaceLightwave* gvCreateSurfaceLightwave();
IGvSurfaceLightwaveHV* gvCreateSurfaceLightwaveHV();

// A pass snapshot whose first layer no sampler filled takes the surface's main texture.
void gvFillEmptyFirstLayer(irr::video::SMaterial& material, engine::SGvMaterialLayers& layers,
                           irr::video::ITexture* texture, u8 flags);

// The effect's samplers a surface fills under `name`: those with it as semantic (how effect
// files name a surface's textures) and the one with it as name, each once.
std::vector<const SParameter*> gvSurfaceSamplers(const IGvEffect& effect, const char* name);

}  // namespace gv
