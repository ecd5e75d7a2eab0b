#include "renderer/renderer_ctx_adv.h"

#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "renderer/post_antialias.h"
#include "renderer/renderer_manager.h"
#include "resources/files/files.h"

namespace gv {

const char* const kRendererFileNames[21] = {
    "LppDepthClear.hlsl",  "LppLightPass.hlsl",
    "LppShadowDepth.hlsl", "GaussianBlur.hlsl",
    "DownSampleBlur.hlsl", "ComposeUpSample.hlsl",
    "LightStreakMaxInt.hlsl", "LightStreakDraw.hlsl",
    "GlowAlphaMul.hlsl",   "DofCocArtist.hlsl",
    "DofCocPhysical.hlsl", "Dof.hlsl",
    "Gamma.hlsl",          "BlendAntialias.hlsl",
    "VolumetricSpotLight.hlsl", "VolumetricPointLight.hlsl",
    "SMAA-1-LumaEdgeDetection.fx", "SMAA-2-BlendingWeightCalculation.fx",
    "SMAA-3-NeighborhoodBlending.fx", "AreaTexDX9.png",
    "SearchTex.png"};

namespace {

const char* const kGlowTextures[] = {"HalfScreen[0]",        "HalfScreen[1]",        "HalfScreen[2]",
                                     "QuarterScreen[0]",     "QuarterScreen[1]",     "EighthScreen[0]",
                                     "EighthScreen[1]",      "SixTeenthScreen[0]",   "SixTeenthScreen[1]",
                                     "ThirtyTwothScreen[0]", "ThirtyTwothScreen[1]", "SixtyFourthScreen[0]",
                                     "SixtyFourthScreen[1]"};
const char* const kShadowMapTargets[] = {"ShadowMap.256", "ShadowMap.512", "ShadowMap.512.1", "ShadowMap.1024"};

f32 finiteOrZero(f32 value) { return std::isfinite(value) ? value : 0.f; }

}  // namespace

std::string gvRendererDataFile(const SGvRendererFileList& files, EGvRendererFile file) {
  const char* name = file < files.Files.size() ? files.Files[file].c_str() : kRendererFileNames[file];
  const std::string found = findDataFile(name);
  return found.empty() ? std::string(name) : found;
}

CGvRendererCtxAdv::CGvRendererCtxAdv(const SGvRendererServices& services)
    : services_(services),
      lightBuffer_(std::make_unique<CGvRenderLightBuffer>(services.Device, &settings_)),
      shadowMapRenderer_(std::make_unique<CGvRenderLightShadowMap>(services.Device, services.Render)),
      lightPass_(std::make_unique<CGvRenderLightPass>(services.Device, services.Render)),
      volumetric_(std::make_unique<CGvRenderLightVolumetric>(services.Device, services.Render)),
      chain_(std::make_unique<CGvPostChain>(services.Device->getVideoDriver(), services.Render)) {}

CGvRendererCtxAdv::~CGvRendererCtxAdv() {
  if (depthClear_) depthClear_->drop();
  if (semantics_) semantics_->drop();
}

void CGvRendererCtxAdv::setPostChainList(const std::vector<IGvEffect*>& list) { chain_->setList(list); }

bool CGvRendererCtxAdv::findTextures(const char* const* names, u32 count, std::vector<irr::video::ITexture*>& out) const {
  out.clear();
  irr::video::IVideoDriver* driver = services_.Device->getVideoDriver();
  for (u32 i = 0; i < count; ++i) {
    irr::video::ITexture* texture = driver->findTexture(names[i]);
    if (!texture) return false;
    out.push_back(texture);
  }
  return true;
}

bool CGvRendererCtxAdv::fail(const char* format, const char* file, bool alreadyLogged) {
  failure_ = formatFailure(format, file);
  if (!alreadyLogged) gvLog(GVLOG_ERROR, "%s", failure_.c_str());
  return false;
}

stringc CGvRendererCtxAdv::formatFailure(const char* format, const char* file) const {
  char text[1024];
  std::snprintf(text, sizeof text, format, file ? file : "");
  stringc failure = text;
  const stringc& compiler = services_.Effects->getLastError();
  if (file && !compiler.empty()) failure += stringc(": ") + compiler;
  return failure;
}

bool CGvRendererCtxAdv::init(const SGvRendererFileList& files) {
  if (triedInit_) return fail("CGvRendererCtxAdv is already initialised", nullptr);
  triedInit_ = true;
  if (!findTextures(kGlowTextures, 13, glowTextures_)) return fail("CGvRendererCtxAdv failed to find textures for glow", nullptr);
  std::vector<irr::video::ITexture*> maps;
  if (!findTextures(kShadowMapTargets, 4, maps))
    return fail("CGvRendererCtxAdv failed to allocate shadow map render targets", nullptr);
  for (irr::video::ITexture* map : maps) shadowMaps_.push_back({map, nullptr});
  semantics_ = services_.Effects->createSemanticMap();
  if (!semantics_) return fail("CGvRendererCtxAdv failed to create BindSemanticMap", nullptr);
  for (const char* name : kRendererSemantics)
    if (!semantics_->registerSemantic(name, EPT_FLOAT)) return fail("CGvRendererCtxAdv failed to create bind semantics", nullptr);

  const std::string lightPass = gvRendererDataFile(files, EGVRF_LIGHT_PASS), shadowDepth = gvRendererDataFile(files, EGVRF_SHADOW_DEPTH);
  if (!lightBuffer_->init(services_.Effects, lightPass.c_str()))
    return fail("CGvRenderLightBuffer: failed to load %s", lightPass.c_str(), true);
  if (!shadowMapRenderer_->init(services_.Effects, shadowDepth.c_str()))
    return fail("CGvRenderLightShadowMap failed to load %s", shadowDepth.c_str(), true);
  lightPass_->init(lightBuffer_.get(), shadowMapRenderer_.get());
  const std::string spot = gvRendererDataFile(files, EGVRF_VOLUMETRIC_SPOT), point = gvRendererDataFile(files, EGVRF_VOLUMETRIC_POINT);
  if (!volumetric_->init(services_.Effects, spot.c_str(), point.c_str()))
    return fail("CGvRenderLightVolumetric failed to load %s", (spot + " or " + point).c_str(), true);
  smaaEnabled_ = files.SmaaEnabled;
  if (smaaEnabled_) initSmaa(files);
  if (!initAntialias(files)) return false;

  const std::string depthClear = gvRendererDataFile(files, EGVRF_DEPTH_CLEAR);
  depthClear_ = services_.Effects->createEffect(depthClear.c_str(), -1, nullptr, nullptr);
  if (!depthClear_) return fail("CGvRendererCtxAdv failed to load %s", depthClear.c_str());
  if (!initGlow(files)) return false;
  if (!loadDepthOfFieldAndGamma(files)) return false;
  initialised_ = true;
  return true;
}

void CGvRendererCtxAdv::initSmaa(const SGvRendererFileList& files) {
  smaa_ = std::make_unique<CGvPostSMAA>(services_.Device->getVideoDriver(), services_.DriverExt, services_.Render);
  if (!smaa_->init(services_.Effects, files)) smaa_.reset();
}

bool CGvRendererCtxAdv::initAntialias(const SGvRendererFileList& files) {
  if (!smaaEnabled_) return true;
  antialias_ = std::make_unique<CGvPostAntialias>(services_, getSmaa());
  const std::string blend = gvRendererDataFile(files, EGVRF_BLEND_ANTIALIAS);
  if (!antialias_->init(blend.c_str())) return fail("CGvPostAntialias failed to load %s", blend.c_str(), true);
  return true;
}

bool CGvRendererCtxAdv::loadDepthOfFieldAndGamma(const SGvRendererFileList& files) {
  dof_ = std::make_unique<CGvPostDof>(services_.Device->getVideoDriver(), services_.Render);
  std::string failed;
  if (!dof_->init(services_.Effects, gvRendererDataFile(files, EGVRF_DOF_COC_ARTIST),
                  gvRendererDataFile(files, EGVRF_DOF_COC_PHYSICAL), gvRendererDataFile(files, EGVRF_DOF), failed))
    return fail("CGvPostEffect failed to load %s", failed.c_str());
  gamma_ = std::make_unique<CGvPostEffect>();
  const std::string gamma = gvRendererDataFile(files, EGVRF_GAMMA);
  if (!gamma_->load(services_.Effects, gamma.c_str())) return fail("CGvPostEffect failed to load %s", gamma.c_str());
  return true;
}

std::unique_ptr<CGvPostEffect> CGvRendererCtxAdv::loadPass(const SGvRendererFileList& files, EGvRendererFile file) {
  const std::string path = gvRendererDataFile(files, file);
  auto pass = std::make_unique<CGvPostEffect>();
  if (pass->load(services_.Effects, path.c_str())) return pass;
  fail("CGvPostEffect failed to load %s", path.c_str());
  return nullptr;
}

bool CGvRendererCtxAdv::initGlow(const SGvRendererFileList& files) {
  if (!(blur_ = loadPass(files, EGVRF_GAUSSIAN_BLUR)) || !(downSample_ = loadPass(files, EGVRF_DOWN_SAMPLE_BLUR)) ||
      !(compose_ = loadPass(files, EGVRF_COMPOSE_UP_SAMPLE)))
    return false;
  irr::video::IVideoDriver* driver = services_.Device->getVideoDriver();
  auto streak = std::make_unique<CGvPostStreak>(driver, services_.Render, &streak_);
  stringc failed;
  const std::string maxInt = gvRendererDataFile(files, EGVRF_LIGHT_STREAK_MAX_INT);
  const std::string draw = gvRendererDataFile(files, EGVRF_LIGHT_STREAK_DRAW);
  if (!streak->init(services_.Effects, maxInt.c_str(), draw.c_str(), compose_.get(), failed))
    return fail("CGvPostEffect failed to load %s", failed.c_str());
  // The glow textures in the order they were found: half [0..2], then pairs from quarter down.
  SGvGlowTargets targets;
  targets.Level[EGVGL_HALF][0] = glowTextures_[0];
  targets.Level[EGVGL_HALF][1] = glowTextures_[1];
  for (u32 level = EGVGL_QUARTER; level < EGVGL_COUNT; ++level)
    for (u32 i = 0; i < 2; ++i) targets.Level[level][i] = glowTextures_[3 + 2 * (level - EGVGL_QUARTER) + i];
  auto glow = std::make_unique<CGvPostGlow>(driver, services_.Render);
  const std::string alphaMul = gvRendererDataFile(files, EGVRF_GLOW_ALPHA_MUL);
  if (!glow->init(services_.Effects, alphaMul.c_str(), {blur_.get(), downSample_.get(), compose_.get()}, streak.get(),
                  targets))
    return fail("CGvPostGlow failed to load %s", alphaMul.c_str());
  streakRenderer_ = std::move(streak);
  glow_ = std::move(glow);
  return true;
}

void CGvRendererCtxAdv::applyBaking(bool baking) {
  settings_.Baking = baking ? 1 : 0;
  if (!baking) return;
  settings_.GlowOn = 0;
  settings_.StreakOn = 0;
  settings_.GammaOn = 0;
  chain_->setList({});
}

void CGvRendererCtxAdv::updateFrameValues() {
  if (semantics_) {
    semantics_->setFloat("BloomThreshold", settings_.BloomOn ? settings_.BloomThreshold : 100000.f);
    semantics_->setFloat("BloomIntensity", settings_.BloomOn ? settings_.BloomIntensity : 0.f);
    semantics_->setFloat("GlowSurfaceIntensity", settings_.GlowSurfaceIntensity);
    // Scene channels can carry NaN or infinities: the depth-of-field passes get 0 instead
    // (and clamp what they get).
    semantics_->setFloat("FocalDistance", finiteOrZero(settings_.FocalDistance));
    semantics_->setFloat("FStop", finiteOrZero(settings_.FStop));
    semantics_->setFloat("DofFocalRangeMin", finiteOrZero(settings_.FocalRangeMin));
    semantics_->setFloat("DofFocalRangeFocused", finiteOrZero(settings_.FocalRangeFocused));
    semantics_->setFloat("DofFocalRangeMax", finiteOrZero(settings_.FocalRangeMax));
  }
  lightBuffer_->setDebug(header_.ShowRenderTargets != 0);
}

}  // namespace gv
