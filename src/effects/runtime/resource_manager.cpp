#include "effects/runtime/resource_manager.h"

#include <sys/stat.h>

#include <vector>

#include "core/log.h"
#include "effects/runtime/curl_noise.h"
#include "engine/dds_volume.h"

namespace gv {
namespace {

void replace(IGvEffect*& held, IGvEffect* effect) {
  if (held) held->drop();
  held = effect;
}

// The bytes of a file through the engine's file system (plain files or the mounted package).
bool readWhole(irr::io::IFileSystem* files, const char* path, std::vector<std::uint8_t>& bytes) {
  irr::io::IReadFile* file = files->createAndOpenFile(path);
  if (!file) return false;
  const long size = file->getSize();
  bool ok = size > 0 && static_cast<std::size_t>(size) <= engine::kMaxVolumeBytes;
  if (ok) {
    bytes.resize(static_cast<std::size_t>(size));
    ok = file->read(bytes.data(), static_cast<irr::u32>(size)) == static_cast<irr::s32>(size);
  }
  file->drop();
  return ok;
}

bool plainFileExists(const char* path) {
  struct stat facts;
  return path && ::stat(path, &facts) == 0 && S_ISREG(facts.st_mode);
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

bool CGvResourceManager::buildCurlNoiseFromVolume(const char* path) {
  std::vector<std::uint8_t> bytes;
  if (!path || !readWhole(device_->getFileSystem(), path, bytes)) {
    gvLog(GVLOG_ERROR, "CGvResourceManager::buildCurlNoiseFromVolume failed to load %s", path ? path : "");
    return false;
  }
  engine::SGvVolumeImage volume;
  std::string error;
  const bool cube = engine::readDdsVolume(bytes.data(), bytes.size(), volume, error) &&
                    volume.Width == volume.Height && volume.Height == volume.Depth &&
                    volume.Format == irr::video::ECF_A8R8G8B8;
  if (!cube) {
    gvLog(GVLOG_ERROR, "CGvResourceManager::buildCurlNoiseFromVolume %s is not a cube of 8-bit texels %s", path,
          error.c_str());
    return false;
  }
  // 8-bit volumes arrive as four bytes a texel; the noise is the first.
  std::vector<std::uint8_t> texels(volume.Texels.size() / 4);
  for (std::size_t i = 0; i < texels.size(); ++i) texels[i] = volume.Texels[i * 4];
  SGvCurlNoiseField field;
  if (!gvBuildCurlNoiseFromVolume(texels.data(), texels.size(), volume.Width, field)) {
    gvLog(GVLOG_ERROR, "CGvResourceManager::buildCurlNoiseFromVolume %s is larger than %u texels a side", path,
          kGvCurlNoiseMaxEdge);
    return false;
  }
  gvSetCurlNoise(std::move(field));
  return true;
}

bool CGvResourceManager::buildCurlNoisePeriodic() {
  gvSetCurlNoise(gvBuildCurlNoisePeriodic());
  return true;
}

bool CGvResourceManager::loadCurlNoiseCache(const char* path) {
  SGvCurlNoiseField field;
  if (!gvLoadCurlNoiseCache(path, field)) return false;
  gvSetCurlNoise(std::move(field));
  return true;
}

bool CGvResourceManager::saveCurlNoiseCache(const char* path) { return gvSaveCurlNoiseCache(path, gvCurlNoise()); }

void CGvResourceManager::releaseCurlNoise() { gvReleaseCurlNoise(); }

bool CGvResourceManager::prepareCurlNoise(const char* cachePath, const char* volumePath, bool writeCache) {
  if (plainFileExists(cachePath)) {
    if (loadCurlNoiseCache(cachePath)) return true;
    gvLog(GVLOG_WARN, "The curl-noise cache %s is damaged: building the field again", cachePath);
  } else {
    gvLog(GVLOG_INFO, "Building the curl-noise field (no cache at %s yet)", cachePath ? cachePath : "");
  }
  const bool fromVolume = volumePath && *volumePath && device_->getFileSystem()->existFile(volumePath) &&
                          buildCurlNoiseFromVolume(volumePath);
  if (!fromVolume && !buildCurlNoisePeriodic()) return false;
  if (writeCache && cachePath) saveCurlNoiseCache(cachePath);
  return true;
}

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
