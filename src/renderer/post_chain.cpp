#include "renderer/post_chain.h"

#include "core/log.h"

namespace gv {

using irr::video::ITexture;

namespace {

// The text of an annotation of technique 0, or null.
const char* techniqueAnnotation(const IGvEffect* effect, const char* name) {
  const char* text = nullptr;
  return effect->getValueText(effect->findAnnotation(effect->getTechnique(0), name), &text) ? text : nullptr;
}

bool readsGlowBuffer(const IGvEffect* effect) {
  const SParameter* sampler = effect->findParameterByName(nullptr, kPostGlowSampler);
  return sampler && isSamplerType(sampler->Type);
}

}  // namespace

bool gvPostEffectInStage(const IGvEffect* effect, const char* stage) {
  const char* wanted = techniqueAnnotation(effect, "render");
  const bool unnamed = !stage || !*stage;
  if (!wanted) return unnamed;
  return !unnamed && stringc(wanted).equals_ignore_case(stringc(stage));
}

CGvPostChain::CGvPostChain(irr::video::IVideoDriver* driver, IGvRenderServices* services)
    : driver_(driver), services_(services) {}

CGvPostChain::~CGvPostChain() { setList({}); }

void CGvPostChain::setList(const std::vector<IGvEffect*>& effects) {
  for (IGvEffect* effect : effects) effect->grab();
  for (IGvEffect* effect : list_) effect->drop();
  list_ = effects;
}

CGvPostChain::EDrawn CGvPostChain::tryEffect(IGvEffect* effect, const char* stage, bool glowActive, ITexture* input,
                                             ITexture* destination) {
  if (!gvPostEffectInStage(effect, stage)) return EDrawn::None;
  EDrawn drawn = EDrawn::Pair;
  if (const char* name = techniqueAnnotation(effect, "rendertarget"))
    if (ITexture* aside = driver_->findTexture(name)) {
      destination = aside;
      drawn = EDrawn::Aside;
    }
  if (readsGlowBuffer(effect)) {
    if (!glowActive) return EDrawn::None;
    effect->setTextureByName(kPostGlowSampler, driver_->findTexture(kPostGlowBuffer), false);
  }
  if (!services_->setRenderTargets(&destination, 1)) return EDrawn::None;
  return services_->drawQuadTexturesUpright(effect, 0, 0, &input, 1) ? drawn : EDrawn::None;
}

ITexture* CGvPostChain::render(ITexture* target, ITexture* source, ITexture* work, const char* stage,
                               bool sourceCopied, bool glowActive) {
  if (list_.empty() || !source) return source;
  ITexture* second = target && target != source ? target : work;
  if (!second) {
    gvLog(GVLOG_ERROR, "CGvPostChain: cannot set second flipflop texture");
    return source;
  }
  ITexture* current = source;
  for (IGvEffect* effect : list_) {
    ITexture* destination = current == source ? second : source;
    if (tryEffect(effect, stage, glowActive, current, destination) == EDrawn::Pair) current = destination;
  }
  if (target && target != current && (target == source || sourceCopied)) {
    services_->setRenderTargets(&target, 1);
    services_->copyTexture(current);
    current = target;
  }
  services_->setRenderTargets(&current, 1);
  return current;
}

}  // namespace gv
