#include "renderer/renderer_ctx_adv.h"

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
      volumetric_(std::make_unique<CGvRenderLightVolumetric>(services.Device, services.Render)) {}

CGvRendererCtxAdv::~CGvRendererCtxAdv() {
  if (depthClear_) depthClear_->drop();
  if (semantics_) semantics_->drop();
}

void CGvRendererCtxAdv::setPostChainList(const std::vector<irr::s32>& list) { postChainList_ = list; }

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
  if (!initAntialias(files)) return false;

  const std::string depthClear = gvRendererDataFile(files, EGVRF_DEPTH_CLEAR);
  depthClear_ = services_.Effects->createEffect(depthClear.c_str(), -1, nullptr, nullptr);
  if (!depthClear_) return fail("CGvRendererCtxAdv failed to load %s", depthClear.c_str());
  // Post-processing (blurs, streaks, glow, depth of field, SMAA, gamma and the post chain)
  // belongs to its own subsystem; until it joins, frames go without it.
  gvLog(GVLOG_INFO, "CGvRendererCtxAdv: post-processing (blur, streaks, glow, depth of field, anti-aliasing, "
                    "gamma, post chain) is not available in this build");
  initialised_ = true;
  return true;
}

bool CGvRendererCtxAdv::initAntialias(const SGvRendererFileList& files) {
  if (!smaaEnabled_) return true;
  antialias_ = std::make_unique<CGvPostAntialias>(services_, getSmaa());
  const std::string blend = gvRendererDataFile(files, EGVRF_BLEND_ANTIALIAS);
  if (!antialias_->init(blend.c_str())) return fail("CGvPostAntialias failed to load %s", blend.c_str(), true);
  return true;
}

void CGvRendererCtxAdv::applyBaking(bool baking) {
  settings_.Baking = baking ? 1 : 0;
  if (!baking) return;
  settings_.GlowOn = 0;
  settings_.StreakOn = 0;
  settings_.GammaOn = 0;
  postChainList_.clear();
}

void CGvRendererCtxAdv::updateFrameValues() {
  if (semantics_) {
    semantics_->setFloat("BloomThreshold", settings_.BloomOn ? settings_.BloomThreshold : 100000.f);
    semantics_->setFloat("BloomIntensity", settings_.BloomOn ? settings_.BloomIntensity : 0.f);
    semantics_->setFloat("GlowSurfaceIntensity", settings_.GlowSurfaceIntensity);
    semantics_->setFloat("FocalDistance", settings_.FocalDistance);
    semantics_->setFloat("FStop", settings_.FStop);
    semantics_->setFloat("DofFocalRangeMin", settings_.FocalRangeMin);
    semantics_->setFloat("DofFocalRangeFocused", settings_.FocalRangeFocused);
    semantics_->setFloat("DofFocalRangeMax", settings_.FocalRangeMax);
  }
  lightBuffer_->setDebug(header_.ShowRenderTargets != 0);
}

}  // namespace gv
