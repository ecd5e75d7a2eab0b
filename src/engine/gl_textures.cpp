#include "engine/gl_textures.h"

#include "engine/gl_access.h"
#include "engine/gl_formats.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <unordered_set>

namespace gv {
namespace engine {
namespace {

using irr::u32;
using irr::core::dimension2d;
using irr::video::ECOLOR_FORMAT;
using irr::video::IImage;

struct STextureFunctions {
  PFNGLTEXIMAGE3DPROC TexImage3D = nullptr;
  PFNGLGENERATEMIPMAPPROC GenerateMipmap = nullptr;
};

const STextureFunctions& gl() {
  static const STextureFunctions functions = [] {
    STextureFunctions f;
    loadGl(f.TexImage3D, "glTexImage3D");
    loadGl(f.GenerateMipmap, "glGenerateMipmap");
    return f;
  }();
  return functions;
}

// The engine's textures alive now: how an ITexture is known to be one of ours without RTTI
// (Irrlicht's library has none to compare with).
std::unordered_set<const irr::video::ITexture*>& liveTextures() {
  static std::unordered_set<const irr::video::ITexture*> textures;
  return textures;
}

GLenum bindingOf(GLenum target) {
  switch (target) {
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_CUBE_MAP: return GL_TEXTURE_BINDING_CUBE_MAP;
    default: return GL_TEXTURE_BINDING_2D;
  }
}

// The 2D images of a level of a texture: the cube's six faces or the flat texture's one.
u32 imageCount(GLenum target) { return target == GL_TEXTURE_CUBE_MAP ? kCubeFaceCount : 1; }
GLenum imageTarget(GLenum target, u32 image) {
  return target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + image : GL_TEXTURE_2D;
}

// Binds a texture on the active unit for the life of the scope, then puts back what was there.
class ScopedBinding {
 public:
  ScopedBinding(GLenum target, GLuint name) : target_(target) {
    glGetIntegerv(bindingOf(target), &previous_);
    glBindTexture(target, name);
  }
  ~ScopedBinding() { glBindTexture(target_, static_cast<GLuint>(previous_)); }
  ScopedBinding(const ScopedBinding&) = delete;
  ScopedBinding& operator=(const ScopedBinding&) = delete;

 private:
  GLenum target_;
  GLint previous_ = 0;
};

u32 mipLevelsOf(dimension2d<u32> size) {
  u32 levels = 1;
  for (u32 edge = std::max(size.Width, size.Height); edge > 1; edge /= 2) ++levels;
  return levels;
}

void setSampling(GLenum target, bool mipMaps) {
  glTexParameteri(target, GL_TEXTURE_MIN_FILTER, mipMaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(target, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(target, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
}

// How an Irrlicht image's bytes go to GL: as the lock format, except that Irrlicht keeps
// R8G8B8 images in R, G, B byte order.
bool imageUploadFormat(ECOLOR_FORMAT format, SGvGLPixelFormat& out) {
  if (!glPixelFormatOf(format, out)) return false;
  if (format == irr::video::ECF_R8G8B8) out.format = GL_RGB;
  return true;
}

// So that a failure found after the calls below is theirs.
void clearGlErrors() {
  for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
  }
}

bool facesFit(IImage* const faces[kCubeFaceCount]) {
  for (u32 i = 0; i < kCubeFaceCount; ++i) {
    if (!faces[i]) return false;
    const dimension2d<u32> size = faces[i]->getDimension();
    if (size.Width == 0 || size.Width != size.Height || size != faces[0]->getDimension() ||
        faces[i]->getColorFormat() != faces[0]->getColorFormat())
      return false;
  }
  return true;
}

}  // namespace

bool glPixelFormatOf(ECOLOR_FORMAT colourFormat, SGvGLPixelFormat& out) {
  using namespace irr::video;
  switch (colourFormat) {
    case ECF_A1R5G5B5: out = {GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2}; return true;
    case ECF_R5G6B5: out = {GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2}; return true;
    case ECF_R8G8B8: out = {GL_RGB8, GL_BGR, GL_UNSIGNED_BYTE, 3}; return true;
    case ECF_A8R8G8B8: out = {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4}; return true;
    case ECF_R16F: out = {GL_R16F, GL_RED, GL_HALF_FLOAT, 2}; return true;
    case ECF_G16R16F: out = {GL_RG16F, GL_RG, GL_HALF_FLOAT, 4}; return true;
    case ECF_A16B16G16R16F: out = {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8}; return true;
    case ECF_R32F: out = {GL_R32F, GL_RED, GL_FLOAT, 4}; return true;
    case ECF_G32R32F: out = {GL_RG32F, GL_RG, GL_FLOAT, 8}; return true;
    case ECF_A32B32G32R32F: out = {GL_RGBA32F, GL_RGBA, GL_FLOAT, 16}; return true;
    default: return false;
  }
}

CGvGLTexture* engineTexture(const irr::video::ITexture* texture) {
  if (!texture || !liveTextures().count(texture)) return nullptr;
  return static_cast<CGvGLTexture*>(const_cast<irr::video::ITexture*>(texture));
}

irr::video::ITexture* irrlichtSlotTexture(irr::video::ITexture* texture) {
  return engineTexture(texture) ? nullptr : texture;
}

CGvGLTexture::CGvGLTexture(const irr::io::path& name, u32 type, dimension2d<u32> size, u32 depth,
                           ECOLOR_FORMAT format)
    : ITexture(name), type_(type), size_(size), depth_(depth), format_(format) {
  glGenTextures(1, &name_);
  liveTextures().insert(this);
}

CGvGLTexture::~CGvGLTexture() {
  liveTextures().erase(this);
  if (name_) glDeleteTextures(1, &name_);
}

unsigned CGvGLTexture::glTarget() const {
  switch (type_) {
    case EGVTT_VOLUME: return GL_TEXTURE_3D;
    case EGVTT_CUBE: return GL_TEXTURE_CUBE_MAP;
    default: return GL_TEXTURE_2D;
  }
}

u32 CGvGLTexture::getPitch() const {
  SGvGLPixelFormat format;
  return glPixelFormatOf(format_, format) ? size_.Width * format.bytes : 0;
}

void CGvGLTexture::regenerateMipMapLevels(void*) {
  if (levels_ <= 1 || !gl().GenerateMipmap) return;
  ScopedBinding bound(glTarget(), name_);
  gl().GenerateMipmap(glTarget());
}

CGvGLTexture* CGvGLTexture::createCube(const irr::io::path& name, IImage* const faces[kCubeFaceCount],
                                       bool mipMaps) {
  SGvGLPixelFormat format;
  if (!facesFit(faces) || !imageUploadFormat(faces[0]->getColorFormat(), format)) return nullptr;
  const u32 edge = faces[0]->getDimension().Width;
  if (mipMaps && !gl().GenerateMipmap) return nullptr;
  clearGlErrors();
  auto* cube = new CGvGLTexture(name, EGVTT_CUBE, {edge, edge}, 1, faces[0]->getColorFormat());
  ScopedBinding bound(GL_TEXTURE_CUBE_MAP, cube->name_);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  for (u32 face = 0; face < kCubeFaceCount; ++face)
    glTexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, 0, static_cast<GLint>(format.internalFormat),
                 static_cast<GLsizei>(edge), static_cast<GLsizei>(edge), 0, format.format, format.type,
                 faces[face]->lock());
  for (u32 face = 0; face < kCubeFaceCount; ++face) faces[face]->unlock();
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  setSampling(GL_TEXTURE_CUBE_MAP, mipMaps);
  if (mipMaps) {
    cube->levels_ = mipLevelsOf({edge, edge});
    gl().GenerateMipmap(GL_TEXTURE_CUBE_MAP);
  }
  if (glGetError() != GL_NO_ERROR) {
    cube->drop();
    return nullptr;
  }
  return cube;
}

CGvGLTexture* CGvGLTexture::createEmpty(const irr::io::path& name, u32 type, dimension2d<u32> size,
                                        ECOLOR_FORMAT colourFormat, bool mipMaps) {
  SGvGLPixelFormat format;
  const bool square = size.Width == size.Height;
  if ((type != EGVTT_2D && type != EGVTT_CUBE) || (type == EGVTT_CUBE && !square) || size.Width == 0 ||
      size.Height == 0 || size.Width > 16384 || size.Height > 16384 || !glPixelFormatOf(colourFormat, format))
    return nullptr;
  clearGlErrors();
  auto* texture = new CGvGLTexture(name, type, size, 1, colourFormat);
  texture->levels_ = mipMaps ? mipLevelsOf(size) : 1;
  const GLenum target = texture->glTarget();
  ScopedBinding bound(target, texture->name_);
  for (u32 level = 0; level < texture->levels_; ++level) {
    const GLsizei width = static_cast<GLsizei>(std::max(size.Width >> level, 1u));
    const GLsizei height = static_cast<GLsizei>(std::max(size.Height >> level, 1u));
    for (u32 image = 0; image < imageCount(target); ++image)
      glTexImage2D(imageTarget(target, image), static_cast<GLint>(level), static_cast<GLint>(format.internalFormat),
                   width, height, 0, format.format, format.type, nullptr);
  }
  glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(texture->levels_ - 1));
  setSampling(target, mipMaps);
  if (glGetError() != GL_NO_ERROR) {
    texture->drop();
    return nullptr;
  }
  return texture;
}

CGvGLTexture* CGvGLTexture::create2D(const irr::io::path& name, dimension2d<u32> size, ECOLOR_FORMAT colourFormat,
                                     const void* texels) {
  SGvGLPixelFormat format;
  if (!texels || size.Width == 0 || size.Height == 0 || size.Width > 16384 || size.Height > 16384 ||
      !glPixelFormatOf(colourFormat, format))
    return nullptr;
  clearGlErrors();
  auto* texture = new CGvGLTexture(name, EGVTT_2D, size, 1, colourFormat);
  ScopedBinding bound(GL_TEXTURE_2D, texture->name_);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(size.Width),
               static_cast<GLsizei>(size.Height), 0, format.format, format.type, texels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
  setSampling(GL_TEXTURE_2D, false);
  if (glGetError() != GL_NO_ERROR) {
    texture->drop();
    return nullptr;
  }
  return texture;
}

CGvGLTexture* CGvGLTexture::createVolume(const irr::io::path& name, const SGvVolumeImage& volume) {
  SGvGLPixelFormat format;
  const std::size_t texels = std::size_t(volume.Width) * volume.Height * volume.Depth;
  if (!gl().TexImage3D || texels == 0 || !glPixelFormatOf(volume.Format, format) ||
      volume.Texels.size() != texels * format.bytes)
    return nullptr;
  clearGlErrors();
  auto* texture =
      new CGvGLTexture(name, EGVTT_VOLUME, {volume.Width, volume.Height}, volume.Depth, volume.Format);
  ScopedBinding bound(GL_TEXTURE_3D, texture->name_);
  GLint alignment = 4;
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl().TexImage3D(GL_TEXTURE_3D, 0, static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(volume.Width),
                  static_cast<GLsizei>(volume.Height), static_cast<GLsizei>(volume.Depth), 0, format.format,
                  format.type, volume.Texels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, 0);
  setSampling(GL_TEXTURE_3D, false);
  if (glGetError() != GL_NO_ERROR) {
    texture->drop();
    return nullptr;
  }
  return texture;
}

}  // namespace engine

irr::u32 gvTextureType(const irr::video::ITexture* texture) {
  const engine::CGvGLTexture* own = engine::engineTexture(texture);
  return own ? own->type() : EGVTT_2D;
}

}  // namespace gv
