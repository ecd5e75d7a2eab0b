// Light commands: lights by number, and the scene-wide ambient and backdrop colours.
#include "context/engine.h"
#include "entities/lights.h"
#include "script/command.h"

namespace gv::script {

void setAmbientColour(std::uint32_t colour) {
  // The alpha byte is forced to 0xFF before conversion, so Setup's default 0x050505 becomes an
  // opaque ambient colour.
  gvEngine().sceneManager->setAmbientLight(irr::video::SColorf(irr::video::SColor(colour | 0xFF000000u)));
}

// Stored with its top byte as given, so the default 0x001122 keeps a zero alpha byte.
void setBackdropColour(std::uint32_t colour) { gvEngine().backdrop = irr::video::SColor(colour); }

namespace {

// Read as unsigned, so all 32 bits of a colour reach the setter.
std::uint32_t checkColour(lua_State* L, int arg) { return static_cast<std::uint32_t>(luaL_checkunsigned(L, arg)); }

int SetSpotLight(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  // The second argument is read before the third, so the ID and the two floats are checked in
  // order.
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
  // The flag starts false, so false is pushed if lightVisible leaves it unset.
  lightVisible(checkInt(L, 1), visible);
  lua_pushboolean(L, visible);
  return finishCommand(L, 1);
}

int DeleteLight(lua_State* L) {
  requireSetup(L);
  deleteLight(checkInt(L, 1));
  // Returns without calling finishCommand, unlike the other light commands.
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

// Most entries are built from the onId templates and pair a light function with its argument
// checker, such as checkFloat or checkColour.
const luaL_Reg kLightCommands[] = {
    {"MakeLight", onId<makeLight>},
    {"SetDirectionalLight", onIdVector<setDirectionalLight>},
    {"SetPointLight", onIdVector<setPointLight>},
    {"SetSpotLight", SetSpotLight},
    {"SetLightRange", onIdValue<f32, setLightRange, checkFloat>},
    {"ColorLight", onIdValue<std::uint32_t, colorLight, checkColour>},
    {"SetLightRawColor", onIdVector<setLightRawColor>},
    {"SetLightIntensity", onIdValue<f32, setLightIntensity, checkFloat>},
    {"ShowLight", onId<showLight>},
    {"HideLight", onId<hideLight>},
    {"LightExist", LightExist},
    {"LightVisible", LightVisible},
    {"DeleteLight", DeleteLight},
    {"PositionLight", onIdVector<positionLight>},
    {"RotateLight", onIdVector<rotateLight>},
    {"ColorAmbientLight", ColorAmbientLight},
    {"ColorBackdrop", ColorBackdrop},
    {"SetLightShadow", onIdValue<bool, setLightShadow, checkBoolean>},
    {"ColorLightShadow", onIdValue<std::uint32_t, colorLightShadow, checkColour>},
    {"SetShadowMapSize", onIdValue<std::int32_t, setShadowMapSize, checkInt>},
    {"SetShadowMapFuzz", onIdValue<f32, setShadowMapFuzz, checkFloat>},
    {nullptr, nullptr},
};

}  // namespace gv::script
