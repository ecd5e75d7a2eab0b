/*
 * Counts down index over the root's children whose type is listed, so types {mesh} over [light,
 * mesh A, mesh B] with index 1 returns mesh B.
 */
#include "effects/binds/scene_nodes.h"

#include <algorithm>

namespace gv::binds {

irr::scene::ISceneNode* nthRootChildOfType(irr::scene::ISceneManager& scene,
                                           const std::vector<irr::s32>& types, irr::s32 index) {
  if (index < 0) return nullptr;
  for (irr::scene::ISceneNode* child : scene.getRootSceneNode()->getChildren()) {
    const irr::s32 type = child->getType();
    if (std::find(types.begin(), types.end(), type) == types.end()) continue;
    if (index-- == 0) return child;
  }
  return nullptr;
}

}  // namespace gv::binds
