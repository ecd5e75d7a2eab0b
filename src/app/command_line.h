#pragma once
// The command line: viewer options, display overrides, capture options, the build options
// and the run mode a file name picks.
#include "core/options.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

enum class RunMode {
  Unsupported = 0,
  ObjectViewer = 1,
  SceneViewer = 2,
  DemoPlayer = 3,
  PackagedPlayer = 4,
  ScriptRunner = 5,
};

// The run mode a file name asks for.
RunMode chooseRunMode(const std::string& fileName);

struct CommandLineOptions {
  SGvViewerOptions viewer;
  SGvDisplaySettings display;
  std::optional<std::string> capturePrefix;
  float captureFps = 30.0f;
  bool userLog = false;
  std::optional<std::string> file;  // the first argument that is not an option
};

// Reads the options of arguments 1 to argc - 1. Unknown options are ignored; an option whose
// value would be past the last argument is treated as absent.
CommandLineOptions parseCommandLine(int argc, const char* const* argv);

enum class BuildOption { DemoExe, DemoDat, DirExe, DirDat, DirListExe, ExeRsc };

struct BuildRequest {
  BuildOption option;
  std::vector<std::string> operands;  // target executable, then the demo file, directory or list
};

// A build option counts only with its exact argument count: four arguments for -demoexe,
// -demodat, -direxe, -dirdat and -dirlistexe, three for -exersc.
std::optional<BuildRequest> recognizeBuildOption(int argc, const char* const* argv);

const char* buildOptionName(BuildOption option);
