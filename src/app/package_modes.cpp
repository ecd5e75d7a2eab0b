#include "app/package_modes.h"

#include "context/engine.h"
#include "core/config.h"
#include "core/environment.h"
#include "core/log.h"
#include "demo/demo.h"
#include "demo/demo_player.h"
#include "demo/engine_demo_services.h"
#include "entities/scenes.h"
#include "platform/process.h"
#include "resources/files/files.h"
#include "resources/package/loaded_package.h"
#include "resources/package/package.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdlib.h>

namespace {

// A new empty folder of its own under the temporary folder, removed with the object.
class ScratchFolder {
 public:
  explicit ScratchFolder(const std::string& name) {
    std::error_code error;
    std::string pattern = (std::filesystem::temp_directory_path(error) / (name + "XXXXXX")).string();
    if (!error && mkdtemp(pattern.data())) path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code error;
    if (made()) std::filesystem::remove_all(path_, error);
  }
  bool made() const { return !path_.empty(); }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Runs `check` in an empty folder, so that files lying beside the builder cannot stand in
// for files the package lacks.
template <typename Check>
int inEmptyFolder(Check check) {
  namespace fs = std::filesystem;
  ScratchFolder empty("gavo-package-check-");
  if (!empty.made()) {
    gvLogError("Cannot check the package: no temporary folder");
    return -1;
  }
  std::error_code error;
  const fs::path previous = fs::current_path(error);
  fs::current_path(empty.path(), error);
  const int result = check();
  fs::current_path(previous, error);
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

// Opens the package on OpenGL as its player would, with compiled programs going to `cache`,
// and loads and warms up every part from inside it. 0, or -1 with the loader's message.
int loadEveryPart(const std::string& output, const std::string& cache) {
  std::unique_ptr<gv::LoadedPackage> package = gv::LoadedPackage::load(output);
  if (!package || package->mount() != 0) return -1;
  SGvSetupParams params;
  params.nullDriver = 0;
  params.vsync = 0;
  params.shaderCacheDirectory = cache;
  if (gvEngineStart(params) != 0) return -1;
  const int result = inEmptyFolder([] {
    IGvDemoPlayServices& services = gvEngineDemoServices();
    SGvDemo demo;
    SGvDemoCounters counters;
    if (gvDemoLoad(demo, "gavo.demo.ini", counters, services) != 0) return -1;
    gvDemoPrepare(demo, services);
    gvDemoFree(demo, services);
    return 0;
  });
  gvEngineStop();
  return result;
}

// With a display, every part is loaded from inside the new package and every program its
// effects need is compiled into a copy of the engine's cache; the package is then written
// again carrying that cache, so that a packaged demo does not compile shaders on its first
// start. Without a display the package keeps the cache of the engine that built it.
int warmDemoPackage(const gv::PackageTarget& target, const std::function<int(const gv::PackageTarget&)>& build) {
  if (!gv::platform::hasDisplay() || gvEnvironment().nullDriver) {
    gvPrint("No display: the package carries the shader cache as it is (packaging under a display warms it)");
    return 0;
  }
  ScratchFolder scratch("gavo-package-cache-");
  if (!scratch.made()) {
    gvLogError("Cannot warm the package's shader cache: no temporary folder");
    return -1;
  }
  namespace fs = std::filesystem;
  const fs::path cache = scratch.path() / gv::config::kShaderCacheDirectory;
  const fs::path engineCache = fs::absolute(target.engineExecutable).parent_path() / gv::config::kShaderCacheDirectory;
  std::error_code error;
  fs::create_directories(cache, error);
  if (fs::is_directory(engineCache, error)) fs::copy(engineCache, cache, fs::copy_options::overwrite_existing, error);
  gvPrint("Loading every part of the package to compile its shaders");
  if (loadEveryPart(target.output, cache.string()) != 0) {
    gvLogError("The package '%s' does not load on OpenGL", target.output.c_str());
    return -1;
  }
  gv::PackageTarget warmed = target;
  warmed.compiledShadersBase = scratch.path().string();
  return build(warmed);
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
  const gv::DemoPackageContent content{file, *directories, demo.shadersDirectory, demo.musicDirectory};
  auto build = [&](const gv::PackageTarget& t) { return gv::buildDemoPackage(t, content); };
  if (build(target) != 0 || checkDemoPackage(target.output) != 0) return -1;
  return warmDemoPackage(target, build);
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
