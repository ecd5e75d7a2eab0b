#pragma once
// The scene slot record and the helpers the scene-loading steps share (scenes.cpp and the
// cube-map, emitter and renderer steps in their own files). Internal to src/entities.
#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <vector>

#include "entities/effects.h"
#include "entities/scenes.h"
#include "scene/scene_desc.h"

namespace gvscene {

constexpr int kMaxPostPasses = 20;

// The render settings last sent, -1 while unknown, so that switches go out only on change.
struct SGvSettingsCache {
  std::int32_t glow = -1, streak = -1, dof = -1, advancedDof = -1, bloom = -1, ambientOcclusion = -1, shadows = -1;
  std::int32_t antiAliasing[6] = {-1, -1, -1, -1, -1, -1};
  float velocityLimit = -1.0f;
};

struct SGvSceneSlot {
  bool inUse = false;
  bool overlay = false;
  SGvSceneNumbers numbers;
  SGvSceneDesc* desc = nullptr;
  std::string directory;
  bool passActive[kMaxPostPasses] = {};
  SGvSettingsCache cache;
  std::int32_t lastTime = 0;
  float frameStart = 0;
  bool reloaded = false;
  bool shown = false;  // between show and hide
  // Which numbers of the lists the scene made itself: a number another owner holds is never
  // animated or deleted by the scene.
  std::vector<bool> ownObjects, ownLights, ownEmitters, ownCubeMaps;
  // The renderer under numbers.renderer and the effects before it, from numbers.firstEffect.
  bool ownRenderer = false;
  std::size_t effectsMade = 0;
};

// The frame position channels are read at, and the step counter of mesh frames and pass
// windows, for a scene time in milliseconds.
struct SGvSceneClock {
  float frame = 0;
  float step = 0;
};
SGvSceneClock sceneClock(const SGvSceneSlot& slot, std::int32_t timeMs);

irr::core::vector3df vectorAt(const GFNode* channel, float frame);
irr::core::vector3df degreesAt(const GFRotationChannel& channel, float frame);
std::uint32_t rgb(const GFVec3& c);
bool sameText(const char* a, const char* b);
bool sameTextNoCase(const char* a, const char* b);
bool objectReportingOn();

// A file the scene names, looked for beside the scene first.
std::string sceneFile(const SGvSceneSlot& slot, const char* name);
std::string sceneFileIn(const std::string& directory, const char* name);
// With `withFiles` the effect and texture files are looked up; animation frames apply values
// only and skip the lookups.
gv::SGvEffectParameters effectRecord(const SGvSceneSlot& slot, const SGvEffectDesc& effect, float frame,
                                     bool withFiles);

std::int32_t objectNumber(const SGvSceneSlot& slot, std::size_t i);
bool hasObject(const SGvSceneSlot& slot, std::size_t i);
std::int32_t lightNumber(const SGvSceneSlot& slot, std::size_t i);
bool hasLight(const SGvSceneSlot& slot, std::size_t i);
// Animates everything at the time.
void animateAll(SGvSceneSlot& slot, std::int32_t timeMs);

// Cube maps (scene_cube_maps.cpp).
void createSceneCubeMaps(SGvSceneSlot& slot);
void deleteSceneCubeMaps(SGvSceneSlot& slot);
void attachSceneCubeMap(std::int32_t object, std::int32_t cubeMap);
// all: every cube map, else only those not rendered yet.
void bakeSceneCubeMaps(SGvSceneSlot& slot, bool all);
void renderLiveSceneCubeMaps(SGvSceneSlot& slot, std::int32_t timeMs);
// True when any cube map was made again.
bool reloadSceneCubeMaps(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc);

// Emitters (scene_emitters.cpp).
void createSceneEmitters(SGvSceneSlot& slot);
void deleteSceneEmitters(SGvSceneSlot& slot);
void showSceneEmitters(const SGvSceneSlot& slot, bool visible);
void animateSceneEmitters(const SGvSceneSlot& slot, float frame);
void resetSceneEmitters(const SGvSceneSlot& slot);
void reloadSceneEmitters(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc);

// The command renderer and its effects (scene_renderer.cpp).
void createSceneRenderer(SGvSceneSlot& slot);
void deleteSceneRenderer(SGvSceneSlot& slot);
void activateSceneRenderer(const SGvSceneSlot& slot, bool active);
void animateSceneRendererEffects(const SGvSceneSlot& slot, float frame);
void reloadSceneRenderer(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc);

}  // namespace gvscene
