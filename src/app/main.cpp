// The gavo executable: the entry point with every run mode this build has.
#include "context/settings.h"
#include "app/conversion_run.h"
#include "app/demo_modes.h"
#include "app/entry.h"
#include "app/package_modes.h"
#include "app/scene_viewer.h"
#include "entities/entity_tables.h"
#include "script/script.h"

int main(int argc, char** argv) {
  gvRegisterEntityTables();
  ModeOwners owners;  // the mode owners plug in here as their subsystems land
  owners.startEngine = [](const EngineStartRequest& r) {
    return gvSetupFromSettings(r.settingsFile, r.baseDirectory, r.display, r.dialogAllowed);
  };
  owners.stopEngine = gvEngineStop;
  owners.scriptRunner = runScript;
  owners.conversionRun = gvConversionRun;
  owners.objectViewer = [](const std::string& file) { return gv::gvObjectViewer(file); };
  owners.sceneViewer = gv::gvSceneViewer;
  owners.demoPlayer = gvDemoPlay;
  owners.demoCapture = [](const std::string& file, const std::string& prefix, float fps) {
    return gvDemoCapture(file, prefix, fps);
  };
  owners.build = gvRunBuildOption;
  owners.extract = gvExtractPackage;
  owners.packagedPlayer = [&owners](const std::string& executable) { return gvPlayPackage(executable, owners); };
  return gvMain(argc, argv, owners);
}
