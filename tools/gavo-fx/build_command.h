#pragma once
// gavo-fx build: builds an effect file as the engine does (OpenGL driver, built-in bind
// families, the compiled-shader services) and prints who feeds each constant and texture.
#include "core/shader_macro.h"

namespace gv::fx {

// Exit status: 0 built, 1 failed (the reason on standard error).
int buildEffect(const char* path, const CGvMacro* macros);

}  // namespace gv::fx
