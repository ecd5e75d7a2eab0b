#include "effects/runtime/effect_manager.h"

#include <algorithm>
#include <cstring>

#include "core/log.h"
#include "effects/defs/collada_effect_loader.h"
#include "effects/defs/gavo_effect_loader.h"
#include "resources/files/files.h"

namespace gv {
namespace {

int compareText(const stringc& a, const stringc& b) { return a < b ? -1 : b < a ? 1 : 0; }

}  // namespace

CGvEffectManager::CGvEffectManager(irr::IrrlichtDevice* device, IGvGPUProgrammingServices* services,
                                   CGvEffectTechLookup* techniqueLookup, std::vector<IGvEffectBind*> families,
                                   IGvNamedTextures* namedTextures)
    : device_(device), callback_(new CGvEffectCallback) {
  parts_.Services = services;
  parts_.FileSystem = device->getFileSystem();
  parts_.Binds = std::move(families);
  parts_.Resolvers.push_back(new CGvEffectTextureResolver(device, namedTextures));
  loaders_.push_back(new CGvEffectDefLoaderCollada);
  loaders_.push_back(new CGvEffectDefLoaderGavo);
  parts_.Callback = callback_;
  parts_.TechniqueLookup = techniqueLookup;
  if (techniqueLookup) techniqueLookup->grab();
  gvInstallEffectMaterialLayers();
}

CGvEffectManager::~CGvEffectManager() {
  for (SEffectDefEntry& entry : definitions_) entry.Def->drop();
  for (IGvEffectBind* bind : parts_.Binds) bind->drop();
  for (IGvEffectTextureResolver* resolver : parts_.Resolvers) resolver->drop();
  for (IGvEffectDefLoader* loader : loaders_) loader->drop();
  callback_->drop();
  if (parts_.TechniqueLookup) parts_.TechniqueLookup->drop();
}

// Path first; two entries of the same path that both ignore macros are equal; otherwise the
// macro count, then the macros pairwise.
int CGvEffectManager::compare(const SEffectDefEntry& entry, const SEffectDefEntry& key) {
  if (int byPath = std::strcmp(entry.Path.c_str(), key.Path.c_str())) return byPath < 0 ? -1 : 1;
  if (!entry.UsesMacros && !key.UsesMacros) return 0;
  if (entry.Macros.size() != key.Macros.size()) return entry.Macros.size() < key.Macros.size() ? -1 : 1;
  for (std::size_t i = 0; i < entry.Macros.size(); ++i) {
    if (int byName = compareText(entry.Macros[i].Name, key.Macros[i].Name)) return byName;
    if (int byValue = compareText(entry.Macros[i].Definition, key.Macros[i].Definition)) return byValue;
  }
  return 0;
}

const stringc& CGvEffectManager::absolutePath(const char* path) {
  std::string request = path;
  if (request.empty() || request[0] != '/')
    request.insert(0, std::string(parts_.FileSystem->getWorkingDirectory().c_str()) + '\n');
  auto known = absolutePaths_.find(request);
  if (known != absolutePaths_.end()) return known->second;
  return absolutePaths_.emplace(request, engineAbsolutePath(*parts_.FileSystem, path).c_str()).first->second;
}

IGvEffectDef* CGvEffectManager::getEffectDef(const char* path, const CGvMacro* macros) {
  SEffectDefEntry key;
  key.Path = absolutePath(path);
  key.Macros = sortedShaderMacros(macros);
  auto at = std::lower_bound(definitions_.begin(), definitions_.end(), key,
                             [](const SEffectDefEntry& entry, const SEffectDefEntry& k) { return compare(entry, k) < 0; });
  if (at != definitions_.end() && compare(*at, key) == 0) return at->Def;

  const bool isOpenGL = device_->getVideoDriver()->getDriverType() == irr::video::EDT_OPENGL;
  for (auto loader = loaders_.rbegin(); loader != loaders_.rend(); ++loader) {
    if (!(*loader)->isALoadableFileExtension(path)) continue;
    const char* errorText = nullptr;
    IGvEffectDef* def = (*loader)->createEffectDef(key.Path.c_str(), macros, isOpenGL, &errorText);
    if (!def) continue;
    if (errorText) {
      gvLog(GVLOG_ERROR, "CGvEffectManager: ERROR IGvEffectDef : %s", errorText);
      lastError_ = errorText;
      def->drop();
      return nullptr;
    }
    key.UsesMacros = (*loader)->usesMacros();
    if (!key.UsesMacros) key.Macros.clear();
    key.Def = def;
    at = std::lower_bound(definitions_.begin(), definitions_.end(), key,
                          [](const SEffectDefEntry& entry, const SEffectDefEntry& k) { return compare(entry, k) < 0; });
    definitions_.insert(at, std::move(key));
    return def;
  }
  gvLog(GVLOG_ERROR, "CGvEffectManager: Cannot load effect %s", path);
  lastError_ = "";
  return nullptr;
}

IGvEffect* CGvEffectManager::createEffect(const char* path, s32 defaultBaseMaterial, const CGvMacro* macros,
                                          irr::video::IShaderConstantSetCallBack* callback) {
  IGvEffectDef* def = getEffectDef(path, macros);
  if (!def) return nullptr;
  SGvEffectBuildParts parts = parts_;
  if (callback) parts.Callback = callback;
  auto* effect = new CGvEffect(parts, def, defaultBaseMaterial, macros);
  if (effect->ok()) return effect;
  gvLog(GVLOG_ERROR, "CGvEffectManager: ERROR CGvEffect : %s", effect->error().c_str());
  lastError_ = effect->error();
  effect->drop();
  return nullptr;
}

s32 CGvEffectManager::findTechniqueId(const char* name) {
  return parts_.TechniqueLookup ? parts_.TechniqueLookup->findTechniqueId(name) : -1;
}

void CGvEffectManager::addShaderDirectory(const char* directory) { parts_.ShaderDirectories.push_back(directory); }
void CGvEffectManager::addTextureDirectory(const char* directory) { parts_.TextureDirectories.push_back(directory); }

void CGvEffectManager::addBind(IGvEffectBind* bind) {
  if (!bind) return;
  bind->grab();
  parts_.Binds.insert(parts_.Binds.begin(), bind);
}

void CGvEffectManager::addTextureResolver(IGvEffectTextureResolver* resolver) {
  if (!resolver) return;
  resolver->grab();
  parts_.Resolvers.insert(parts_.Resolvers.begin(), resolver);
}

void CGvEffectManager::addLoader(IGvEffectDefLoader* loader) {
  if (!loader) return;
  loader->grab();
  loaders_.push_back(loader);
}

IGvEffectBindSemanticMap* CGvEffectManager::createSemanticMap() {
  IGvEffectBindSemanticMap* map = createEffectBindSemanticMap();
  if (map) addBind(map);
  return map;
}

}  // namespace gv
