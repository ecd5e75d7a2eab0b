#pragma once
// The light pre-pass renderer: a depth-and-normal pass, a light buffer accumulated from light
// volumes and shadow maps, a forward pass whose materials read the light buffer, transparent
// passes and volumetric light shafts, the post chain's stages between them, anti-aliasing, glow
// with light streaks, depth of field and gamma, then the result copied to the frame or target.
#include <irrlicht.h>

#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"

namespace gv {

class CGvRendererLpp final : public IGvRenderer {
 public:
  // The context is grabbed.
  explicit CGvRendererLpp(CGvRendererCtxAdv* ctx);
  ~CGvRendererLpp() override;
  CGvRendererLpp(const CGvRendererLpp&) = delete;
  CGvRendererLpp& operator=(const CGvRendererLpp&) = delete;

  // Keeps the material effect names and finds the render targets; false when one is missing.
  bool init(const SGvRendererMaterialEffects& effects);
  bool render(irr::video::ITexture* target) override;
  // "Forward.hlsl" for the transparent material types 12 to 15, else "Lpp.hlsl", each with the
  // macro USE_OUTDEPTH.
  bool getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro* macros, irr::u32& inOutCount,
                         irr::s32 materialType) const override;
  // Thumbnails of the buffers over the frame.
  void showRenderTargets();
  // The whole texture scaled into the screen rectangle.
  void drawTexture(irr::video::ITexture* texture, s32 x, s32 y, s32 width, s32 height);

 private:
  void drawList(const std::vector<irr::scene::ISceneNode*>& nodes, irr::scene::E_SCENE_NODE_RENDER_PASS pass,
                const char* technique, const irr::video::SOverrideMaterial* override);
  void registerDriverLights();
  void copyTo(irr::video::ITexture* source, irr::video::ITexture* target);
  // The frame's steps, in order.
  void beginFrame();
  bool drawDepthAndNormals();
  void renderLightBuffer();
  void drawSolid();
  void drawTransparent();
  void drawTransparentEffects(irr::video::ITexture* result);
  void bindWithDepth(irr::video::ITexture* colour);
  // One stage of the post chain; the texture that holds the picture afterwards.
  irr::video::ITexture* runChain(irr::video::ITexture* target, irr::video::ITexture* source,
                                 irr::video::ITexture* work, const char* stage, bool sourceCopied,
                                 bool glowActive = false);
  // The back target that does not hold the picture: "BackRTT[1]" when it is in "BackRTT[0]".
  irr::video::ITexture* otherBackTarget(irr::video::ITexture* result) const;
  // Whether anti-aliasing runs at the location (1 after gamma, 2 before the transparent
  // effects) in this frame; settings receives the record the frame runs it with.
  bool antialiasAt(irr::s32 location, irr::video::ITexture* target, SGvAntiAliasSettings& settings) const;
  // Anti-aliasing before the transparent effects, from the result into the other back target.
  void renderAntialiasBefore(irr::video::ITexture*& result, irr::video::ITexture* target, bool cameraCut);
  // Anti-aliasing after gamma into the frame's target; false when it does not run.
  bool renderAntialiasAfter(irr::video::ITexture*& result, irr::video::ITexture* target, bool cameraCut);
  // With depth of field on: the result blurred into the other back target.
  void renderDepthOfField(irr::video::ITexture*& result);
  // With gamma on: the result encoded as sRGB into the destination (null: the frame buffer),
  // which becomes the result; false when gamma is off.
  bool renderGamma(irr::video::ITexture*& result, irr::video::ITexture* destination);
  // Glow: the result halved into "HalfScreen[2]", later the glow of that added onto the result.
  void downSampleForGlow(irr::video::ITexture* result);
  void renderGlow(irr::video::ITexture* result);

  CGvRendererCtxAdv* ctx_;
  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  IGvSceneManager* scene_;
  SGvRendererMaterialEffects effects_;
  irr::video::ITexture* back_[4] = {};
  irr::video::ITexture* depth_ = nullptr;
  irr::video::ITexture* normal_ = nullptr;
  irr::video::ITexture* light_ = nullptr;
  irr::video::ITexture* half_[3] = {};
  irr::video::ITexture* quarter_[2] = {};
  irr::video::SOverrideMaterial depthTest_;     // the solid forward pass tests less-or-equal
  irr::video::SOverrideMaterial noDepthWrite_;  // transparent passes keep the depth
  std::vector<irr::scene::ISceneNode*> casters_;
  s32 copyTechnique_ = -1;
  bool initialised_ = false;
};

}  // namespace gv
