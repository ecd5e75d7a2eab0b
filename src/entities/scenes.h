#pragma once
// Scene slots: an exported scene description becomes engine content (objects, lights, cube
// maps, emitters, camera shaders, a command renderer and its effects), each made under a
// number through the same operations the script commands use, and is animated each frame by
// evaluating its channels into those entities, the camera and the render settings. The script
// commands, the demo player and the scene viewer share these operations. Main thread only.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

constexpr std::int32_t kGvSceneSlots = 60;

// The first number of each entity kind a scene takes; entity i of a list gets first + i.
struct SGvSceneNumbers {
  std::int32_t firstObject = 1;
  std::int32_t firstLight = 0;
  std::int32_t firstEmitter = 0;
  std::int32_t firstCubeMap = 0;
  std::int32_t firstCameraShader = 0;
  std::int32_t renderer = 0;
  std::int32_t firstEffect = 0;
};

// 0 loaded (hidden), -1 failed, 1 abandoned by the progress callback (the slot stays in use
// with what was created; the caller frees it).
int gvSceneLoad(const char* path, std::int32_t scene, const SGvSceneNumbers& numbers, bool instance,
                const char* directory, bool overlay);
// Reloads the file in place, recreating only what changed; a failure keeps the old scene.
int gvSceneReload(const char* path, std::int32_t scene);
void gvSceneFree(std::int32_t scene);

void gvSceneShow(std::int32_t scene);
void gvSceneHide(std::int32_t scene);
void gvSceneReset(std::int32_t scene);
void gvSceneShowEmitters(std::int32_t scene);

void gvSceneAnimate(std::int32_t scene, std::int32_t timeMs);
int gvSceneAnimateObject(std::int32_t scene, std::int32_t timeMs, std::int32_t object);
int gvSceneAnimateProcessing(std::int32_t scene, std::int32_t timeMs);
int gvSceneAnimateCameraShaders(std::int32_t scene, std::int32_t timeMs);
void gvSceneAnimateCubeMaps(std::int32_t scene, std::int32_t timeMs);
void gvScenePrepareRender(std::int32_t scene);

// The load progress callback: called with the percent loaded; nonzero abandons the load.
using GvSceneLoadCallback = int (*)(int percent, void* data);
void gvSceneSetLoadCallback(GvSceneLoadCallback callback, void* data);
// Report objects and cube maps that cannot be made (off by default).
void gvSceneSetObjectReporting(bool on);

// Queries: on a number of 60 or more or an empty slot, counts and gvSceneHasRenderer are -1,
// the others 0 or empty; no message.
bool gvSceneExists(std::int32_t scene);
std::int32_t gvSceneObjectCount(std::int32_t scene);
std::int32_t gvSceneLightCount(std::int32_t scene);
std::int32_t gvSceneEmitterCount(std::int32_t scene);
std::int32_t gvSceneCubeMapCount(std::int32_t scene);
std::int32_t gvSceneCameraShaderCount(std::int32_t scene);
std::int32_t gvSceneEffectCount(std::int32_t scene);  // 0 without renderer
std::int32_t gvSceneHasRenderer(std::int32_t scene);
std::int32_t gvSceneDurationMs(std::int32_t scene);
std::int32_t gvSceneFps(std::int32_t scene);
float gvSceneFrameStart(std::int32_t scene);
std::string gvSceneAudioFile(std::int32_t scene);  // empty: the scene names no music

// The files the scene at `path` names that cannot be found where loading it with `directory`
// (as gvSceneLoad takes it) would look. Nothing, with the reason reported, when the scene
// does not read. Needs no engine.
std::optional<std::vector<std::string>> gvSceneMissingFiles(const char* path, const char* directory);
std::int32_t gvSceneAudioOffsetMs(std::int32_t scene);
bool gvSceneAnimated(std::int32_t scene);

// The engine's start and stop: a stop frees every loaded scene with its entities.
int gvSceneCreateSlots();
void gvSceneDestroySlots();

// The description of a loaded scene (borrowed), or null for a free or invalid slot.
struct SGvSceneDesc;
const SGvSceneDesc* gvSceneDescription(std::int32_t scene);

// The active camera of `count` for the camera channel's value: truncated, then clamped.
std::int32_t gvSceneCameraIndex(float channelValue, std::int32_t count);
// A point-cache time g mapped into [0, length] by the end behaviour: 1 repeats, 2 is 0
// outside the cache, 3 oscillates, others hold the ends.
float gvSceneMddTime(float g, float length, std::int32_t endBehavior);
