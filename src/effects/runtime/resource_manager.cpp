#include "effects/runtime/resource_manager.h"

#include "core/log.h"

namespace gv {
namespace {

void replace(IGvEffect*& held, IGvEffect* effect) {
  if (held) held->drop();
  held = effect;
}

bool curlNoiseUnavailable(const char* operation) {
  gvLog(GVLOG_ERROR, "CGvResourceManager::%s: the curl-noise field is not available in this build", operation);
  return false;
}

}  // namespace

CGvResourceManager::CGvResourceManager(irr::IrrlichtDevice* device, IGvEffectManager* effects,
                                       IGvResourceEffectUser* user)
    : device_(device), effects_(effects), user_(user) {}

CGvResourceManager::~CGvResourceManager() {
  releaseCurlNoise();
  replace(cubeMapToLatLong_, nullptr);
  for (IGvEffect*& filter : filters_) replace(filter, nullptr);
}

bool CGvResourceManager::buildCurlNoiseFromVolume(const char*) { return curlNoiseUnavailable("buildCurlNoiseFromVolume"); }
bool CGvResourceManager::buildCurlNoisePeriodic() { return curlNoiseUnavailable("buildCurlNoisePeriodic"); }
bool CGvResourceManager::loadCurlNoiseCache(const char*) { return curlNoiseUnavailable("loadCurlNoiseCache"); }
bool CGvResourceManager::saveCurlNoiseCache(const char*) { return curlNoiseUnavailable("saveCurlNoiseCache"); }
void CGvResourceManager::releaseCurlNoise() {}

bool CGvResourceManager::initEffectCubeMapToLatLong(const char* path) {
  IGvEffect* effect = effects_->createEffect(path, -1, nullptr, nullptr);
  if (!effect) {
    gvLog(GVLOG_ERROR, "CGvResourceManager::initEffectCubeMapToLatLong failed to load %s ", path);
    return false;
  }
  replace(cubeMapToLatLong_, effect);
  if (user_) user_->setEffectCubeMapToLatLong(effect);
  return true;
}

bool CGvResourceManager::initEffectReflectionMapFilter(const char* path) {
  const CGvMacro cube[] = {{"USE_REFLECCUBE", nullptr}, {nullptr, nullptr}};
  const CGvMacro seamless[] = {{"USE_REFLECCUBE", nullptr}, {"USE_SEAMLESS", nullptr}, {nullptr, nullptr}};
  const CGvMacro* const macros[] = {nullptr, cube, seamless};
  for (int kind = 0; kind < 3; ++kind) {
    IGvEffect* effect = effects_->createEffect(path, -1, macros[kind], nullptr);
    if (!effect) {
      gvLog(GVLOG_ERROR, "CGvResourceManager::initEffectReflectionMapFilter failed to load %s ", path);
      return false;
    }
    replace(filters_[kind], effect);
  }
  if (user_) user_->setReflectionMapFilterEffects(filters_[0], filters_[1], filters_[2]);
  return true;
}

}  // namespace gv
