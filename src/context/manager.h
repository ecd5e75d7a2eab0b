#pragma once
// The engine manager: owns the engine's own services (shader programs, effects, renderer,
// textures, scene extensions) beside the Irrlicht device. Each service joins it when its
// subsystem exists; the manager builds them in dependency order and destroys them in
// reverse.
#include <irrlicht.h>

#include <memory>

#include "effects/runtime/effect_manager.h"
#include "effects/runtime/resource_manager.h"
#include "effects/shaders/gpu_programming_services.h"
#include "engine/video_driver_ext.h"
#include "renderer/light_renderers.h"
#include "renderer/render_services.h"
#include "renderer/renderer_manager.h"
#include "scenegraph/scene_manager_ext.h"
#include "scenegraph/surface.h"
#include "renderer/texture_manager.h"

class IGvManager {
 public:
  virtual ~IGvManager() = default;
  virtual gv::IGvGPUProgrammingServices* getGPUProgrammingServices() = 0;
  virtual gv::IGvSceneManager* getSceneManager() = 0;
  virtual gv::IGvSurfaceManager* getSurfaceManager() = 0;
  virtual gv::IGvVideoDriverExt* getVideoDriverExt() = 0;
  virtual gv::IGvEffectManager* getEffectManager() = 0;
  // The driver is about to reset its device; resources living on the device must let go.
  virtual void onDeviceReset(void* argument) = 0;
};

class CGvManager final : public IGvManager {
 public:
  explicit CGvManager(irr::IrrlichtDevice* device);
  ~CGvManager() override;
  CGvManager(const CGvManager&) = delete;
  CGvManager& operator=(const CGvManager&) = delete;

  gv::IGvGPUProgrammingServices* getGPUProgrammingServices() override { return gpu_.get(); }
  gv::IGvSceneManager* getSceneManager() override { return sceneManager_.get(); }
  gv::IGvSurfaceManager* getSurfaceManager() override { return surfaces_.get(); }
  gv::IGvVideoDriverExt* getVideoDriverExt() override { return driverExt_.get(); }
  gv::IGvEffectManager* getEffectManager() override { return effects_.get(); }
  gv::CGvEffectTechLookup* getTechniqueLookup() { return techniqueLookup_; }
  gv::IGvResourceManager* getResourceManager() { return resources_.get(); }
  gv::IGvRendererManager* getRendererManager() { return renderers_.get(); }
  gv::IGvTextureManager* getTextureManager() { return textures_.get(); }
  gv::IGvRenderServices* getRenderServices() { return renderServices_.get(); }
  void onDeviceReset(void* argument) override;

 private:
  // Construction order; destruction runs the other way.
  std::unique_ptr<gv::CGvGPUProgrammingServices> gpu_;
  std::unique_ptr<gv::CGvSceneManager> sceneManager_;
  std::unique_ptr<gv::CGvSurfaceManager> surfaces_;
  std::unique_ptr<gv::CGvRendererManager> renderers_;
  std::unique_ptr<gv::IGvVideoDriverExt> driverExt_;
  std::unique_ptr<gv::IGvBlendFactorTarget> blendFactor_;
  gv::CGvEffectTechLookup* techniqueLookup_;
  // After the technique lookup; the light binds read its list of lights.
  std::unique_ptr<gv::CGvRenderServices> renderServices_;
  // Before the effects, whose texture resolver finds named textures through it.
  std::unique_ptr<gv::CGvTextureManager> textures_;
  gv::CGvEffectMaterialLayers materialLayers_;
  gv::CGvLightShadowMatrices shadowMatrices_;
  std::unique_ptr<gv::CGvEffectManager> effects_;
  std::unique_ptr<gv::CGvResourceManager> resources_;
};
