// A scene's cube maps: made under first cube map + i, attached to the objects that reflect
// them, baked once (twice over, so that they see each other) or rendered every frame.
#include "core/log.h"
#include "entities/cube_maps.h"
#include "entities/lights.h"
#include "entities/objects.h"
#include "entities/scene_slot.h"
#include "scene/gf_channel.h"

#include <cmath>
#include <limits>
#include <vector>

namespace gvscene {
namespace {

constexpr int kBakePasses = 2;
constexpr std::int32_t kVolumetricKept = 1;
constexpr std::int32_t kVolumetricStaysOff = 2;
constexpr float kNoLightClamp = 1000000.0f;

std::int32_t cubeMapNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstCubeMap + static_cast<std::int32_t>(i);
}
bool hasCubeMap(const SGvSceneSlot& slot, std::size_t i) {
  return i < slot.ownCubeMaps.size() && slot.ownCubeMaps[i] && gv::cubeMapExists(cubeMapNumber(slot, i));
}

void makeSceneCubeMap(SGvSceneSlot& slot, std::size_t i) {
  const SGvCubeMapDesc& cube = slot.desc->cubeMaps[i];
  const std::int32_t n = cubeMapNumber(slot, i);
  slot.ownCubeMaps[i] = gv::makeCubeMap(n, cube.textureSize, cube.renderType == 1, cube.useLatLong != 0) == 0 &&
                        gv::cubeMapExists(n);
  if (!slot.ownCubeMaps[i] && objectReportingOn()) gvLog(GVLOG_ERROR | GVLOG_BOX, "The cubemap id=%d cannot be created", n);
}

void deleteSceneCubeMap(SGvSceneSlot& slot, std::size_t i) {
  if (i >= slot.ownCubeMaps.size() || !slot.ownCubeMaps[i]) return;
  gv::deleteCubeMap(cubeMapNumber(slot, i));
  slot.ownCubeMaps[i] = false;
}

// The scene time a cube map is rendered at.
std::int32_t renderTimeMs(const SGvSceneSlot& slot, const SGvCubeMapDesc& cube) {
  const float fps = slot.desc->framesPerSecond;
  const float start = fps != 0 ? slot.frameStart / fps : 0.0f;
  const float ms = (cube.renderTime - start) * 1000.0f;
  return std::isfinite(ms) ? static_cast<std::int32_t>(std::fmax(std::fmin(ms, 2.0e9f), -2.0e9f)) : 0;
}

std::vector<std::size_t> volumetricLights(const SGvSceneSlot& slot) {
  std::vector<std::size_t> lights;
  for (std::size_t i = 0; i < slot.desc->lights.size(); ++i)
    if ((slot.desc->lights[i].flags & 0x20) && hasLight(slot, i)) lights.push_back(i);
  return lights;
}

// Renders cube map i at time t: the objects it must not see hidden, volumetric lights as it
// asks; everything as it was afterwards.
void renderSceneCubeMap(SGvSceneSlot& slot, std::size_t i, std::int32_t timeMs, bool baked) {
  const SGvCubeMapDesc& cube = slot.desc->cubeMaps[i];
  const SGvSceneDesc& desc = *slot.desc;
  const float frameStep = desc.frameStep > 0 ? static_cast<float>(desc.frameStep) : 1.0f;
  const float step = (static_cast<float>(timeMs) / 1000.0f) * desc.framesPerSecond / frameStep;
  const irr::core::vector3df centre = vectorAt(cube.position, step) + vectorAt(cube.cameraOffset, step);

  const std::size_t objectCount = desc.objects.size();
  std::vector<bool> wasVisible(objectCount, false);
  for (std::size_t o = 0; o < objectCount; ++o)
    if (hasObject(slot, o)) wasVisible[o] = gv::objectVisible(objectNumber(slot, o)) == 1;
  auto show = [&](std::int32_t index, bool visible) {
    if (index >= 0 && hasObject(slot, static_cast<std::size_t>(index)))
      gv::showObject(objectNumber(slot, static_cast<std::size_t>(index)), visible);
  };
  if (!cube.showSet.empty()) {
    for (std::size_t o = 0; o < objectCount; ++o) show(static_cast<std::int32_t>(o), false);
    for (std::int32_t o : cube.showSet) show(o, true);
  }
  for (std::int32_t o : cube.hideSet) show(o, false);
  show(cube.hiddenObject, false);

  const std::vector<std::size_t> volumetric = volumetricLights(slot);
  for (std::size_t l : volumetric) {
    const std::int32_t n = lightNumber(slot, l);
    if (cube.showVolumetric != kVolumetricKept) gv::setLightVolumetric(n, false);
    if (cube.clampVolumetric) gv::setLightIntensityClamp(n, true, cube.clampVolumetricMax);
  }

  gv::renderCubeMap(cubeMapNumber(slot, i), centre.X, centre.Y, centre.Z, baked);

  // Objects go back as they were, so that baking a hidden scene leaves it hidden.
  for (std::size_t o = 0; o < objectCount; ++o) show(static_cast<std::int32_t>(o), wasVisible[o]);
  for (std::size_t l : volumetric) {
    const std::int32_t n = lightNumber(slot, l);
    if (cube.showVolumetric != kVolumetricStaysOff) gv::setLightVolumetric(n, true);
    gv::setLightIntensityClamp(n, false, kNoLightClamp);
  }
}

}  // namespace

void createSceneCubeMaps(SGvSceneSlot& slot) {
  slot.ownCubeMaps.assign(slot.desc->cubeMaps.size(), false);
  for (std::size_t i = 0; i < slot.desc->cubeMaps.size(); ++i) makeSceneCubeMap(slot, i);
}

void deleteSceneCubeMaps(SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.ownCubeMaps.size(); ++i) deleteSceneCubeMap(slot, i);
  slot.ownCubeMaps.clear();
}

void attachSceneCubeMap(std::int32_t object, std::int32_t cubeMap) { gv::setObjectCubeMap(object, cubeMap); }

void bakeSceneCubeMaps(SGvSceneSlot& slot, bool all) {
  const std::size_t count = slot.desc->cubeMaps.size();
  std::vector<bool> baking(count, false);
  bool any = false;
  for (std::size_t i = 0; i < count; ++i) {
    baking[i] = hasCubeMap(slot, i) && (all || !gv::isCubeMapRendered(cubeMapNumber(slot, i)));
    if (baking[i]) gv::clearCubeMap(cubeMapNumber(slot, i));
    any = any || baking[i];
  }
  if (!any) return;
  const std::int32_t storedTime = slot.lastTime;
  showSceneEmitters(slot, false);
  std::int32_t animatedAt = std::numeric_limits<std::int32_t>::min();
  for (int pass = 0; pass < kBakePasses; ++pass) {
    for (std::size_t i = 0; i < count; ++i) {
      if (!baking[i]) continue;
      const std::int32_t t = renderTimeMs(slot, slot.desc->cubeMaps[i]);
      if (t != animatedAt) animateAll(slot, t);
      animatedAt = t;
      renderSceneCubeMap(slot, i, t, true);
    }
  }
  // Emitters come back as the scene shows them, so that baking a hidden scene leaves it hidden.
  showSceneEmitters(slot, slot.shown);
  animateAll(slot, storedTime);
}

void renderLiveSceneCubeMaps(SGvSceneSlot& slot, std::int32_t timeMs) {
  for (std::size_t i = 0; i < slot.desc->cubeMaps.size(); ++i) {
    if (slot.desc->cubeMaps[i].renderType != 1 || !hasCubeMap(slot, i)) continue;
    if (timeMs != slot.lastTime) animateAll(slot, timeMs);
    renderSceneCubeMap(slot, i, timeMs, false);
  }
}

bool reloadSceneCubeMaps(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  const auto& cubes = slot.desc->cubeMaps;
  bool all = cubes.size() != oldDesc.cubeMaps.size();
  for (std::size_t i = 0; !all && i < cubes.size(); ++i) all = !sameText(cubes[i].name, oldDesc.cubeMaps[i].name);
  if (all) {
    deleteSceneCubeMaps(slot);
    createSceneCubeMaps(slot);
    return !cubes.empty() || !oldDesc.cubeMaps.empty();
  }
  bool remade = false;
  for (std::size_t i = 0; i < cubes.size(); ++i) {
    const SGvCubeMapDesc &a = cubes[i], &b = oldDesc.cubeMaps[i];
    if (hasCubeMap(slot, i) && a.textureSize == b.textureSize && a.renderType == b.renderType &&
        a.useLatLong == b.useLatLong)
      continue;
    deleteSceneCubeMap(slot, i);
    makeSceneCubeMap(slot, i);
    remade = true;
  }
  return remade;
}

}  // namespace gvscene
