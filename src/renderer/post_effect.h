#pragma once
// One full-screen pass of the post-processing stages: an effect drawn over a screen quad with
// its technique 0, pass 0. The caller sets the render target first; the pass only draws.
// Inputs go into the quad material's texture layers: layer 0 is the main input, layer 5 the
// second input of the passes that read two textures (depth of field, temporal blending).
#include <irrlicht.h>

#include "effects/runtime/effect.h"
#include "effects/runtime/effect_manager.h"
#include "renderer/render_services.h"

namespace gv {

// The layer of a pass's second input.
constexpr u32 kPostSecondInputLayer = 5;

class CGvPostEffect {
 public:
  CGvPostEffect() = default;
  ~CGvPostEffect();
  CGvPostEffect(const CGvPostEffect&) = delete;
  CGvPostEffect& operator=(const CGvPostEffect&) = delete;

  // Loads the file with the macros (pairs ending with a null name, or null). On failure the
  // pass stays empty and the effect manager's last error says why; loading again replaces it.
  bool load(IGvEffectManager* effects, const char* file, const CGvMacro* macros = nullptr);
  bool isLoaded() const { return effect_ != nullptr; }
  IGvEffect* getEffect() const { return effect_; }
  const stringc& getFileName() const { return file_; }

  // Parameters of the effect by name; false when the effect has no such parameter.
  bool setFloat(const char* name, f32 value) const;
  bool setFloats(const char* name, const f32* values, u32 count) const;
  bool setTexture(const char* name, irr::video::ITexture* texture) const;

  // Draws into the current target: input in layer 0, second (when not null) in layer 5.
  bool draw(IGvRenderServices* services, irr::video::ITexture* input,
            irr::video::ITexture* second = nullptr) const;
  // Texture i (when not null) in layer i.
  bool drawLayers(IGvRenderServices* services, irr::video::ITexture* const* textures, u32 count) const;

 private:
  IGvEffect* effect_ = nullptr;
  stringc file_;
};

}  // namespace gv
