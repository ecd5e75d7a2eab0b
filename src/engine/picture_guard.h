#pragma once
// A first look at every picture the video driver is asked to read. Irrlicht 1.8's TGA and BMP
// readers write past their buffers on some damaged files, and a loader that declines a file
// only hands it on to them; so a damaged file is answered here with a 1x1 black stand-in and
// a warning that names it. Callers that must refuse such files look at them first.
#include <irrlicht.h>

namespace gv::engine {

// Puts the guard in front of the driver's own image loaders.
void installPictureGuard(irr::video::IVideoDriver* driver);

}  // namespace gv::engine
