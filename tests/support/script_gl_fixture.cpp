#include "support/script_gl_fixture.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "script/command.h"
#include "script/script.h"
#include "support/gl_frame.h"
#include "support/lua_run.h"

#include <lua5.2/lua.hpp>
#include <unistd.h>

namespace gv::test {

void ScriptOnOpenGL::SetUp() {
  gvApplyEnvironment(SGvEnvironment{});  // the engine starts on OpenGL
  gvLogReset();
  gvLogDisableBoxes();
  std::string whyNot;
  if (!openGLAvailable(whyNot)) GTEST_SKIP() << whyNot;
  ASSERT_EQ(chdir(dir.path().c_str()), 0);
  L = gvNewScriptState();
  ASSERT_NE(L, nullptr);
}

void ScriptOnOpenGL::TearDown() {
  if (L) lua_close(L);
  gvEngineStop();
  gvLogReset();
}

std::string ScriptOnOpenGL::run(const std::string& code) { return runLua(L, code); }

void ScriptOnOpenGL::setGlobalString(const char* global, const std::string& value) {
  gv::script::pushString(L, value);
  lua_setglobal(L, global);
}

}  // namespace gv::test
