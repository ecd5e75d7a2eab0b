#include "entities/camera_effects.h"

#include "context/engine.h"
#include "core/log.h"
#include "resources/files/files.h"

#include <algorithm>

namespace gv {
namespace {

constexpr std::size_t kEnabledListRoom = 100;

IdTable& cameraEffectTable() { return *gvEngine().tables[EGV_CAMERA_EFFECTS]; }

// The numbers of the shown camera effects, in the order they were shown.
std::vector<std::int32_t>& enabledList() {
  static std::vector<std::int32_t> list;
  if (list.capacity() < kEnabledListRoom) list.reserve(kEnabledListRoom);
  return list;
}

SGvCameraEffectRecord* existing(std::int32_t id) {
  auto* record = cameraEffectTable().getAs<SGvCameraEffectRecord>(id);
  if (!record) gvLogErrorId(1, "Camera Effect ID %d does not exist. %s", id, idTableLastError());
  return record;
}

// A new record under the number, or null with the invalid-ID message recorded.
SGvCameraEffectRecord* addRecord(std::int32_t id) {
  auto* record = new SGvCameraEffectRecord;
  if (cameraEffectTable().add(id, record) == 0) return record;
  gvLogErrorId(1, "invalid Camera Effect ID %d : %s", id, idTableLastError());
  delete record;
  return nullptr;
}

}  // namespace

int makeCameraEffect(std::int32_t id, std::int32_t effect) {
  deleteCameraEffect(id);
  IGvEffect* shared = existingEffect(effect, 2);
  if (!shared) return -1;
  SGvCameraEffectRecord* record = addRecord(id);
  if (!record) return -1;
  shared->grab();
  record->effect = shared;
  return 0;
}

int makeCameraEffectFromFile(std::int32_t id, const std::string& file, const CGvMacro* macros) {
  deleteCameraEffect(id);
  SGvCameraEffectRecord* record = addRecord(id);
  if (!record) return -1;
  record->effect = gvManager()->getEffectManager()->createEffect(findDataFile(file).c_str(), -1, macros, nullptr);
  if (record->effect) return 0;
  gvLogErrorIdBox(2, "Camera Effect ID %d : Failed to compile effect %s", id, file.c_str());
  cameraEffectTable().remove(id);
  delete record;
  return -1;
}

bool cameraEffectExists(std::int32_t id) { return cameraEffectTable().get(id) != nullptr; }

int deleteCameraEffect(std::int32_t id) {
  auto* record = cameraEffectTable().getAs<SGvCameraEffectRecord>(id);
  if (!record) return -1;
  if (record->shown) hideCameraEffect(id);
  cameraEffectTable().remove(id);
  record->effect->drop();
  delete record;
  return 0;
}

int showCameraEffect(std::int32_t id) {
  SGvCameraEffectRecord* record = existing(id);
  if (!record) return -1;
  if (record->shown) return 0;
  record->shown = true;
  enabledList().push_back(id);
  return 0;
}

int hideCameraEffect(std::int32_t id) {
  SGvCameraEffectRecord* record = existing(id);
  if (!record) return -1;
  if (!record->shown) return 0;
  record->shown = false;
  std::vector<std::int32_t>& list = enabledList();
  auto at = std::find(list.begin(), list.end(), id);
  if (at == list.end()) {
    gvLogError("remove enabled FAILED to find ID=%d in enabled list", id);
    return -1;
  }
  list.erase(at);
  return 0;
}

int setCameraEffectPriority(std::int32_t id, std::int32_t priority) {
  SGvCameraEffectRecord* record = existing(id);
  if (!record) return -1;
  record->priority = priority;
  return 0;
}

int applyCameraEffectParameters(std::int32_t id, const SGvEffectParameters& record, bool withTextures) {
  SGvCameraEffectRecord* cameraEffect = existing(id);
  if (!cameraEffect) return -1;
  if (applyEffectParameters(cameraEffect->effect, record, withTextures)) return 0;
  gvLogErrorId(2, withTextures ? "Camera Effect ID %d: failed to set textures of shader '%s'"
                               : "Camera Effect ID %d: failed to set parameters of shader '%s'",
               id, record.file.c_str());
  return -1;
}

void shownCameraEffects(std::vector<IGvEffect*>& effects) {
  effects.clear();
  for (std::int32_t id : enabledList()) effects.push_back(cameraEffectTable().getAs<SGvCameraEffectRecord>(id)->effect);
}

int createCameraEffectTable() {
  enabledList().clear();
  return 0;
}

void destroyCameraEffectTable() {
  IdTable* table = gvEngine().tables[EGV_CAMERA_EFFECTS].get();
  if (table)
    for (std::int32_t id = 0; id <= table->highestId(); ++id)
      if (table->get(id)) deleteCameraEffect(id);
  enabledList().clear();
}

}  // namespace gv
