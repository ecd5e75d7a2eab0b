#include "renderer/texture_manager.h"

#include "renderer/image_loader_hdr.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>

#include "core/config.h"
#include "core/log.h"
#include "effects/runtime/curl_noise.h"
#include "engine/dds_volume.h"
#include "engine/gl_textures.h"
#include "renderer/render_services.h"

namespace gv {
namespace {

using irr::core::dimension2d;
using irr::video::ECOLOR_FORMAT;
using irr::video::IImage;
using irr::video::ITexture;
using irr::video::SColor;

constexpr const char* kRandRot = "RandRot";
constexpr const char* kRandVec = "RandVec";
constexpr const char* kCurlNoise = "CurlNoise3D";
constexpr const char* kNoiseVolume = "NoiseVolume.dds";
constexpr const char* kCubeSuffix = "_cube";

// The mip-map creation flag set for the life of the scope.
class ScopedMipMapCreation {
 public:
  ScopedMipMapCreation(irr::video::IVideoDriver* driver, bool on)
      : driver_(driver), previous_(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS)) {
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, on);
  }
  ~ScopedMipMapCreation() { driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, previous_); }
  ScopedMipMapCreation(const ScopedMipMapCreation&) = delete;
  ScopedMipMapCreation& operator=(const ScopedMipMapCreation&) = delete;

 private:
  irr::video::IVideoDriver* driver_;
  bool previous_;
};

// A 15-bit draw of the run-time library's generator.
u32 draw15() { return static_cast<u32>(std::rand()) & 0x7fff; }

u32 channel(f32 value) { return static_cast<u32>(std::floor(value * 255.f + 0.5f)) & 0xff; }

SColor colourOf(f32 r, f32 g, f32 b) { return SColor(255, channel(r), channel(g), channel(b)); }

// IEEE binary16 of a float, rounded to nearest even.
irr::u16 halfOf(f32 value) {
  u32 bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const u32 sign = (bits >> 16) & 0x8000;
  const u32 exponent = (bits >> 23) & 0xff;
  u32 mantissa = bits & 0x7fffff;
  if (exponent == 0xff) return static_cast<irr::u16>(sign | 0x7c00 | (mantissa ? 0x200 : 0));
  const int e = static_cast<int>(exponent) - 127 + 15;
  if (e >= 31) return static_cast<irr::u16>(sign | 0x7c00);
  if (e <= 0) {
    if (e < -10) return static_cast<irr::u16>(sign);
    mantissa |= 0x800000;
    const u32 shift = static_cast<u32>(14 - e);
    u32 half = mantissa >> shift;
    const u32 rest = mantissa & ((1u << shift) - 1), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (half & 1))) ++half;
    return static_cast<irr::u16>(sign | half);
  }
  u32 half = (static_cast<u32>(e) << 10) | (mantissa >> 13);
  const u32 rest = mantissa & 0x1fff;
  if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;  // may carry into the exponent: still right
  return static_cast<irr::u16>(sign | half);
}

bool hasExtension(const stringc& name, const char* extension) {
  const irr::s32 dot = name.findLast('.');
  if (dot < 0) return false;
  stringc tail = name.subString(static_cast<u32>(dot + 1), name.size());
  tail.make_lower();
  return tail == extension;
}

u32 totalVertexCount(irr::scene::IMesh* mesh) {
  u32 count = 0;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) count += mesh->getMeshBuffer(i)->getVertexCount();
  return count;
}

}  // namespace

bool gvVertexTextureLayout(u32 vertexCount, u32 width, bool withNormals, SGvVertexTextureLayout& layout) {
  layout.TexelsPerVertex = withNormals ? 2 : 1;
  layout.VerticesPerRow = width / layout.TexelsPerVertex;
  if (layout.VerticesPerRow == 0) return false;
  layout.Rows = (vertexCount + layout.VerticesPerRow - 1) / layout.VerticesPerRow;
  return true;
}

std::vector<f32> gvMeshVertexTexels(irr::scene::IMesh* mesh, u32 width, bool withNormals,
                                    const SGvVertexTextureLayout& layout) {
  std::vector<f32> texels(std::size_t(width) * layout.Rows * 4, 0.f);
  u32 k = 0;
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    for (u32 v = 0; v < buffer->getVertexCount(); ++v, ++k) {
      const std::size_t row = k / layout.VerticesPerRow;
      const std::size_t column = (k % layout.VerticesPerRow) * layout.TexelsPerVertex;
      f32* texel = &texels[(row * width + column) * 4];
      const irr::core::vector3df& position = buffer->getPosition(v);
      texel[0] = position.X, texel[1] = position.Y, texel[2] = position.Z;
      if (!withNormals) continue;
      const irr::core::vector3df& normal = buffer->getNormal(v);
      texel[4] = normal.X, texel[5] = normal.Y, texel[6] = normal.Z;
    }
  }
  return texels;
}

bool gvCurlNoiseVolume(const SGvCurlNoiseField& field, engine::SGvVolumeImage& volume) {
  const std::size_t cells = std::size_t(field.N) * field.N * field.N;
  if (field.N < 2 || field.Cells.size() != cells * 3) return false;
  volume.Width = volume.Height = volume.Depth = field.N;
  volume.Format = irr::video::ECF_A8R8G8B8;
  volume.Texels.resize(cells * 4);
  for (std::size_t cell = 0; cell < cells; ++cell) {
    const std::int8_t* curl = &field.Cells[cell * 3];
    std::uint8_t* bgra = &volume.Texels[cell * 4];
    // Biased by 128 so that a shader reads the curl as colour * 2 - 1.
    bgra[0] = static_cast<std::uint8_t>(curl[2] + 128);
    bgra[1] = static_cast<std::uint8_t>(curl[1] + 128);
    bgra[2] = static_cast<std::uint8_t>(curl[0] + 128);
    bgra[3] = 255;
  }
  return true;
}

CGvTextureManager::CGvTextureManager(irr::IrrlichtDevice* device, IGvVideoDriverExt* driverExt)
    : device_(device), driver_(device->getVideoDriver()), driverExt_(driverExt) {}

CGvTextureManager::~CGvTextureManager() {
  for (auto& entry : own_) entry.second->drop();
}

bool CGvTextureManager::cubeFaceFiles(const stringc& name, stringc faces[6]) {
  const irr::s32 dot = name.findLast('.');
  if (dot < 3 || static_cast<u32>(dot) + 1 >= name.size()) return false;
  if (name[dot - 1] != '0' && name[dot - 2] != '0') return false;
  const stringc base = name.subString(0, static_cast<u32>(dot - 2));
  const stringc extension = name.subString(static_cast<u32>(dot + 1), name.size());
  for (u32 face = 0; face < 6; ++face) faces[face] = base + "0" + stringc(face) + "." + extension;
  return true;
}

bool CGvTextureManager::facesExist(const stringc& name, stringc faces[6]) const {
  if (!cubeFaceFiles(name, faces)) return false;
  for (u32 face = 0; face < 6; ++face)
    if (!device_->getFileSystem()->existFile(faces[face])) return false;
  return true;
}

ITexture* CGvTextureManager::own(const stringc& name) const {
  const auto found = own_.find(name);
  return found == own_.end() ? nullptr : found->second;
}

ITexture* CGvTextureManager::loaded(const stringc& name) const {
  if (ITexture* texture = own(name)) return texture;
  if (ITexture* texture = driver_->findTexture(name)) return texture;
  return driver_->findTexture(device_->getFileSystem()->getAbsolutePath(name));
}

// Takes the new texture's reference; the texture is null or the engine's own.
ITexture* CGvTextureManager::keep(ITexture* texture) {
  if (!texture) return nullptr;
  const stringc name = texture->getName().getPath();
  auto [at, added] = own_.emplace(name, texture);
  if (!added) {
    at->second->drop();
    at->second = texture;
  }
  return texture;
}

bool CGvTextureManager::canMakeOwnTextures(const char* operation) const {
  if (driver_->getDriverType() == irr::video::EDT_OPENGL) return true;
  gvLog(GVLOG_ERROR, "CGvTextureManager::%s cube, volume and float textures are not available on this driver",
        operation);
  return false;
}

void CGvTextureManager::warnMipMode(ITexture* texture, bool mipMaps, const char* name) const {
  if (!texture || texture->hasMipMaps() == mipMaps) return;
  gvLog(GVLOG_WARN, "WARN: Cannot get MipMap mode %s for texture %s. Same texture is already created in the other mode",
        mipMaps ? "ENABLED" : "DISABLED", name);
}

ITexture* CGvTextureManager::getTexture2D(const char* name, bool mipMaps) {
  if (CGvImageLoaderHDR::isALoadableFileExtension(name)) return getTextureHDR(name);
  ITexture* texture = nullptr;
  {
    ScopedMipMapCreation creation(driver_, mipMaps);
    texture = driver_->getTexture(name);
  }
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::getTexture2D cannot load '%s'", name);
  warnMipMode(texture, mipMaps, name);
  return texture;
}

ITexture* CGvTextureManager::getTextureHDR(const char* name) {
  if (ITexture* existing = own(name)) return existing;
  if (!canMakeOwnTextures("getTexture2D")) return nullptr;
  irr::io::IReadFile* file = device_->getFileSystem()->createAndOpenFile(name);
  ITexture* texture = file ? keep(CGvImageLoaderHDR::loadTexture(file)) : nullptr;
  if (file) file->drop();
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::getTexture2D cannot load '%s'", name);
  return texture;
}

ITexture* CGvTextureManager::getTexture(const char* name, s32 samplerType) {
  if (samplerType == EPT_SAMPLER3D) return getTexture3D(name);
  if (samplerType == EPT_SAMPLERCUBE) return getTextureCube(name, true);
  return getTexture2D(name, true);
}

ITexture* CGvTextureManager::getTextureCube(const char* name, bool mipMaps) {
  const stringc cubeName = stringc(name) + kCubeSuffix;
  if (ITexture* existing = own(cubeName)) {
    warnMipMode(existing, mipMaps, name);
    return existing;
  }
  stringc faces[6];
  if (!cubeFaceFiles(name, faces)) {
    gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureCube '%s' names no cube faces (name00 to name05)", name);
    return nullptr;
  }
  for (const stringc& face : faces)
    if (!device_->getFileSystem()->existFile(face)) {
      gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureCube missing face '%s'", face.c_str());
      return nullptr;
    }
  if (!canMakeOwnTextures("getTextureCube")) return nullptr;
  IImage* images[6] = {};
  bool complete = true;
  for (u32 face = 0; face < 6 && complete; ++face) {
    images[face] = driver_->createImageFromFile(faces[face]);
    if (!images[face]) gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureCube cannot load face '%s'", faces[face].c_str());
    complete = images[face] != nullptr;
  }
  ITexture* cube = complete ? engine::CGvGLTexture::createCube(cubeName, images, mipMaps) : nullptr;
  if (complete && !cube)
    gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureCube the faces of '%s' are not six squares of one size and format",
          name);
  for (IImage* image : images)
    if (image) image->drop();
  return keep(cube);
}

ITexture* CGvTextureManager::getTextureAuto(const char* name, bool mipMaps) {
  stringc faces[6];
  if (facesExist(name, faces)) return getTextureCube(name, mipMaps);
  return getTexture2D(name, mipMaps);
}

ITexture* CGvTextureManager::getTextureFiltered(const char* name) {
  if (ITexture* existing = loaded(stringc(name) + "_filtered")) return existing;
  ITexture* source = loaded(name);
  const bool loadedHere = !source;
  if (!source) source = getTextureAuto(name, true);
  if (!source) return nullptr;
  ITexture* filtered = createFilteredTexture(source, (stringc(name) + "_filtered").c_str());
  if (loadedHere && source->getName().getPath().find(kCubeSuffix) < 0) removeTexture(source);
  return filtered;
}

ITexture* CGvTextureManager::createFilteredTexture(ITexture* source, const char* name) {
  if (!source || gvTextureType(source) == EGVTT_VOLUME) return nullptr;
  if (!services_) {
    gvLog(GVLOG_ERROR, "CGvTextureManager::createFilteredTexture '%s': no render services to filter with", name);
    return nullptr;
  }
  const bool cube = gvTextureType(source) == EGVTT_CUBE;
  ITexture* filtered = cube ? createTextureCubeManualMipMap(source->getSize().Width, source->getColorFormat(), name)
                            : createTexture2dManualMipMap(source->getSize(), source->getColorFormat(), name);
  if (!filtered) return nullptr;
  const bool filled = cube ? services_->renderReflectionMapFilteredCube(filtered, source, true)
                           : services_->renderReflectionMapFilteredLatLong(filtered, source, true);
  if (filled) return filtered;
  removeTexture(filtered);
  return nullptr;
}

ITexture* CGvTextureManager::getTextureR32F(const char* name) {
  IImage* image = driver_->createImageFromFile(name);
  if (!image) {
    gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureR32F cannot load '%s'", name);
    return nullptr;
  }
  const stringc floatName = stringc(name) + "_r32f";
  ITexture* texture = own(floatName);
  if (!texture && canMakeOwnTextures("getTextureR32F")) {
    const dimension2d<u32> size = image->getDimension();
    std::vector<f32> texels(std::size_t(size.Width) * size.Height);
    for (u32 y = 0; y < size.Height; ++y)
      for (u32 x = 0; x < size.Width; ++x) texels[std::size_t(y) * size.Width + x] = image->getPixel(x, y).getRed() / 255.f;
    texture = keep(engine::CGvGLTexture::create2D(floatName, size, irr::video::ECF_R32F, texels.data()));
    if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::getTextureR32F cannot create '%s'", floatName.c_str());
  }
  image->drop();
  return texture;
}

ITexture* CGvTextureManager::getTexture3D(const char* name) {
  if (ITexture* existing = own(name))
    if (gvTextureType(existing) == EGVTT_VOLUME) return existing;
  if (!canMakeOwnTextures("getTexture3D")) return nullptr;
  engine::SGvVolumeImage volume;
  if (hasExtension(name, "dds")) {
    irr::io::IReadFile* file = device_->getFileSystem()->createAndOpenFile(name);
    std::vector<std::uint8_t> bytes(file ? static_cast<std::size_t>(std::max<long>(file->getSize(), 0)) : 0);
    const bool read = file && file->read(bytes.data(), static_cast<u32>(bytes.size())) == static_cast<irr::s32>(bytes.size());
    if (file) file->drop();
    std::string why = "cannot read the file";
    if (!read || !engine::readDdsVolume(bytes.data(), bytes.size(), volume, why)) {
      gvLog(GVLOG_ERROR, "Fail to create 3D tex for '%s': %s", name, why.c_str());
      return nullptr;
    }
  } else {
    IImage* image = driver_->createImageFromFile(name);
    if (!image) {
      gvLog(GVLOG_ERROR, "Fail to create 3D tex for '%s'", name);
      return nullptr;
    }
    const dimension2d<u32> size = image->getDimension();
    const u32 n = size.Height;
    if (image->getColorFormat() != irr::video::ECF_R8G8B8) {
      gvLog(GVLOG_ERROR, "Fail to create 3D tex for '%s': convertion 2D->3D requires R8G8B8 format", name);
    } else if (n == 0 || n > engine::kMaxVolumeEdge || size.Width != n * n) {
      gvLog(GVLOG_ERROR, "Fail to create 3D tex for '%s': 2D image Width != Height x Height", name);
    } else {
      volume.Width = volume.Height = volume.Depth = n;
      volume.Texels.resize(std::size_t(n) * n * n * 4);
      for (u32 z = 0; z < n; ++z)
        for (u32 y = 0; y < n; ++y)
          for (u32 x = 0; x < n; ++x) {
            const u32 colour = image->getPixel(z * n + x, y).color | 0xff000000u;
            std::memcpy(&volume.Texels[((std::size_t(z) * n + y) * n + x) * 4], &colour, 4);
          }
    }
    image->drop();
    if (volume.Texels.empty()) return nullptr;
  }
  ITexture* texture = keep(engine::CGvGLTexture::createVolume(name, volume));
  if (!texture) gvLog(GVLOG_ERROR, "Fail to create 3D tex for '%s'", name);
  return texture;
}

ITexture* CGvTextureManager::createTextureCubeManualMipMap(u32 size, ECOLOR_FORMAT format, const char* name) {
  ITexture* texture = canMakeOwnTextures("createTextureCubeManualMipMap")
                          ? engine::CGvGLTexture::createEmpty(name, EGVTT_CUBE, {size, size}, format, true)
                          : nullptr;
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::createTextureCubeManualMipMap Failed to create texture");
  return keep(texture);
}

ITexture* CGvTextureManager::createTexture2dManualMipMap(dimension2d<u32> size, ECOLOR_FORMAT format,
                                                         const char* name) {
  ITexture* texture = canMakeOwnTextures("createTexture2dManualMipMap")
                          ? engine::CGvGLTexture::createEmpty(name, EGVTT_2D, size, format, true)
                          : nullptr;
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::createTexture2dManualMipMap Failed to create texture");
  return keep(texture);
}

void CGvTextureManager::clearTexture(ITexture* texture) {
  switch (gvTextureType(texture)) {
    case EGVTT_CUBE: clearTextureCube(texture); break;
    case EGVTT_2D: clearTexture2D(texture); break;
    default: gvLog(GVLOG_ERROR, "CGvTextureManager::clearTexture unsupported type");
  }
}

bool CGvTextureManager::clearTexture2D(ITexture* texture) {
  const u32 levels = std::max(driverExt_->getMipLevelCount(texture), 1u);
  for (u32 mip = 0; mip < levels; ++mip) {
    SGvLockRecord record;
    SGvTextureLock* lock = driverExt_->lockTexture2D(texture, EGV_LOCK_READ_WRITE, mip, record);
    if (!lock) {
      gvLog(GVLOG_ERROR, "CGvTextureManager::clearTexture2D Failed to lock mip=%d", static_cast<int>(mip));
      return false;
    }
    std::memset(record.Bits, 0, std::size_t(record.Pitch) * record.Height);
    driverExt_->unlock(lock);
  }
  return true;
}

bool CGvTextureManager::clearTextureCube(ITexture* texture) {
  const u32 levels = std::max(driverExt_->getMipLevelCount(texture), 1u);
  for (u32 mip = 0; mip < levels; ++mip)
    for (u32 face = 0; face < 6; ++face) {
      SGvLockRecord record;
      SGvTextureLock* lock = driverExt_->lockTextureCube(texture, EGV_LOCK_READ_WRITE, mip, face, record);
      if (!lock) {
        gvLog(GVLOG_ERROR, "CGvTextureManager::clearTextureCube Failed to lock mip=%d face=%d", static_cast<int>(mip),
              static_cast<int>(face));
        return false;
      }
      std::memset(record.Bits, 0, std::size_t(record.Pitch) * record.Height);
      driverExt_->unlock(lock);
    }
  return true;
}

ITexture* CGvTextureManager::addNoiseTexture(const char* name, IImage* image) {
  ITexture* texture = nullptr;
  {
    ScopedMipMapCreation creation(driver_, false);
    texture = driver_->addTexture(name, image);
  }
  image->drop();
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager: cannot create the texture '%s'", name);
  return texture;
}

ITexture* CGvTextureManager::getRandRotTexture() {
  if (ITexture* existing = driver_->findTexture(kRandRot)) return existing;
  IImage* image = driver_->createImage(irr::video::ECF_A8R8G8B8, {64, 64});
  std::srand(0);
  for (u32 x = 0; x < 64; ++x)
    for (u32 y = 0; y < 64; ++y) {
      const f32 angle = static_cast<f32>(draw15()) * 6.2831855f / 32767.f;
      // Cosine and sine kept in [0, 1]; shaders read them back as value × 2 − 1.
      image->setPixel(x, y, colourOf(0.5f * std::cos(angle) + 0.5f, 0.5f * std::sin(angle) + 0.5f, 0.f));
    }
  return addNoiseTexture(kRandRot, image);
}

ITexture* CGvTextureManager::getRandVecTexture() {
  if (ITexture* existing = driver_->findTexture(kRandVec)) return existing;
  IImage* image = driver_->createImage(irr::video::ECF_A8R8G8B8, {512, 512});
  std::srand(0);
  for (u32 x = 0; x < 512; ++x)
    for (u32 y = 0; y < 512; ++y) {
      f32 a, b, c;
      do {
        a = static_cast<f32>(draw15()) / 32767.f;
        b = static_cast<f32>(draw15()) / 32767.f;
        c = static_cast<f32>(draw15()) / 32767.f;
      } while (a * a + b * b + c * c > 1.f);
      image->setPixel(x, y, colourOf(a, b, c));
    }
  return addNoiseTexture(kRandVec, image);
}

ITexture* CGvTextureManager::getCurlNoiseTexture() {
  if (ITexture* existing = own(kCurlNoise))
    if (gvTextureType(existing) == EGVTT_VOLUME) return existing;
  engine::SGvVolumeImage volume;
  if (!gvCurlNoiseVolume(gvCurlNoise(), volume)) {
    gvLog(GVLOG_ERROR, "Failed to get Curl noise image");
    return nullptr;
  }
  if (!canMakeOwnTextures("getCurlNoiseTexture")) return nullptr;
  ITexture* texture = keep(engine::CGvGLTexture::createVolume(kCurlNoise, volume));
  if (!texture) gvLog(GVLOG_ERROR, "Failed to create Curl noise texture");
  return texture;
}

ITexture* CGvTextureManager::findTexture(const char* name) {
  if (!name || !*name) return nullptr;
  if (ITexture* texture = loaded(name)) return texture;
  if (std::strcmp(name, kRandRot) == 0) return getRandRotTexture();
  if (std::strcmp(name, kRandVec) == 0) return getRandVecTexture();
  if (std::strcmp(name, kCurlNoise) == 0) return getCurlNoiseTexture();
  if (std::strcmp(name, kNoiseVolume) == 0) return noiseVolume();
  return nullptr;
}

// The noise volume shipped with the engine data, where there is one: in the current folder or
// the texture folder.
ITexture* CGvTextureManager::noiseVolume() {
  const stringc inTextures = stringc(config::kTextureDirectory) + "/" + kNoiseVolume;
  for (const stringc& path : {stringc(kNoiseVolume), inTextures})
    if (device_->getFileSystem()->existFile(path)) return getTexture3D(path.c_str());
  return nullptr;
}

ITexture* CGvTextureManager::getRenderTarget(dimension2d<u32> size, ECOLOR_FORMAT format) {
  const auto key = std::make_tuple(size.Width, size.Height, static_cast<int>(format));
  const auto at = std::lower_bound(renderTargets_.begin(), renderTargets_.end(), key,
                                   [](const SRenderTarget& entry, const decltype(key)& wanted) {
                                     return std::make_tuple(entry.Width, entry.Height, static_cast<int>(entry.Format)) <
                                            wanted;
                                   });
  if (at != renderTargets_.end() && at->Width == size.Width && at->Height == size.Height && at->Format == format)
    return at->Texture;
  ITexture* target = nullptr;
  {
    ScopedMipMapCreation creation(driver_, false);
    target = driver_->addRenderTargetTexture(size, "rt", format);
  }
  if (!target)
    gvLog(GVLOG_ERROR, "CGvTextureManager::getRenderTarget cannot create a %ux%u target of format %d", size.Width,
          size.Height, static_cast<int>(format));
  renderTargets_.insert(at, SRenderTarget{size.Width, size.Height, format, target});
  return target;
}

ITexture* CGvTextureManager::createMeshVertexTexture(irr::scene::IMesh* mesh, const char* name, bool fullFloat,
                                                     u32 width, bool withNormals) {
  if (loaded(name)) {
    gvLog(GVLOG_ERROR, "ERROR: Mesh vertex texture '%s' already exist", name);
    return nullptr;
  }
  SGvVertexTextureLayout layout;
  const u32 vertices = mesh ? totalVertexCount(mesh) : 0;
  if (!mesh || vertices == 0 || !gvVertexTextureLayout(vertices, width, withNormals, layout)) {
    gvLog(GVLOG_ERROR, "CGvTextureManager::createMeshVertexTexture '%s': no vertices or no room for one in %u texels",
          name, width);
    return nullptr;
  }
  if (!canMakeOwnTextures("createMeshVertexTexture")) return nullptr;
  const std::vector<f32> texels = gvMeshVertexTexels(mesh, width, withNormals, layout);
  ITexture* texture = nullptr;
  if (fullFloat) {
    texture = engine::CGvGLTexture::create2D(name, {width, layout.Rows}, irr::video::ECF_A32B32G32R32F, texels.data());
  } else {
    std::vector<irr::u16> halves(texels.size());
    std::transform(texels.begin(), texels.end(), halves.begin(), halfOf);
    texture = engine::CGvGLTexture::create2D(name, {width, layout.Rows}, irr::video::ECF_A16B16G16R16F, halves.data());
  }
  if (!texture) gvLog(GVLOG_ERROR, "CGvTextureManager::createMeshVertexTexture cannot create '%s'", name);
  return keep(texture);
}

void CGvTextureManager::removeTexture(ITexture* texture) {
  if (!texture) return;
  for (auto at = own_.begin(); at != own_.end(); ++at)
    if (at->second == texture) {
      texture->drop();
      own_.erase(at);
      return;
    }
  driver_->removeTexture(texture);
}

}  // namespace gv
