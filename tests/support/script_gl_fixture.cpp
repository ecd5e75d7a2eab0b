#include "support/script_gl_fixture.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "renderer/renderer_lpp.h"
#include "script/command.h"
#include "script/script.h"
#include "support/gl_frame.h"
#include "support/lua_run.h"

#include <lua5.2/lua.hpp>
#include <filesystem>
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

void ScriptOnOpenGL::startLightPrePass(int size) {
  gvLogSetLevel(GVLOG_NONE);
  // The engine's shaders are found in the data folders beside the working directory.
  std::filesystem::create_directory_symlink(std::string(GAVO_SOURCE_DIR) + "/data/shaders", dir.file("shaders"));
  const std::string side = std::to_string(size);
  ASSERT_EQ(run("gv.Setup(" + side + ", " + side + ") gv.HideLight(0) gv.ColorAmbientLight(0)"), "");
  ASSERT_NE(dynamic_cast<CGvRendererLpp*>(gvEngine().currentRenderer), nullptr)
      << "the light pre-pass renderer did not start";
}

}  // namespace gv::test
