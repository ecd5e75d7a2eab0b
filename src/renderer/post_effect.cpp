#include "renderer/post_effect.h"

namespace gv {

CGvPostEffect::~CGvPostEffect() {
  if (effect_) effect_->drop();
}

bool CGvPostEffect::load(IGvEffectManager* effects, const char* file, const CGvMacro* macros) {
  if (effect_) effect_->drop();
  effect_ = effects ? effects->createEffect(file, -1, macros, nullptr) : nullptr;
  file_ = file ? file : "";
  return effect_ != nullptr;
}

bool CGvPostEffect::setFloat(const char* name, f32 value) const { return effect_ && effect_->setFloatByName(name, value); }

bool CGvPostEffect::setFloats(const char* name, const f32* values, u32 count) const {
  return effect_ && effect_->setFloatsByName(name, values, count);
}

bool CGvPostEffect::setTexture(const char* name, irr::video::ITexture* texture) const {
  return effect_ && effect_->setTextureByName(name, texture, false);
}

bool CGvPostEffect::draw(IGvRenderServices* services, irr::video::ITexture* input, irr::video::ITexture* second) const {
  irr::video::ITexture* layers[kPostSecondInputLayer + 1] = {input, nullptr, nullptr, nullptr, nullptr, second};
  return drawLayers(services, layers, second ? kPostSecondInputLayer + 1 : 1);
}

bool CGvPostEffect::drawLayers(IGvRenderServices* services, irr::video::ITexture* const* textures, u32 count) const {
  return effect_ && services && services->drawQuadTextures(effect_, 0, 0, textures, count);
}

}  // namespace gv
