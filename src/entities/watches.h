#pragma once
// File and folder watches by number: while an artist works, the viewer asks on every frame
// whether the scene file or a shader folder changed. Each watch has a background thread that
// only raises a flag; every decision is taken here, on the main thread.
#include <cstdint>
#include <string>
#include <vector>

namespace gv {

constexpr std::int32_t kWatchTableCapacity = 100;
constexpr std::size_t kFolderWatchMaxChanges = 10;

// File watches. A missing number records "FileWatch ID %d does not exist. %s" against
// argument 1 (fileWatchChanged then gives false, fileWatchOpen -1).
int fileWatchStart(const std::string& file, std::int32_t id);
// True from the first change after the last reset until the next reset. A save that keeps
// the modification time is no change; a file that cannot be examined (being replaced) is.
bool fileWatchChanged(std::int32_t id);
void fileWatchReset(std::int32_t id);
// Opens the file for reading once no writer holds it, retrying for up to timeoutMs: 0 or -1.
int fileWatchOpen(std::int32_t id, std::int32_t timeoutMs);
void fileWatchClose(std::int32_t id);
int fileWatchStop(std::int32_t id);

// Folder watches, with subfolders. A missing number records "FolderWatch ID %d does not
// exist. %s" against argument 1.
int folderWatchStart(const std::string& folder, std::int32_t id);
bool folderWatchChanged(std::int32_t id);
// Once changed: the files below the folder (two folder levels deep, hidden folders skipped)
// written since the last reset, at most ten; each further one is a WARN line.
std::vector<std::string> folderWatchChanges(std::int32_t id);
void folderWatchReset(std::int32_t id);
int folderWatchStop(std::int32_t id);

// Stops every watch and frees both tables (the engine stop, and at exit).
void destroyWatchTables();

}  // namespace gv
