#pragma once
// Colours from the floats scene files hold: any float, held to 0..1 (NaN as 0) before the byte
// conversion, which would wrap or overflow (a luminosity over 100% would come out dark).
#include <irrlicht.h>

namespace gv::engine {

inline irr::f32 unitRange(irr::f32 value) { return value > 0.f ? (value < 1.f ? value : 1.f) : 0.f; }

inline irr::video::SColor colourFromFloats(irr::f32 red, irr::f32 green, irr::f32 blue) {
  return irr::video::SColorf(unitRange(red), unitRange(green), unitRange(blue), 1.f).toSColor();
}

}  // namespace gv::engine
