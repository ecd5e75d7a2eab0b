// Light commands: lights by number, and the scene-wide ambient and backdrop colours.
#include "context/engine.h"
#include "entities/lights.h"
#include "script/command.h"

namespace gv::script {

void setAmbientColour(std::uint32_t colour) {
  gvEngine().sceneManager->setAmbientLight(irr::video::SColorf(irr::video::SColor(colour | 0xFF000000u)));
}

void setBackdropColour(std::uint32_t colour) { gvEngine().backdrop = irr::video::SColor(colour); }

namespace {

std::uint32_t checkColour(lua_State* L, int arg) { return static_cast<std::uint32_t>(luaL_checkunsigned(L, arg)); }

// Commands of the form (id): the back end does the rest.
template <int (*Operation)(std::int32_t)>
int onLight(lua_State* L) {
  requireSetup(L);
  Operation(checkInt(L, 1));
  return finishCommand(L, 0);
}

// Commands of the form (id, x, y, z).
template <int (*Operation)(std::int32_t, f32, f32, f32)>
int onLightVector(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const f32 x = checkFloat(L, 2);
  const f32 y = checkFloat(L, 3);
  Operation(id, x, y, checkFloat(L, 4));
  return finishCommand(L, 0);
}

// Commands of the form (id, value).
template <typename Value, int (*Operation)(std::int32_t, Value), Value (*Check)(lua_State*, int)>
int onLightValue(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  Operation(id, Check(L, 2));
  return finishCommand(L, 0);
}

int SetSpotLight(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const f32 inner = checkFloat(L, 2);
  setSpotLight(id, inner, checkFloat(L, 3));
  return finishCommand(L, 0);
}

int showLight(std::int32_t id) { return setLightVisible(id, true); }
int hideLight(std::int32_t id) { return setLightVisible(id, false); }

int LightExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, lightExists(checkInt(L, 1)));
  return 1;
}

int LightVisible(lua_State* L) {
  requireSetup(L);
  bool visible = false;
  lightVisible(checkInt(L, 1), visible);
  lua_pushboolean(L, visible);
  return finishCommand(L, 1);
}

int DeleteLight(lua_State* L) {
  requireSetup(L);
  deleteLight(checkInt(L, 1));
  return 0;
}

int ColorAmbientLight(lua_State* L) {
  requireSetup(L);
  setAmbientColour(checkColour(L, 1));
  return finishCommand(L, 0);
}

int ColorBackdrop(lua_State* L) {
  requireSetup(L);
  setBackdropColour(checkColour(L, 1));
  return finishCommand(L, 0);
}

}  // namespace

const luaL_Reg kLightCommands[] = {
    {"MakeLight", onLight<makeLight>},
    {"SetDirectionalLight", onLightVector<setDirectionalLight>},
    {"SetPointLight", onLightVector<setPointLight>},
    {"SetSpotLight", SetSpotLight},
    {"SetLightRange", onLightValue<f32, setLightRange, checkFloat>},
    {"ColorLight", onLightValue<std::uint32_t, colorLight, checkColour>},
    {"SetLightRawColor", onLightVector<setLightRawColor>},
    {"SetLightIntensity", onLightValue<f32, setLightIntensity, checkFloat>},
    {"ShowLight", onLight<showLight>},
    {"HideLight", onLight<hideLight>},
    {"LightExist", LightExist},
    {"LightVisible", LightVisible},
    {"DeleteLight", DeleteLight},
    {"PositionLight", onLightVector<positionLight>},
    {"RotateLight", onLightVector<rotateLight>},
    {"ColorAmbientLight", ColorAmbientLight},
    {"ColorBackdrop", ColorBackdrop},
    {"SetLightShadow", onLightValue<bool, setLightShadow, checkBoolean>},
    {"ColorLightShadow", onLightValue<std::uint32_t, colorLightShadow, checkColour>},
    {"SetShadowMapSize", onLightValue<std::int32_t, setShadowMapSize, checkInt>},
    {"SetShadowMapFuzz", onLightValue<f32, setShadowMapFuzz, checkFloat>},
    {nullptr, nullptr},
};

}  // namespace gv::script
