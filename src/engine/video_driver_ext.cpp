#include "engine/video_driver_ext.h"

#include "core/log.h"
#include "engine/gl_access.h"
#include "engine/gl_formats.h"
#include "engine/gl_textures.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <vector>

namespace gv {
namespace engine {

bool glBlendFactorOf(s32 code, unsigned& value) {
  static const GLenum kFactors[] = {GL_ZERO,       GL_ONE,           GL_DST_COLOR,          GL_ONE_MINUS_DST_COLOR,
                                    GL_SRC_COLOR,  GL_ONE_MINUS_SRC_COLOR, GL_SRC_ALPHA,   GL_ONE_MINUS_SRC_ALPHA,
                                    GL_DST_ALPHA,  GL_ONE_MINUS_DST_ALPHA, GL_SRC_ALPHA_SATURATE};
  if (code == kBlendFactorColour) return value = GL_CONSTANT_COLOR, true;
  if (code < 0 || code >= static_cast<s32>(sizeof kFactors / sizeof kFactors[0])) return false;
  return value = kFactors[code], true;
}

bool glBlendOperationOf(s32 code, unsigned& value) {
  switch (code) {
    case irr::video::EBO_ADD: return value = GL_FUNC_ADD, true;
    case irr::video::EBO_SUBTRACT: return value = GL_FUNC_SUBTRACT, true;
    case irr::video::EBO_REVSUBTRACT: return value = GL_FUNC_REVERSE_SUBTRACT, true;
    case irr::video::EBO_MIN:
    case irr::video::EBO_MIN_FACTOR:
    case irr::video::EBO_MIN_ALPHA: return value = GL_MIN, true;
    case irr::video::EBO_MAX:
    case irr::video::EBO_MAX_FACTOR:
    case irr::video::EBO_MAX_ALPHA: return value = GL_MAX, true;
    default: return false;
  }
}

bool glComparisonOf(s32 code, unsigned& value) {
  static const GLenum kComparisons[] = {GL_ALWAYS,  GL_LEQUAL,  GL_EQUAL,  GL_LESS, GL_NOTEQUAL,
                                        GL_GEQUAL,  GL_GREATER, GL_ALWAYS, GL_NEVER};
  if (code < 0 || code >= static_cast<s32>(sizeof kComparisons / sizeof kComparisons[0])) return false;
  return value = kComparisons[code], true;
}

bool glStencilOperationOf(s32 code, unsigned& value) {
  static const GLenum kOperations[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT, GL_INCR_WRAP,
                                       GL_DECR_WRAP};
  if (code < 1 || code > 8) return false;
  return value = kOperations[code - 1], true;
}

namespace {

struct SBlendFunctions {
  PFNGLBLENDFUNCSEPARATEPROC BlendFuncSeparate = nullptr;
  PFNGLBLENDEQUATIONSEPARATEPROC BlendEquationSeparate = nullptr;
  PFNGLBLENDCOLORPROC BlendColor = nullptr;
};

const SBlendFunctions& gl() {
  static const SBlendFunctions functions = [] {
    SBlendFunctions f;
    loadGl(f.BlendFuncSeparate, "glBlendFuncSeparate");
    loadGl(f.BlendEquationSeparate, "glBlendEquationSeparate");
    loadGl(f.BlendColor, "glBlendColor");
    return f;
  }();
  return functions;
}

// The states the extension keeps beyond Irrlicht's material: they last until changed here.
struct SRawStates {
  bool separateAlpha = false;
  GLenum alphaOperation = GL_FUNC_ADD;
  GLenum alphaSrc = GL_ONE;
  GLenum alphaDst = GL_ZERO;
  GLenum stencilFunc = GL_ALWAYS;
  GLint stencilRef = 0;
} raw;

GLenum currentEnum(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return static_cast<GLenum>(value);
}

void applyBlend() {
  if (!gl().BlendFuncSeparate || !gl().BlendEquationSeparate) return;
  const GLenum srcRgb = currentEnum(GL_BLEND_SRC_RGB), dstRgb = currentEnum(GL_BLEND_DST_RGB);
  const GLenum equationRgb = currentEnum(GL_BLEND_EQUATION_RGB);
  if (raw.separateAlpha) {
    gl().BlendFuncSeparate(srcRgb, dstRgb, raw.alphaSrc, raw.alphaDst);
    gl().BlendEquationSeparate(equationRgb, raw.alphaOperation);
  } else {
    gl().BlendFuncSeparate(srcRgb, dstRgb, srcRgb, dstRgb);
    gl().BlendEquationSeparate(equationRgb, equationRgb);
  }
}

void applyStencilFunc() { glStencilFunc(raw.stencilFunc, raw.stencilRef, ~0u); }

// Binds a texture on the active unit for the life of the scope, then puts back what Irrlicht
// had bound there (it caches the 2D binding per unit).
class ScopedTexture {
 public:
  ScopedTexture(GLenum target, GLuint name)
      : target_(target),
        previous_(static_cast<GLuint>(
            currentEnum(target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_BINDING_CUBE_MAP : GL_TEXTURE_BINDING_2D))) {
    glBindTexture(target, name);
  }
  ~ScopedTexture() { glBindTexture(target_, previous_); }
  ScopedTexture(const ScopedTexture&) = delete;
  ScopedTexture& operator=(const ScopedTexture&) = delete;

 private:
  GLenum target_;
  GLuint previous_;
};

// One pixel-store parameter set for the life of the scope.
class ScopedPixelStore {
 public:
  ScopedPixelStore(GLenum parameter, GLint value) : parameter_(parameter), previous_(0) {
    glGetIntegerv(parameter, &previous_);
    glPixelStorei(parameter, value);
  }
  ~ScopedPixelStore() { glPixelStorei(parameter_, previous_); }
  ScopedPixelStore(const ScopedPixelStore&) = delete;
  ScopedPixelStore& operator=(const ScopedPixelStore&) = delete;

 private:
  GLenum parameter_;
  GLint previous_;
};

}  // namespace

void reapplySeparateAlphaBlend() {
  if (raw.separateAlpha) applyBlend();
}

}  // namespace engine

// OpenGL keeps no CPU-visible surfaces: a lock reads the level into memory and a read-write
// lock writes it back when unlocked.
struct SGvTextureLock {
  GLuint name = 0;
  GLenum bindTarget = GL_TEXTURE_2D;  // what the texture is bound as
  GLenum imageTarget = GL_TEXTURE_2D;  // the 2D image locked: the texture's, or a cube face
  GLint level = 0;
  engine::SGvGLPixelFormat format;
  u32 width = 0;
  u32 height = 0;
  bool writeBack = false;
  std::vector<std::uint8_t> bytes;
};

namespace {

using engine::raw;

class CGvOpenGLVideoDriverExt final : public IGvVideoDriverExt {
 public:
  void setSeparateAlphaBlendEnable(bool enable) override {
    raw.separateAlpha = enable;
    engine::applyBlend();
  }
  void setSrcBlendAlpha(s32 factor) override {
    unsigned value = 0;
    if (!engine::glBlendFactorOf(factor, value)) return;
    raw.alphaSrc = value;
    engine::reapplySeparateAlphaBlend();
  }
  void setBlendAlpha(s32 operation, s32 srcFactor, s32 dstFactor) override {
    unsigned value = 0;
    if (engine::glBlendOperationOf(operation, value)) raw.alphaOperation = value;
    if (engine::glBlendFactorOf(srcFactor, value)) raw.alphaSrc = value;
    if (engine::glBlendFactorOf(dstFactor, value)) raw.alphaDst = value;
    engine::reapplySeparateAlphaBlend();
  }
  void setBlendFactor(irr::video::SColor colour) override {
    if (!engine::gl().BlendColor) return;
    const irr::video::SColorf c(colour);
    engine::gl().BlendColor(c.r, c.g, c.b, c.a);
  }
  void setDepthBias(f32 bias, f32 slopeScale) override {
    // GL counts the constant part in steps of the bound depth buffer's resolution.
    const f32 depthSteps = std::ldexp(1.0f, engine::currentEnum(GL_DEPTH_BITS));
    if (bias == 0 && slopeScale == 0) {
      glDisable(GL_POLYGON_OFFSET_FILL);
      glPolygonOffset(0, 0);
      return;
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(slopeScale, bias * depthSteps);
  }
  void setStencilEnable(bool enable) override {
    if (enable) glEnable(GL_STENCIL_TEST);
    else glDisable(GL_STENCIL_TEST);
    raw.stencilRef = enable ? 1 : 0;
    engine::applyStencilFunc();
  }
  void setStencilPass(s32 operation) override {
    unsigned value = 0;
    if (engine::glStencilOperationOf(operation, value)) glStencilOp(GL_KEEP, GL_KEEP, value);
  }
  void setStencilFunc(s32 comparison) override {
    unsigned value = 0;
    if (!engine::glComparisonOf(comparison, value)) return;
    raw.stencilFunc = value;
    engine::applyStencilFunc();
  }
  void clearStencil() override {
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
  }

  SGvTextureLock* lockTextureCube(irr::video::ITexture* texture, s32 mode, u32 mipLevel, u32 face,
                                  SGvLockRecord& record) override {
    engine::CGvGLTexture* cube = engine::engineTexture(texture);
    engine::SGvGLPixelFormat format;
    if (!cube || cube->type() != EGVTT_CUBE || face >= engine::kCubeFaceCount ||
        !engine::glPixelFormatOf(texture->getColorFormat(), format)) {
      gvLog(GVLOG_ERROR, "CGvD3D9VideoDriverExt::lockTexture only texture Cube supported");
      return nullptr;
    }
    return lockLevel(cube->glName(), GL_TEXTURE_CUBE_MAP, GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, format, mode,
                     mipLevel, record);
  }

  SGvTextureLock* lockTexture2D(irr::video::ITexture* texture, s32 mode, u32 mipLevel,
                                SGvLockRecord& record) override {
    const engine::CGvGLTexture* own = engine::engineTexture(texture);
    const GLuint name = own ? (own->type() == EGVTT_2D ? own->glName() : 0) : engine::glTextureName(texture);
    engine::SGvGLPixelFormat format;
    if (!name || !engine::glPixelFormatOf(texture->getColorFormat(), format)) {
      gvLog(GVLOG_ERROR, "CGvD3D9VideoDriverExt::lockTexture only texture 2D supported");
      return nullptr;
    }
    return lockLevel(name, GL_TEXTURE_2D, GL_TEXTURE_2D, format, mode, mipLevel, record);
  }

  void unlock(SGvTextureLock* lock) override {
    if (!lock) return;
    if (lock->writeBack) {
      engine::ScopedTexture bound(lock->bindTarget, lock->name);
      engine::ScopedPixelStore unpacked(GL_UNPACK_ALIGNMENT, 1);
      glTexSubImage2D(lock->imageTarget, lock->level, 0, 0, static_cast<GLsizei>(lock->width),
                      static_cast<GLsizei>(lock->height), lock->format.format, lock->format.type,
                      lock->bytes.data());
    }
    delete lock;
  }

  u32 getMipLevelCount(irr::video::ITexture* texture) override {
    if (const engine::CGvGLTexture* own = engine::engineTexture(texture)) return own->mipLevelCount();
    const GLuint name = engine::glTextureName(texture);
    if (!name) return 0;
    engine::ScopedTexture bound(GL_TEXTURE_2D, name);
    u32 levels = 0;
    for (GLint width = 1; levels < 16; ++levels) {
      glGetTexLevelParameteriv(GL_TEXTURE_2D, static_cast<GLint>(levels), GL_TEXTURE_WIDTH, &width);
      if (width <= 0) break;
    }
    return levels;
  }

  // OpenGL has no scene bracket: Irrlicht's beginScene and endScene are all there is.
  bool beginScene() override { return true; }
  bool endScene() override { return true; }

 private:
  // Reads one mip level of a 2D image of the texture into memory.
  static SGvTextureLock* lockLevel(GLuint name, GLenum bindTarget, GLenum imageTarget,
                                   const engine::SGvGLPixelFormat& format, s32 mode, u32 mipLevel,
                                   SGvLockRecord& record) {
    engine::ScopedTexture bound(bindTarget, name);
    GLint width = 0, height = 0;
    if (mipLevel <= 15) {
      glGetTexLevelParameteriv(imageTarget, static_cast<GLint>(mipLevel), GL_TEXTURE_WIDTH, &width);
      glGetTexLevelParameteriv(imageTarget, static_cast<GLint>(mipLevel), GL_TEXTURE_HEIGHT, &height);
    }
    if (width <= 0 || height <= 0) {
      gvLog(GVLOG_ERROR, "CGvD3D9VideoDriverExt::lockTexture Could not get surface level");
      return nullptr;
    }
    auto* lock = new SGvTextureLock;
    lock->name = name;
    lock->bindTarget = bindTarget;
    lock->imageTarget = imageTarget;
    lock->level = static_cast<GLint>(mipLevel);
    lock->format = format;
    lock->width = static_cast<u32>(width);
    lock->height = static_cast<u32>(height);
    lock->writeBack = mode != EGV_LOCK_READ_ONLY;
    lock->bytes.resize(static_cast<std::size_t>(lock->width) * lock->height * format.bytes);
    engine::ScopedPixelStore packed(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(imageTarget, lock->level, format.format, format.type, lock->bytes.data());
    record.Width = lock->width;
    record.Height = lock->height;
    record.Pitch = lock->width * format.bytes;
    record.Bits = lock->bytes.data();
    return lock;
  }
};

class CGvNullVideoDriverExt final : public IGvVideoDriverExt {
 public:
  void setSeparateAlphaBlendEnable(bool) override {}
  void setSrcBlendAlpha(s32) override {}
  void setBlendAlpha(s32, s32, s32) override {}
  void setBlendFactor(irr::video::SColor) override {}
  void setDepthBias(f32, f32) override {}
  void setStencilEnable(bool) override {}
  void setStencilPass(s32) override {}
  void setStencilFunc(s32) override {}
  void clearStencil() override {}
  SGvTextureLock* lockTextureCube(irr::video::ITexture*, s32, u32, u32, SGvLockRecord&) override { return nullptr; }
  SGvTextureLock* lockTexture2D(irr::video::ITexture*, s32, u32, SGvLockRecord&) override { return nullptr; }
  void unlock(SGvTextureLock*) override {}
  u32 getMipLevelCount(irr::video::ITexture*) override { return 0; }
  bool beginScene() override { return false; }
  bool endScene() override { return false; }
};

}  // namespace

std::unique_ptr<IGvVideoDriverExt> createVideoDriverExt(irr::video::IVideoDriver* driver) {
  if (driver && driver->getDriverType() == irr::video::EDT_OPENGL)
    return std::make_unique<CGvOpenGLVideoDriverExt>();
  return std::make_unique<CGvNullVideoDriverExt>();
}

}  // namespace gv
