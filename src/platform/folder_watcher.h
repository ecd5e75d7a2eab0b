#pragma once
// Change notifications for a folder: a background thread waits on inotify and raises a flag
// byte that the main thread polls and clears. The thread decides nothing else.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

namespace gv::platform {

class FolderWatcher {
 public:
  // Starts watching `folder` (and, with `subfolders`, every folder below it, including those
  // created later). Files finished writing, renamed into place, created or removed raise
  // `flag` to 1. Null, with the system's reason, when the folder cannot be watched.
  static std::unique_ptr<FolderWatcher> start(const std::string& folder, bool subfolders,
                                              std::atomic<std::uint8_t>* flag, std::string& reason);
  // Stops the thread (waiting at most two seconds) and releases the notification.
  ~FolderWatcher();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Set once the watch has ended on its own (the folder was removed or renamed away); the
  // flag is raised with it so the owner looks. failureReason() is stable afterwards.
  bool failed() const { return failed_.load(std::memory_order_acquire); }
  const std::string& failureReason() const { return failureReason_; }
  const std::string& folder() const { return folder_; }

 private:
  struct Impl;
  explicit FolderWatcher(std::unique_ptr<Impl> impl, std::string folder);
  void run();
  void fail(const char* reason);

  std::unique_ptr<Impl> impl_;
  std::string folder_;
  std::atomic<bool> failed_{false};
  std::string failureReason_;
};

// Opens a file for reading unless another process has it open for writing (a save still in
// progress): retries every 5 ms for up to `timeoutMs`. The descriptor, or -1 on time-out.
// Where the system cannot tell (a file of another owner, a file system without leases), an
// open that succeeds is taken as it is.
int openFileWhenNotBeingWritten(const std::string& path, int timeoutMs);

// The current time as file modification times count it (nanoseconds since the epoch, at
// the coarse resolution the kernel stamps files with).
std::int64_t fileClockNowNs();

}  // namespace gv::platform
