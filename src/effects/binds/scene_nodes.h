#pragma once
// The scene root's children that the object and light families count.
#include <ISceneManager.h>
#include <ISceneNode.h>

#include <vector>

namespace gv::binds {

// The `index`-th child of the root (from 0, in child order) whose type is one of `types`, or
// null.
irr::scene::ISceneNode* nthRootChildOfType(irr::scene::ISceneManager& scene,
                                           const std::vector<irr::s32>& types, irr::s32 index);

}  // namespace gv::binds
