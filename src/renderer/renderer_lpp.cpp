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
  ctx_->updateFrameValues();
  // Animators run and absolute transforms follow their nodes, as in the scene manager's own
  // frame, before anything is gathered or drawn.
  irr::IrrlichtDevice* device = ctx_->getServices().Device;
  device->getSceneManager()->getRootSceneNode()->OnAnimate(device->getTimer()->getTime());
  scene_->prepareFrame();
  services_->getShadowCastersFromGraph(casters_);
  const SGvRendererCtxHeader& header = ctx_->getHeader();

  // Frames shown on the screen continue one another: a camera cut drops what temporal
  // anti-aliasing kept, and the projection moves by the frame's sub-pixel jitter.
  const IGvLastFrameInfo* lastFrame = ctx_->getServices().LastFrame;
  const bool cameraCut = !target && lastFrame &&
                         lastFrame->isCameraCut(driver_->getTransform(irr::video::ETS_VIEW), kCutDistance, kCutDegrees);
  const s32 jitter = ctx_->getAntiAliasSettings().Jitter;
  const CGvJitteredFrame jittered(driver_, !target && ctx_->getAntialias() && jitter != 0, jitter, back_[0]->getSize());

  // Depth and normals of the solid materials that have a depth technique.
  if (!driver_->setRenderTarget(back_[0], true, true, header.BackgroundColour)) {
    scene_->cleanUpFrame();
    return false;
  }
  ITexture* normalAndDepth[2] = {normal_, depth_};
  services_->setRenderTargets(normalAndDepth, 2);
  services_->drawQuad(ctx_->getDepthClear(), 0, 0, nullptr);
  drawList(scene_->getSolidList(), irr::scene::ESNRP_SOLID, "depth", nullptr);

  // The light buffer.
  std::vector<SGvShadowMapEntry>& shadowMaps = ctx_->getShadowMaps();
  for (SGvShadowMapEntry& entry : shadowMaps) entry.User = nullptr;
  ctx_->getLightPass().render(light_, scene_->getLightList(), casters_, shadowMaps);

  // Materials, reading the light buffer; the forward pass writes depth again for the shafts.
  // Materials without an effect of their own are lit by the driver, with the scene's lights and
  // ambient light, as in the simple renderer.
  registerDriverLights();
  ITexture* colourAndDepth[2] = {back_[0], depth_};
  services_->setRenderTargets(colourAndDepth, 2);
  drawList(scene_->getSolidList(), irr::scene::ESNRP_SOLID, nullptr, &depthTest_);
  services_->setRenderTargets(colourAndDepth, 2);
  drawList(scene_->getTransparentList(), irr::scene::ESNRP_TRANSPARENT, nullptr, &noDepthWrite_);
  ITexture* result = back_[0];

  ctx_->getVolumetric().render(result, scene_->getLightList(), shadowMaps);
  renderAntialiasBefore(result, target, cameraCut);
  ITexture* resultAndDepth[2] = {result, depth_};
  services_->setRenderTargets(resultAndDepth, 2);
  drawList(scene_->getTransparentEffectList(), irr::scene::ESNRP_TRANSPARENT_EFFECT, nullptr, &noDepthWrite_);

  if (!renderAntialiasAfter(result, target, cameraCut)) copyTo(result, target);
  scene_->cleanUpFrame();
  if (header.ShowRenderTargets && !target) showRenderTargets();
  return true;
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

void CGvRendererLpp::drawTexture(ITexture* texture, s32 x, s32 y, s32 width, s32 height) {
  if (!texture) return;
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
