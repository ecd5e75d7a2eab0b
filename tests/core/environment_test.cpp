/*
 * Tests for gvReadEnvironment, which reads the display and switch variables of the process into an
 * SGvEnvironment, and for gvApplyEnvironment, which fixes the record the program later reads
 * through gvEnvironment. ScopedEnv sets variables for each case and puts the old values back
 * afterwards.
 */
#include "core/environment.h"

#include "core/log.h"
#include "platform/message_box.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  void set(const char* name, const char* value) {
    // The old value is saved before any change, and a null value unsets the variable instead of
    // setting it.
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  ~ScopedEnv() {
    // Restoring newest first means a variable set twice ends with the value it had before the
    // first set.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Environment, SwitchesAreReadFromTheProcessEnvironment) {
  struct Case {
    const char *display, *noBoxes, *ci, *nullDriver, *debugChannel;
    bool interactive, headless, channel;
  } cases[] = {
      {nullptr, nullptr, nullptr, nullptr, nullptr, false, false, false},  // no display at all
      {":77", nullptr, nullptr, nullptr, nullptr, true, false, false},
      {":77", "1", nullptr, nullptr, nullptr, false, false, false},  // boxes switched off
      {":77", nullptr, "true", nullptr, nullptr, false, false, false},  // a build machine
      {":77", "0", "0", "1", "1", true, true, true},  // "0" is off
      {":77", "", nullptr, "", "yes", true, false, true},  // empty is off
  };
  // A display makes the run interactive unless GAVO_NO_BOXES or CI is on. A switch counts as on
  // unless it is unset, empty or "0", so "yes" turns the debug channel on.
  for (const Case& c : cases) {
    ScopedEnv env;
    env.set("DISPLAY", c.display);
    // WAYLAND_DISPLAY is cleared in every case so that only DISPLAY varies between cases.
    env.set("WAYLAND_DISPLAY", nullptr);
    env.set("GAVO_NO_BOXES", c.noBoxes);
    env.set("CI", c.ci);
    env.set("GAVO_NULL_DRIVER", c.nullDriver);
    env.set("GAVO_DEBUG_CHANNEL", c.debugChannel);
    SGvEnvironment e = gvReadEnvironment();
    std::string label = std::string(c.display ? c.display : "-") + " " + (c.noBoxes ? c.noBoxes : "-") + " " +
                        (c.ci ? c.ci : "-");
    EXPECT_EQ(e.interactive(), c.interactive) << label;
    EXPECT_EQ(e.nullDriver, c.headless) << label;
    EXPECT_EQ(e.debugChannel, c.channel) << label;
  }
}

TEST(Environment, TheAppliedRecordIsWhatTheProgramSeesLaterChangesAreNot) {
  ScopedEnv env;
  env.set("GAVO_NULL_DRIVER", "1");
  // Once applied, the record no longer follows the variable, and only a new apply replaces it.
  gvApplyEnvironment(gvReadEnvironment());
  env.set("GAVO_NULL_DRIVER", nullptr);
  EXPECT_TRUE(gvEnvironment().nullDriver);
  gvApplyEnvironment(SGvEnvironment{});
  EXPECT_FALSE(gvEnvironment().nullDriver);
}

}  // namespace
