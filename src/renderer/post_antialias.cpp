#include "renderer/post_antialias.h"

#include <cmath>

#include "core/log.h"
#include "renderer/last_frame_info.h"
#include "renderer/post_smaa.h"
#include "renderer/renderer_ctx_adv.h"

namespace gv {

using irr::core::matrix4;
using irr::core::vector2df;
using irr::video::ITexture;

namespace {

// The blend variants and the macros that make them.
enum EBlendVariant { BLEND_PLAIN, BLEND_REPROJECTED, BLEND_VELOCITY_LIMITED, BLEND_VARIANTS };
const CGvMacro kNoMacros[] = {{nullptr, nullptr}};
const CGvMacro kReprojectMacros[] = {{"USE_REPROJ_CAMERA", ""}, {nullptr, nullptr}};
const CGvMacro kVelocityLimitMacros[] = {{"USE_REPROJ_CAMERA", ""}, {"USE_VLIMIT", ""}, {nullptr, nullptr}};
const CGvMacro* const kBlendMacros[BLEND_VARIANTS] = {kNoMacros, kReprojectMacros, kVelocityLimitMacros};

constexpr s32 kModeSmaa = 1;
constexpr s32 kBlendingReprojected = 2;
constexpr u32 kDepthLayer = 1;

// Share of the current frame by weight code 1 to 9 (code 0 goes by the jitter, others 0.5).
constexpr f32 kWeightByCode[] = {1.f, 1.f, 0.5f, 0.25f, 0.125f, 0.0625f, 0.03125f, 1.f / 64, 1.f / 128, 1.f / 256};
// Code 0: by the jitter's sample count 1, 2, 4, 8; a random jitter blends 1/128.
constexpr f32 kWeightByJitter[] = {1.f, 0.5f, 0.25f, 0.125f};
constexpr f32 kWeightRandomJitter = 1.f / 128;

// Offsets in pixels, by frame, for 2, 4 and 8 samples.
const vector2df kTwoSamples[] = {{-0.25f, 0.25f}, {0.25f, -0.25f}};
const vector2df kFourSamples[] = {{-0.375f, 0.125f}, {0.375f, -0.125f}, {0.125f, 0.375f}, {-0.125f, -0.375f}};
const vector2df kEightSamples[] = {{0.080402f, -0.201951f},  {-0.080382f, 0.198049f}, {0.319618f, 0.080402f},
                                   {-0.201951f, -0.319598f}, {-0.319598f, 0.319618f}, {-0.441166f, -0.080382f},
                                   {0.198049f, 0.441186f},   {0.441186f, -0.441166f}};

u32 g_random = 1;
u32 g_frameCounter = 0;
matrix4 g_frameJitter;

// The C library's linear congruential generator, as 15-bit values mapped to -0.5 .. 0.5.
f32 nextRandomOffset() {
  g_random = g_random * 214013u + 2531011u;
  return static_cast<f32>((g_random >> 16) & 0x7FFF) / 32767.f - 0.5f;
}

matrix4 inverseOrIdentity(const matrix4& m) {
  matrix4 inverse;
  return m.getInverse(inverse) ? inverse : matrix4();
}

}  // namespace

bool gvAntialiasActive(const SGvAntiAliasSettings& settings) { return settings.Mode != 0 || settings.Blending != 0; }

f32 gvAntialiasBlendWeight(const SGvAntiAliasSettings& settings, bool cameraCut) {
  if (cameraCut) return 1.f;
  const f32 code = settings.BlendingWeight;
  const s32 rounded = std::isfinite(code) ? static_cast<s32>(std::lround(code)) : -1;
  if (rounded == 0) {
    const u32 samples = gvJitterSampleCount(settings.Jitter);
    for (u32 i = 0; i < 4; ++i)
      if (samples == 1u << i) return kWeightByJitter[i];
    return kWeightRandomJitter;
  }
  if (rounded >= 1 && rounded <= 9) return kWeightByCode[rounded];
  return 0.5f;
}

u32 gvJitterSampleCount(s32 jitter) { return jitter >= 0 && jitter <= 3 ? 1u << jitter : 0; }

vector2df gvJitterOffset(s32 jitter, u32 frameCounter) {
  switch (gvJitterSampleCount(jitter)) {
    case 1: return {0, 0};
    case 2: return kTwoSamples[frameCounter % 2];
    case 4: return kFourSamples[frameCounter % 4];
    case 8: return kEightSamples[frameCounter % 8];
    default: {
      const f32 y = nextRandomOffset();
      const f32 x = nextRandomOffset();
      return {x, y};
    }
  }
}

matrix4 gvJitterMatrix(s32 jitter, u32 frameCounter, u32 width, u32 height) {
  const vector2df offset = gvJitterOffset(jitter, frameCounter);
  matrix4 translation;
  translation.setTranslation({width ? offset.X * 2 / static_cast<f32>(width) : 0.f,
                              height ? offset.Y * 2 / static_cast<f32>(height) : 0.f, 0});
  return translation;
}

void gvSeedJitterRandom(u32 seed) { g_random = seed; }

u32 gvJitterFrameCounter() { return g_frameCounter; }

const matrix4& gvFrameJitter() { return g_frameJitter; }

CGvJitteredFrame::CGvJitteredFrame(irr::video::IVideoDriver* driver, bool jitter, s32 jitterCode,
                                   irr::core::dimension2du size)
    : driver_(driver), saved_(driver->getTransform(irr::video::ETS_PROJECTION)) {
  g_frameJitter = matrix4();
  if (!jitter) return;
  g_frameJitter = gvJitterMatrix(jitterCode, ++g_frameCounter, size.Width, size.Height);
  // Irrlicht's product applies the right-hand matrix first: the projection, then the shift.
  driver_->setTransform(irr::video::ETS_PROJECTION, g_frameJitter * saved_);
}

CGvJitteredFrame::~CGvJitteredFrame() {
  driver_->setTransform(irr::video::ETS_PROJECTION, saved_);
  g_frameJitter = matrix4();
}

CGvPostAntialias::CGvPostAntialias(const SGvRendererServices& services, CGvPostSMAA* smaa)
    : driver_(services.Device->getVideoDriver()),
      effects_(services.Effects),
      services_(services.Render),
      lastFrame_(services.LastFrame),
      smaa_(smaa) {}

CGvPostAntialias::~CGvPostAntialias() = default;

bool CGvPostAntialias::init(const char* file) {
  for (u32 variant = 0; variant < BLEND_VARIANTS; ++variant)
    if (!blend_[variant].load(effects_, file, kBlendMacros[variant])) {
      gvLog(GVLOG_ERROR, "CGvPostAntialias failed to load %s", file);
      return false;
    }
  copyTechnique_ = blend_[BLEND_PLAIN].getEffect()->findTechnique("copy");
  if (copyTechnique_ < 0) {
    gvLog(GVLOG_ERROR, "CGvPostAntialias failed to load %s", file);
    return false;
  }
  depth_ = driver_->findTexture("DepthRTT");
  return true;
}

bool CGvPostAntialias::runs(const SGvAntiAliasSettings& settings) const {
  return smaa_ ? gvAntialiasActive(settings) : settings.Blending != 0;
}

const CGvPostEffect& CGvPostAntialias::blendFor(const SGvAntiAliasSettings& settings) const {
  if (settings.Blending != kBlendingReprojected) return blend_[BLEND_PLAIN];
  return blend_[settings.VelocityLimitOn ? BLEND_VELOCITY_LIMITED : BLEND_REPROJECTED];
}

void CGvPostAntialias::setReprojection(const CGvPostEffect& blend, const SGvAntiAliasSettings& settings,
                                       ITexture* current) const {
  // This frame's view point is rebuilt without the jitter, so that a still camera reads the
  // history where the pixel itself lies.
  const matrix4 projection = inverseOrIdentity(gvFrameJitter()) * driver_->getTransform(irr::video::ETS_PROJECTION);
  const matrix4 view = driver_->getTransform(irr::video::ETS_VIEW);
  const matrix4 lastViewProjection =
      lastFrame_ ? lastFrame_->getProjection() * lastFrame_->getView() : projection * view;
  IGvEffect* effect = blend.getEffect();
  effect->setMatrixByName("InvProjection", inverseOrIdentity(projection));
  effect->setMatrixByName("CurrentToPrevious", lastViewProjection * inverseOrIdentity(view));
  const irr::core::dimension2du size = current->getSize();
  const f32 texel[2] = {1.f / static_cast<f32>(size.Width), 1.f / static_cast<f32>(size.Height)};
  blend.setFloats("TexelSize", texel, 2);
  if (&blend == &blend_[BLEND_VELOCITY_LIMITED]) {
    const f32 limit = settings.VelocityLimit;
    blend.setFloat("VLimit", std::isfinite(limit) && limit > 0 ? limit : 0.f);
  }
}

void CGvPostAntialias::copy(ITexture* target, ITexture* texture) const {
  driver_->setRenderTarget(target, false, false);
  services_->drawQuad(blend_[BLEND_PLAIN].getEffect(), copyTechnique_, 0, texture);
}

ITexture* CGvPostAntialias::render(const SGvAntiAliasSettings& settings, ITexture* target, ITexture* source,
                                   ITexture* work, ITexture* history, bool toDisplay, bool sourceLinear,
                                   bool cameraCut) {
  ITexture* result = source;
  const bool blending = settings.Blending != 0;
  if (settings.Mode == kModeSmaa && smaa_ && smaa_->isReady() &&
      smaa_->render(target, source, work, toDisplay && !blending, sourceLinear))
    result = target;
  if (blending && history && copyTechnique_ >= 0) {
    const f32 weight = gvAntialiasBlendWeight(settings, cameraCut);
    if (weight != 1.f) {
      const CGvPostEffect& blend = blendFor(settings);
      ITexture* output = result == source ? target : source;
      if (!output) output = work;
      if (&blend != &blend_[BLEND_PLAIN]) setReprojection(blend, settings, result);
      blend.setFloat("Blend", weight);
      ITexture* layers[kPostSecondInputLayer + 1] = {result, depth_, nullptr, nullptr, nullptr, history};
      driver_->setRenderTarget(output, false, false);
      blend.drawLayers(services_, layers, kPostSecondInputLayer + 1);
      result = output;
    }
    copy(history, result);
    if (toDisplay) copy(nullptr, result);
  }
  if (result == source && !blending) {
    if (!warnedNothing_) gvLog(GVLOG_WARN, "CGvPostAntialias: nothing rendered");
    warnedNothing_ = true;
  } else {
    warnedNothing_ = false;
  }
  return result;
}

}  // namespace gv
