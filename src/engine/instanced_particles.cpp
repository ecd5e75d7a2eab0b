#include "engine/instanced_particles.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <vector>

#include "core/log.h"
#include "engine/gl_access.h"

namespace gv::engine {
namespace {

using irr::u16;
using irr::u32;

struct SInstancingFunctions {
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLGETATTRIBLOCATIONPROC GetAttribLocation = nullptr;
  PFNGLVERTEXATTRIBPOINTERPROC VertexAttribPointer = nullptr;
  PFNGLENABLEVERTEXATTRIBARRAYPROC EnableVertexAttribArray = nullptr;
  PFNGLDISABLEVERTEXATTRIBARRAYPROC DisableVertexAttribArray = nullptr;
  PFNGLVERTEXATTRIBDIVISORPROC VertexAttribDivisor = nullptr;
  PFNGLDRAWELEMENTSINSTANCEDPROC DrawElementsInstanced = nullptr;
  PFNGLGENVERTEXARRAYSPROC GenVertexArrays = nullptr;
  PFNGLDELETEVERTEXARRAYSPROC DeleteVertexArrays = nullptr;
  PFNGLBINDVERTEXARRAYPROC BindVertexArray = nullptr;

  bool complete() const {
    return GenBuffers && DeleteBuffers && BindBuffer && BufferData && GetAttribLocation && VertexAttribPointer &&
           EnableVertexAttribArray && DisableVertexAttribArray && VertexAttribDivisor && DrawElementsInstanced &&
           GenVertexArrays && DeleteVertexArrays && BindVertexArray;
  }
};

const SInstancingFunctions& gl() {
  static const SInstancingFunctions functions = [] {
    SInstancingFunctions f;
    loadGl(f.GenBuffers, "glGenBuffers");
    loadGl(f.DeleteBuffers, "glDeleteBuffers");
    loadGl(f.BindBuffer, "glBindBuffer");
    loadGl(f.BufferData, "glBufferData");
    loadGl(f.GetAttribLocation, "glGetAttribLocation");
    loadGl(f.VertexAttribPointer, "glVertexAttribPointer");
    loadGl(f.EnableVertexAttribArray, "glEnableVertexAttribArray");
    loadGl(f.DisableVertexAttribArray, "glDisableVertexAttribArray");
    loadGl(f.VertexAttribDivisor, "glVertexAttribDivisor");
    loadGl(f.DrawElementsInstanced, "glDrawElementsInstanced");
    loadGl(f.GenVertexArrays, "glGenVertexArrays");
    loadGl(f.DeleteVertexArrays, "glDeleteVertexArrays");
    loadGl(f.BindVertexArray, "glBindVertexArray");
    return f;
  }();
  return functions;
}

constexpr float kCorners[8] = {0, 0, 0, 1, 1, 1, 1, 0};
// Generic attribute slots every OpenGL 3 driver has.
constexpr GLuint kArraySlots = 16;
constexpr u16 kQuadIndices[6] = {0, 2, 1, 0, 3, 2};

// The buffer bindings Irrlicht expects back.
struct SSavedBindings {
  GLint ArrayBuffer = 0, ElementBuffer = 0;
  SSavedBindings() {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &ArrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &ElementBuffer);
  }
  ~SSavedBindings() {
    gl().BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(ArrayBuffer));
    gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(ElementBuffer));
  }
  SSavedBindings(const SSavedBindings&) = delete;
  SSavedBindings& operator=(const SSavedBindings&) = delete;
};

struct SSharedBuffers {
  int References = 0;
  // The draw's own vertex array object: its arrays, divisors and index buffer never touch the
  // default one Irrlicht draws with (changing that one, even when put back, stopped later
  // meshes from drawing on Mesa).
  GLuint Arrays = 0;
  GLuint Quad = 0, Indices = 0, Instances = 0;
  bool Failed = false;  // reported once; not retried while nodes hold the buffers
};

SSharedBuffers& shared() {
  static SSharedBuffers buffers;
  return buffers;
}

void releaseBuffers() {
  SSharedBuffers& b = shared();
  if (b.Arrays) {
    const GLuint names[3] = {b.Quad, b.Indices, b.Instances};
    gl().DeleteBuffers(3, names);
    gl().DeleteVertexArrays(1, &b.Arrays);
    gvLog(GVLOG_DEBUG, "CGvParticleSystemSceneNode: remove VertexBuffer");
  }
  b.Arrays = b.Quad = b.Indices = b.Instances = 0;
  b.Failed = false;
}

bool makeBuffers() {
  SSharedBuffers& b = shared();
  if (b.Arrays) return true;
  if (b.Failed) return false;
  if (!gl().complete()) {
    gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode Error : %s", "OpenGL instancing entry points");
    gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode: Failed to allocate the vertex buffers");
    b.Failed = true;
    return false;
  }
  gvLog(GVLOG_DEBUG, "CGvParticleSystemSceneNode: Allocate VertexBuffer for Particles");
  // An error another part of the frame left pending is not this allocation's: take it off the
  // queue first, or the check below would refuse buffers that were made.
  while (glGetError() != GL_NO_ERROR) {
  }
  GLuint names[3] = {};
  gl().GenBuffers(3, names);
  b.Quad = names[0], b.Indices = names[1], b.Instances = names[2];
  gl().GenVertexArrays(1, &b.Arrays);
  SSavedBindings saved;
  gl().BindVertexArray(b.Arrays);
  // The corners, per vertex, as the position: programs that read POSITION keep generic
  // attribute 0 (which the compatibility profile gives the position) off the particles, and
  // attribute 0 must not step per instance.
  gl().BindBuffer(GL_ARRAY_BUFFER, b.Quad);
  gl().BufferData(GL_ARRAY_BUFFER, sizeof kCorners, kCorners, GL_STATIC_DRAW);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Indices);
  gl().BufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof kQuadIndices, kQuadIndices, GL_STATIC_DRAW);
  gl().BindBuffer(GL_ARRAY_BUFFER, b.Instances);
  gl().BufferData(GL_ARRAY_BUFFER, kMaxParticleInstances * kInstanceFloats * sizeof(float), nullptr, GL_STREAM_DRAW);
  gl().BindVertexArray(0);
  if (glGetError() != GL_NO_ERROR) {
    gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode Error : %s", "BufferData");
    gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode: Failed to allocate the vertex buffers");
    releaseBuffers();
    b.Failed = true;
    return false;
  }
  return true;
}

// Irrlicht applies a material (program, constants, textures, blending) only when it draws:
// one triangle of one point three times (the same vertex number too, which particle programs
// read) applies it and covers no pixel.
void applyMaterial(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material) {
  driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
  driver->setMaterial(material);
  const irr::video::S3DVertex point[3];
  const u16 indices[3] = {0, 0, 0};
  driver->drawVertexPrimitiveList(point, 3, indices, 1, irr::video::EVT_STANDARD, irr::scene::EPT_TRIANGLES,
                                  irr::video::EIT_16BIT);
}


}  // namespace

void grabParticleBuffers() { ++shared().References; }

void dropParticleBuffers() {
  SSharedBuffers& b = shared();
  if (b.References <= 0) {
    gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode: Invalid negative sharedDataRefCount=%d", b.References - 1);
    b.References = 0;
    return;
  }
  if (--b.References == 0) releaseBuffers();
}

u32 drawParticleInstances(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                          const float* instances, u32 count) {
  if (!driver || driver->getDriverType() != irr::video::EDT_OPENGL || !instances || count == 0) return 0;
  count = std::min(count, kMaxParticleInstances);
  applyMaterial(driver, material);
  GLint program = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  const GLint position = program ? gl().GetAttribLocation(static_cast<GLuint>(program), kParticlePositionInput) : -1;
  if (position <= 0) {  // none, or on attribute 0, which cannot step per instance
    static bool told = false;
    if (!told)
      gvLog(GVLOG_ERROR, "CGvParticleSystemSceneNode: the particle material has no program reading %s: nothing drawn",
            kParticlePositionInput);
    told = true;
    return 0;
  }
  if (!makeBuffers()) return 0;
  const SSharedBuffers& b = shared();
  SSavedBindings saved;
  gl().BindVertexArray(b.Arrays);
  // The array's quad and indices, bound again each draw (cheap, and sure).
  gl().BindBuffer(GL_ARRAY_BUFFER, b.Quad);
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(2, GL_FLOAT, 0, nullptr);
  gl().BindBuffer(GL_ELEMENT_ARRAY_BUFFER, b.Indices);
  // The particles: the buffer is orphaned and refilled each draw.
  gl().BindBuffer(GL_ARRAY_BUFFER, b.Instances);
  gl().BufferData(GL_ARRAY_BUFFER, kMaxParticleInstances * kInstanceFloats * sizeof(float), nullptr, GL_STREAM_DRAW);
  gl().BufferData(GL_ARRAY_BUFFER, count * kInstanceFloats * sizeof(float), instances, GL_STREAM_DRAW);
  const auto location = [&](const char* name) { return gl().GetAttribLocation(static_cast<GLuint>(program), name); };
  const GLint inputs[3] = {position, location(kParticleLifeInput), location(kParticleVelocityInput)};
  // Programs differ in where they read the particles: the array's attributes are set anew.
  for (GLuint at = 1; at < kArraySlots; ++at) gl().DisableVertexAttribArray(at);
  for (int i = 0; i < 3; ++i) {
    if (inputs[i] < 0) continue;
    const auto at = static_cast<GLuint>(inputs[i]);
    gl().EnableVertexAttribArray(at);
    gl().VertexAttribPointer(at, 3, GL_FLOAT, GL_FALSE, kInstanceFloats * sizeof(float),
                             reinterpret_cast<const void*>(i * 3 * sizeof(float)));
    gl().VertexAttribDivisor(at, 1);
  }
  gl().DrawElementsInstanced(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr, static_cast<GLsizei>(count));
  gl().BindVertexArray(0);
  return count;
}

u32 drawParticleQuadsPrebuilt(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                              const float* instances, u32 count, float size) {
  if (!driver || !instances || count == 0) return 0;
  // Kept between draws: only a larger count grows them.
  static std::vector<irr::video::S3DVertex> vertices;
  static std::vector<u32> indices;
  vertices.resize(static_cast<std::size_t>(count) * 4);
  if (indices.size() < static_cast<std::size_t>(count) * 6) {
    indices.resize(static_cast<std::size_t>(count) * 6);
    for (u32 q = 0; q < count; ++q)
      for (u32 k = 0; k < 6; ++k) indices[q * 6 + k] = q * 4 + kQuadIndices[k];
  }
  const irr::video::SColor white(255, 255, 255, 255);
  for (u32 q = 0; q < count; ++q) {
    const float* p = instances + static_cast<std::size_t>(q) * kInstanceFloats;
    for (u32 c = 0; c < 4; ++c) {
      const float u = kCorners[c * 2], v = kCorners[c * 2 + 1];
      vertices[q * 4 + c] = irr::video::S3DVertex(p[0] + (u - 0.5f) * size, p[1] + (0.5f - v) * size, p[2], p[3],
                                                  p[4], 0, white, u, v);
    }
  }
  driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
  driver->setMaterial(material);
  driver->drawVertexPrimitiveList(vertices.data(), count * 4, indices.data(), count * 2, irr::video::EVT_STANDARD,
                                  irr::scene::EPT_TRIANGLES, irr::video::EIT_32BIT);
  return count;
}

}  // namespace gv::engine
