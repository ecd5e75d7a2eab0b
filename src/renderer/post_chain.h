#pragma once
// The user's post-processing passes: full-screen effects (the camera effects shown, in the
// order they were shown) that the renderers run in named stages between their own passes.
//
// An effect's technique 0 says where it runs: its "render" annotation names the stage
// (compared ignoring case), and an effect without one runs in the unnamed final stage. A
// "rendertarget" annotation naming an existing texture sends the effect's output there
// instead of on down the chain. An effect with a sampler named "GlowRTT" reads the glow
// buffer and runs only while glow is active.
//
// Within a stage the picture ping-pongs between the source and a second texture (the target,
// or the work texture when the target is the source), so a chain of n effects costs n passes
// and at most one copy. Passes draw with v running up the target, so effects that read their
// input at the interpolated coordinates keep the picture upright.
#include <irrlicht.h>

#include <vector>

#include "effects/runtime/effect.h"
#include "renderer/render_services.h"

namespace gv {

// The stages the light pre-pass renderer runs, in frame order; the final stage has no name.
constexpr const char* kPostStageLight = "lightpost";
constexpr const char* kPostStageSolid = "solidpost";
constexpr const char* kPostStageTransparent = "transpost";
constexpr const char* kPostStagePre = "prepost";
// The sampler of effects that read the glow buffer, and the texture bound to it.
constexpr const char* kPostGlowSampler = "GlowRTT";
constexpr const char* kPostGlowBuffer = "HalfScreen[1]";

class CGvPostChain {
 public:
  CGvPostChain(irr::video::IVideoDriver* driver, IGvRenderServices* services);
  ~CGvPostChain();
  CGvPostChain(const CGvPostChain&) = delete;
  CGvPostChain& operator=(const CGvPostChain&) = delete;

  // Replaces the list as a whole; the effects are grabbed, the previous ones dropped.
  void setList(const std::vector<IGvEffect*>& effects);
  const std::vector<IGvEffect*>& getList() const { return list_; }

  // Runs the effects of `stage` (null or "" for the unnamed stage) on `source` and returns
  // the texture holding the result, bound as the render target (the source itself, unbound,
  // when nothing is listed). The result lands in `target` when the target is the source or
  // `sourceCopied` says the source may not hold it; otherwise it stays where the last pass
  // drew. A null target leaves the result where it is.
  irr::video::ITexture* render(irr::video::ITexture* target, irr::video::ITexture* source,
                               irr::video::ITexture* work, const char* stage, bool sourceCopied,
                               bool glowActive);

 private:
  enum class EDrawn { None, Pair, Aside };
  // Draws one effect from `input` into `destination` when it belongs to the stage.
  EDrawn tryEffect(IGvEffect* effect, const char* stage, bool glowActive, irr::video::ITexture* input,
                   irr::video::ITexture* destination);

  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  std::vector<IGvEffect*> list_;
};

// Whether an effect belongs to a stage (null or "" for the unnamed one), by the "render"
// annotation of its technique 0.
bool gvPostEffectInStage(const IGvEffect* effect, const char* stage);

}  // namespace gv
