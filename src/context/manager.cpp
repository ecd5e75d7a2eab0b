#include "context/manager.h"

namespace {

// The LightWave family sets transparency through the driver extension's blend colour.
class DriverBlendFactor final : public gv::IGvBlendFactorTarget {
 public:
  explicit DriverBlendFactor(gv::IGvVideoDriverExt* ext) : ext_(ext) {}
  void setBlendFactor(irr::video::SColor colour) override { ext_->setBlendFactor(colour); }

 private:
  gv::IGvVideoDriverExt* ext_;
};

}  // namespace

CGvManager::CGvManager(irr::IrrlichtDevice* device)
    : gpu_(std::make_unique<gv::CGvGPUProgrammingServices>(device)),
      sceneManager_(std::make_unique<gv::CGvSceneManager>(device->getSceneManager())),
      surfaces_(std::make_unique<gv::CGvSurfaceManager>()),
      renderers_(std::make_unique<gv::CGvRendererManager>(device, sceneManager_.get())),
      driverExt_(gv::createVideoDriverExt(device->getVideoDriver())),
      techniqueLookup_(new gv::CGvEffectTechLookup) {
  bool servicesOk = false;
  renderServices_ = std::make_unique<gv::CGvRenderServices>(device, driverExt_.get(), techniqueLookup_,
                                                            sceneManager_.get(), servicesOk);
  renderers_->setCmdsServices(driverExt_.get(), sceneManager_.get(), renderServices_.get());
  gv::SGvEffectBindSources sources;
  sources.Lights = renderServices_.get();
  sources.Device = device;
  sources.SceneTime = sceneManager_.get();
  sources.NodeExtensions = sceneManager_.get();
  sources.RenderPass = sceneManager_.get();
  sources.MaterialLayers = &materialLayers_;
  sources.ShadowMatrices = &shadowMatrices_;
  sources.LastFrame = renderers_->getLastFrameInfo();
  blendFactor_ = std::make_unique<DriverBlendFactor>(driverExt_.get());
  sources.BlendFactor = blendFactor_.get();
  textures_ = std::make_unique<gv::CGvTextureManager>(device, driverExt_.get());
  textures_->setRenderServices(renderServices_.get());
  effects_ = std::make_unique<gv::CGvEffectManager>(device, gpu_.get(), techniqueLookup_,
                                                    gv::createBuiltInEffectBinds(sources), textures_.get());
  resources_ = std::make_unique<gv::CGvResourceManager>(device, effects_.get(), renderServices_.get());
  renderers_->setServices(effects_.get(), renderServices_.get(), sceneManager_.get(), driverExt_.get());
}

CGvManager::~CGvManager() {
  textures_->setRenderServices(nullptr);
  renderServices_.reset();
  resources_.reset();
  effects_.reset();
  textures_.reset();
  techniqueLookup_->drop();
}

// No service of this build lives on the device in a way a reset could take away: OpenGL
// contexts are not reset or lost the way Direct3D 9 devices are.
void CGvManager::onDeviceReset(void*) {}
