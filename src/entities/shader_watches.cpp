/*
 * Watches the shader data folders and recompiles shaders whose files change. startShaderWatches
 * opens one folder watch per existing data directory except the texture one, and opens none while
 * an archive is mounted. Each pollShaderWatches call checks the watches, collects the changed
 * files, passes them to reloadShaders and then resets the watches. stopShaderWatches closes them
 * all.
 */
#include "entities/shader_watches.h"

#include "core/config.h"
#include "core/log.h"
#include "effects/shaders/gpu_programming_services.h"
#include "entities/watches.h"
#include "resources/files/files.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sys/stat.h>
#include <thread>

namespace gv {
namespace {

// Files past this count in one poll are dropped; the watches are still reset, so those files are
// not picked up later.
constexpr std::size_t kMaxReloadedFiles = 100;
// A pause after the first detected change, so writes still in progress can finish before the files
// are collected.
constexpr auto kSettleTime = std::chrono::milliseconds(200);

// The watch numbers in use, in folder order.
std::vector<std::int32_t> shaderWatchIds;

bool isFolder(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void startShaderWatches(const std::string& baseDirectory) {
  stopShaderWatches();
  if (isArchiveMounted()) return;
  std::string base = baseDirectory;
  if (base.empty() || base.back() != '/') base += '/';
  std::int32_t id = 0;
  for (const char* folder : config::kDataDirectories) {
    if (std::strcmp(folder, config::kTextureDirectory) == 0) continue;
    std::string path = base + folder;
    if (!isFolder(path)) {
      gvLog(GVLOG_DEBUG, "No shader folder %s to watch", path.c_str());
      continue;
    }
    // The number advances only when a watch starts, so the stored ids run consecutively from 0.
    if (folderWatchStart(path, id) == 0) shaderWatchIds.push_back(id++);
  }
}

void pollShaderWatches(IGvGPUProgrammingServices& services) {
  bool changed = false;
  for (std::int32_t id : shaderWatchIds) changed |= folderWatchChanged(id);
  if (!changed) return;
  std::this_thread::sleep_for(kSettleTime);
  std::vector<std::string> files;
  for (std::int32_t id : shaderWatchIds) {
    if (!folderWatchChanged(id)) continue;
    for (std::string& file : folderWatchChanges(id)) {
      if (files.size() < kMaxReloadedFiles) files.push_back(std::move(file));
    }
  }
  reloadShaders(files, services);
  // Reset after reloading, so the same changes are not reported again on the next poll.
  for (std::int32_t id : shaderWatchIds) folderWatchReset(id);
}

void reloadShaders(const std::vector<std::string>& files, IGvGPUProgrammingServices& services) {
  if (isArchiveMounted() || files.empty()) return;
  std::vector<std::string> paths;
  for (std::string path : files) {
    // Backslash separators become forward slashes before the paths reach recompileShaders.
    std::replace(path.begin(), path.end(), '\\', '/');
    gvLog(GVLOG_INFO, "detected file change %s", path.c_str());
    paths.push_back(std::move(path));
  }
  gvLog(GVLOG_INFO, "updating shaders...");
  std::vector<s32> updatedMaterials;
  services.recompileShaders(paths, updatedMaterials, nullptr);
  gvLog(GVLOG_INFO, "updating shaders done");
}

void stopShaderWatches() {
  for (std::int32_t id : shaderWatchIds) folderWatchStop(id);
  shaderWatchIds.clear();
}

}  // namespace gv
