// The music commands as scripts call them, on the NULL driver and SDL's dummy audio driver.
#include "script/script.h"
#include "support/lua_run.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "script/command.h"
#include "entities/music.h"

#include <gtest/gtest.h>
#include <cstdlib>

namespace {

// The track is found through the source directory fixed at build time, so the tests run from any
// working directory; SetUp hands it to scripts as the global `track`.
const std::string kTrack = GAVO_SOURCE_DIR "/examples/intro/music/intro.mp3";

class MusicCommandsTest : public testing::Test {
 protected:
  // The environment is applied before the script state is made, so the `gv.Setup` a script calls
  // later starts the engine headless.
  void SetUp() override {
    SGvEnvironment headless;  // Setup starts the engine on the NULL driver
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    // Overwrites any value set outside the test, so music opens on SDL's dummy device with no
    // sound hardware; TearDown removes it again.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
    // Scripts refer to the file as `track` instead of quoting the long absolute path.
    lua_pushstring(L, kTrack.c_str());
    lua_setglobal(L, "track");
  }
  void TearDown() override {
    // The script state closes before the music table is emptied and the engine stops, so no test
    // starts with music left from the one before.
    lua_close(L);
    gv::destroyMusicTable();
    gvEngineStop();
    unsetenv("SDL_AUDIODRIVER");
    gvLogReset();
  }
  // "" on success, else the error message without its position.
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  // Returns the expression's value as text, such as "true" or "0", which the tests compare as
  // strings.
  std::string eval(const std::string& expression) { return gv::test::evalLua(L, expression); }
  lua_State* L = nullptr;
};

TEST_F(MusicCommandsTest, CommandsNeedSetupAndReportAgainstTheirArgument) {
  // Before Setup every music command fails with this one message.
  EXPECT_EQ(run("gv.LoadMusic(track, 1)"), "calling 'LoadMusic' without Setup first");
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  struct Case {
    const char* code;
    const char* says;
  } cases[] = {
      {"gv.LoadMusic('missing.mp3', 3)",
       "bad argument #2 to 'LoadMusic' (LoadMusic ID 3 : Cannot load file 'missing.mp3')"},
      {"gv.LoadMusic(track, 50)",
       "bad argument #2 to 'LoadMusic' (invalid Music ID 50 : invalid ID 50 greater or equals than 50)"},
      {"gv.LoadMusic(track)", "bad argument #2 to 'LoadMusic' (number expected, got no value)"},
      {"gv.PlayMusic(7)", "bad argument #1 to 'PlayMusic' (Music ID 7 does not exist. "},
      {"gv.SetMusicPosition(7, 10)", "bad argument #1 to 'SetMusicPosition' (Music ID 7 does not exist. "},
      {"gv.MusicVolume(7)", "bad argument #1 to 'MusicVolume' (Music ID 7 does not exist. "},
      {"gv.DeleteMusic(7)", ""},
  };
  // Only the start of each message is compared, because some continue past ". " with text these
  // cases do not pin down.
  for (const Case& c : cases) EXPECT_EQ(run(c.code).substr(0, std::string(c.says).size()), c.says) << c.code;
  // The failed load into number 3 left nothing behind.
  EXPECT_EQ(eval("gv.MusicExist(3)"), "false");
}

TEST_F(MusicCommandsTest, LoadingIntoAUsedNumberReplacesTheMusic) {
  ASSERT_EQ(run("gv.Setup(64, 48) gv.LoadMusic(track, 1) gv.PlayMusic(1) gv.SetMusicPosition(1, 5000)"), "");
  // At least 5000, because the music is playing and its position may already have moved on.
  EXPECT_GE(std::stoi(eval("gv.GetMusicPosition(1)")), 5000);
  ASSERT_EQ(run("gv.LoadMusic(track, 1)"), "");
  EXPECT_EQ(eval("gv.MusicExist(1)"), "true");
  // Loading into a used number replaces the music rather than keeping the old playback state.
  EXPECT_EQ(eval("gv.GetMusicPosition(1)"), "0") << "a fresh music, not playing";
  ASSERT_EQ(run("gv.SetMusicPosition(1, 12345) gv.SetMusicVolume(1, 75)"), "");
  EXPECT_EQ(eval("gv.GetMusicPosition(1)"), "12345");
  // A volume set as 75 reads back as 73, so the value loses precision between setting and reading;
  // the test pins that exact result.
  EXPECT_EQ(eval("gv.MusicVolume(1)"), "73");
  // Pause, resume, stop and delete are all accepted on music that is not playing.
  ASSERT_EQ(run("gv.PauseMusic(1) gv.ResumeMusic(1) gv.StopMusic(1) gv.DeleteMusic(1)"), "");
  EXPECT_EQ(eval("gv.MusicExist(1)"), "false");
}

}  // namespace
