// Packages made and played by the real executable: build options, the packaged player,
// -extract and damaged packages.
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using gv::test::CommandResult;
using gv::test::runCommand;
using gv::test::TempDir;

// The example project used as build input. Tests copy files out of it but never change it.
const std::string kExample = GAVO_SOURCE_DIR "/examples/intro";

// Runs a command line in `directory` without a display, on the NULL driver and silent audio.
CommandResult run(const std::string& directory, const std::string& command) {
  // The cd comes first, so relative package names and the paths a played package resolves all
  // start from `directory`. Every command gets the null driver, dummy SDL audio and
  // GAVO_EXAMPLE_SECONDS=1, and both output streams are collected.
  return runCommand("cd '" + directory +
                    "' && env -u DISPLAY -u WAYLAND_DISPLAY GAVO_NULL_DRIVER=1 SDL_AUDIODRIVER=dummy "
                    "GAVO_EXAMPLE_SECONDS=1 " + command + " 2>&1");
}

CommandResult build(const TempDir& dir, const std::string& arguments) {
  // Builds run from the temporary directory, so output names in `arguments` such as shipped/intro
  // land inside it.
  return run(dir.path(), "'" GAVO_EXECUTABLE "' " + arguments);
}

// A settings file beside the package, so that no start-up dialog is needed.
void writeSettings(const TempDir& dir, const std::string& folder) {
  // `folder` is relative to the temporary directory. Tests play from a sibling folder, so the
  // player must find this file beside itself rather than in its working directory.
  dir.write(folder + "/gavo-setup.ini", "[Setup]\nwidth=320\nheight=180\nwindowed=1\n");
}

TEST(PackageCommandLine, ADirectoryPackagePlaysItsScriptFromAnotherDirectory) {
  TempDir dir;
  // Both options go through the same build-and-play steps and the same shipped/intro path.
  // create_directories does nothing when a folder already exists, so the second pass reuses the
  // folders.
  for (const char* option : {"-direxe", "-dirdat"}) {
    fs::create_directories(dir.file("shipped"));
    CommandResult made = build(dir, std::string(option) + " shipped/intro '" + kExample + "'");
    ASSERT_EQ(made.status, 0) << option << ": " << made.output;
    writeSettings(dir, "shipped");
    fs::create_directories(dir.file("elsewhere"));
    // The package is started through a relative path from a different working directory, and its
    // output is expected to contain "music played to 1".
    CommandResult played = run(dir.file("elsewhere"), "../shipped/intro");
    EXPECT_EQ(played.status, 0) << option << ": " << played.output;
    EXPECT_NE(played.output.find("music played to 1"), std::string::npos) << option << ": " << played.output;
  }
}

TEST(PackageCommandLine, ADemoPackagePlaysFromAnotherDirectoryAndHasNothingToExtract) {
  TempDir dir;
  // The example builds: the package holds every file it names.
  CommandResult made = build(dir, "-demoexe intro '" + kExample + "/intro.demo.ini'");
  ASSERT_EQ(made.status, 0) << made.output;
  // -extract on a demo package must exit 0 and create no ExeExtract folder.
  CommandResult extracted = run(dir.path(), "./intro -extract");
  EXPECT_EQ(extracted.status, 0) << extracted.output;
  EXPECT_FALSE(fs::exists(dir.file("ExeExtract")));

  // A short demo of music alone plays to its end marker.
  fs::create_directories(dir.file("short/music"));
  fs::copy_file(kExample + "/music/intro.mp3", dir.file("short/music/intro.mp3"));
  // This ini names only intro.mp3, through musicdirectory=music, so that one file must be packaged
  // besides the ini.
  dir.write("short/short.demo.ini", "[setup]\nmusicdirectory=music\n[part1]\ntime=0\nmusic=intro.mp3\n"
                                    "[end part]\ntime=300\n");
  fs::create_directories(dir.file("shipped"));
  made = build(dir, "-demoexe shipped/short short/short.demo.ini");
  ASSERT_EQ(made.status, 0) << made.output;
  writeSettings(dir, "shipped");
  fs::create_directories(dir.file("elsewhere"));
  CommandResult played = run(dir.file("elsewhere"), "../shipped/short");
  EXPECT_EQ(played.status, 0) << played.output;
}

TEST(PackageCommandLine, ADemoPackageLackingFilesTheDemoNamesFailsWithTheirList) {
  TempDir dir;
  fs::create_directories(dir.file("d/music"));
  fs::copy_file(kExample + "/music/intro.mp3", dir.file("d/music/intro.mp3"));
  // The ini names three files that d lacks: fx/glow.fx through shadersdirectory, scenes/a.gscn
  // through part2's directory and filename, and music/gone.mp3 through musicdirectory. intro.mp3
  // is present and must not be listed.
  dir.write("d/x.demo.ini", "[setup]\nmusicdirectory=music\nshadersdirectory=fx\n"
                            "[part1]\ntime=0\nmusic=intro.mp3\nshader.0.name=glow.fx\n"
                            "[part2]\ntime=0\nmusic=gone.mp3\ndirectory=scenes\nfilename=a.gscn\n"
                            "[end part]\ntime=100\n");
  // The files lie beside the builder too: only the package counts.
  fs::create_directories(dir.file("fx"));
  // An empty glow.fx beside the builder's working directory must not count as present in the
  // package.
  dir.write("fx/glow.fx", "");
  for (const char* option : {"-demoexe", "-demodat"}) {
    CommandResult made = build(dir, std::string(option) + " bad d/x.demo.ini");
    EXPECT_EQ(made.status, 1) << option;
    // The whole message is matched as one string, so this test fixes the list's order, its
    // two-space indents and its trailing newline for both options.
    EXPECT_NE(made.output.find("The package 'bad' lacks files the demo needs:\n  fx/glow.fx\n  scenes/a.gscn\n"
                               "  music/gone.mp3\n"),
              std::string::npos)
        << option << ": " << made.output;
  }
}

TEST(PackageCommandLine, ADemoPackageLackingFilesItsScenesNameFailsWithTheirList) {
  // Each case removes files the example's scene names from a copy of the example.
  const struct {
    std::vector<std::string> removed;
    std::string listed;
  } cases[] = {
      {{"scenes/cube.x"}, "\n  cube.x (named by scenes/first_light.gscn)\n"},
      {{"scenes/shaders/Vignette.hlsl", "scenes/cube.x"},
       "\n  cube.x (named by scenes/first_light.gscn)\n  Vignette.hlsl (named by scenes/first_light.gscn)\n"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    // Each case gets a fresh TempDir, so removals do not carry over from one case to the next; the
    // recursive copy leaves kExample itself untouched.
    fs::copy(kExample, dir.file("d"), fs::copy_options::recursive);
    // The ASSERT fails at once if a case names a file the copied example does not have.
    for (const std::string& file : c.removed) ASSERT_TRUE(fs::remove(dir.file("d/" + file))) << file;
    CommandResult made = build(dir, "-demoexe bad d/intro.demo.ini");
    EXPECT_EQ(made.status, 1) << c.listed;
    // Files named inside a scene are listed by bare name, with the scene that names them. In the
    // second case cube.x is expected before Vignette.hlsl, even though it was removed after it.
    EXPECT_NE(made.output.find("The package 'bad' lacks files the demo needs:" + c.listed), std::string::npos)
        << made.output;
  }
}

TEST(PackageCommandLine, FailuresEndWithANonZeroStatusAndSayWhy) {
  TempDir dir;
  // The source directory does not exist.
  CommandResult missing = build(dir, "-direxe out '" + dir.file("none") + "'");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("Failed to open directory"), std::string::npos) << missing.output;

  // The ini's only section is [intro], and the build is expected to fail to load it.
  CommandResult badDemo = build(dir, "-demoexe out '" + dir.write("broken.demo.ini", "[intro]\n") + "'");
  EXPECT_EQ(badDemo.status, 1);
  EXPECT_NE(badDemo.output.find("Failed to load ini file"), std::string::npos) << badDemo.output;

  ASSERT_EQ(build(dir, "-direxe cut '" + kExample + "'").status, 0);
  // This cuts the last byte off a package that built correctly.
  fs::resize_file(dir.file("cut"), fs::file_size(dir.file("cut")) - 1);
  ASSERT_EQ(build(dir, "-direxe damaged '" + kExample + "'").status, 0);
  {
    // Garbles the archive's central directory, which ends 22 bytes before the trailer.
    std::fstream file(dir.file("damaged"), std::ios::in | std::ios::out | std::ios::binary);
    // The offset adds up to 94 bytes back from the end. The write covers the 23 characters of the
    // text exactly, with no terminator.
    file.seekp(-32 - 22 - 40, std::ios::end);
    file.write("garbage garbage garbage", 23);
  }
  // The settings go in the temporary directory itself, because both packages are played from
  // there.
  writeSettings(dir, ".");
  for (const char* package : {"./cut", "./damaged"}) {
    // Both the truncated and the garbled package must fail to load their resources, with status 1.
    CommandResult damaged = run(dir.path(), package);
    EXPECT_EQ(damaged.status, 1) << package;
    EXPECT_NE(damaged.output.find("Failed to load resources from executable"), std::string::npos)
        << package << ": " << damaged.output;
  }
}

}  // namespace
