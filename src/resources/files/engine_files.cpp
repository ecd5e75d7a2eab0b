// The engine back end: files come from Irrlicht's file system, which also sees mounted
// archives.
#include "resources/files/backends.h"

#include <irrlicht.h>
#include <limits>

namespace gv::engine_files {
namespace {

class EngineStream final : public FileStream {
 public:
  explicit EngineStream(irr::io::IReadFile* file) : file_(file) {}
  ~EngineStream() override { file_->drop(); }
  int seek(long offset, int origin) override {
    long target = offset;
    if (origin == 1) target += file_->getPos();
    else if (origin == 2) target += file_->getSize();
    else if (origin != 0) return -1;
    if (target < 0 || target > file_->getSize()) return -1;
    return file_->seek(target, false) ? 0 : -1;
  }
  std::size_t read(void* buffer, std::size_t size, std::size_t count) override {
    if (size == 0 || count == 0 || count > std::numeric_limits<irr::u32>::max() / size) return 0;
    irr::s32 bytes = file_->read(buffer, static_cast<irr::u32>(size * count));
    return bytes > 0 ? static_cast<std::size_t>(bytes) / size : 0;
  }
  int getc() override {
    unsigned char byte;
    return file_->read(&byte, 1) == 1 ? byte : -1;
  }
  char* gets(char* buffer, int capacity) override {
    if (capacity <= 0) return nullptr;
    int length = 0;
    while (length < capacity - 1) {
      int c = getc();
      if (c < 0) break;
      buffer[length++] = static_cast<char>(c);
      if (c == '\n') break;
    }
    if (length == 0) return nullptr;
    buffer[length] = '\0';
    return buffer;
  }
  long tell() override { return file_->getPos(); }

 private:
  irr::io::IReadFile* file_;
};

std::string text(const irr::io::path& path) { return path.c_str(); }

}  // namespace

// An archive finds its files by their full names inside it, whatever the current folder: a
// relative name is looked up as it is, then under the current folder (which, with an archive
// mounted, is a folder inside the archive). Empty when no archive holds it.
std::string archiveName(irr::io::IFileSystem& fs, const std::string& path) {
  if (!isArchiveMounted() || path.empty() || path.front() == '/') return "";
  auto inAnArchive = [&fs](const std::string& name) {
    for (irr::u32 i = 0; i < fs.getFileArchiveCount(); ++i)
      if (fs.getFileArchive(i)->getFileList()->findFile(name.c_str()) != -1) return true;
    return false;
  };
  if (inAnArchive(path)) return path;
  irr::io::path joined = fs.getWorkingDirectory() + path.c_str();
  std::string name = text(fs.flattenFilename(joined, ""));  // "./a/../b" gives "b/"
  if (!name.empty() && name.back() == '/') name.pop_back();
  return inAnArchive(name) ? name : "";
}

FileSystemHooks hooksFor(irr::io::IFileSystem* fs) {
  FileSystemHooks hooks;
  hooks.open.open = [fs](const std::string& path, const char*) -> FileStreamPtr {
    irr::io::IReadFile* file = fs->createAndOpenFile(path.c_str());
    if (!file) {
      const std::string inArchive = archiveName(*fs, path);
      if (!inArchive.empty() && inArchive != path) file = fs->createAndOpenFile(inArchive.c_str());
    }
    if (!file) return nullptr;
    return std::make_unique<EngineStream>(file);
  };
  hooks.directory.set = [fs](const std::string& path) { return fs->changeWorkingDirectoryTo(path.c_str()); };
  hooks.directory.enter = hooks.directory.set;
  hooks.directory.get = [fs]() { return text(fs->getWorkingDirectory()); };
  hooks.path.directoryPart = [fs](const std::string& path) { return text(fs->getFileDir(path.c_str())); };
  hooks.path.fileName = [fs](const std::string& path, bool keepExtension) {
    return text(fs->getFileBasename(path.c_str(), keepExtension));
  };
  hooks.path.absolutePath = [fs](const std::string& path) { return engineAbsolutePath(*fs, path); };
  return hooks;
}

}  // namespace gv::engine_files

namespace gv {

std::string engineAbsolutePath(irr::io::IFileSystem& fileSystem, const std::string& path) {
  std::string absolute = fileSystem.getAbsolutePath(path.c_str()).c_str();
  // Opened again by the absolute name, an archive's file would not be found.
  if (fileSystem.existFile(absolute.c_str())) return absolute;
  const std::string inArchive = engine_files::archiveName(fileSystem, path);
  return inArchive.empty() ? absolute : inArchive;
}

}  // namespace gv
