#include "renderer/renderer_lpp.h"

#include "core/log.h"
#include "renderer/last_frame_info.h"
#include "renderer/post_antialias.h"
#include "scenegraph/scene_manager_ext.h"

namespace gv {

using irr::scene::ISceneNode;
using irr::video::ITexture;

namespace {

constexpr s32 kFirstTransparentType = 12;
constexpr s32 kLastTransparentType = 15;
constexpr u32 kThumbWidth = 160;
constexpr u32 kThumbHeight = 120;
// A camera that moved further or turned more than this since the last frame has cut.
constexpr irr::f32 kCutDistance = 1.f;
constexpr irr::f32 kCutDegrees = 20.f;
// Where anti-aliasing runs: after gamma, or before the transparent effects.
constexpr irr::s32 kAntialiasAfterGamma = 1;
constexpr irr::s32 kAntialiasBeforeEffects = 2;

}  // namespace

CGvRendererLpp::CGvRendererLpp(CGvRendererCtxAdv* ctx)
    : ctx_(ctx),
      driver_(ctx->getServices().Device->getVideoDriver()),
      services_(ctx->getServices().Render),
      scene_(ctx->getServices().Scene) {
  ctx_->grab();
  depthTest_.Material.ZBuffer = irr::video::ECFN_LESSEQUAL;
  depthTest_.EnableFlags = irr::video::EMF_ZBUFFER;
  depthTest_.EnablePasses = irr::scene::ESNRP_SOLID;
  noDepthWrite_.Material.ZWriteEnable = false;
  noDepthWrite_.EnableFlags = irr::video::EMF_ZWRITE_ENABLE;
  noDepthWrite_.EnablePasses = irr::scene::ESNRP_TRANSPARENT | irr::scene::ESNRP_TRANSPARENT_EFFECT;
}

CGvRendererLpp::~CGvRendererLpp() { ctx_->drop(); }

bool CGvRendererLpp::init(const SGvRendererMaterialEffects& effects) {
  effects_ = effects;
  const char* backNames[4] = {"BackRTT[0]", "BackRTT[1]", "BackRTT[2]", "BackRTT[3]"};
  bool found = true;
  for (u32 i = 0; i < 4; ++i) found &= (back_[i] = driver_->findTexture(backNames[i])) != nullptr;
  found &= (depth_ = driver_->findTexture("DepthRTT")) != nullptr;
  found &= (normal_ = driver_->findTexture("NormalRTT")) != nullptr;
  found &= (light_ = driver_->findTexture("LightRTT")) != nullptr;
  const char* halfNames[3] = {"HalfScreen[0]", "HalfScreen[1]", "HalfScreen[2]"};
  for (u32 i = 0; i < 3; ++i) found &= (half_[i] = driver_->findTexture(halfNames[i])) != nullptr;
  found &= (quarter_[0] = driver_->findTexture("QuarterScreen[0]")) != nullptr;
  found &= (quarter_[1] = driver_->findTexture("QuarterScreen[1]")) != nullptr;
  if (!found || !ctx_->isInitialised() || !ctx_->getDepthClear()) {
    gvLog(GVLOG_ERROR, "CGvRendererLpp failed to find render targets");
    return false;
  }
  copyTechnique_ = ctx_->getDepthClear()->findTechnique("copy");
  if (copyTechnique_ < 0) {
    gvLog(GVLOG_ERROR, "CGvRendererLpp failed to find the technique copy in %s",
          ctx_->getDepthClear()->getFileName().c_str());
    return false;
  }
  initialised_ = true;
  return true;
}

bool CGvRendererLpp::getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro* macros, irr::u32& inOutCount,
                                       irr::s32 materialType) const {
  if (inOutCount < 2) {
    gvLog(GVLOG_ERROR, "CGvRendererLpp::getMaterialEffect not enough space for macros");
    return false;
  }
  const bool transparent = materialType >= kFirstTransparentType && materialType <= kLastTransparentType;
  outFileName = transparent ? effects_.Transparent : effects_.Solid;
  macros[0] = SShaderMacro{"USE_OUTDEPTH", ""};
  inOutCount = 1;
  return true;
}

void CGvRendererLpp::drawList(const std::vector<ISceneNode*>& nodes, irr::scene::E_SCENE_NODE_RENDER_PASS pass,
                              const char* technique, const irr::video::SOverrideMaterial* override) {
  u32 drawn = 0;
  services_->renderNodeList(nodes, pass, technique, override, 0, 0, 0, drawn);
}

void CGvRendererLpp::registerDriverLights() {
  driver_->deleteAllDynamicLights();
  driver_->setAmbientLight(ctx_->getServices().Device->getSceneManager()->getAmbientLight());
  for (ISceneNode* node : scene_->getLightList())
    if (node->getType() == irr::scene::ESNT_LIGHT)
      driver_->addDynamicLight(gvWorldLight(static_cast<irr::scene::ILightSceneNode*>(node)));
}

void CGvRendererLpp::copyTo(ITexture* source, ITexture* target) {
  driver_->setRenderTarget(target, false, false);
  services_->drawQuad(ctx_->getDepthClear(), copyTechnique_, 0, source);
}

bool CGvRendererLpp::render(ITexture* target) {
  if (!initialised_) return false;
  beginFrame();
  const SGvRendererSettings& settings = ctx_->getSettings();
  const bool glowActive = settings.GlowOn && settings.GlowIntensity != 0;
  // Frames shown on the screen continue one another: a camera cut drops what temporal
  // anti-aliasing kept, and the projection moves by the frame's sub-pixel jitter.
  const IGvLastFrameInfo* lastFrame = ctx_->getServices().LastFrame;
  const bool cameraCut = !target && lastFrame &&
                         lastFrame->isCameraCut(driver_->getTransform(irr::video::ETS_VIEW), kCutDistance, kCutDegrees);
  const s32 jitter = ctx_->getAntiAliasSettings().Jitter;
  const CGvJitteredFrame jittered(driver_, !target && ctx_->getAntialias() && jitter != 0, jitter, back_[0]->getSize());

  if (!drawDepthAndNormals()) {
    scene_->cleanUpFrame();
    return false;
  }
  renderLightBuffer();
  runChain(light_, light_, back_[1], kPostStageLight, true);
  drawSolid();
  runChain(back_[0], back_[0], back_[1], kPostStageSolid, false);
  drawTransparent();
  ITexture* result = runChain(back_[1], back_[0], nullptr, kPostStageTransparent, false);
  ctx_->getVolumetric().render(result, scene_->getLightList(), ctx_->getShadowMaps());
  result = runChain(otherBackTarget(result), result, nullptr, kPostStagePre, false);
  renderAntialiasBefore(result, target, cameraCut);
  if (glowActive) downSampleForGlow(result);
  drawTransparentEffects(result);
  if (glowActive) renderGlow(result);
  renderDepthOfField(result);
  result = runChain(otherBackTarget(result), result, nullptr, nullptr, false, glowActive);

  SGvAntiAliasSettings antialias;
  const bool antialiasAfter = antialiasAt(kAntialiasAfterGamma, target, antialias);
  const bool gammaDrawn = renderGamma(result, antialiasAfter ? otherBackTarget(result) : target);
  if (!renderAntialiasAfter(result, target, cameraCut) && !gammaDrawn) copyTo(result, target);
  scene_->cleanUpFrame();
  if (ctx_->getHeader().ShowRenderTargets && !target) showRenderTargets();
  return true;
}

void CGvRendererLpp::beginFrame() {
  ctx_->updateFrameValues();
  // Animators run and absolute transforms follow their nodes, as in the scene manager's own
  // frame, before anything is gathered or drawn.
  irr::IrrlichtDevice* device = ctx_->getServices().Device;
  device->getSceneManager()->getRootSceneNode()->OnAnimate(device->getTimer()->getTime());
  scene_->prepareFrame();
  services_->getShadowCastersFromGraph(casters_);
}

// Depth and normals of the solid materials that have a depth technique, over the background.
// The picture's alpha is the glow mask the surfaces write: where nothing is drawn, nothing glows.
bool CGvRendererLpp::drawDepthAndNormals() {
  irr::video::SColor background = ctx_->getHeader().BackgroundColour;
  background.setAlpha(0);
  if (!driver_->setRenderTarget(back_[0], true, true, background)) return false;
  ITexture* normalAndDepth[2] = {normal_, depth_};
  services_->setRenderTargets(normalAndDepth, 2);
  services_->drawQuad(ctx_->getDepthClear(), 0, 0, nullptr);
  drawList(scene_->getSolidList(), irr::scene::ESNRP_SOLID, "depth", nullptr);
  return true;
}

void CGvRendererLpp::renderLightBuffer() {
  std::vector<SGvShadowMapEntry>& shadowMaps = ctx_->getShadowMaps();
  for (SGvShadowMapEntry& entry : shadowMaps) entry.User = nullptr;
  ctx_->getLightPass().render(light_, scene_->getLightList(), casters_, shadowMaps);
}

// Materials, reading the light buffer; the forward pass writes depth again for the shafts.
// Materials without an effect of their own are lit by the driver, with the scene's lights and
// ambient light, as in the simple renderer.
void CGvRendererLpp::drawSolid() {
  registerDriverLights();
  bindWithDepth(back_[0]);
  drawList(scene_->getSolidList(), irr::scene::ESNRP_SOLID, nullptr, &depthTest_);
}

void CGvRendererLpp::drawTransparent() {
  bindWithDepth(back_[0]);
  drawList(scene_->getTransparentList(), irr::scene::ESNRP_TRANSPARENT, nullptr, &noDepthWrite_);
}

void CGvRendererLpp::drawTransparentEffects(ITexture* result) {
  bindWithDepth(result);
  drawList(scene_->getTransparentEffectList(), irr::scene::ESNRP_TRANSPARENT_EFFECT, nullptr, &noDepthWrite_);
}

void CGvRendererLpp::bindWithDepth(ITexture* colour) {
  ITexture* colourAndDepth[2] = {colour, depth_};
  services_->setRenderTargets(colourAndDepth, 2);
}

ITexture* CGvRendererLpp::runChain(ITexture* target, ITexture* source, ITexture* work, const char* stage,
                                   bool sourceCopied, bool glowActive) {
  return ctx_->getChain()->render(target, source, work, stage, sourceCopied, glowActive);
}

ITexture* CGvRendererLpp::otherBackTarget(ITexture* result) const { return result == back_[0] ? back_[1] : back_[0]; }

bool CGvRendererLpp::antialiasAt(irr::s32 location, ITexture* target, SGvAntiAliasSettings& settings) const {
  settings = ctx_->getAntiAliasSettings();
  // A texture target (a cube-map face) is no continuation of the screen's frames: it is not
  // blended with their history, nor does it replace it.
  if (target) settings.Blending = 0;
  return ctx_->getAntialias() && ctx_->getSettings().AaLocation == location && ctx_->getAntialias()->runs(settings);
}

void CGvRendererLpp::renderAntialiasBefore(ITexture*& result, ITexture* target, bool cameraCut) {
  SGvAntiAliasSettings settings;
  if (!antialiasAt(kAntialiasBeforeEffects, target, settings)) return;
  result = ctx_->getAntialias()->render(settings, otherBackTarget(result), result, back_[2], back_[3], false,
                                        ctx_->getSettings().GammaOn != 0, cameraCut);
}

bool CGvRendererLpp::renderAntialiasAfter(ITexture*& result, ITexture* target, bool cameraCut) {
  SGvAntiAliasSettings settings;
  if (!antialiasAt(kAntialiasAfterGamma, target, settings)) return false;
  ITexture* work = otherBackTarget(result);
  ITexture* output = ctx_->getAntialias()->render(settings, target ? target : back_[2], result, work, back_[3],
                                                  !target, false, cameraCut);
  // Nothing drawn, or drawn into a texture of ours: the frame's target still needs the result.
  if (target ? output != target : output == result) copyTo(output, target);
  result = output;
  return true;
}

void CGvRendererLpp::renderDepthOfField(ITexture*& result) {
  const SGvRendererSettings& settings = ctx_->getSettings();
  CGvPostDof* dof = ctx_->getDof();
  if (!settings.DepthOfFieldOn || !dof) return;
  ITexture* output = otherBackTarget(result);
  const bool drawn = settings.AdvancedDepthOfField == 0
                         ? dof->renderPhysical(output, result, depth_, back_[2])
                         : dof->renderArtist(output, result, depth_, back_[2], settings.RadiusScale);
  if (drawn) result = output;
}

bool CGvRendererLpp::renderGamma(ITexture*& result, ITexture* destination) {
  const CGvPostEffect* gamma = ctx_->getGamma();
  if (!ctx_->getSettings().GammaOn || !gamma) return false;
  driver_->setRenderTarget(destination, false, false);
  if (!gamma->draw(services_, result)) return false;
  result = destination;
  return true;
}

// What glows, taken before the transparent effects are drawn: the picture at half size.
void CGvRendererLpp::downSampleForGlow(ITexture* result) {
  driver_->setRenderTarget(half_[2], false, false);
  ctx_->getDownSample()->draw(services_, result);
}

void CGvRendererLpp::renderGlow(ITexture* result) {
  const SGvRendererSettings& settings = ctx_->getSettings();
  ctx_->getGlow()->render(result, half_[2], settings.GlowRadius, settings.GlowIntensity, settings.StreakOn != 0);
}

void CGvRendererLpp::drawTexture(ITexture* texture, s32 x, s32 y, s32 width, s32 height) {
  if (!texture) return;
  // A thumbnail off a small screen is left out: the driver keeps the last viewport for an empty
  // one, and the texture would cover the thumbnail drawn before it.
  const irr::core::dimension2du screen = driver_->getCurrentRenderTargetSize();
  irr::core::recti area(x, y, x + width, y + height);
  area.clipAgainst(irr::core::recti(0, 0, static_cast<s32>(screen.Width), static_cast<s32>(screen.Height)));
  if (area.getWidth() <= 0 || area.getHeight() <= 0) return;
  const irr::core::recti saved = driver_->getViewPort();
  driver_->setViewPort(irr::core::recti(x, y, x + width, y + height));
  services_->drawQuad(ctx_->getDepthClear(), copyTechnique_, 0, texture);
  driver_->setViewPort(saved);
}

void CGvRendererLpp::showRenderTargets() {
  const s32 w = kThumbWidth, h = kThumbHeight;
  drawTexture(normal_, 0, 0, w, h);
  drawTexture(depth_, 180, 0, w, h);
  drawTexture(light_, 360, 0, w, h);
  const std::vector<SGvShadowMapEntry>& maps = ctx_->getShadowMaps();
  if (maps.size() > 2) drawTexture(maps[2].Target, 540, 0, w, h);
  drawTexture(half_[1], 0, 140, w, h);
  drawTexture(quarter_[0], 0, 270, w, h);
  drawTexture(quarter_[1], 0, 400, w, h);
}

}  // namespace gv
