// Effect commands: effects by number, their constants and textures.
#include "entities/effects.h"
#include "entities/emitters.h"
#include "entities/objects.h"
#include "script/command.h"

namespace gv::script {
namespace {

int LoadEffect(lua_State* L) {
  requireSetup(L);
  const char* file = luaL_checkstring(L, 1);
  const std::int32_t id = checkInt(L, 2);
  // The file and number go to replaceEffect. Any failure it records surfaces through
  // finishCommand.
  replaceEffect(file, id);
  return finishCommand(L, 0);
}

int LoadEffectForObjectSurface(lua_State* L) {
  requireSetup(L);
  const char* file = luaL_checkstring(L, 1);
  const std::int32_t id = checkInt(L, 2);
  const std::int32_t object = checkInt(L, 3);
  const std::int32_t surface = checkInt(L, 4);
  // The object and surface numbers are passed unchecked, beyond being integers. The back end
  // judges whether they exist.
  loadEffectForObjectSurface(file, id, object, surface);
  return finishCommand(L, 0);
}

int LoadEffectForFxEmitter(lua_State* L) {
  requireSetup(L);
  const char* file = luaL_checkstring(L, 1);
  const std::int32_t id = checkInt(L, 2);
  const std::int32_t emitter = checkInt(L, 3);
  loadEffectForFxEmitter(file, id, emitter);
  return finishCommand(L, 0);
}

int EffectExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, effectExists(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int DeleteEffect(lua_State* L) {
  requireSetup(L);
  deleteEffect(checkInt(L, 1));
  return finishCommand(L, 0);
}

int SetEffectConstantBoolean(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  // A real boolean is required, so 1, 0 or nil in argument 3 is an argument error.
  setEffectConstantBoolean(id, name, checkBoolean(L, 3));
  return finishCommand(L, 0);
}

int SetEffectConstantInteger(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  setEffectConstantInteger(id, name, checkInt(L, 3));
  return finishCommand(L, 0);
}

int SetEffectConstantFloat(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  // The value is read with luaL_checknumber and narrowed to f32, which has the same effect as
  // checkFloat.
  setEffectConstantFloat(id, name, static_cast<f32>(luaL_checknumber(L, 3)));
  return finishCommand(L, 0);
}

// The values follow the name; anything that is not a number reads as 0.
int SetEffectConstantFloatN(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  // The count is everything after the id and name. For example, SetEffectConstantFloatN(1, "c",
  // 0.5, 2) gives count 2, and with no values it is 0.
  const int count = lua_gettop(L) - 2;
  if (count > kMaxEffectConstantFloats) return luaL_argerror(L, -1, "too much floats parameters");
  // A plain zeroed array has no destructor, so a raise in finishCommand skips nothing.
  f32 values[kMaxEffectConstantFloats] = {};
  // lua_tonumber gives 0 for a non-number, so a string such as "x" becomes 0 rather than an error.
  for (int i = 0; i < count; ++i) values[i] = static_cast<f32>(lua_tonumber(L, 3 + i));
  setEffectConstantFloats(id, name, values, count);
  return finishCommand(L, 0);
}

int SetEffectTexture(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  // The texture here is named by file. SetEffectTextureImage below takes an image number instead.
  setEffectTexture(id, name, luaL_checkstring(L, 3));
  return finishCommand(L, 0);
}

int SetEffectTextureImage(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* name = luaL_checkstring(L, 2);
  setEffectTextureImage(id, name, checkInt(L, 3));
  return finishCommand(L, 0);
}

}  // namespace

// Registration list for the effect commands, ended by the null pair.
const luaL_Reg kEffectCommands[] = {
    {"LoadEffect", LoadEffect},
    {"LoadEffectForObjectSurface", LoadEffectForObjectSurface},
    {"LoadEffectForFxEmitter", LoadEffectForFxEmitter},
    {"EffectExist", EffectExist},
    {"DeleteEffect", DeleteEffect},
    {"SetEffectConstantBoolean", SetEffectConstantBoolean},
    {"SetEffectConstantInteger", SetEffectConstantInteger},
    {"SetEffectConstantFloat", SetEffectConstantFloat},
    {"SetEffectConstantFloatN", SetEffectConstantFloatN},
    {"SetEffectTexture", SetEffectTexture},
    {"SetEffectTextureImage", SetEffectTextureImage},
    {nullptr, nullptr},
};

}  // namespace gv::script
