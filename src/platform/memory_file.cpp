/*
 * Copies bytes into an anonymous memory file and names it through /proc/self/fd. The name stays
 * valid while the object holds the descriptor; a move hands the descriptor over, and destruction
 * closes it.
 */
#include "platform/memory_file.h"

#include <sys/mman.h>
#include <unistd.h>

namespace gv::platform {

std::optional<MemoryFile> MemoryFile::create(const std::uint8_t* data, std::size_t size, const char* label) {
  int descriptor = memfd_create(label, MFD_CLOEXEC);
  if (descriptor < 0) return std::nullopt;
  // Made before writing so that every early return below closes the descriptor through the
  // destructor.
  MemoryFile file(descriptor);
  std::size_t written = 0;
  while (written < size) {
    ssize_t n = write(descriptor, data + written, size - written);
    // A write of nothing or an error abandons the copy.
    if (n <= 0) return std::nullopt;
    written += static_cast<std::size_t>(n);
  }
  return file;
}

MemoryFile::MemoryFile(int descriptor)
    : descriptor_(descriptor), path_("/proc/self/fd/" + std::to_string(descriptor)) {}

MemoryFile::MemoryFile(MemoryFile&& other) noexcept : descriptor_(other.descriptor_), path_(std::move(other.path_)) {
  other.descriptor_ = -1;
}

MemoryFile::~MemoryFile() {
  if (descriptor_ >= 0) close(descriptor_);
}

}  // namespace gv::platform
