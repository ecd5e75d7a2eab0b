#pragma once
// The advanced render context: what the light pre-pass renderer and the command renderer share
// on a driver with float render targets and shader programs. It owns the four light
// renderers, the list of shadow-map targets, the per-frame settings that scenes and scripts
// set, and a semantic map through which effects read the frame's named values.
#include <irrlicht.h>

#include <memory>
#include <string>
#include <vector>

#include "effects/binds/effect_bind.h"
#include "effects/runtime/effect_manager.h"
#include "renderer/light_renderers.h"
#include "renderer/post_smaa.h"
#include "renderer/post_dof.h"
#include "renderer/post_effect.h"
#include "renderer/post_glow.h"
#include "renderer/post_chain.h"
#include "renderer/renderer.h"
#include "renderer/renderer_settings.h"

namespace gv {

struct SGvRendererFileList;
class CGvPostAntialias;
enum EGvRendererFile : u32;

// The named values effects read through the context's semantic map.
constexpr const char* kRendererSemantics[] = {"BloomThreshold",   "BloomIntensity",       "GlowSurfaceIntensity",
                                              "FocalDistance",    "FStop",                "DofFocalRangeMin",
                                              "DofFocalRangeFocused", "DofFocalRangeMax"};

class IGvRendererCtxAdv : public IGvRendererCtx {
 public:
  virtual SGvRendererSettings& getSettings() = 0;
  virtual SGvStreakSettings& getStreakSettings() = 0;
  virtual SGvAntiAliasSettings& getAntiAliasSettings() = 0;
  // The effects the post chain draws this frame (the camera effects shown, in show order);
  // the chain grabs them until the next list replaces them.
  virtual void setPostChainList(const std::vector<IGvEffect*>& list) = 0;
  virtual bool init(const SGvRendererFileList& files) = 0;
};

// The engine's services a context and its renderers draw through.
struct SGvRendererServices {
  irr::IrrlichtDevice* Device = nullptr;
  IGvEffectManager* Effects = nullptr;
  class IGvRenderServices* Render = nullptr;
  class IGvSceneManager* Scene = nullptr;
  IGvVideoDriverExt* DriverExt = nullptr;
  class IGvLastFrameInfo* LastFrame = nullptr;  // the renderer manager's record of the last frame
};

class CGvRendererCtxAdv final : public IGvRendererCtxAdv {
 public:
  explicit CGvRendererCtxAdv(const SGvRendererServices& services);
  ~CGvRendererCtxAdv() override;
  CGvRendererCtxAdv(const CGvRendererCtxAdv&) = delete;
  CGvRendererCtxAdv& operator=(const CGvRendererCtxAdv&) = delete;

  SGvRendererCtxHeader& getHeader() override { return header_; }
  SGvRendererSettings& getSettings() override { return settings_; }
  SGvStreakSettings& getStreakSettings() override { return streak_; }
  SGvAntiAliasSettings& getAntiAliasSettings() override { return antiAlias_; }
  void setPostChainList(const std::vector<IGvEffect*>& list) override;
  // The first failure is logged and ends the initialisation with false; a second call fails.
  bool init(const SGvRendererFileList& files) override;

  bool isInitialised() const { return initialised_; }
  bool isSmaaEnabled() const { return smaaEnabled_; }
  // While a cube map is rendered: glow, streaks and gamma off, no post chain, Baking 1.
  void applyBaking(bool baking);
  // The semantic values effects read, from the settings; the light buffer's debug switch.
  void updateFrameValues();
  IGvEffectBindSemanticMap* getSemanticMap() const { return semantics_; }
  // The screen quad that clears the normal and depth targets; its technique "copy" copies the
  // texture in layer 0 over the target.
  IGvEffect* getDepthClear() const { return depthClear_; }
  // Why init failed (with the compiler's message where an effect did not build).
  const stringc& getFailure() const { return failure_; }

  // The screen passes and post renderers; null until init made them.
  CGvPostEffect* getBlur() const { return blur_.get(); }
  CGvPostEffect* getDownSample() const { return downSample_.get(); }
  CGvPostEffect* getCompose() const { return compose_.get(); }
  CGvPostStreak* getStreak() const { return streakRenderer_.get(); }
  CGvPostGlow* getGlow() const { return glow_.get(); }

  std::vector<SGvShadowMapEntry>& getShadowMaps() { return shadowMaps_; }
  CGvRenderLightBuffer& getLightBuffer() { return *lightBuffer_; }
  CGvRenderLightShadowMap& getShadowMapRenderer() { return *shadowMapRenderer_; }
  CGvRenderLightPass& getLightPass() { return *lightPass_; }
  CGvRenderLightVolumetric& getVolumetric() { return *volumetric_; }
  // Morphological anti-aliasing: null unless enabled in the file list and fully loaded.
  CGvPostSMAA* getSmaa() const { return smaa_.get(); }
  // Temporal anti-aliasing (with the morphological pass when that loaded): null unless SMAA is
  // enabled in the file list.
  CGvPostAntialias* getAntialias() const { return antialias_.get(); }
  const SGvRendererServices& getServices() const { return services_; }
  // The depth-of-field renderer and the gamma pass (linear to sRGB); null until loaded.
  CGvPostDof* getDof() const { return dof_ && dof_->isLoaded() ? dof_.get() : nullptr; }
  CGvPostEffect* getGamma() const { return gamma_ && gamma_->isLoaded() ? gamma_.get() : nullptr; }
  CGvPostChain* getChain() { return chain_.get(); }

 private:
  // Records the failure (format takes the file) and logs it unless a light renderer did.
  bool fail(const char* format, const char* file, bool alreadyLogged = false);
  stringc formatFailure(const char* format, const char* file) const;
  bool findTextures(const char* const* names, u32 count, std::vector<irr::video::ITexture*>& out) const;
  // Loads the anti-aliasing passes; a missing part leaves them off without failing the context.
  void initSmaa(const SGvRendererFileList& files);
  bool initAntialias(const SGvRendererFileList& files);
  bool loadDepthOfFieldAndGamma(const SGvRendererFileList& files);
  // Init step: the blur, down-sample and compose passes, the streak and glow renderers.
  bool initGlow(const SGvRendererFileList& files);
  std::unique_ptr<CGvPostEffect> loadPass(const SGvRendererFileList& files, EGvRendererFile file);

  SGvRendererServices services_;
  SGvRendererCtxHeader header_;
  std::vector<SGvShadowMapEntry> shadowMaps_;
  std::unique_ptr<CGvRenderLightBuffer> lightBuffer_;
  std::unique_ptr<CGvRenderLightShadowMap> shadowMapRenderer_;
  std::unique_ptr<CGvRenderLightPass> lightPass_;
  std::unique_ptr<CGvRenderLightVolumetric> volumetric_;
  std::unique_ptr<CGvPostSMAA> smaa_;
  std::unique_ptr<CGvPostAntialias> antialias_;
  std::vector<irr::video::ITexture*> glowTextures_;
  std::unique_ptr<CGvPostDof> dof_;
  std::unique_ptr<CGvPostEffect> gamma_;
  SGvRendererSettings settings_;
  SGvStreakSettings streak_;
  SGvAntiAliasSettings antiAlias_;
  std::unique_ptr<CGvPostEffect> blur_, downSample_, compose_;
  std::unique_ptr<CGvPostStreak> streakRenderer_;
  std::unique_ptr<CGvPostGlow> glow_;
  std::unique_ptr<CGvPostChain> chain_;
  IGvEffectBindSemanticMap* semantics_ = nullptr;
  IGvEffect* depthClear_ = nullptr;
  stringc failure_;
  bool smaaEnabled_ = false;
  bool initialised_ = false;
  bool triedInit_ = false;
};

// The file names of the advanced context's file list, in order (after the SMAA switch).
extern const char* const kRendererFileNames[21];
// Positions in that list.
enum EGvRendererFile : u32 {
  EGVRF_DEPTH_CLEAR = 0,
  EGVRF_LIGHT_PASS,
  EGVRF_SHADOW_DEPTH,
  EGVRF_GAUSSIAN_BLUR,
  EGVRF_DOWN_SAMPLE_BLUR,
  EGVRF_COMPOSE_UP_SAMPLE,
  EGVRF_LIGHT_STREAK_MAX_INT,
  EGVRF_LIGHT_STREAK_DRAW,
  EGVRF_GLOW_ALPHA_MUL,
  EGVRF_DOF_COC_ARTIST,
  EGVRF_DOF_COC_PHYSICAL,
  EGVRF_DOF,
  EGVRF_GAMMA,
  EGVRF_BLEND_ANTIALIAS,
  EGVRF_VOLUMETRIC_SPOT,
  EGVRF_VOLUMETRIC_POINT,
  EGVRF_SMAA_EDGES,
  EGVRF_SMAA_WEIGHTS,
  EGVRF_SMAA_BLENDING,
  EGVRF_AREA_TEXTURE,
  EGVRF_SEARCH_TEXTURE
};
// The list's file, found in the data folders; the bare name when it is not there, so that a
// loader's message names what was asked for.
std::string gvRendererDataFile(const SGvRendererFileList& files, EGvRendererFile file);
// The material effects of the light pre-pass and command renderers: solid, transparent.
constexpr const char* kLppSolidEffect = "Lpp.hlsl";
constexpr const char* kLppTransparentEffect = "Forward.hlsl";

}  // namespace gv
