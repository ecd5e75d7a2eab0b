/*
 * Reads modification times with stat, following symbolic links; on failure both return false and
 * leave the output untouched.
 */
#include "platform/file_time.h"

#include <sys/stat.h>

namespace gv::platform {

bool fileModificationTime(const std::string& path, std::int64_t& seconds) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  seconds = static_cast<std::int64_t>(info.st_mtime);
  return true;
}

bool fileModificationTimeNs(const std::string& path, std::int64_t& nanoseconds) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return false;
  // Example: 12 s and 5 ns give 12000000005.
  nanoseconds = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
  return true;
}

}  // namespace gv::platform
