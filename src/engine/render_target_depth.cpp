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
  PFNGLFRAMEBUFFERTEXTURE2DPROC framebufferTexture2D = nullptr;
  PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC getFramebufferAttachmentParameteriv = nullptr;

  bool load() {
    loadGl(framebufferTexture2D, "glFramebufferTexture2D");
    loadGl(getFramebufferAttachmentParameteriv, "glGetFramebufferAttachmentParameteriv");
    loadGl(genRenderbuffers, "glGenRenderbuffers");
    loadGl(deleteRenderbuffers, "glDeleteRenderbuffers");
    loadGl(bindRenderbuffer, "glBindRenderbuffer");
    loadGl(renderbufferStorage, "glRenderbufferStorage");
    loadGl(framebufferRenderbuffer, "glFramebufferRenderbuffer");
    loadGl(checkFramebufferStatus, "glCheckFramebufferStatus");
    return genRenderbuffers && deleteRenderbuffers && bindRenderbuffer && renderbufferStorage &&
           framebufferRenderbuffer && checkFramebufferStatus && framebufferTexture2D &&
           getFramebufferAttachmentParameteriv;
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

// Binds the target's frame buffer object through Irrlicht, which keeps its name to itself;
// false when the target has none.
bool bindTargetFramebuffer(irr::video::IVideoDriver* driver, irr::video::ITexture* target) {
  if (!driver->setRenderTarget(target, false, false)) return false;
  GLint framebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
  return framebuffer != 0;
}

void queryAttachment(const FramebufferCalls& gl, GLenum attachment, int& type, int& name) {
  type = GL_NONE;
  name = 0;
  gl.getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
  if (type != GL_NONE)
    gl.getFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
}

void restoreAttachment(const FramebufferCalls& gl, GLenum attachment, int type, int name) {
  if (type == GL_TEXTURE)
    gl.framebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, static_cast<GLuint>(name), 0);
  else
    gl.framebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                               type == GL_RENDERBUFFER ? static_cast<GLuint>(name) : 0);
}

}  // namespace

bool OwnDepthBuffers::attach(irr::video::IVideoDriver* driver, irr::video::ITexture* target) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL || !target || !target->isRenderTarget())
    return false;
  const FramebufferCalls* gl = framebufferCalls();
  if (!gl) return false;
  bool attached = false;
  GLuint buffer = 0;
  if (bindTargetFramebuffer(driver, target)) {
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

SharedStencilBuffer::~SharedStencilBuffer() {
  if (buffer_)
    if (const FramebufferCalls* gl = framebufferCalls()) gl->deleteRenderbuffers(1, &buffer_);
}

bool SharedStencilBuffer::attach(irr::video::IVideoDriver* driver, irr::video::ITexture* const* targets,
                                 irr::u32 count) {
  detach(driver);
  const FramebufferCalls* gl = framebufferCalls();
  if (!gl || !driver || driver->getDriverType() != irr::video::EDT_OPENGL || count == 0 || !targets[0]) return false;
  const irr::core::dimension2du size = targets[0]->getSize();
  for (irr::u32 i = 0; i < count; ++i)
    if (!targets[i] || !targets[i]->isRenderTarget() || targets[i]->getSize() != size) return false;
  if (buffer_ && size_ != size) {
    gl->deleteRenderbuffers(1, &buffer_);
    buffer_ = 0;
  }
  if (!buffer_) {
    gl->genRenderbuffers(1, &buffer_);
    GLint previous = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &previous);
    gl->bindRenderbuffer(GL_RENDERBUFFER, buffer_);
    gl->renderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(size.Width),
                            static_cast<GLsizei>(size.Height));
    gl->bindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previous));
    size_ = size;
  }
  bool complete = true;
  for (irr::u32 i = 0; i < count && complete; ++i) {
    if (!bindTargetFramebuffer(driver, targets[i])) return detach(driver), false;
    SSaved saved{targets[i], 0, 0, 0, 0};
    queryAttachment(*gl, GL_DEPTH_ATTACHMENT, saved.DepthType, saved.DepthName);
    queryAttachment(*gl, GL_STENCIL_ATTACHMENT, saved.StencilType, saved.StencilName);
    saved_.push_back(saved);
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, buffer_);
    complete = gl->checkFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  if (!complete) detach(driver);
  return complete;
}

void SharedStencilBuffer::detach(irr::video::IVideoDriver* driver) {
  const FramebufferCalls* gl = framebufferCalls();
  for (const SSaved& saved : saved_) {
    if (!gl || !bindTargetFramebuffer(driver, saved.Target)) continue;
    gl->framebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    restoreAttachment(*gl, GL_DEPTH_ATTACHMENT, saved.DepthType, saved.DepthName);
    restoreAttachment(*gl, GL_STENCIL_ATTACHMENT, saved.StencilType, saved.StencilName);
  }
  saved_.clear();
}

}  // namespace gv::engine
