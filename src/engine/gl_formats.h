#pragma once
// GL's description of the Irrlicht colour formats the engine's raw GL code moves texels in,
// laid out in memory as Direct3D lays them out (locks hand out that layout). Irrlicht's own
// R8G8B8 images differ: their bytes are R, G, B.
#include <irrlicht.h>

namespace gv::engine {

struct SGvGLPixelFormat {
  unsigned internalFormat = 0;
  unsigned format = 0;
  unsigned type = 0;
  irr::u32 bytes = 0;  // per texel
};

// False for formats the raw GL code does not handle.
bool glPixelFormatOf(irr::video::ECOLOR_FORMAT colourFormat, SGvGLPixelFormat& out);

}  // namespace gv::engine
