#include "effects/runtime/texture_resolver.h"

#include <cstring>

#include "core/log.h"

namespace gv {
namespace {

constexpr const char* kFilePrefix = "file://";

stringc withoutFilePrefix(const char* source) {
  const char* at = std::strstr(source, kFilePrefix);
  return at ? stringc(at + std::strlen(kFilePrefix)) : stringc(source);
}

bool isImageSampler(s32 type) {
  return type == EPT_SAMPLER1D || type == EPT_SAMPLER2D || type == EPT_SAMPLER3D ||
         type == EPT_SAMPLERCUBE;
}

}  // namespace

CGvEffectTextureResolver::CGvEffectTextureResolver(irr::IrrlichtDevice* device,
                                                   IGvNamedTextures* namedTextures)
    : device_(device), namedTextures_(namedTextures) {}

irr::video::ITexture* CGvEffectTextureResolver::resolveTexture(
    s32 type, const char* semantic, const char* source, const stringc& definitionDirectory,
    const Array<stringc>& textureDirectories, bool& error) {
  error = false;
  if (semantic && *semantic) {
    if (namedTextures_) return namedTextures_->findTexture(semantic);
    gvLog(GVLOG_DEBUG,
          "CGvEffectTextureResolver: no texture named '%s': named textures are not available in "
          "this build",
          semantic);
    return nullptr;
  }
  if (!source || !*source) return nullptr;
  const stringc fileName = withoutFilePrefix(source);
  if (fileName.empty()) return nullptr;
  const stringc path = locate(fileName, definitionDirectory, textureDirectories);
  if (path.empty()) {
    gvLog(GVLOG_ERROR, "CGvEffectTextureResolver: cannot find the image '%s'", fileName.c_str());
    error = true;
    return nullptr;
  }
  return loadImage(path, type, error);
}

stringc CGvEffectTextureResolver::locate(const stringc& fileName, const stringc& definitionDirectory,
                                         const Array<stringc>& textureDirectories) const {
  irr::io::IFileSystem* files = device_->getFileSystem();
  if (files->existFile(fileName)) return fileName;
  const stringc besideEffect = definitionDirectory + "/" + fileName;
  if (files->existFile(besideEffect)) return besideEffect;
  for (u32 i = 0; i < textureDirectories.size(); ++i) {
    const stringc candidate = textureDirectories[i] + "/" + fileName;
    if (files->existFile(candidate)) return candidate;
  }
  return stringc();
}

irr::video::ITexture* CGvEffectTextureResolver::loadImage(const stringc& path, s32 type, bool& error) {
  if (!isImageSampler(type)) {
    gvLog(GVLOG_ERROR, "CGvEffectTextureResolver: a %s parameter cannot take the image '%s'",
          parameterTypeName(type), path.c_str());
    error = true;
    return nullptr;
  }
  irr::video::ITexture* texture = nullptr;
  if (namedTextures_) {
    texture = namedTextures_->getTexture(path.c_str(), type);
  } else if (type == EPT_SAMPLER3D || type == EPT_SAMPLERCUBE) {
    gvLog(GVLOG_ERROR, "CGvEffectTextureResolver: %s images ('%s') are not available in this build",
          parameterTypeName(type), path.c_str());
  } else {
    texture = device_->getVideoDriver()->getTexture(path);
  }
  if (!texture) error = true;
  return texture;
}

}  // namespace gv
