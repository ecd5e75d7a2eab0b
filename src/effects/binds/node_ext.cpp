/*
 * Binds the cube map position and the cube map box position and scale of the drawn node's
 * extension. onSetMaterial finds and keeps the extension for the node named by the material
 * extension. getBind matches one of three exact semantics and stores its value kind in Value[0].
 * The writer reads the kept extension at draw time and writes three floats.
 */
#include "core/log.h"
#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::core::vector3df;

enum ENodeValue : s32 { ENV_CUBE_MAP_POSITION, ENV_AABB_POSITION, ENV_AABB_SCALE };
struct SNodeSemantic {
  const char* Name;
  ENodeValue Value;
};
const SNodeSemantic kSemantics[] = {
    {"CubeMapPosition", ENV_CUBE_MAP_POSITION},
    {"CubeMapAABBPosition", ENV_AABB_POSITION},
    {"CubeMapAABBScale", ENV_AABB_SCALE},
};

// The cube map of the drawn node's extension; the family declines its semantics while no
// node extensions are given.
class CGvEffectBindNodeExt final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindNodeExt(IGvNodeExtensionSource* extensions)
      : CGvEffectBindFamily("CGvEffectBindNodeExt"), extensions_(extensions) {}

  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension* extension,
                     s32) override {
    // Reset first, so a failed lookup makes the writer skip this draw rather than use the previous
    // node's extension.
    node_ = nullptr;
    // With no source the material is accepted; getBind then declines everything, so node_ stays
    // unused.
    if (!extensions_) return true;
    if (!extension || !extension->Node) {
      gvLog(GVLOG_ERROR, "CGvEffectBindNodeExt::onSetMaterial : Missing matExt->Node");
      return false;
    }
    node_ = extensions_->findNodeExtension(extension->Node);
    if (!node_) {
      gvLog(GVLOG_ERROR, "CGvEffectBindNodeExt::onSetMaterial : Missing IGvSceneNodeExt");
      return false;
    }
    return true;
  }

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    if (!extensions_) return {};
    for (const SNodeSemantic& known : kSemantics) {
      if (semanticOf(constant) != known.Name) continue;
      userData.Value[0] = known.Value;
      return handledBy(write);
    }
    return {};
  }

 private:
  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const IGvBindNodeExtension* node = static_cast<CGvEffectBindNodeExt*>(bind)->node_;
    if (!node) return;
    vector3df vector;  // the origin for a node without a cube map
    switch (userData.Value[0]) {
      case ENV_CUBE_MAP_POSITION:
        // A false return, meaning no cube map, writes the origin even if getCubeMapPosition
        // changed vector.
        if (!node->getCubeMapPosition(vector)) vector = vector3df();
        break;
      case ENV_AABB_POSITION: vector = node->getCubeMapAABBPosition(); break;
      // Every value other than the two above, which here is only ENV_AABB_SCALE, writes the box
      // scale.
      default: vector = node->getCubeMapAABBScale(); break;
    }
    const f32 value[3] = {vector.X, vector.Y, vector.Z};
    writeFloats(services, constant, value, 3);
  }

  IGvNodeExtensionSource* extensions_;
  IGvBindNodeExtension* node_ = nullptr;
};

}  // namespace

IGvEffectBind* createEffectBindNodeExt(const SGvEffectBindSources& sources) {
  return new CGvEffectBindNodeExt(sources.NodeExtensions);
}

}  // namespace gv::binds
