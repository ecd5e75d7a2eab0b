#include "engine/gl_access.h"

#include <GL/gl.h>
#include <GL/glx.h>

namespace irr::video {
// Irrlicht's OpenGL texture, of which the engine needs only the name of the GL texture object.
// The library exports the accessor; OpenGL textures derive from ITexture alone.
class COpenGLTexture : public ITexture {
 public:
  GLuint getOpenGLTextureName() const;
};
}  // namespace irr::video

namespace gv::engine {

void* glProcAddress(const char* name) {
  return reinterpret_cast<void*>(glXGetProcAddress(reinterpret_cast<const GLubyte*>(name)));
}

unsigned glTextureName(irr::video::ITexture* texture) {
  if (!texture || texture->getDriverType() != irr::video::EDT_OPENGL) return 0;
  return static_cast<const irr::video::COpenGLTexture*>(texture)->getOpenGLTextureName();
}

void finishGl() {
  static void (*finish)() = nullptr;
  if (!finish) loadGl(finish, "glFinish");
  if (finish) finish();
}

}  // namespace gv::engine
