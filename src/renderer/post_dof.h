#pragma once
// Depth of field: the picture blurred by each pixel's circle of confusion. A first pass stores
// the circle of confusion beside the colour in a work texture, either from a physical thin lens
// (the camera's focal distance and f-stop, read through the semantic values) or from the
// artist's focal ranges; two line blurs at 0 and 60 degrees then spread each pixel over a
// hexagon-like shape, the first back into the source texture, the second into the output.
#include <irrlicht.h>

#include <string>

#include "renderer/post_effect.h"

namespace gv {

// The blur directions of the two passes, in radians.
constexpr f32 kDofFirstAngle = 0.f;
constexpr f32 kDofSecondAngle = 1.0471976f;  // 60 degrees

class CGvPostDof {
 public:
  // Borrowed: the driver and services draw every pass.
  CGvPostDof(irr::video::IVideoDriver* driver, IGvRenderServices* services);

  // Loads the three passes; false at the first that fails, named in failedFile.
  bool init(IGvEffectManager* effects, const std::string& cocArtist, const std::string& cocPhysical,
            const std::string& blur, std::string& failedFile);
  bool isLoaded() const { return blur_.isLoaded(); }

  // source: the picture (overwritten by the first blur); depth: the view depth ("DepthRTT");
  // work: a texture of the source's size; output: the result, or null for the frame buffer.
  // False, with the reason logged, when a texture is missing or two of them are one.
  bool renderPhysical(irr::video::ITexture* output, irr::video::ITexture* source, irr::video::ITexture* depth,
                      irr::video::ITexture* work);
  // As above with the artist's ranges; radiusScale widens the blur (negative or NaN: none).
  bool renderArtist(irr::video::ITexture* output, irr::video::ITexture* source, irr::video::ITexture* depth,
                    irr::video::ITexture* work, f32 radiusScale);

 private:
  bool render(const CGvPostEffect& coc, irr::video::ITexture* output, irr::video::ITexture* source,
              irr::video::ITexture* depth, irr::video::ITexture* work, f32 radiusScale);
  bool blur(irr::video::ITexture* target, irr::video::ITexture* input, irr::video::ITexture* depth, f32 angle,
            f32 radiusScale);

  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  CGvPostEffect cocArtist_;
  CGvPostEffect cocPhysical_;
  CGvPostEffect blur_;
};

}  // namespace gv
