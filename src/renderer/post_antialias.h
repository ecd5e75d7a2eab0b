#pragma once
// Anti-aliasing after lighting: morphological anti-aliasing (the SMAA passes) and temporal
// blending of each frame with the history of the frames before it, whose projections were
// moved by a different sub-pixel offset each frame (the jitter), so that over a few frames
// every pixel averages several positions inside it.
//
// Temporal blending keeps `Blend` of the current frame and the rest from the history: the
// weight comes from the anti-aliasing record's weight code (or its jitter's sample count), and
// a camera cut takes the current frame alone. The reprojected variants read the history
// where the pixel's surface lay in the last frame (the last-frame record's view and
// projection and this frame's depth buffer); the velocity-limited one also lets pixels that
// moved far take less history.
#include <irrlicht.h>

#include "renderer/post_effect.h"
#include "renderer/renderer_settings.h"

namespace gv {

class CGvPostSMAA;
class IGvLastFrameInfo;
struct SGvRendererServices;

// The record asks for anti-aliasing: a mode, or blending.
bool gvAntialiasActive(const SGvAntiAliasSettings& settings);
// The share of the current frame in the blended one (1: the current frame alone).
f32 gvAntialiasBlendWeight(const SGvAntiAliasSettings& settings, bool cameraCut);

// The jitter's sample count: 1, 2, 4, 8 for codes 0 to 3; 0 for any other code (random).
u32 gvJitterSampleCount(s32 jitter);
// The sub-pixel offset of frame `frameCounter`, in pixels. A random code draws the next two
// values of the shared random generator (y first, then x), whatever the frame.
irr::core::vector2df gvJitterOffset(s32 jitter, u32 frameCounter);
// The offset as a clip-space translation for a target of width x height pixels.
irr::core::matrix4 gvJitterMatrix(s32 jitter, u32 frameCounter, u32 width, u32 height);
// Restarts the random generator the random jitter draws from.
void gvSeedJitterRandom(u32 seed);
// The frame counter the jittered frames share.
u32 gvJitterFrameCounter();

// One frame's projection: saved when the scope opens and restored when it closes. With jitter
// on (a non-zero code) the scope advances the shared frame counter and moves the projection
// by that frame's jitter for a target of `size` (a translation applied after the projection,
// in clip space).
class CGvJitteredFrame {
 public:
  CGvJitteredFrame(irr::video::IVideoDriver* driver, bool jitter, s32 jitterCode, irr::core::dimension2du size);
  ~CGvJitteredFrame();
  CGvJitteredFrame(const CGvJitteredFrame&) = delete;
  CGvJitteredFrame& operator=(const CGvJitteredFrame&) = delete;

 private:
  irr::video::IVideoDriver* driver_;
  irr::core::matrix4 saved_;
};
// The jitter the current frame's projection carries (identity outside a jittered frame).
const irr::core::matrix4& gvFrameJitter();

class CGvPostAntialias {
 public:
  // smaa may be null (no morphological pass: mode 1 then leaves the source as it is).
  CGvPostAntialias(const SGvRendererServices& services, CGvPostSMAA* smaa);
  ~CGvPostAntialias();
  CGvPostAntialias(const CGvPostAntialias&) = delete;
  CGvPostAntialias& operator=(const CGvPostAntialias&) = delete;

  // The three blend variants of the file (plain, reprojected, reprojected with the velocity
  // limit); ERROR "CGvPostAntialias failed to load %s" at the first that does not build.
  bool init(const char* file);
  // Whether the record asks for something this object can draw: any mode or blending when the
  // morphological pass is there, blending alone when it is not.
  bool runs(const SGvAntiAliasSettings& settings) const;

  // Anti-aliases `source`; returns the texture that holds the result (the source itself when
  // nothing was drawn). target: where SMAA puts its result (and blending when SMAA did not
  // run); work: SMAA's scratch; history: the blended frames so far, replaced by this frame's
  // result. toDisplay: the result is also drawn to the frame buffer. sourceLinear: SMAA
  // gamma-encodes the source first. cameraCut: the history is dropped.
  irr::video::ITexture* render(const SGvAntiAliasSettings& settings, irr::video::ITexture* target,
                               irr::video::ITexture* source, irr::video::ITexture* work,
                               irr::video::ITexture* history, bool toDisplay, bool sourceLinear, bool cameraCut);

 private:
  const CGvPostEffect& blendFor(const SGvAntiAliasSettings& settings) const;
  void setReprojection(const CGvPostEffect& blend, const SGvAntiAliasSettings& settings,
                       irr::video::ITexture* current) const;
  // Draws `texture` unchanged over `target` (null: the frame buffer).
  void copy(irr::video::ITexture* target, irr::video::ITexture* texture) const;

  irr::video::IVideoDriver* driver_;
  IGvEffectManager* effects_;
  IGvRenderServices* services_;
  IGvLastFrameInfo* lastFrame_;
  CGvPostSMAA* smaa_;
  irr::video::ITexture* depth_ = nullptr;
  CGvPostEffect blend_[3];  // plain, reprojected, reprojected with velocity limit
  s32 copyTechnique_ = -1;
  bool warnedNothing_ = false;
};

}  // namespace gv
