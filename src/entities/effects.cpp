#include "entities/effects.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "entities/images.h"
#include "renderer/renderer.h"
#include "renderer/texture_manager.h"
#include "resources/files/files.h"

#include <cstring>

namespace gv {
namespace {

constexpr int kMaxMacroTokens = 1024;

IdTable& effectTable() { return *gvEngine().tables[EGV_EFFECTS]; }

// Compile errors are printed while an effect builds, also when a script has silenced the log
// (its threshold is NONE): the threshold goes down to ERROR for the build and back after.
class CompileErrorsShown {
 public:
  CompileErrorsShown() : threshold_(gvLogLevel()), logger_(gvEngine().device->getLogger()) {
    if (threshold_ > static_cast<std::int32_t>(GVLOG_ERROR)) gvLogSetLevel(GVLOG_ERROR);
    irrlichtLevel_ = logger_->getLogLevel();
    if (irrlichtLevel_ > irr::ELL_ERROR) logger_->setLogLevel(irr::ELL_ERROR);
  }
  ~CompileErrorsShown() {
    gvLogSetLevel(threshold_);
    logger_->setLogLevel(irrlichtLevel_);
  }
  CompileErrorsShown(const CompileErrorsShown&) = delete;
  CompileErrorsShown& operator=(const CompileErrorsShown&) = delete;

 private:
  std::int32_t threshold_;
  irr::ILogger* logger_;
  irr::ELOG_LEVEL irrlichtLevel_ = irr::ELL_NONE;
};

// The effect's parameter of that name, or null with "Unknown constant" recorded.
const SParameter* constantNamed(IGvEffect* effect, const char* name) {
  const SParameter* parameter = effect->findParameterByName(nullptr, name);
  if (!parameter) gvLogErrorId(2, "Unknown constant '%s'", name);
  return parameter;
}

int constantSet(bool set, const char* name) {
  if (set) return 0;
  gvLogErrorId(2, "failed to set value for constant '%s'", name);
  return -1;
}

// The sampler parameter of that name, or null with "Unknown texture" recorded.
const SParameter* textureNamed(IGvEffect* effect, const char* name) {
  const SParameter* parameter = effect->findParameterByName(nullptr, name);
  if (parameter && isSamplerType(parameter->Type)) return parameter;
  gvLogErrorId(2, "Unknown texture '%s'", name);
  return nullptr;
}

// Puts the texture (or none) into the parameter; the parameter's own colour-space annotation
// decides whether it is sRGB.
int textureSet(IGvEffect* effect, const SParameter* parameter, irr::video::ITexture* texture, const char* name) {
  if (effect->setTexture(parameter, texture, false)) return 0;
  gvLogErrorId(2, "failed to set texture '%s'", name);
  return -1;
}

// One value of a record; kind 3 (textures) is left to applyTextureValue.
bool applyValue(IGvEffect* effect, const std::string& file, const SGvEffectParameterValue& value) {
  const SParameter* parameter = effect->findParameterByName(nullptr, value.name.c_str());
  if (!parameter) {
    gvLogErrorId(-1, "%s: no effect param with name '%s'", file.c_str(), value.name.c_str());
    return false;
  }
  switch (value.kind) {
    case EGVEPK_FLOAT3: return effect->setFloats(parameter, value.floats, 3);
    case EGVEPK_FLOAT: return effect->setFloat(parameter, value.floats[0]);
    case EGVEPK_INTEGER: return effect->setInt(parameter, value.integer);
    case EGVEPK_TEXTURE: return true;
    default:
      gvLogErrorId(-1, "%s: shader param '%s' unknown type %d", file.c_str(), value.name.c_str(), value.kind);
      return false;
  }
}

// Runs after applyValue has looked every name up.
bool applyTextureValue(IGvEffect* effect, const std::string& file, const SGvEffectParameterValue& value) {
  const char* name = value.name.c_str();
  const char* image = value.textureFile.c_str();
  const SParameter* parameter = effect->findParameterByName(nullptr, name);
  if (!parameter) return false;  // reported with the values
  irr::video::ITexture* texture = nullptr;
  if (value.findLoaded) {
    texture = gvEngine().driver->findTexture(image);
    if (!texture) {
      gvLogErrorId(-1, "%s: failed to find texture '%s' of shader param %s", file.c_str(), image, name);
      return false;
    }
  } else {
    texture = loadEffectTexture(findDataFile(value.textureFile).c_str(), parameter->Type);
    if (!texture) {
      gvLogErrorId(-1, "%s: failed to load texture '%s' of shader param %s", file.c_str(), image, name);
      return false;
    }
  }
  if (effect->setTexture(parameter, texture, value.sRGB)) return true;
  gvLogErrorId(-1, "%s: failed to set texture '%s' of shader param %s", file.c_str(), image, name);
  return false;
}

}  // namespace

int loadEffect(const std::string& file, std::int32_t id, std::int32_t techniqueFlags, const CGvMacro* macros) {
  auto* record = new SGvEffectRecord;
  record->id = id;
  if (effectTable().add(id, record) != 0) {
    gvLogErrorId(2, "invalid effect ID %d : %s", id, idTableLastError());
    delete record;
    return -1;
  }
  IGvEffectManager* manager = gvManager()->getEffectManager();
  {
    CompileErrorsShown shown;
    record->effect = manager->createEffect(file.c_str(), techniqueFlags, macros, nullptr);
  }
  if (record->effect) return 0;
  std::string reason = manager->getLastError().c_str();
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  gvLogErrorId(1, "Failed to load effect '%s' : %s", file.c_str(), reason.c_str());
  effectTable().remove(id);
  delete record;
  return -1;
}

int replaceEffect(const std::string& file, std::int32_t id) {
  deleteEffect(id);
  return loadEffect(file, id, -1, nullptr);
}

int deleteEffect(std::int32_t id) {
  auto* record = effectTable().getAs<SGvEffectRecord>(id);
  if (!record) return -1;
  effectTable().remove(id);
  record->effect->drop();
  delete record;
  return 0;
}

bool effectExists(std::int32_t id) { return effectTable().get(id) != nullptr; }

IGvEffect* existingEffect(std::int32_t id, std::int32_t argument) {
  auto* record = effectTable().getAs<SGvEffectRecord>(id);
  if (record) return record->effect;
  gvLogErrorId(argument, "Effect ID %d does not exist. %s", id, idTableLastError());
  return nullptr;
}

int setEffectConstantBoolean(std::int32_t id, const char* name, bool value) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? constantNamed(effect, name) : nullptr;
  return parameter ? constantSet(effect->setBool(parameter, value), name) : -1;
}

int setEffectConstantInteger(std::int32_t id, const char* name, std::int32_t value) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? constantNamed(effect, name) : nullptr;
  return parameter ? constantSet(effect->setInt(parameter, value), name) : -1;
}

int setEffectConstantFloat(std::int32_t id, const char* name, f32 value) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? constantNamed(effect, name) : nullptr;
  return parameter ? constantSet(effect->setFloat(parameter, value), name) : -1;
}

int setEffectConstantFloats(std::int32_t id, const char* name, const f32* values, int count) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? constantNamed(effect, name) : nullptr;
  if (!parameter) return -1;
  const bool fits = count >= 0 && count <= kMaxEffectConstantFloats;
  return constantSet(fits && effect->setFloats(parameter, values, static_cast<u32>(count)), name);
}

int setEffectTexture(std::int32_t id, const char* name, const char* file) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? textureNamed(effect, name) : nullptr;
  if (!parameter) return -1;
  irr::video::ITexture* texture = loadEffectTexture(file, parameter->Type);
  if (!texture) {
    gvLogErrorId(3, "failed to load texture '%s' ", file);
    effect->setTexture(parameter, nullptr, false);
    return -1;
  }
  return textureSet(effect, parameter, texture, name);
}

int setEffectTextureImage(std::int32_t id, const char* name, std::int32_t image) {
  IGvEffect* effect = existingEffect(id);
  const SParameter* parameter = effect ? textureNamed(effect, name) : nullptr;
  if (!parameter) return -1;
  irr::video::ITexture* texture = imageTexture(image);
  if (!texture) {
    gvLogErrorId(3, "Image %d does not exist", image);
    effect->setTexture(parameter, nullptr, false);
    return -1;
  }
  return textureSet(effect, parameter, texture, name);
}

int loadEffectForSurface(const std::string& file, std::int32_t effectId, const IGvSurface& surface,
                         irr::scene::ISceneNode* node) {
  constexpr u32 kMacroRoom = 20;
  s32 materialType = irr::video::EMT_SOLID;
  CGvMacro surfaceMacros[kMacroRoom + 1] = {};
  u32 surfaceCount = kMacroRoom;
  if (!surface.getEffectCompileParameters(materialType, surfaceMacros, surfaceCount, node)) {
    gvLogErrorId(-1, "Failed to get the effect compile parameters");
    return -1;
  }
  irr::core::array<SShaderMacro> macros;
  for (u32 i = 0; i < surfaceCount && surfaceMacros[i].Name; ++i)
    macros.push_back({surfaceMacros[i].Name, surfaceMacros[i].Definition ? surfaceMacros[i].Definition : ""});
  SShaderMacro rendererMacros[kMacroRoom];
  u32 rendererCount = kMacroRoom - static_cast<u32>(macros.size());
  irr::core::stringc rendererFile;
  const IGvRenderer* renderer = gvEngine().currentRenderer;
  if (!renderer || !renderer->getMaterialEffect(rendererFile, rendererMacros, rendererCount, materialType)) {
    gvLogErrorId(-1, "Failed to get the renderer effect");
    return -1;
  }
  for (u32 i = 0; i < rendererCount; ++i) macros.push_back(rendererMacros[i]);
  const CGvMacroList list(macros);
  return loadEffect(file, effectId, materialType, list.get());
}

void parseMacros(const char* text, irr::core::array<SShaderMacro>& macros) {
  int tokens = 0;
  for (const char* at = text; at && *at && tokens < kMaxMacroTokens;) {
    while (*at == ' ') ++at;
    const char* end = at;
    while (*end && *end != ' ') ++end;
    if (end == at) break;
    ++tokens;
    const std::string token(at, end);
    at = end;
    const std::size_t equals = token.find('=');
    SShaderMacro macro;
    macro.Name = token.substr(0, equals).c_str();
    if (equals != std::string::npos) macro.Definition = token.substr(equals + 1).c_str();
    if (!macro.Name.empty()) macros.push_back(macro);
  }
}

bool applyEffectParameters(IGvEffect* effect, const SGvEffectParameters& record, bool withTextures) {
  bool allApplied = true;
  for (const SGvEffectParameterValue& value : record.parameters)
    allApplied = applyValue(effect, record.file, value) && allApplied;
  if (!withTextures) return allApplied;
  for (const SGvEffectParameterValue& value : record.parameters)
    if (value.kind == EGVEPK_TEXTURE && !value.textureFile.empty())
      allApplied = applyTextureValue(effect, record.file, value) && allApplied;
  return allApplied;
}

int applyEffectRecord(std::int32_t id, const SGvEffectParameters& record, bool withTextures) {
  IGvEffect* effect = existingEffect(id);
  if (!effect) return -1;
  if (applyEffectParameters(effect, record, withTextures)) return 0;
  gvLogErrorId(2, withTextures ? "Effect ID %d: failed to set textures of shader '%s'"
                               : "Effect ID %d: failed to set parameters of shader '%s'",
               id, record.file.c_str());
  return -1;
}

int loadEffectFromRecord(const SGvEffectParameters& record, std::int32_t id) {
  deleteEffect(id);
  irr::core::array<SShaderMacro> macros;
  parseMacros(record.macros.c_str(), macros);
  const CGvMacroList list(macros);
  if (loadEffect(findDataFile(record.file), id, -1, list.get()) != 0) return -1;
  return applyEffectRecord(id, record, true);
}

int createEffectTable() { return 0; }

void destroyEffectTable() {
  IdTable* table = gvEngine().tables[EGV_EFFECTS].get();
  if (!table) return;
  for (std::int32_t id = 0; id <= table->highestId(); ++id)
    if (table->get(id)) deleteEffect(id);
}

irr::video::ITexture* loadEffectTexture(const char* path, s32 samplerType) {
  const bool sampler = samplerType == EPT_SAMPLER1D || samplerType == EPT_SAMPLER2D ||
                       samplerType == EPT_SAMPLER3D || samplerType == EPT_SAMPLERCUBE;
  if (!sampler) {
    gvLog(GVLOG_ERROR, "a %s parameter cannot take the image '%s'", parameterTypeName(samplerType), path);
    return nullptr;
  }
  return gvManager()->getTextureManager()->getTexture(path, samplerType);
}

}  // namespace gv
