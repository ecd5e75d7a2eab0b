/*
 * Gives each watcher its own inotify instance and a thread that polls it alongside an eventfd used
 * to stop. start watches the folder tree, mapping each watch descriptor to its path, then launches
 * run. run reads batches of events, watches new subfolders, forgets descriptors the kernel
 * dropped, and raises the caller's flag on finished writes, renames into place and lost events.
 * The end of the root watch or an error in poll or read goes through fail, which also raises the
 * flag. The destructor signals the eventfd and joins the thread.
 */
#include "platform/folder_watcher.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace gv::platform {
namespace {

// Saves end in a close after writing or in a rename into place; new folders are watched as
// they appear (and looked into, since files may land before the watch does).
constexpr std::uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO;
// IN_ONLYDIR and IN_DONT_FOLLOW refuse a path that is not a real folder; the two SELF events
// report the root going away.
constexpr std::uint32_t kFolderEvents = kFileEvents | IN_CREATE | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_DONT_FOLLOW;

bool isFolder(const std::string& path, const dirent* entry) {
  // Some file systems leave d_type unknown; lstat then decides, so a symbolic link to a folder is
  // not followed.
  if (entry->d_type == DT_DIR) return true;
  if (entry->d_type != DT_UNKNOWN) return false;
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isDots(const char* name) { return std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0; }

}  // namespace

struct FolderWatcher::Impl {
  int inotify = -1;
  int stop = -1;
  int rootWatch = -1;
  bool subfolders = false;
  std::atomic<std::uint8_t>* flag = nullptr;
  // Changed only by start before the thread exists and by the thread afterwards, so it needs no
  // lock.
  std::unordered_map<int, std::string> folders;  // watch descriptor -> folder path
  std::thread thread;

  ~Impl() {
    if (inotify >= 0) ::close(inotify);
    if (stop >= 0) ::close(stop);
  }

  // Watches the folder and, with subfolders, every folder below it. The folder's watch
  // descriptor (-1 when it cannot be watched); `holdsFiles` tells whether any file lies below,
  // which a new folder may have received before its watch existed.
  int addTree(const std::string& path, bool& holdsFiles) {
    int watch = ::inotify_add_watch(inotify, path.c_str(), kFolderEvents);
    if (watch < 0) return -1;
    // Recorded before descending, so events from this folder can be mapped back even if a
    // subfolder fails.
    folders[watch] = path;
    if (!subfolders) return watch;
    DIR* dir = ::opendir(path.c_str());
    if (!dir) return watch;
    while (const dirent* entry = ::readdir(dir)) {
      if (isDots(entry->d_name)) continue;
      std::string child = path + "/" + entry->d_name;
      // A subfolder that cannot be watched is skipped; the rest of the tree is still added.
      if (isFolder(child, entry)) addTree(child, holdsFiles);
      else holdsFiles = true;
    }
    ::closedir(dir);
    return watch;
  }

  // The release store pairs with the acquire exchange in Watch::takeNotification.
  void raise() { flag->store(1, std::memory_order_release); }
};

FolderWatcher::FolderWatcher(std::unique_ptr<Impl> impl, std::string folder)
    : impl_(std::move(impl)), folder_(std::move(folder)) {}

std::unique_ptr<FolderWatcher> FolderWatcher::start(const std::string& folder, bool subfolders,
                                                    std::atomic<std::uint8_t>* flag,
                                                    std::string& reason) {
  auto impl = std::make_unique<Impl>();
  impl->subfolders = subfolders;
  impl->flag = flag;
  impl->inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  impl->stop = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  // Impl's destructor closes whichever of the two descriptors did open.
  if (impl->inotify < 0 || impl->stop < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  bool holdsFiles = false;
  impl->rootWatch = impl->addTree(folder, holdsFiles);
  if (impl->rootWatch < 0) {
    reason = std::strerror(errno);
    return nullptr;
  }
  std::unique_ptr<FolderWatcher> watcher(new FolderWatcher(std::move(impl), folder));
  // The thread starts only once the watcher object exists, since run works through it.
  watcher->impl_->thread = std::thread([w = watcher.get()] { w->run(); });
  return watcher;
}

FolderWatcher::~FolderWatcher() {
  std::uint64_t one = 1;
  // Any non-zero count makes the eventfd readable and wakes the thread's poll.
  if (::write(impl_->stop, &one, sizeof one) < 0) {
    // The descriptor is ours and a counter: writing it cannot fail short of a broken process.
  }
  // Joined in the body, before impl_ is destroyed, so the thread never uses a freed Impl.
  if (impl_->thread.joinable()) impl_->thread.join();
}

void FolderWatcher::fail(const char* reason) {
  failureReason_ = reason;
  // The reason is written before the release store, so a reader that sees failed() through its
  // acquire load also sees the reason.
  failed_.store(true, std::memory_order_release);
  impl_->raise();
}

void FolderWatcher::run() {
  // Aligned so each record can be read as an inotify_event in place.
  alignas(inotify_event) char buffer[16 * 1024];
  pollfd waits[2] = {{impl_->inotify, POLLIN, 0}, {impl_->stop, POLLIN, 0}};
  for (;;) {
    if (::poll(waits, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    // Stop wins even when events are pending.
    if (waits[1].revents) return;
    ssize_t length = ::read(impl_->inotify, buffer, sizeof buffer);
    if (length < 0) {
      // The descriptor does not block, so a wake-up with nothing to read is waited out again.
      if (errno == EAGAIN || errno == EINTR) continue;
      return fail(std::strerror(errno));
    }
    for (char* at = buffer; at < buffer + length;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      // Each record is the fixed header followed by len bytes of name.
      at += sizeof(inotify_event) + event->len;
      // Events were lost, so the owner is told to look again.
      if (event->mask & IN_Q_OVERFLOW) {
        impl_->raise();
        continue;
      }
      // IN_IGNORED on the root means the kernel dropped the watch, which ends it like a removal.
      if (event->wd == impl_->rootWatch && (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)))
        return fail("the folder was removed or moved away");
      auto folder = impl_->folders.find(event->wd);
      if (folder == impl_->folders.end()) continue;
      // The kernel dropped the watch of a removed subfolder; its descriptor is forgotten.
      if (event->mask & IN_IGNORED) {
        impl_->folders.erase(folder);
        continue;
      }
      // A new subfolder gets its own watches. The flag is raised only if files already lie in it,
      // since later saves arrive as events.
      if ((event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO))) {
        bool holdsFiles = false;
        if (impl_->subfolders) impl_->addTree(folder->second + "/" + event->name, holdsFiles);
        if (holdsFiles) impl_->raise();
        continue;
      }
      // IN_CREATE of a plain file does not raise; its save ends in IN_CLOSE_WRITE or IN_MOVED_TO.
      if (event->mask & kFileEvents) impl_->raise();
    }
  }
}

int openFileWhenNotBeingWritten(const std::string& path, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      // A read lease is refused (EAGAIN) exactly while someone holds the file open for writing.
      if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return fd;
      }
      // Any other refusal means the system cannot tell, so the open is kept as it is.
      if (errno != EAGAIN) return fd;
      ::close(fd);
    }
    // Checked after each attempt, so a timeout of 0 still tries once.
    if (Clock::now() >= deadline) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

std::int64_t fileClockNowNs() {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

}  // namespace gv::platform
