#include "app/package_modes.h"

#include "core/config.h"
#include "context/engine.h"
#include "core/log.h"
#include "demo/demo.h"
#include "entities/scenes.h"
#include "resources/files/files.h"
#include "resources/package/loaded_package.h"
#include "resources/package/package.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace {

// Runs `check` in an empty folder, so that files lying beside the builder cannot stand in
// for files the package lacks.
template <typename Check>
int inEmptyFolder(Check check) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path previous = fs::current_path(error);
  const fs::path empty = fs::temp_directory_path(error) / ("gavo-package-check-" + std::to_string(gvTimeMs()));
  if (!fs::create_directories(empty, error)) {
    gvLogError("Cannot check the package: no temporary folder (%s)", error.message().c_str());
    return -1;
  }
  fs::current_path(empty, error);
  const int result = check();
  fs::current_path(previous, error);
  fs::remove_all(empty, error);
  return result;
}

// Adds the files the demo's scenes (those in the package) name that the package lacks, each
// with the scene that names it; -1 when a scene does not read.
int addSceneMissingFiles(const SGvDemo& demo, std::vector<std::string>& missing) {
  for (const SGvDemoSceneFile& scene : gvDemoSceneFiles(demo)) {
    if (!gv::fileExists(scene.path)) continue;
    std::optional<std::vector<std::string>> lacking = gvSceneMissingFiles(scene.path.c_str(), scene.directory.c_str());
    if (!lacking) return -1;
    for (const std::string& file : *lacking) missing.push_back(file + " (named by " + scene.path + ")");
  }
  return 0;
}

// Opens the new package as the packaged player does (headless) and reads the demo from
// inside it; fails, naming them, when files the demo needs are not in the package.
int checkDemoPackage(const std::string& output) {
  std::unique_ptr<gv::LoadedPackage> package = gv::LoadedPackage::load(output);
  if (!package || package->mount() != 0) return -1;
  SGvSetupParams headless;
  headless.nullDriver = 1;
  if (gvEngineStart(headless) != 0) return -1;
  std::vector<std::string> missing;
  int result = inEmptyFolder([&] {
    SGvDemo demo;
    if (gvDemoRead(demo, "gavo.demo.ini") != 0) return -1;
    for (const std::string& file : gvDemoNamedFiles(demo))
      if (!gv::fileExists(file)) missing.push_back(file);
    return addSceneMissingFiles(demo, missing);
  });
  gvEngineStop();
  package.reset();
  if (result != 0 || missing.empty()) return result;
  std::string list;
  for (const std::string& file : missing) list += "\n  " + file;
  gvLogError("The package '%s' lacks files the demo needs:%s", output.c_str(), list.c_str());
  return -1;
}

int buildDemoOrScene(const gv::PackageTarget& target, const std::string& file) {
  if (file.find(".gscn") != std::string::npos) return gv::buildScenePackage(target, file);
  SGvDemo demo;
  if (gvDemoRead(demo, file) != 0) {
    gvLogError("Failed to load ini file %s", file.c_str());
    return -1;
  }
  std::optional<std::vector<std::string>> directories = gvDemoPackageDirectories(demo);
  if (!directories) return -1;
  if (gv::buildDemoPackage(target, {file, *directories, demo.shadersDirectory, demo.musicDirectory}) != 0) return -1;
  return checkDemoPackage(target.output);
}

// Calls the owner of what the package holds, or says that this build lacks it.
template <typename Owner, typename... Args>
int play(const Owner& owner, const char* what, Args&&... args) {
  if (!owner) {
    gvPrint("%s is not available in this build", what);
    return -1;
  }
  return owner(std::forward<Args>(args)...);
}

int playContent(const ModeOwners& owners) {
  if (gv::fileExists("gavo.demo.ini")) return play(owners.demoPlayer, "The demo player", std::string("gavo.demo.ini"));
  if (gv::fileExists("gavo.gscn"))
    return play(owners.sceneViewer, "The scene viewer", std::string("gavo.gscn"), SGvViewerOptions());
  if (gv::fileExists("main.lua")) return play(owners.scriptRunner, "The script runner", std::string("main.lua"), true);
  gvPrint("The package holds no demo, scene or script");
  return 0;
}

}  // namespace

int gvRunBuildOption(const BuildRequest& request, const StartupRecord& record) {
  gv::PackageTarget target;
  target.output = request.operands.at(0);
  target.engineExecutable = record.executablePath;
  bool sideFile = request.option == BuildOption::DemoDat || request.option == BuildOption::DirDat;
  target.form = sideFile ? gv::PackageForm::SideFile : gv::PackageForm::Executable;
  switch (request.option) {
    case BuildOption::DemoExe:
    case BuildOption::DemoDat:
      return buildDemoOrScene(target, request.operands.at(1));
    case BuildOption::DirExe:
    case BuildOption::DirDat:
      return gv::buildDirectoryPackage(target, request.operands.at(1));
    case BuildOption::DirListExe:
      return gv::buildListPackage(target, request.operands.at(1));
    case BuildOption::ExeRsc:
      return gv::buildEngineDataPackage(target);
  }
  return -1;
}

int gvExtractPackage(const std::string& executablePath) { return gv::extractScenePackage(executablePath, "."); }

int gvPlayPackage(const std::string& executablePath, const ModeOwners& owners) {
  std::unique_ptr<gv::LoadedPackage> package = gv::LoadedPackage::load(executablePath);
  if (!package || package->mount() != 0) return -1;
  if (!owners.startEngine) {
    gvPrint("The engine start is not available in this build");
    return -1;
  }
  EngineStartRequest request{gv::config::kSettingsFile, gv::directoryPart(executablePath), SGvDisplaySettings(), true};
  if (owners.startEngine(request) != 0) return -1;
  int result = playContent(owners);
  if (owners.stopEngine) owners.stopEngine();
  // The package goes after the engine that read from it.
  package.reset();
  return result;
}
