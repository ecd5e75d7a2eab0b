// Scene commands: scene files loaded into the numbered scene slots, shown, hidden, animated and
// asked about.
#include "core/log.h"
#include "entities/scenes.h"
#include "script/command.h"

namespace gv::script {
namespace {

// The script's progress function, kept in the registry of the interpreter that set it.
int progressFunction = LUA_NOREF;
lua_State* progressState = nullptr;  // that interpreter's main thread

// Calls the script's function with the percentage. Its results and errors are not looked at:
// a script never abandons a load.
int scriptProgress(int percent, void* data) {
  auto* L = static_cast<lua_State*>(data);
  const int top = lua_gettop(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, progressFunction);
  lua_pushinteger(L, percent);
  lua_pcall(L, 1, LUA_MULTRET, 0);
  lua_settop(L, top);
  return 0;
}

int LoadScene(lua_State* L) {
  requireSetup(L);
  const char* path = luaL_checkstring(L, 1);
  const std::int32_t scene = checkInt(L, 2);
  SGvSceneNumbers numbers;
  numbers.firstObject = checkInt(L, 3);
  numbers.firstLight = checkInt(L, 4);
  numbers.firstEmitter = checkInt(L, 5);
  numbers.firstCubeMap = checkInt(L, 6);
  numbers.firstCameraShader = checkInt(L, 7);
  numbers.renderer = checkInt(L, 8);
  numbers.firstEffect = checkInt(L, 9);
  const bool instance = checkBoolean(L, 10);
  const char* directory = luaL_optstring(L, 11, "");
  gvSceneFree(scene);
  if (gvSceneLoad(path, scene, numbers, instance, directory, false) != 0) {
    // The log has the loader's own reason; the script gets the one message.
    gvLogClearLastError();
    return luaL_error(L, "Failed to load scene '%s'", path);
  }
  return finishCommand(L, 0);
}

// Runs as the interpreter closes: its function goes with it, so the loader must not call it.
int forgetProgress(lua_State* L) {
  if (progressState == L) {
    gvSceneSetLoadCallback(nullptr, nullptr);
    progressState = nullptr;
    progressFunction = LUA_NOREF;
  }
  return 0;
}

lua_State* mainThread(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  return main;
}

int SetLoadSceneCallback(lua_State* L) {
  requireSetup(L);
  luaL_checktype(L, 1, LUA_TFUNCTION);
  lua_State* main = mainThread(L);
  if (progressState != main) {
    // A value the registry keeps until the interpreter closes, whose collection uninstalls
    // the callback.
    lua_newuserdata(L, 1);
    lua_newtable(L);
    lua_pushcfunction(L, forgetProgress);
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    luaL_ref(L, LUA_REGISTRYINDEX);
  }
  lua_pushvalue(L, 1);
  progressFunction = luaL_ref(L, LUA_REGISTRYINDEX);
  progressState = main;
  gvSceneSetLoadCallback(scriptProgress, main);
  return 0;
}

int SceneExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, gvSceneExists(checkInt(L, 1)));
  return 1;
}

// Commands of the form (scene).
template <void (*Operation)(std::int32_t)>
int onScene(lua_State* L) {
  requireSetup(L);
  Operation(checkInt(L, 1));
  return finishCommand(L, 0);
}

// Commands of the form (scene, time) that report an invalid scene.
template <int (*Operation)(std::int32_t, std::int32_t)>
int onSceneTime(lua_State* L) {
  requireSetup(L);
  const std::int32_t scene = checkInt(L, 1);
  Operation(scene, checkInt(L, 2));
  return finishCommand(L, 0);
}

// Queries of the form (scene) -> integer.
template <typename Result, Result (*Query)(std::int32_t)>
int sceneQuery(lua_State* L) {
  requireSetup(L);
  lua_pushinteger(L, static_cast<lua_Integer>(Query(checkInt(L, 1))));
  return 1;
}

int AnimateScene(lua_State* L) {
  requireSetup(L);
  const std::int32_t scene = checkInt(L, 1);
  gvSceneAnimate(scene, checkInt(L, 2));
  return finishCommand(L, 0);
}

int AnimateSceneObject(lua_State* L) {
  requireSetup(L);
  const std::int32_t scene = checkInt(L, 1);
  const std::int32_t time = checkInt(L, 2);
  gvSceneAnimateObject(scene, time, checkInt(L, 3));
  return finishCommand(L, 0);
}

}  // namespace

const luaL_Reg kSceneCommands[] = {
    {"LoadScene", LoadScene},
    {"SetLoadSceneCallback", SetLoadSceneCallback},
    {"SceneExist", SceneExist},
    {"DeleteScene", onScene<gvSceneFree>},
    {"ShowScene", onScene<gvSceneShow>},
    {"HideScene", onScene<gvSceneHide>},
    {"SceneTotalObjects", sceneQuery<std::int32_t, gvSceneObjectCount>},
    {"SceneTotalLights", sceneQuery<std::int32_t, gvSceneLightCount>},
    {"SceneTotalFxEmitters", sceneQuery<std::int32_t, gvSceneEmitterCount>},
    {"SceneTotalCubeMaps", sceneQuery<std::int32_t, gvSceneCubeMapCount>},
    {"SceneTotalCameraShaders", sceneQuery<std::int32_t, gvSceneCameraShaderCount>},
    {"SceneTotalEffects", sceneQuery<std::int32_t, gvSceneEffectCount>},
    {"AnimateScene", AnimateScene},
    {"AnimateSceneObject", AnimateSceneObject},
    {"AnimateSceneProcessing", onSceneTime<gvSceneAnimateProcessing>},
    {"AnimateSceneCameraShaders", onSceneTime<gvSceneAnimateCameraShaders>},
    {"SceneAnimTimeEnd", sceneQuery<std::int32_t, gvSceneDurationMs>},
    {"SceneFps", sceneQuery<std::int32_t, gvSceneFps>},
    {"SceneFrameStart", sceneQuery<float, gvSceneFrameStart>},
    {"PrepareSceneRender", onScene<gvScenePrepareRender>},
    {nullptr, nullptr},
};

}  // namespace gv::script
