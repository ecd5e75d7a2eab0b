#pragma once
// The calling convention every script command follows, and the command families.
//
// Lua raises errors with longjmp, which skips C++ destructors: a command reads and checks
// its arguments first, calls its back end in expressions whose temporaries end before the
// next error check, and raises only where no object with a destructor is alive.
#include <lua5.2/lua.hpp>

#include <cstdint>
#include <string>

namespace gv::script {

// Raises "calling '%s' without Setup first" unless the engine runs.
void requireSetup(lua_State* L);
// Raises the pending command error against its recorded argument, if a back end left one;
// otherwise returns the number of results.
int finishCommand(lua_State* L, int results);
// The name the script called the running command by, or "?".
const char* commandName(lua_State* L);

// A real boolean argument: anything else, nil included, is an argument error.
bool checkBoolean(lua_State* L, int arg);
// An optional boolean: absent gives the fallback; present must be a real boolean.
bool optionalBoolean(lua_State* L, int arg, bool fallback);
std::int32_t checkInt(lua_State* L, int arg);
float checkFloat(lua_State* L, int arg);

// A table of numbers into a caller's buffer of `capacity` entries; returns the count.
int readNumberArray(lua_State* L, int arg, float* entries, int capacity);
int readIntegerArray(lua_State* L, int arg, std::int32_t* entries, int capacity);

// Arguments from `first` to the last, each through the global tostring, joined with single
// spaces into one buffer of at most 1023 characters (longer text is cut).
const char* joinText(lua_State* L, int first);

void pushString(lua_State* L, const std::string& text);

// Bindings of the entity commands shaped (id), (id, value) and (id, x, y, z): the arguments
// checked in order, then the one entity operation, whose failures it records itself.
template <int (*Operation)(std::int32_t)>
int onId(lua_State* L) {
  requireSetup(L);
  Operation(checkInt(L, 1));
  return finishCommand(L, 0);
}

template <typename Value, int (*Operation)(std::int32_t, Value), Value (*Check)(lua_State*, int)>
int onIdValue(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  Operation(id, Check(L, 2));
  return finishCommand(L, 0);
}

template <int (*Operation)(std::int32_t, float, float, float)>
int onIdVector(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const float x = checkFloat(L, 2), y = checkFloat(L, 3), z = checkFloat(L, 4);
  Operation(id, x, y, z);
  return finishCommand(L, 0);
}

// What Term does: ends the engine if it runs.
void endEngine();

// The scene-wide colours, 0xAARRGGBB: the ambient light (its alpha is always opaque) and
// the backdrop every frame is cleared to (kept as given).
void setAmbientColour(std::uint32_t colour);
void setBackdropColour(std::uint32_t colour);

// The command families. Each list ends with {nullptr, nullptr}.
extern const luaL_Reg kEngineCommands[];
extern const luaL_Reg kInputCommands[];
extern const luaL_Reg kWindowCommands[];
extern const luaL_Reg kFileCommands[];
extern const luaL_Reg kLightCommands[];
extern const luaL_Reg kMusicCommands[];
extern const luaL_Reg kCameraCommands[];
extern const luaL_Reg kEffectCommands[];
extern const luaL_Reg kObjectCommands[];
extern const luaL_Reg kSceneCommands[];
extern const luaL_Reg kImageCommands[];
extern const luaL_Reg kEmitterCommands[];

}  // namespace gv::script
