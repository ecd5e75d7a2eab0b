#pragma once
// Bytes in memory behind a file name, for libraries that read only named files. The file
// lives in memory (no disk, nothing left behind) as long as the object.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace gv::platform {

class MemoryFile {
 public:
  // A file holding a copy of the bytes, or nothing when the system refuses one.
  static std::optional<MemoryFile> create(const std::uint8_t* data, std::size_t size, const char* label);
  MemoryFile(MemoryFile&& other) noexcept;
  MemoryFile& operator=(MemoryFile&&) = delete;
  MemoryFile(const MemoryFile&) = delete;
  ~MemoryFile();

  // A name that opens the file for reading in this process.
  const std::string& path() const { return path_; }

 private:
  explicit MemoryFile(int descriptor);
  int descriptor_;
  std::string path_;
};

}  // namespace gv::platform
