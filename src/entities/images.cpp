#include "entities/images.h"

#include "context/engine.h"
#include "core/log.h"
#include "resources/files/files.h"
#include "resources/image/picture_check.h"

namespace gv {
namespace {

// The table's payload.
struct SGvImageRecord {
  std::int32_t id = -1;
  irr::video::ITexture* texture = nullptr;  // the driver's cache holds it
};

IdTable& imageTable() { return *gvEngine().tables[EGV_IMAGES]; }

SGvImageRecord* record(std::int32_t id) { return imageTable().getAs<SGvImageRecord>(id); }

// A new record under the number, or null with "invalid Image ID" against `argument`.
SGvImageRecord* addRecord(std::int32_t id, std::int32_t argument) {
  deleteImage(id);
  auto* image = new SGvImageRecord;
  image->id = id;
  if (imageTable().add(id, image) != 0) {
    gvLogErrorId(argument, "invalid Image ID %d : %s", id, idTableLastError());
    delete image;
    return nullptr;
  }
  return image;
}

void dropRecord(std::int32_t id, SGvImageRecord* image) {
  imageTable().remove(id);
  delete image;
}

}  // namespace

bool pictureSafeToDecode(const std::string& file) {
  const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(file);
  if (!bytes) return true;
  const std::string why = gvPictureRefusal(file, bytes->data(), bytes->size());
  if (why.empty()) return true;
  gvLog(GVLOG_WARN, "%s: %s", file.c_str(), why.c_str());
  return false;
}

int loadImage(const std::string& file, std::int32_t id) {
  SGvImageRecord* image = addRecord(id, 2);
  if (!image) return -1;
  if (pictureSafeToDecode(file)) image->texture = gvEngine().driver->getTexture(file.c_str());
  if (!image->texture) {
    gvLogErrorId(1, "Failed to load image '%s'", file.c_str());
    dropRecord(id, image);
    return -1;
  }
  return 0;
}

int makeImage(std::int32_t width, std::int32_t height, std::int32_t id) {
  SGvImageRecord* image = addRecord(id, 3);
  if (!image) return -1;
  irr::video::IVideoDriver* driver = gvEngine().driver;
  if (width > 0 && height > 0) {
    const bool mipMaps = driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
    const std::string name = "gvRtImage" + std::to_string(id);
    image->texture = driver->addRenderTargetTexture(
        irr::core::dimension2du(static_cast<irr::u32>(width), static_cast<irr::u32>(height)), name.c_str(),
        irr::video::ECF_A8R8G8B8);
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
  }
  if (!image->texture) {
    gvLogErrorId(1, "Failed to make image");
    dropRecord(id, image);
    return -1;
  }
  return 0;
}

int deleteImage(std::int32_t id) {
  SGvImageRecord* image = record(id);
  if (!image) return -1;
  dropRecord(id, image);
  return 0;
}

bool imageExists(std::int32_t id) { return record(id) != nullptr; }

irr::video::ITexture* existingImage(std::int32_t id, std::int32_t argument) {
  SGvImageRecord* image = record(id);
  if (!image) gvLogErrorId(argument, "Image ID %d does not exist. %s", id, idTableLastError());
  return image ? image->texture : nullptr;
}

irr::video::ITexture* imageTexture(std::int32_t id) {
  SGvImageRecord* image = record(id);
  return image ? image->texture : nullptr;
}

std::int32_t imageWidth(std::int32_t id) {
  irr::video::ITexture* texture = existingImage(id);
  return texture ? static_cast<std::int32_t>(texture->getOriginalSize().Width) : 0;
}

std::int32_t imageHeight(std::int32_t id) {
  irr::video::ITexture* texture = existingImage(id);
  return texture ? static_cast<std::int32_t>(texture->getOriginalSize().Height) : 0;
}

int renderToImage(std::int32_t id, bool clear) {
  irr::video::ITexture* texture = existingImage(id);
  if (!texture) return -1;
  if (!texture->isRenderTarget()) {
    gvLogErrorId(1, "Image ID %d is not renderable", id);
    return -1;
  }
  return gvRenderToTexture(texture, clear) ? 0 : -1;
}

int createImageTable() { return 0; }

void destroyImageTable() {
  IdTable& table = imageTable();
  for (std::int32_t id = 0; id <= table.highestId(); ++id) deleteImage(id);
}

}  // namespace gv
