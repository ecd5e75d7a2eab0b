#pragma once
// Script pixel tests: the engine started by the script itself on OpenGL, in a temporary working
// folder, with a fresh script state. Skips without a display. Fixtures add their own set-up
// after ScriptOnOpenGL::SetUp() (returning when it skipped or failed).
#include <gtest/gtest.h>

#include <string>

#include "support/temp_dir.h"

struct lua_State;

namespace gv::test {

class ScriptOnOpenGL : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // True when SetUp skipped or failed: derived set-ups stop there.
  bool notStarted() const { return IsSkipped() || HasFatalFailure(); }
  std::string run(const std::string& code);
  // Sets the script global `global` to the string `value`.
  void setGlobalString(const char* global, const std::string& value);
  // Quiets the log, shows the engine's shaders in the working folder ("shaders/Lpp.hlsl"), and
  // starts a size x size engine with light 0 hidden and no ambient light, drawn by the light
  // pre-pass renderer (a fatal failure when another renderer draws).
  void startLightPrePass(int size);

  TempDir dir;
  lua_State* L = nullptr;
};

}  // namespace gv::test
