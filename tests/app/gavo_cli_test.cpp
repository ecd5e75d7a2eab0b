// Starts the gavo executable as a user would and checks what it says and how it exits.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using gv::test::CommandResult;
using gv::test::runCommand;

// Starts gavo without a display; `environment` holds NAME=value words for that run.
CommandResult runGavo(const std::string& arguments, const std::string& environment = "") {
  // Removes DISPLAY, WAYLAND_DISPLAY and GAVO_NULL_DRIVER from the inherited environment before
  // `environment` adds its words, so each test alone decides whether a display or the null driver
  // is present. The executable path is single-quoted but `arguments` are not, so callers quote
  // their own paths; 2>&1 joins both streams into the output the tests search.
  return runCommand("env -u DISPLAY -u WAYLAND_DISPLAY -u GAVO_NULL_DRIVER " + environment + " '" GAVO_EXECUTABLE
                    "' " + arguments + " 2>&1");
}

// With neither a file nor a display, the usage text is expected, including the -demoexe option,
// with status 255.
TEST(GavoCommandLine, NoFileWithoutADisplayPrintsTheUsage) {
  CommandResult r = runGavo("");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Usage: gavo"), std::string::npos);
  EXPECT_NE(r.output.find("-demoexe"), std::string::npos);
}

// This run has neither a display nor the null driver and still expects the format message, so the
// extension is judged without needing an engine.
TEST(GavoCommandLine, UnsupportedFileFormat) {
  CommandResult r = runGavo("x.unknown");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("File format of 'x.unknown' is not supported"), std::string::npos);
}

TEST(GavoCommandLine, ViewersThatCannotLoadTheirFileFail) {
  struct Case {
    const char* file;
    const char* reason;
  } cases[] = {
      {"city.gscn", "Failed to load scene"},
      {"nothing.obj", "Failed to load object nothing.obj"},
  };
  // Both bare names are run with the null driver so the engine can start, and each is expected to
  // fail to load with status 1, unlike the 255 of a start-up failure.
  for (const Case& c : cases) {
    CommandResult r = runGavo(c.file, "GAVO_NULL_DRIVER=1");
    EXPECT_EQ(r.status, 1) << c.file;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << r.output;
  }
}

TEST(GavoCommandLine, TheEngineNeedsADisplayOrTheNullDriver) {
  gv::test::TempDir dir;
  // This is the same scene name as above, but without the null driver, so the failure moves to
  // device creation and the status becomes 255.
  CommandResult r = runGavo("city.gscn");
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("Setup failed: fails to createDevice"), std::string::npos) << r.output;
  // The demo player would ask with the start-up dialog, which nobody can answer here.
  r = runGavo(dir.write("intro.demo.ini", "[Demo]\n"));
  // The demo file exists and holds only an empty [Demo] section, yet the run stops at the dialog
  // with status 255.
  EXPECT_EQ(r.status, 255);
  EXPECT_NE(r.output.find("The start-up dialog needs a display"), std::string::npos) << r.output;
}

TEST(GavoCommandLine, ScriptsReportTheirErrorsInTheExitStatus) {
  gv::test::TempDir dir;
  // Setup, Sync and a print of ScreenWidth must all succeed on the null driver, and the printed
  // 320 echoes the width passed to Setup.
  std::string good = dir.write("good.lua", "gv.Setup(320, 240) gv.Sync() print(gv.ScreenWidth())");
  CommandResult r = runGavo(good, "GAVO_NULL_DRIVER=1");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("320"), std::string::npos) << r.output;

  std::string bad = dir.write("bad.lua", "gv.Setup()\nerror('stopped here')\n");
  r = runGavo(bad, "GAVO_NULL_DRIVER=1");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("bad.lua:2: stopped here"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find("stack traceback:"), std::string::npos) << r.output;

  // Without the null driver a missing script still gives status 1 and the open failure, not the
  // 255 of a start-up failure.
  r = runGavo(dir.file("missing.lua"));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("cannot open missing.lua"), std::string::npos) << r.output;
}

TEST(GavoCommandLine, TheConversionRunReadsASceneWithoutAnEngine) {
  gv::test::TempDir dir;
  // -binary is run with no display and no null driver; the scene path is quoted inside the
  // argument string.
  CommandResult r = runGavo("-binary '" GAVO_SOURCE_DIR "/examples/scenes/first_light.gscn'");
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("Gavo Engine scene viewer started"), std::string::npos) << r.output;

  struct Case {
    std::string arguments, reason;
  } failures[] = {
      {"-binary '" + dir.write("broken.gscn", "Scene {\n") + "'", "Failed to load scene"},
      {"-binary '" + dir.write("empty.gscn", "# nothing\nNoScene I4 1\n") + "'", "has no Scene node"},
      {"-binary '" + dir.file("missing.gscn") + "'", "Failed to load scene"},
      {"-binary", "No scene to convert"},
  };
  for (const Case& c : failures) {
    r = runGavo(c.arguments);
    // Every case must end with status 1; the arguments are printed with the output so a failing
    // case can be told apart.
    EXPECT_EQ(r.status, 1) << c.arguments << "\n" << r.output;
    EXPECT_NE(r.output.find(c.reason), std::string::npos) << c.arguments << "\n" << r.output;
  }
}

}  // namespace
