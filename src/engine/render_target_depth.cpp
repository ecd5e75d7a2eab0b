#include "engine/render_target_depth.h"

#include "engine/gl_access.h"

#include <GL/gl.h>
#include <GL/glext.h>

namespace gv::engine {
namespace {

struct FramebufferCalls {
  PFNGLGENRENDERBUFFERSPROC genRenderbuffers = nullptr;
  PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers = nullptr;
  PFNGLBINDRENDERBUFFERPROC bindRenderbuffer = nullptr;
  PFNGLRENDERBUFFERSTORAGEPROC renderbufferStorage = nullptr;
  PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer = nullptr;
  PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus = nullptr;

  bool load() {
    loadGl(genRenderbuffers, "glGenRenderbuffers");
    loadGl(deleteRenderbuffers, "glDeleteRenderbuffers");
    loadGl(bindRenderbuffer, "glBindRenderbuffer");
    loadGl(renderbufferStorage, "glRenderbufferStorage");
    loadGl(framebufferRenderbuffer, "glFramebufferRenderbuffer");
    loadGl(checkFramebufferStatus, "glCheckFramebufferStatus");
    return genRenderbuffers && deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
           framebufferRenderbuffer && checkFramebufferStatus;
  }
};

const FramebufferCalls* framebufferCalls() {
  static FramebufferCalls calls;
  static const bool loaded = calls.load();
  return loaded ? &calls : nullptr;
}

// The buffer goes onto the frame buffer object bound now; false when that leaves it incomplete.
bool attachToBoundFramebuffer(const FramebufferCalls& gl, GLuint buffer, const irr::core::dimension2du& size) {
  GLint previous = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
  gl.bindRenderbuffer(GL_RENDERBUFFER, buffer);
  gl.renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(size.Width),
                         static_cast<GLsizei>(size.Height));
  gl.bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
  gl.framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer);
  return gl.checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

}  // namespace

bool OwnDepthBuffers::attach(irr::video::IVideoDriver* driver, irr::video::ITexture* target) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL || !target || !target->isRenderTarget())
    return false;
  const FramebufferCalls* gl = framebufferCalls();
  if (!gl) return false;
  // Irrlicht binds the target's frame buffer object, whose name it keeps to itself.
  if (!driver->setRenderTarget(target, false, false)) return false;
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  bool attached = false;
  GLuint buffer = 0;
  if (framebuffer != 0) {
    gl->genRenderbuffers(1, &buffer);
    attached = attachToBoundFramebuffer(*gl, buffer, target->getSize());
  }
  driver->setRenderTarget(nullptr, false, false);
  if (!attached) {
    if (buffer) gl->deleteRenderbuffers(1, &buffer);
    return false;
  }
  buffers_.push_back(buffer);
  return true;
}

void OwnDepthBuffers::release() {
  if (buffers_.empty()) return;
  if (const FramebufferCalls* gl = framebufferCalls())
    gl->deleteRenderbuffers(static_cast<GLsizei>(buffers_.size()), buffers_.data());
  buffers_.clear();
}

}  // namespace gv::engine
