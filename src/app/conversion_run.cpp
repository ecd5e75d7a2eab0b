#include "app/conversion_run.h"

#include "core/log.h"
#include "platform/file_dialog.h"
#include "resources/files/files.h"
#include "scene/scene_desc.h"

int gvConversionRun(const std::optional<std::string>& file, const SGvViewerOptions&) {
  gvPrint("Gavo Engine scene viewer started\n");
  std::optional<std::string> path = file;
  if (!path) {
    path = gv::platform::openFileDialog("Open Gavo scene for binary convert",
                                        {{"Gavo Scene (lws.ini)", "*.lws.ini"}, {"All", "*.*"}});
    if (!path) {
      gvPrint("No scene to convert: name one after -binary");
      return -1;
    }
  }
  const std::string name = gv::fileName(*path, true);
  const std::string directory = gv::directoryPart(*path);
  if (!directory.empty() && !gv::setDirectory(directory)) {
    gvLogError("Failed to load scene: cannot enter the folder '%s'", directory.c_str());
    return -1;
  }
  SGvSceneDesc* scene = gvSceneDescLoad(name.c_str());
  if (!scene) {
    gvLog(GVLOG_ERROR, "%s", gvSceneDescError());
    gvLogError("Failed to load scene");
    return -1;
  }
  gvSceneDescFree(scene);
  return 0;
}
