#pragma once
// The record that ties a drawn material to the effect pass it comes from. The part that draws
// (node extensions, render commands, emitters) owns it and hands it to the effect's constant
// callback; the bind families read the drawn node and its surface index from it.
#include <irrTypes.h>

namespace irr::scene {
class ISceneNode;
}

namespace gv {

class IGvEffect;

// Marks a valid record; a material whose record lacks it belongs to no effect.
constexpr irr::s32 kGvMaterialExtensionTag = 0x123456;

struct SGvMaterialExtension {
  irr::s32 Tag = kGvMaterialExtensionTag;
  IGvEffect* Effect = nullptr;
  irr::s32 Technique = 0;  // index into the effect's techniques
  irr::s32 Pass = 0;       // index into that technique's passes
  irr::scene::ISceneNode* Node = nullptr;
  irr::s32 Surface = 0;  // surface index in the node's extension
};

}  // namespace gv
