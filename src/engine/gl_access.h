#pragma once
// What the raw OpenGL sections of the engine layer need of Irrlicht's OpenGL driver: entry
// points by name and the GL object behind a texture.
#include <irrlicht.h>

namespace gv::engine {

// The driver's entry point, or null when it has none.
void* glProcAddress(const char* name);

template <typename Function>
void loadGl(Function& function, const char* name) {
  function = reinterpret_cast<Function>(glProcAddress(name));
}

// Waits until the GL has carried out every command given so far (benchmarks time GPU work
// with it); nothing without a GL context entry point.
void finishGl();

// The GL texture object of an OpenGL driver's texture; 0 for any other texture or none.
unsigned glTextureName(irr::video::ITexture* texture);

}  // namespace gv::engine
