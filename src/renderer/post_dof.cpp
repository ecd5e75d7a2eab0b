#include "renderer/post_dof.h"

#include <cmath>

#include "core/log.h"

namespace gv {

using irr::video::ITexture;

CGvPostDof::CGvPostDof(irr::video::IVideoDriver* driver, IGvRenderServices* services)
    : driver_(driver), services_(services) {}

bool CGvPostDof::init(IGvEffectManager* effects, const std::string& cocArtist, const std::string& cocPhysical,
                      const std::string& blur, std::string& failedFile) {
  const std::pair<CGvPostEffect*, const std::string*> passes[] = {
      {&cocArtist_, &cocArtist}, {&cocPhysical_, &cocPhysical}, {&blur_, &blur}};
  for (const auto& [pass, file] : passes)
    if (!pass->load(effects, file->c_str())) {
      failedFile = *file;
      return false;
    }
  return true;
}

bool CGvPostDof::renderPhysical(ITexture* output, ITexture* source, ITexture* depth, ITexture* work) {
  return render(cocPhysical_, output, source, depth, work, 1.f);
}

bool CGvPostDof::renderArtist(ITexture* output, ITexture* source, ITexture* depth, ITexture* work,
                              f32 radiusScale) {
  return render(cocArtist_, output, source, depth, work, radiusScale);
}

bool CGvPostDof::render(const CGvPostEffect& coc, ITexture* output, ITexture* source, ITexture* depth,
                        ITexture* work, f32 radiusScale) {
  if (!coc.isLoaded() || !blur_.isLoaded()) {
    gvLog(GVLOG_ERROR, "CGvPostDof: the depth-of-field passes are not loaded");
    return false;
  }
  if (!source || !depth || !work) {
    gvLog(GVLOG_ERROR, "CGvPostDof: missing %s texture", !source ? "source" : !depth ? "depth" : "work");
    return false;
  }
  // Each pass reads what the one before wrote: a texture read and written at once would feed
  // the pass its own output.
  if (work == source || work == depth || output == source || output == work || output == depth ||
      source == depth) {
    gvLog(GVLOG_ERROR, "CGvPostDof: source, depth, work and output must be four different textures");
    return false;
  }
  const f32 scale = std::isfinite(radiusScale) && radiusScale > 0 ? radiusScale : 0.f;
  services_->setRenderTargets(&work, 1);
  if (!coc.draw(services_, source, depth)) return false;
  return blur(source, work, depth, kDofFirstAngle, scale) && blur(output, source, depth, kDofSecondAngle, scale);
}

bool CGvPostDof::blur(ITexture* target, ITexture* input, ITexture* depth, f32 angle, f32 radiusScale) {
  blur_.setFloat("angle", angle);
  blur_.setFloat("radiusScale", radiusScale);
  services_->setRenderTargets(&target, 1);
  return blur_.draw(services_, input, depth);
}

}  // namespace gv
