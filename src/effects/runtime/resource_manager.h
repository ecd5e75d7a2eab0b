#pragma once
// The engine's own resource effects (the cube-map-to-latitude-longitude converter and the
// three reflection-map filters) and the shared curl-noise field's operations.
#include "effects/runtime/effect_manager.h"

namespace gv {

// Where the resource effects go once built: the render services, which run them.
class IGvResourceEffectUser {
 public:
  virtual ~IGvResourceEffectUser() = default;
  virtual void setEffectCubeMapToLatLong(IGvEffect* effect) = 0;
  virtual void setReflectionMapFilterEffects(IGvEffect* latLong, IGvEffect* cube, IGvEffect* seamless) = 0;
};

class IGvResourceManager {
 public:
  virtual ~IGvResourceManager() = default;
  virtual bool buildCurlNoiseFromVolume(const char* path) = 0;
  virtual bool buildCurlNoisePeriodic() = 0;
  virtual bool loadCurlNoiseCache(const char* path) = 0;
  virtual bool saveCurlNoiseCache(const char* path) = 0;
  virtual void releaseCurlNoise() = 0;
  // The engine start's field: the cache when it loads, else built (from the noise volume when
  // one is given and loads, else procedurally) and written to the cache when writeCache.
  // A damaged cache is built again with a warning. False only when nothing could be built.
  virtual bool prepareCurlNoise(const char* cachePath, const char* volumePath, bool writeCache) = 0;
  virtual bool initEffectCubeMapToLatLong(const char* path) = 0;
  // The latitude-longitude, cube and seamless cube filters from one file.
  virtual bool initEffectReflectionMapFilter(const char* path) = 0;
};

class CGvResourceManager final : public IGvResourceManager {
 public:
  // user: takes the resource effects as they are built; may be null. Not owned.
  CGvResourceManager(irr::IrrlichtDevice* device, IGvEffectManager* effects, IGvResourceEffectUser* user = nullptr);
  ~CGvResourceManager() override;
  CGvResourceManager(const CGvResourceManager&) = delete;
  CGvResourceManager& operator=(const CGvResourceManager&) = delete;

  bool buildCurlNoiseFromVolume(const char* path) override;
  bool buildCurlNoisePeriodic() override;
  bool loadCurlNoiseCache(const char* path) override;
  bool saveCurlNoiseCache(const char* path) override;
  void releaseCurlNoise() override;
  bool prepareCurlNoise(const char* cachePath, const char* volumePath, bool writeCache) override;
  bool initEffectCubeMapToLatLong(const char* path) override;
  bool initEffectReflectionMapFilter(const char* path) override;

  IGvEffect* cubeMapToLatLong() const { return cubeMapToLatLong_; }
  // 0 latitude-longitude, 1 cube, 2 seamless cube.
  IGvEffect* reflectionMapFilter(int kind) const { return filters_[kind]; }

 private:
  irr::IrrlichtDevice* device_;
  IGvEffectManager* effects_;
  IGvResourceEffectUser* user_;
  IGvEffect* cubeMapToLatLong_ = nullptr;
  IGvEffect* filters_[3] = {};
};

}  // namespace gv
