#include "renderer/post_glow.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"

namespace gv {

using irr::video::ITexture;

namespace {

// The half-level radius is the glow radius at half size, over 16.
constexpr f32 kHalfRadiusPerRadius = 2 * 0.0625f;
// Where each smaller level starts to fade in, in units of half the half-level radius.
constexpr f32 kLevelFadeStart[EGVGL_COUNT] = {0, 0, 1, 1.5f, 2};
// Kawase's streaks: four passes each way; the attenuation setting is given in tenths.
constexpr u32 kStreakPassesPerSide = 4;
constexpr f32 kStreakAttenuationScale = 0.1f;
constexpr f32 kStreakComposeScale = 0.1f;
constexpr f32 kDegreesToRadians = 3.14159265f / 180.f;

f32 clamp01(f32 value) { return std::min(std::max(value, 0.f), 1.f); }
// Settings come from scene channels and scripts: anything undefined counts as 0.
f32 finiteOrZero(f32 value) { return std::isfinite(value) ? value : 0.f; }

}  // namespace

SGvGlowLevels gvGlowLevels(f32 radius) {
  SGvGlowLevels levels;
  levels.HalfRadius = std::max(finiteOrZero(radius), 0.f) * kHalfRadiusPerRadius;
  const f32 h = levels.HalfRadius * 0.5f;
  for (u32 level = EGVGL_EIGHTH; level < EGVGL_COUNT; ++level) levels.Weight[level] = clamp01(h - kLevelFadeStart[level]);
  return levels;
}

f32 gvGlowLevelRadius(const SGvGlowLevels& levels, u32 level) {
  return levels.HalfRadius * static_cast<f32>(1u << level);
}

bool SGvGlowTargets::complete() const {
  for (const auto& pair : Level)
    if (!pair[0] || !pair[1]) return false;
  return true;
}

CGvPostStreak::CGvPostStreak(irr::video::IVideoDriver* driver, IGvRenderServices* services,
                             const SGvStreakSettings* settings)
    : driver_(driver), services_(services), settings_(settings) {}

bool CGvPostStreak::init(IGvEffectManager* effects, const char* maxIntFile, const char* drawFile,
                         const CGvPostEffect* compose, irr::core::stringc& failedFile) {
  compose_ = compose;
  for (auto [pass, file] : {std::pair<CGvPostEffect*, const char*>{&maxInt_, maxIntFile}, {&draw_, drawFile}})
    if (!pass->load(effects, file)) {
      failedFile = file;
      return false;
    }
  return compose_ != nullptr;
}

bool CGvPostStreak::render(ITexture* glowBuffer, ITexture* input, ITexture* const quarter[2]) {
  if (!compose_ || !settings_ || !glowBuffer || !input || !quarter[0] || !quarter[1]) return false;
  const SGvStreakSettings& s = *settings_;
  driver_->setRenderTarget(quarter[1], false, false);
  maxInt_.setFloat("Threshold", std::max(finiteOrZero(s.Threshold), 0.f));
  maxInt_.draw(services_, input);

  const f32 angle = finiteOrZero(s.AngleDegrees) * kDegreesToRadians;
  const f32 direction[2] = {std::cos(angle), std::sin(angle)};
  const f32 opposite[2] = {-direction[0], -direction[1]};
  const f32 tint[3] = {finiteOrZero(s.Tint[0]), finiteOrZero(s.Tint[1]), finiteOrZero(s.Tint[2])};
  draw_.setFloats("colorize", tint, 3);
  draw_.setFloat("attenuation", 1 - finiteOrZero(s.Attenuation) * kStreakAttenuationScale);
  for (u32 k = 0; k < 2 * kStreakPassesPerSide; ++k) {
    draw_.setFloats("direction", k < kStreakPassesPerSide ? direction : opposite, 2);
    draw_.setFloat("passn", static_cast<f32>(k % kStreakPassesPerSide + 1));
    driver_->setRenderTarget(quarter[k % 2], false, false);
    draw_.draw(services_, quarter[(k + 1) % 2]);
  }

  driver_->setRenderTarget(glowBuffer, false, false);
  compose_->setFloat("Intensity", std::max(finiteOrZero(s.Intensity), 0.f) * kStreakComposeScale);
  return compose_->draw(services_, quarter[1]);
}

CGvPostGlow::CGvPostGlow(irr::video::IVideoDriver* driver, IGvRenderServices* services)
    : driver_(driver), services_(services) {}

bool CGvPostGlow::init(IGvEffectManager* effects, const char* alphaMulFile, const SGvGlowPasses& passes,
                       CGvPostStreak* streak, const SGvGlowTargets& targets) {
  if (!alphaMul_.load(effects, alphaMulFile)) return false;
  passes_ = passes;
  streak_ = streak;
  targets_ = targets;
  initialised_ = passes.Blur && passes.DownSample && passes.Compose && streak && targets.complete();
  return initialised_;
}

void CGvPostGlow::drawInto(ITexture* target, const CGvPostEffect& pass, ITexture* input) const {
  driver_->setRenderTarget(target, false, false);
  pass.draw(services_, input);
}

// A horizontal pass into the level's scratch texture, then a vertical one back; the level's
// weight scales it once.
void CGvPostGlow::blurLevel(u32 level, f32 radius, f32 intensity) const {
  static const f32 kHorizontal[2] = {1, 0}, kVertical[2] = {0, 1};
  const CGvPostEffect& blur = *passes_.Blur;
  blur.setFloat("Radius", radius);
  blur.setFloats("Direction", kHorizontal, 2);
  blur.setFloat("Intensity", intensity);
  drawInto(targets_.Level[level][0], blur, targets_.Level[level][1]);
  blur.setFloats("Direction", kVertical, 2);
  blur.setFloat("Intensity", 1);
  drawInto(targets_.Level[level][1], blur, targets_.Level[level][0]);
}

void CGvPostGlow::compose(ITexture* target, ITexture* input, f32 intensity) const {
  passes_.Compose->setFloat("Intensity", intensity);
  drawInto(target, *passes_.Compose, input);
}

bool CGvPostGlow::render(ITexture* output, ITexture* input, f32 radius, f32 intensity, bool withStreaks) {
  if (!initialised_ || !output || !input) return false;
  ITexture* glowBuffer = getGlowBuffer();
  if (input == glowBuffer) {
    gvLog(GVLOG_ERROR, "CGvPostGlow error: Half Source cannot be set to Texture Half [1]");
    return false;
  }
  drawInto(glowBuffer, alphaMul_, input);

  const SGvGlowLevels levels = gvGlowLevels(radius);
  auto used = [&](u32 level) { return levels.Weight[level] != 0; };
  // Each smaller level is made from the one above it.
  for (u32 level = EGVGL_QUARTER; level < EGVGL_COUNT && used(level); ++level)
    drawInto(targets_.Level[level][1], *passes_.DownSample, targets_.Level[level - 1][1]);
  for (u32 level = EGVGL_COUNT; level-- > 0;)
    if (used(level)) blurLevel(level, gvGlowLevelRadius(levels, level), levels.Weight[level]);
  for (u32 level = EGVGL_COUNT - 1; level > EGVGL_HALF; --level)
    if (used(level)) compose(targets_.Level[level - 1][1], targets_.Level[level][1], 1);

  if (withStreaks) {
    ITexture* const quarter[2] = {targets_.Level[EGVGL_QUARTER][0], targets_.Level[EGVGL_QUARTER][1]};
    streak_->render(glowBuffer, input, quarter);
  }
  compose(output, glowBuffer, std::max(finiteOrZero(intensity), 0.f));
  return true;
}

}  // namespace gv
