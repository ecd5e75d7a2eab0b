/*
 * Keeps numbered file and folder watches in two tables, each record owning a FolderWatcher whose
 * thread only sets the record's notified byte. On the main thread, fileWatchChanged and
 * folderWatchChanged take that byte through takeNotification and latch it into changed, which
 * stays set until the matching Reset clears it and moves the comparison point. For files that
 * point is the file's own modification time. For folders it is the clock, and folderWatchChanges
 * lists the files written after it. A file watch watches the file's whole directory, so it
 * discards notifications that did not move this file's time.
 */
#include "entities/watches.h"

#include "context/id_table.h"
#include "core/log.h"
#include "platform/file_time.h"
#include "platform/folder_watcher.h"
#include "resources/files/files.h"

#include <atomic>
#include <cerrno>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace gv {
namespace {

// Longest path startWatch accepts; a longer one is refused before its id is taken.
constexpr std::size_t kWatchPathMax = 4095;
// Levels collectChanges descends below the watched folder, so files as deep as folder/a/b/file are
// listed.
constexpr int kScanFolderLevels = 2;

// What a file watch and a folder watch share: the thread's flag, the latched change, and a
// watcher whose own end (the folder removed) is reported once.
struct Watch {
  std::string path;
  std::atomic<std::uint8_t> notified{0};
  bool changed = false;
  bool failureReported = false;
  // Declared after notified, so it is destroyed first: the watcher's thread is stopped before the
  // byte it writes to goes away.
  std::unique_ptr<platform::FolderWatcher> watcher;

  // Takes the flag, saying once why the watch ended if it did.
  bool takeNotification() {
    // The exchange reads and clears in one step, so a raise from the watcher thread between a
    // separate load and store cannot be lost.
    if (!notified.exchange(0, std::memory_order_acq_rel)) return false;
    // A watcher's end is raised together with the flag, so it is only looked at when a
    // notification is taken; failureReported keeps the warning and box to once per watch.
    if (watcher && watcher->failed() && !failureReported) {
      failureReported = true;
      errno = ENOENT;
      gvLog(GVLOG_WARN, "Watch on '%s' ended: %s", watcher->folder().c_str(),
            watcher->failureReason().c_str());
      gvFileProblemBox("Cannot detect changes in folder", watcher->folder().c_str());
    }
    // True also for the notification that reported the end, so callers treat a lost watch as a
    // change.
    return true;
  }
};

// lastWrite is the file's nanosecond modification time at start or reset; handle is the descriptor
// from fileWatchOpen, closed here if still open.
struct FileWatch : Watch {
  std::int64_t lastWrite = 0;
  int handle = -1;
  ~FileWatch() {
    if (handle >= 0) ::close(handle);
  }
};

struct FolderWatch : Watch {
  // Clock time at start or last reset; files modified strictly later count as changes.
  std::int64_t reference = 0;
};

// Owns its records through raw pointers in the IdTable: stop and destroy delete them, and the
// table itself is created on first use.
template <typename Record>
struct WatchTable {
  const char* kind;
  std::unique_ptr<IdTable> ids;

  IdTable& table() {
    if (!ids) ids = IdTable::create(kWatchTableCapacity);
    return *ids;
  }
  Record* existing(std::int32_t id) {
    auto* record = table().template getAs<Record>(id);
    if (!record) gvLogErrorId(1, "%s ID %d does not exist. %s", kind, id, idTableLastError());
    return record;
  }
  int stop(std::int32_t id) {
    Record* record = existing(id);
    if (!record) return -1;
    // Removed from the table before deletion so the id never points at a freed record.
    table().remove(id);
    delete record;
    return 0;
  }
  void destroy() {
    if (!ids) return;
    // Ids without a record give null (as existing relies on), which delete ignores.
    for (std::int32_t id = 0; id <= ids->highestId(); ++id) delete ids->template getAs<Record>(id);
    ids.reset();
  }
  ~WatchTable() { destroy(); }
};

WatchTable<FileWatch> fileWatches{"FileWatch", nullptr};
WatchTable<FolderWatch> folderWatches{"FolderWatch", nullptr};

// Adds the record under the number and starts its watcher; on failure the number is free
// again and the reason recorded against argument 2.
template <typename Record>
int startWatch(WatchTable<Record>& watches, std::unique_ptr<Record> record, const std::string& path,
               const std::string& folder, bool subfolders, std::int32_t id) {
  if (path.size() > kWatchPathMax) {
    gvLogErrorId(2, "invalid FileWatch ID %d : path longer than %zu characters", id, kWatchPathMax);
    return -1;
  }
  // The table holds the pointer while the unique_ptr still owns it; if the watcher fails, the id
  // is removed and the unique_ptr deletes the record.
  if (watches.table().add(id, record.get()) != 0) {
    gvLogErrorId(2, "invalid FileWatch ID %d : %s", id, idTableLastError());
    return -1;
  }
  std::string reason;
  record->path = path;
  // The watcher writes into this record's notified byte for as long as it runs.
  record->watcher = platform::FolderWatcher::start(folder, subfolders, &record->notified, reason);
  if (!record->watcher) {
    watches.table().remove(id);
    gvLogErrorId(2, "invalid FileWatch ID %d : Cannot create change notification handle for '%s' (%s)",
                 id, folder.c_str(), reason.c_str());
    return -1;
  }
  // Ownership passes to the table only once the watcher runs.
  record.release();
  return 0;
}

std::int64_t modificationTime(const std::string& path, bool& readable) {
  std::int64_t time = 0;
  // readable is false when the file cannot be examined, and the time is then 0.
  readable = platform::fileModificationTimeNs(path, time);
  return time;
}

// Files written after `since` below `folder`, descending `levels` more folder levels.
void collectChanges(const std::string& folder, std::int64_t since, int levels,
                    std::vector<std::string>& found) {
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;  // ".", ".." and hidden folders (editors' caches)
    std::string path = folder + "/" + entry->d_name;
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      if (levels > 0) collectChanges(path, since, levels - 1, found);
      continue;
    }
    // Same nanosecond formula as fileModificationTimeNs, so it compares with the reference from
    // fileClockNowNs.
    std::int64_t written = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    if (written <= since) continue;
    // The scan goes on past the cap, so each further file gives one warning but is not listed.
    if (found.size() < kFolderWatchMaxChanges) found.push_back(path);
    else gvLog(GVLOG_WARN, "gvGetFolderWatchChanges too much changes\n");
  }
  ::closedir(dir);
}

}  // namespace

int fileWatchStart(const std::string& file, std::int32_t id) {
  std::string path = absolutePath(file);
  auto record = std::make_unique<FileWatch>();
  bool readable = false;
  record->lastWrite = modificationTime(path, readable);
  // The directory is watched without subfolders; a save to any file there raises the flag, and
  // fileWatchChanged filters by this file's time.
  return startWatch(fileWatches, std::move(record), path, directoryPart(path), false, id);
}

bool fileWatchChanged(std::int32_t id) {
  FileWatch* watch = fileWatches.existing(id);
  if (!watch) return false;
  if (watch->changed) return true;
  if (!watch->takeNotification()) return false;
  bool readable = false;
  std::int64_t written = modificationTime(watch->path, readable);
  // Example: lastWrite 1000, a sibling file is saved, this file still reads 1000: false, with the
  // notification already consumed.
  if (readable && written <= watch->lastWrite) return false;
  watch->lastWrite = written;
  watch->changed = true;
  return true;
}

void fileWatchReset(std::int32_t id) {
  FileWatch* watch = fileWatches.existing(id);
  if (!watch) return;
  bool readable = false;
  watch->lastWrite = modificationTime(watch->path, readable);
  // Drops any notification pending from before the reset, so the next change is measured from the
  // new lastWrite.
  watch->notified.store(0);
  watch->changed = false;
}

int fileWatchOpen(std::int32_t id, std::int32_t timeoutMs) {
  FileWatch* watch = fileWatches.existing(id);
  if (!watch) return -1;
  // Closes a handle left from an earlier open before replacing it.
  fileWatchClose(id);
  watch->handle = platform::openFileWhenNotBeingWritten(watch->path, timeoutMs);
  return watch->handle >= 0 ? 0 : -1;
}

void fileWatchClose(std::int32_t id) {
  FileWatch* watch = fileWatches.existing(id);
  if (!watch || watch->handle < 0) return;
  ::close(watch->handle);
  watch->handle = -1;
}

int fileWatchStop(std::int32_t id) { return fileWatches.stop(id); }

int folderWatchStart(const std::string& folder, std::int32_t id) {
  std::string path = absolutePath(folder);
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  auto record = std::make_unique<FolderWatch>();
  // Taken before the watcher starts, so files saved during start-up are listed.
  record->reference = platform::fileClockNowNs();
  return startWatch(folderWatches, std::move(record), path, path, true, id);
}

bool folderWatchChanged(std::int32_t id) {
  FolderWatch* watch = folderWatches.existing(id);
  if (!watch) return false;
  if (watch->changed) return true;
  if (!watch->takeNotification()) return false;
  watch->changed = true;
  return true;
}

std::vector<std::string> folderWatchChanges(std::int32_t id) {
  std::vector<std::string> found;
  FolderWatch* watch = folderWatches.existing(id);
  // Empty until a change has been latched, even if files are newer than the reference.
  if (!watch || !watch->changed) return found;
  collectChanges(watch->path, watch->reference, kScanFolderLevels, found);
  return found;
}

void folderWatchReset(std::int32_t id) {
  FolderWatch* watch = folderWatches.existing(id);
  if (!watch) return;
  watch->notified.store(0);
  watch->changed = false;
  // Files written before this reset are no longer listed.
  watch->reference = platform::fileClockNowNs();
}

int folderWatchStop(std::int32_t id) { return folderWatches.stop(id); }

void destroyWatchTables() {
  // Deleting each record stops its watcher thread.
  fileWatches.destroy();
  folderWatches.destroy();
}

}  // namespace gv
