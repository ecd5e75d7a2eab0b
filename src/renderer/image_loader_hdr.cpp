#include "renderer/image_loader_hdr.h"

#include "core/log.h"
#include "engine/gl_textures.h"
#include "resources/image/hdr.h"

#include <vector>

namespace gv {
namespace {

bool readAll(irr::io::IReadFile* file, std::vector<std::uint8_t>& bytes) {
  const long size = file->getSize();
  if (size < 0 || !file->seek(0)) return false;
  bytes.resize(static_cast<std::size_t>(size));
  return size == 0 || file->read(bytes.data(), static_cast<irr::u32>(size)) == size;
}

}  // namespace

bool CGvImageLoaderHDR::isALoadableFileExtension(const irr::io::path& name) {
  irr::io::path lower = name;
  lower.make_lower();
  const irr::s32 dot = lower.findLast('.');
  if (dot < 0) return false;
  const irr::io::path extension = lower.subString(static_cast<irr::u32>(dot) + 1, lower.size());
  return extension == "hdr" || extension == "rgbe";
}

bool CGvImageLoaderHDR::isALoadableFileFormat(irr::io::IReadFile* file) {
  if (!file) return false;
  const long at = file->getPos();
  std::uint8_t head[10] = {};
  const bool read = file->seek(0) && file->read(head, sizeof head) == sizeof head;
  file->seek(at);
  return read && gvHdrHasSignature(head, sizeof head);
}

irr::video::ITexture* CGvImageLoaderHDR::loadTexture(irr::io::IReadFile* file) {
  if (!file) return nullptr;
  const irr::io::path& name = file->getFileName();
  std::vector<std::uint8_t> bytes;
  HdrImage image;
  if (!readAll(file, bytes)) {
    gvLog(GVLOG_WARN, "CGvImageLoaderHDR %s: failed read data", name.c_str());
    return nullptr;
  }
  if (!gvHdrDecode(bytes.data(), bytes.size(), name.c_str(), image)) return nullptr;
  irr::video::ITexture* texture = engine::CGvGLTexture::create2D(name, {image.width, image.height},
                                                                  irr::video::ECF_A16B16G16R16F, image.texels.data());
  if (!texture) gvLog(GVLOG_WARN, "CGvImageLoaderHDR %s: failed create image", name.c_str());
  return texture;
}

}  // namespace gv
