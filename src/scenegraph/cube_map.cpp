/*
 * Sizes the latitude-longitude map for a cube edge: edge 256 gives h = 181 & ~31 = 160, so 320 x
 * 160.
 */
#include "scenegraph/cube_map.h"

#include <cmath>

namespace gv {

irr::core::dimension2du gvCubeMapLatLongSize(irr::u32 edge) {
  const float side = static_cast<float>(edge);
  const irr::u32 height = static_cast<irr::u32>(std::sqrt(side * side * 0.5f)) & ~31u;
  return height == 0 ? irr::core::dimension2du(2, 1) : irr::core::dimension2du(2 * height, height);
}

}  // namespace gv
