/*
 * Binds view, world and projection matrices and their products and inverses, optionally
 * transposed. getBind strips a transpose suffix, matches the rest against the table, and keeps the
 * matrix kind and the transpose flag in Value[0] and Value[1]. The writer recomputes the matrix
 * from the driver's current transforms on every write, so it follows each draw's world matrix.
 */
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cstring>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::core::matrix4;
using irr::video::IVideoDriver;

enum ETransform : s32 {
  ET_VIEW,
  ET_VIEW_INVERSE,
  ET_WORLD,
  ET_WORLD_INVERSE,
  ET_PROJECTION,
  ET_WORLD_VIEW,
  ET_WORLD_VIEW_INVERSE,
  ET_VIEW_PROJECTION,
  ET_WORLD_VIEW_PROJECTION,
};

struct STransformSemantic {
  const char* Name;
  ETransform Transform;
};
const STransformSemantic kSemantics[] = {
    {"View", ET_VIEW},
    {"ViewInverse", ET_VIEW_INVERSE},
    {"World", ET_WORLD},
    {"WorldInverse", ET_WORLD_INVERSE},
    {"Projection", ET_PROJECTION},
    {"WorldView", ET_WORLD_VIEW},
    {"WorldViewInverse", ET_WORLD_VIEW_INVERSE},
    {"ViewProjection", ET_VIEW_PROJECTION},
    {"WorldViewProjection", ET_WORLD_VIEW_PROJECTION},
};

matrix4 transformOf(const IVideoDriver& driver, s32 transform) {
  // All three transforms are fetched on each call, even for kinds that use only one.
  const matrix4& view = driver.getTransform(irr::video::ETS_VIEW);
  const matrix4& world = driver.getTransform(irr::video::ETS_WORLD);
  const matrix4& projection = driver.getTransform(irr::video::ETS_PROJECTION);
  switch (transform) {
    case ET_VIEW: return view;
    case ET_VIEW_INVERSE: return inverseOrSame(view);
    case ET_WORLD: return world;
    case ET_WORLD_INVERSE: return inverseOrSame(world);
    case ET_PROJECTION: return projection;
    case ET_WORLD_VIEW: return view * world;
    case ET_WORLD_VIEW_INVERSE: return inverseOrSame(view * world);
    case ET_VIEW_PROJECTION: return projection * view;
    // The default case covers ET_WORLD_VIEW_PROJECTION and any other value.
    default: return projection * view * world;
  }
}

class CGvEffectBindTransform final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindTransform(IVideoDriver* driver)
      : CGvEffectBindFamily("CGvEffectBindTransform"), driver_(driver) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    std::string_view semantic = semanticOf(constant);
    // The suffix is removed from semantic in place, so a transposed name matches its base name's
    // row and only the flag differs.
    const bool transposed = removeTransposeSuffix(semantic);
    for (const STransformSemantic& known : kSemantics) {
      if (semantic != known.Name) continue;
      userData.Value[0] = known.Transform;
      userData.Value[1] = transposed;
      return handledBy(write);
    }
    return {};
  }

 private:
  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const auto* self = static_cast<CGvEffectBindTransform*>(bind);
    writeMatrix(services, constant, transformOf(*self->driver_, userData.Value[0]),
                userData.Value[1] != 0);
  }

  IVideoDriver* driver_;
};

}  // namespace

IGvEffectBind* createEffectBindTransform(const SGvEffectBindSources& sources) {
  return new CGvEffectBindTransform(sources.Device->getVideoDriver());
}

}  // namespace gv::binds
