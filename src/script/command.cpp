/*
 * Shared helpers used by the script commands: the engine-ready guard, the step that turns an error
 * a back end logged into a Lua argument error, typed argument checks, reading number tables into
 * caller buffers, and joining arguments into one text. A command calls requireSetup first, then
 * reads its arguments and calls the back end, and ends with finishCommand, which either returns
 * its result count or raises.
 */
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"

#include <cstring>

namespace gv::script {

const char* commandName(lua_State* L) {
  lua_Debug ar;
  // Level 0 is the running C function. The "n" query takes its name from how the caller referred
  // to it, and gives "?" when Lua has none.
  if (!lua_getstack(L, 0, &ar) || !lua_getinfo(L, "n", &ar) || !ar.name) return "?";
  return ar.name;
}

void requireSetup(lua_State* L) {
  if (!gvEngineReady()) luaL_error(L, "calling '%s' without Setup first", commandName(L));
}

int finishCommand(lua_State* L, int results) {
  std::int32_t argument = -1;
  const char* message = gvLogLastError(&argument);
  // No pending error, so the command's own results stand.
  if (!message) return results;
  // The message is copied onto the Lua stack before the log error is cleared, so the text handed
  // to luaL_argerror is the Lua copy.
  lua_pushstring(L, message);
  gvLogClearLastError();
  return luaL_argerror(L, argument, lua_tostring(L, -1));
}

bool checkBoolean(lua_State* L, int arg) {
  luaL_checktype(L, arg, LUA_TBOOLEAN);
  return lua_toboolean(L, arg) != 0;
}

bool optionalBoolean(lua_State* L, int arg, bool fallback) {
  // Only an absent argument takes the fallback. An explicit nil counts as present and fails
  // checkBoolean.
  return lua_isnone(L, arg) ? fallback : checkBoolean(L, arg);
}

std::int32_t checkInt(lua_State* L, int arg) { return static_cast<std::int32_t>(luaL_checkinteger(L, arg)); }
float checkFloat(lua_State* L, int arg) { return static_cast<float>(luaL_checknumber(L, arg)); }

namespace {

// Checks the table and its length; the entries are read by the caller.
int arrayLength(lua_State* L, int arg, int capacity) {
  luaL_checktype(L, arg, LUA_TTABLE);
  std::size_t length = lua_rawlen(L, arg);
  // lua_rawlen gives the table's border. For example, capacity 4 with {1,2,3,4,5} raises "Exceed
  // buffer capacity 5>4".
  if (length > static_cast<std::size_t>(capacity))
    luaL_error(L, "Exceed buffer capacity %d>%d", static_cast<int>(length), capacity);
  return static_cast<int>(length);
}

// Pushes entry i of the array; raises when it is not a number.
void pushArrayEntry(lua_State* L, int arg, int i) {
  lua_rawgeti(L, arg, i);
  if (!lua_isnumber(L, -1))
    luaL_error(L, "invalid entry #%d in array argument #%d (expected number, got %s)", i, arg,
               luaL_typename(L, -1));
}

}  // namespace

int readNumberArray(lua_State* L, int arg, float* entries, int capacity) {
  int n = arrayLength(L, arg, capacity);
  for (int i = 1; i <= n; ++i) {
    pushArrayEntry(L, arg, i);
    // Lua entries start at 1 and the buffer starts at 0, so entry i lands in slot i - 1.
    entries[i - 1] = static_cast<float>(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  return n;
}

int readIntegerArray(lua_State* L, int arg, std::int32_t* entries, int capacity) {
  int n = arrayLength(L, arg, capacity);
  for (int i = 1; i <= n; ++i) {
    pushArrayEntry(L, arg, i);
    entries[i - 1] = static_cast<std::int32_t>(lua_tointeger(L, -1));
    lua_pop(L, 1);
  }
  return n;
}

const char* joinText(lua_State* L, int first) {
  // A static buffer keeps the returned pointer usable after the call returns, but the next call
  // overwrites it.
  static char joined[kGvLogTextMax + 1];
  std::size_t used = 0;
  joined[0] = '\0';
  int last = lua_gettop(L);
  // tostring is fetched once and kept at the top. Each pass copies it first, because lua_call
  // consumes the function it calls.
  lua_getglobal(L, "tostring");
  for (int arg = first; arg <= last; ++arg) {
    lua_pushvalue(L, -1);
    lua_pushvalue(L, arg);
    lua_call(L, 1, 1);
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    if (!text) luaL_error(L, "'tostring' must return a string to 'Text'");
    // A space goes only between arguments, and only while room remains. For example, "ab" and 12
    // join to "ab 12".
    if (arg > first && used < kGvLogTextMax) joined[used++] = ' ';
    std::size_t room = kGvLogTextMax - used;
    // Text beyond kGvLogTextMax is cut. Once used reaches the limit, room is 0 and nothing more is
    // copied.
    std::size_t taken = length < room ? length : room;
    std::memcpy(joined + used, text, taken);
    used += taken;
    joined[used] = '\0';
    lua_pop(L, 1);
  }
  // Pops the kept tostring, so the stack is left as it was found.
  lua_pop(L, 1);
  return joined;
}

void pushString(lua_State* L, const std::string& text) { lua_pushlstring(L, text.data(), text.size()); }

}  // namespace gv::script
