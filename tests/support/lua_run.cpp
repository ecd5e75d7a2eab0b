#include "support/lua_run.h"

#include <lua5.2/lua.hpp>

namespace gv::test {

std::string runLua(lua_State* L, const std::string& code) {
  if (luaL_loadstring(L, code.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK) return "";
  std::string message = lua_tostring(L, -1);
  lua_pop(L, 1);
  std::size_t position = message.find(": ");
  return position == std::string::npos ? message : message.substr(position + 2);
}

std::string evalLua(lua_State* L, const std::string& expression) {
  std::string error = runLua(L, "result = tostring(" + expression + ")");
  if (!error.empty()) return "error: " + error;
  lua_getglobal(L, "result");
  std::string value = lua_tostring(L, -1);
  lua_pop(L, 1);
  return value;
}

}  // namespace gv::test
