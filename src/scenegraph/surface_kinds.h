#pragma once
// The two surface kinds, made by the surface manager, and what they share.
#include "scenegraph/surface.h"

namespace gv {

IGvSurfaceLightwave* gvCreateSurfaceLightwave();
IGvSurfaceLightwaveHV* gvCreateSurfaceLightwaveHV();

// A pass snapshot whose first layer no sampler filled takes the surface's main texture.
void gvFillEmptyFirstLayer(irr::video::SMaterial& material, engine::SGvMaterialLayers& layers,
                           irr::video::ITexture* texture, u8 flags);

}  // namespace gv
