/*
 * Binds the position, rotation, scale, absolute transform or its inverse of the n-th countable
 * node under the scene root. getBind splits a semantic into a value kind and an index, stored in
 * Value[0] and Value[1]. The writer looks the node up again on every draw, so adding or removing
 * nodes shifts which node an index names.
 */
#include <IrrlichtDevice.h>

#include "core/log.h"
#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"
#include "effects/binds/scene_nodes.h"

namespace gv::binds {
namespace {

using irr::scene::ISceneNode;

enum EObjectValue : s32 { EOV_POS, EOV_ROT, EOV_SCALE, EOV_TRANS, EOV_INV_TRANS };
struct SObjectSemantic {
  const char* Prefix;
  EObjectValue Value;
};
const SObjectSemantic kSemantics[] = {
    {"ObjectPos", EOV_POS},
    {"ObjectRot", EOV_ROT},
    {"ObjectScale", EOV_SCALE},
    {"ObjectTrans", EOV_TRANS},
    {"ObjectInvTrans", EOV_INV_TRANS},
};

// The n-th object under the scene root: a mesh, animated mesh, or one of the engine's own
// mesh node types.
class CGvEffectBindObject final : public CGvEffectBindFamily {
 public:
  CGvEffectBindObject(irr::scene::ISceneManager* scene, std::vector<s32> types)
      : CGvEffectBindFamily("CGvEffectBindObject"), scene_(scene), types_(std::move(types)) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    for (const SObjectSemantic& known : kSemantics) {
      // Each prefix is tried in turn and the first that yields a number wins, so ObjectPos2 gives
      // EOV_POS with index 2.
      const auto index = numberAfter(semanticOf(constant), known.Prefix);
      if (!index) continue;
      userData.Value[0] = known.Value;
      userData.Value[1] = *index;
      return handledBy(write);
    }
    return {};
  }

 private:
  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const auto* self = static_cast<CGvEffectBindObject*>(bind);
    ISceneNode* node = nthRootChildOfType(*self->scene_, self->types_, userData.Value[1]);
    if (!node) {
      // A missing node is logged and nothing is written for this constant.
      gvLog(GVLOG_ERROR, "CGvEffectBindObject : Object index %d not found ", userData.Value[1]);
      return;
    }
    f32 value[4] = {};
    irr::core::vector3df vector;
    switch (userData.Value[0]) {
      case EOV_TRANS:
        return writeMatrix(services, constant, node->getAbsoluteTransformation(), false);
      case EOV_INV_TRANS:
        return writeMatrix(services, constant, inverseOrSame(node->getAbsoluteTransformation()),
                           false);
      case EOV_POS:
        vector = node->getAbsolutePosition();
        // Position is written as a point with w = 1; rotation keeps w = 0.
        value[3] = 1;
        break;
      case EOV_ROT: vector = node->getRotation(); break;
      default: vector = node->getScale(); break;
    }
    putVector(value, vector);
    // Scale writes three floats; position and rotation write four.
    writeFloats(services, constant, value, userData.Value[0] == EOV_SCALE ? 3 : 4);
  }

  irr::scene::ISceneManager* scene_;
  std::vector<s32> types_;
};

}  // namespace

IGvEffectBind* createEffectBindObject(const SGvEffectBindSources& sources) {
  // Plain and animated mesh nodes always count, followed by any extra types the sources list.
  std::vector<s32> types = {irr::scene::ESNT_MESH, irr::scene::ESNT_ANIMATED_MESH};
  types.insert(types.end(), sources.ObjectNodeTypes.begin(), sources.ObjectNodeTypes.end());
  return new CGvEffectBindObject(sources.Device->getSceneManager(), std::move(types));
}

}  // namespace gv::binds
