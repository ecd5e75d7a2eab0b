#pragma once
// Script-command tests: running a piece of Lua in a state and reading what it said.
#include <string>

struct lua_State;

namespace gv::test {

// "" when the code ran, else the error message without its "chunk:line: " position.
std::string runLua(lua_State* L, const std::string& code);
// tostring(expression), or "error: " and the message.
std::string evalLua(lua_State* L, const std::string& expression);

}  // namespace gv::test
