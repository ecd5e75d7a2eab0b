/*
 * Checks the Linux platform layer: the running executable's path, the message box and debug
 * channel writing to standard error, the file dialog driven through a fake zenity script, and the
 * LightWave Layout window-title match. ScopedEnv changes environment variables for one test and
 * restores them when it is destroyed; FileDialogTest uses it to make its temporary folder the only
 * PATH entry and to control DISPLAY. Each standard-error check starts the capture before the call
 * it checks.
 */
#include "platform/debug_channel.h"
#include "platform/file_dialog.h"
#include "platform/lightwave_link.h"
#include "platform/message_box.h"
#include "platform/process.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

using gv::test::TempDir;
namespace platform = gv::platform;

// Sets environment variables for one test and restores them afterwards.
class ScopedEnv {
 public:
  // Saves the earlier value, or its absence, before changing it; a null value unsets the variable.
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) setenv(name, value, 1);
    else unsetenv(name);
  }
  // Restoring in reverse order means a variable set twice ends with the value it had before the
  // first set.
  ~ScopedEnv() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
      else unsetenv(it->first.c_str());
    }
  }

 private:
  // Name and earlier value; nullopt means the variable was unset.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Process, ExecutablePathIsTheRunningTestBinary) {
  std::string path = platform::executablePath();
  ASSERT_FALSE(path.empty());
  // The path is absolute and contains the test binary's name.
  EXPECT_EQ(path.front(), '/');
  EXPECT_NE(path.find("platform_test"), std::string::npos);
}

TEST(MessageBox, UnlessThePlatformIsToldSomeoneCanAnswerTheBoxGoesToStandardError) {
  testing::internal::CaptureStderr();
  platform::showMessageBox("Gavo", "Failed to load scene", platform::BoxIcon::Error);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Gavo: Failed to load scene\n");
}

// Switched on, the text goes out with no prefix or newline added; it is switched off again before
// the check so later tests find it off.
TEST(DebugChannel, DroppedUnlessSwitchedOnThenWrittenVerbatim) {
  testing::internal::CaptureStderr();
  platform::writeDebugChannel("PLAYSYNC");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  platform::setDebugChannelEnabled(true);
  testing::internal::CaptureStderr();
  platform::writeDebugChannel("PLAYSYNC");
  platform::setDebugChannelEnabled(false);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PLAYSYNC");
}

// A stand-in zenity that records its arguments and answers with a canned reply.
class FileDialogTest : public testing::Test {
 protected:
  // With PATH holding only the temporary folder, the zenity written there is the one found;
  // DISPLAY makes a dialog count as available.
  void SetUp() override {
    env.set("PATH", dir.path().c_str());
    env.set("DISPLAY", ":77");
    existing = dir.write("scenes/city.gscn", "scene");
  }
  // The script appends each argument on its own line to args, prints reply and exits with status,
  // for example 1 for a cancel.
  void fakeZenity(const std::string& reply, int status) {
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + dir.file("args") + "'; done\n"
                         "printf '%s\\n' '" + reply + "'\nexit " + std::to_string(status) + "\n";
    std::string path = dir.write("zenity", script);
    // The script must be executable to be run from PATH.
    chmod(path.c_str(), 0755);
  }
  std::string recordedArguments() {
    std::ifstream in(dir.file("args"));
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  TempDir dir;
  ScopedEnv env;
  std::string existing;
  // Semicolons between patterns become spaces in zenity's filter argument, as the recorded
  // arguments show.
  const std::vector<platform::FileFilter> filters = {{"All supported", "*.gscn;*.x"}, {"All", "*.*"}};
};

TEST_F(FileDialogTest, ReturnsTheChosenExistingFileAndPassesTitleAndFilters) {
  fakeZenity(existing, 0);
  ASSERT_TRUE(platform::fileDialogAvailable());
  EXPECT_EQ(platform::openFileDialog("Open Gavo file", filters), existing);
  EXPECT_EQ(recordedArguments(),
            "--file-selection\n--title=Open Gavo file\n"
            "--file-filter=All supported | *.gscn *.x\n--file-filter=All | *.*\n");
}

// Exit status 1 is a cancel; a reply naming a file that does not exist also gives no file.
TEST_F(FileDialogTest, CancelOrAMissingAnswerIsNoFile) {
  fakeZenity(existing, 1);
  EXPECT_EQ(platform::openFileDialog("Open Gavo file", filters), std::nullopt);
  fakeZenity(dir.file("nowhere.gscn"), 0);
  EXPECT_EQ(platform::openFileDialog("Open Gavo file", filters), std::nullopt);
}

// Without DISPLAY or WAYLAND_DISPLAY no dialog is offered, even with zenity on PATH.
TEST_F(FileDialogTest, NoDisplayMeansNoDialog) {
  fakeZenity(existing, 0);
  env.set("DISPLAY", nullptr);
  env.set("WAYLAND_DISPLAY", nullptr);
  EXPECT_FALSE(platform::fileDialogAvailable());
  EXPECT_EQ(platform::openFileDialog("Open Gavo file", filters), std::nullopt);
}

TEST(LightWaveLink, OnlyLayoutsMainWindowTitleMatches) {
  // The title is cut to 79 characters before matching: 60 spaces plus 17 characters leave only
  // "Lay" of Layout, so no match; 56 spaces plus the 23 characters of "LightWave NewTek Layout"
  // end exactly at 79, dropping the ".exe" that makes the uncut title fail.
  const struct {
    std::string title;
    bool layout;
  } cases[] = {
      {"LightWave 3D 2020 - NewTek - Layout - scene.lws", true},
      {"Layout [NewTek LightWave]", true},
      {"LightWave 3D - NewTek - Modeler", false},
      {"LightWave NewTek Layout.exe", false},
      {"lightwave newtek layout", false},  // the words are compared with their case
      // Only the first 79 characters count.
      {std::string(60, ' ') + "LightWave NewTek " + "Layout", false},
      {std::string(56, ' ') + "LightWave NewTek Layout" + ".exe", true},
  };
  for (const auto& c : cases) EXPECT_EQ(gv::platform::isLightWaveLayoutTitle(c.title), c.layout) << c.title;
  EXPECT_FALSE(gv::platform::attachToLightWaveLayout());  // no Layout runs on Linux
}
