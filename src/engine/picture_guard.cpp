#include "engine/picture_guard.h"

#include "core/log.h"
#include "resources/image/picture_check.h"

#include <string>
#include <vector>

namespace gv::engine {
namespace {

class PictureGuard final : public irr::video::IImageLoader {
 public:
  explicit PictureGuard(irr::video::IVideoDriver* driver) : driver_(driver) {}

  // Every name: a damaged BMP is read by its signature whatever it is called.
  bool isALoadableFileExtension(const irr::io::path&) const override { return true; }
  bool isALoadableFileFormat(irr::io::IReadFile*) const override { return false; }

  // Null (the driver's loaders go on) for files they read safely; a stand-in otherwise.
  irr::video::IImage* loadImage(irr::io::IReadFile* file) const override {
    const long size = file->getSize();
    std::vector<irr::u8> bytes(size > 0 ? static_cast<std::size_t>(size) : 0);
    file->seek(0);
    const irr::s32 read = bytes.empty() ? 0 : file->read(bytes.data(), static_cast<irr::u32>(bytes.size()));
    file->seek(0);
    bytes.resize(read > 0 ? static_cast<std::size_t>(read) : 0);
    const std::string name = file->getFileName().c_str();
    const std::string why = gvPictureRefusal(name, bytes.data(), bytes.size());
    if (why.empty()) return nullptr;
    gvLog(GVLOG_WARN, "%s: %s", name.c_str(), why.c_str());
    irr::video::IImage* standIn = driver_->createImage(irr::video::ECF_A8R8G8B8, irr::core::dimension2du(1, 1));
    if (standIn) standIn->fill(irr::video::SColor(255, 0, 0, 0));
    return standIn;
  }

 private:
  irr::video::IVideoDriver* driver_;  // owns the guard
};

}  // namespace

void installPictureGuard(irr::video::IVideoDriver* driver) {
  auto* guard = new PictureGuard(driver);
  driver->addExternalImageLoader(guard);
  guard->drop();
}

}  // namespace gv::engine
