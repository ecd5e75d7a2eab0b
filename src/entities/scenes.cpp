#include "entities/scenes.h"

#include "core/log.h"

// Scene loading lands in its own change; until then every load says so and the slots stay
// empty, so the queries answer as for empty slots.

int gvSceneLoad(const char* path, std::int32_t, const SGvSceneNumbers&, bool, const char*, bool) {
  gvLog(GVLOG_ERROR, "%s: scene loading is not available in this build", path ? path : "");
  return -1;
}
int gvSceneReload(const char* path, std::int32_t) {
  gvLog(GVLOG_ERROR, "%s: scene loading is not available in this build", path ? path : "");
  return -1;
}
void gvSceneFree(std::int32_t) {}
void gvSceneShow(std::int32_t) {}
void gvSceneHide(std::int32_t) {}
void gvSceneReset(std::int32_t) {}
void gvSceneShowEmitters(std::int32_t) {}
void gvSceneAnimate(std::int32_t, std::int32_t) {}
int gvSceneAnimateObject(std::int32_t, std::int32_t, std::int32_t) { return -1; }
int gvSceneAnimateProcessing(std::int32_t, std::int32_t) { return -1; }
int gvSceneAnimateCameraShaders(std::int32_t, std::int32_t) { return -1; }
void gvSceneAnimateCubeMaps(std::int32_t, std::int32_t) {}
void gvScenePrepareRender(std::int32_t) {}
void gvSceneSetLoadCallback(GvSceneLoadCallback, void*) {}
void gvSceneSetObjectReporting(bool) {}
bool gvSceneExists(std::int32_t) { return false; }
std::int32_t gvSceneObjectCount(std::int32_t) { return -1; }
std::int32_t gvSceneLightCount(std::int32_t) { return -1; }
std::int32_t gvSceneEmitterCount(std::int32_t) { return -1; }
std::int32_t gvSceneCubeMapCount(std::int32_t) { return -1; }
std::int32_t gvSceneCameraShaderCount(std::int32_t) { return -1; }
std::int32_t gvSceneEffectCount(std::int32_t) { return -1; }
std::int32_t gvSceneHasRenderer(std::int32_t) { return -1; }
std::int32_t gvSceneDurationMs(std::int32_t) { return 0; }
std::int32_t gvSceneFps(std::int32_t) { return 0; }
float gvSceneFrameStart(std::int32_t) { return 0.0f; }
std::string gvSceneAudioFile(std::int32_t) { return std::string(); }
std::int32_t gvSceneAudioOffsetMs(std::int32_t) { return 0; }
bool gvSceneAnimated(std::int32_t) { return false; }
