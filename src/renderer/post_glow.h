#pragma once
// Glow and light streaks. Glow takes what the surfaces mark as glowing (the colour times the
// glow mask in alpha, plus bloom), blurs it at up to five sizes (half to 1/32 of the screen),
// adds the sizes up into the glow buffer "HalfScreen[1]" and adds that onto the output. Light
// streaks smear the bright parts of the picture along a direction and add them into the glow
// buffer before it is composed.
#include <irrlicht.h>

#include "renderer/post_effect.h"
#include "renderer/renderer_settings.h"

namespace gv {

// The blur levels of the glow, from the largest.
enum EGvGlowLevel : u32 {
  EGVGL_HALF = 0,
  EGVGL_QUARTER,
  EGVGL_EIGHTH,
  EGVGL_SIXTEENTH,
  EGVGL_THIRTY_SECOND,
  EGVGL_COUNT
};

// How the glow radius spreads over the levels: the half-level blur radius s = radius / 8 and
// each level's weight (0: the level is not used). Half and quarter always weigh 1; the smaller
// levels fade in as the radius grows. A negative or undefined radius counts as 0.
struct SGvGlowLevels {
  f32 HalfRadius = 0;
  f32 Weight[EGVGL_COUNT] = {1, 1, 0, 0, 0};
};
SGvGlowLevels gvGlowLevels(f32 radius);
// The blur radius of a level: s at half size, doubling with each halving.
f32 gvGlowLevelRadius(const SGvGlowLevels& levels, u32 level);

// The two textures of each glow level ([0] the blur's scratch, [1] the level's picture).
struct SGvGlowTargets {
  irr::video::ITexture* Level[EGVGL_COUNT][2] = {};
  bool complete() const;
};

// The screen passes glow and streaks share; owned by the render context.
struct SGvGlowPasses {
  const CGvPostEffect* Blur = nullptr;
  const CGvPostEffect* DownSample = nullptr;
  const CGvPostEffect* Compose = nullptr;
};

class CGvPostStreak {
 public:
  // settings: the context's streak settings, read at every render.
  CGvPostStreak(irr::video::IVideoDriver* driver, IGvRenderServices* services, const SGvStreakSettings* settings);
  // Loads the bright pass and the streak pass; false with the file that did not load in
  // `failedFile` (the caller reports it).
  bool init(IGvEffectManager* effects, const char* maxIntFile, const char* drawFile, const CGvPostEffect* compose,
            irr::core::stringc& failedFile);
  // Streaks of `input` added onto `glowBuffer`, drawn in the two quarter textures.
  bool render(irr::video::ITexture* glowBuffer, irr::video::ITexture* input, irr::video::ITexture* const quarter[2]);

 private:
  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  const SGvStreakSettings* settings_;
  const CGvPostEffect* compose_ = nullptr;
  CGvPostEffect maxInt_;
  CGvPostEffect draw_;
};

class CGvPostGlow {
 public:
  CGvPostGlow(irr::video::IVideoDriver* driver, IGvRenderServices* services);
  // Loads the glow source pass ("GlowAlphaMul.hlsl"; false when it does not load, which the
  // caller reports) and keeps the shared passes, the streak renderer and the targets (all must
  // be there).
  bool init(IGvEffectManager* effects, const char* alphaMulFile, const SGvGlowPasses& passes, CGvPostStreak* streak,
            const SGvGlowTargets& targets);
  // The glow of `input` (with streaks when asked) added onto `output` with `intensity`. The
  // input may not be the glow buffer itself: that logs an ERROR and draws nothing.
  bool render(irr::video::ITexture* output, irr::video::ITexture* input, f32 radius, f32 intensity, bool withStreaks);
  irr::video::ITexture* getGlowBuffer() const { return targets_.Level[EGVGL_HALF][1]; }

 private:
  void drawInto(irr::video::ITexture* target, const CGvPostEffect& pass, irr::video::ITexture* input) const;
  void blurLevel(u32 level, f32 radius, f32 intensity) const;
  void compose(irr::video::ITexture* target, irr::video::ITexture* input, f32 intensity) const;

  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  CGvPostEffect alphaMul_;
  SGvGlowPasses passes_;
  CGvPostStreak* streak_ = nullptr;
  SGvGlowTargets targets_;
  bool initialised_ = false;
};

}  // namespace gv
