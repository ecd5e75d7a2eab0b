/*
 * Supplies the previous frame's view and projection matrices, products of them, and its frame
 * rate, all read from a last-frame source at draw time. getBind strips an optional Transpose
 * suffix, looks the rest up in a table, and keeps the matrix kind and the transposed flag in the
 * two user-data numbers. writeMatrixValue rebuilds the matrix from those numbers at each draw.
 */
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::core::matrix4;

enum EPreviousValue : s32 {
  EPV_VIEW,
  EPV_VIEW_INVERSE,
  EPV_PROJECTION,
  EPV_VIEW_PROJECTION,
  EPV_REPROJECTION,
};
struct SPreviousSemantic {
  const char* Name;
  EPreviousValue Value;
};
const SPreviousSemantic kSemantics[] = {
    {"PrevView", EPV_VIEW},
    {"PrevViewInverse", EPV_VIEW_INVERSE},
    {"PrevProjection", EPV_PROJECTION},
    {"PrevViewProjection", EPV_VIEW_PROJECTION},
    {"ViewInversePrevViewProjection", EPV_REPROJECTION},
};

// The previous frame's matrices and frame rate, from the renderer's last-frame record; the
// family declines every semantic while that record is not given.
class CGvEffectBindLastFrameInfo final : public CGvEffectBindFamily {
 public:
  CGvEffectBindLastFrameInfo(irr::video::IVideoDriver* driver, const IGvLastFrameSource* frame)
      : CGvEffectBindFamily("CGvEffectBindLastFrameInfo"), driver_(driver), frame_(frame) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    // Declining when there is no source lets later families try these semantics.
    if (!frame_) return {};
    std::string_view semantic = semanticOf(constant);
    // This is checked before the suffix is removed, so only the exact name Fps is accepted.
    if (semantic == "Fps") return handledBy(writeFps);
    const bool transposed = removeTransposeSuffix(semantic);
    for (const SPreviousSemantic& known : kSemantics) {
      if (semantic != known.Name) continue;
      userData.Value[0] = known.Value;
      // PrevViewTranspose and PrevView share one table entry; this flag tells them apart.
      userData.Value[1] = transposed;
      return handledBy(writeMatrixValue);
    }
    return {};
  }

 private:
  matrix4 matrixOf(s32 value) const {
    const matrix4& view = frame_->getView();
    const matrix4& projection = frame_->getProjection();
    switch (value) {
      case EPV_VIEW: return view;
      case EPV_VIEW_INVERSE: return inverseOrSame(view);
      case EPV_PROJECTION: return projection;
      // With Irrlicht's multiplication the view is applied first, then the projection.
      case EPV_VIEW_PROJECTION: return projection * view;
      default:
        // Reprojection: the inverse of this frame's view takes a view-space point back to world
        // space, then the previous view and projection carry it into the previous frame's clip
        // space.
        return projection * view * inverseOrSame(driver_->getTransform(irr::video::ETS_VIEW));
    }
  }

  static void writeMatrixValue(IGvEffectBind* bind, IMaterialRendererServices* services,
                               const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const auto* self = static_cast<CGvEffectBindLastFrameInfo*>(bind);
    writeMatrix(services, constant, self->matrixOf(userData.Value[0]), userData.Value[1] != 0);
  }
  static void writeFps(IGvEffectBind* bind, IMaterialRendererServices* services,
                       const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    const f32 fps = static_cast<CGvEffectBindLastFrameInfo*>(bind)->frame_->getFps();
    writeFloats(services, constant, &fps, 1);
  }

  irr::video::IVideoDriver* driver_;
  const IGvLastFrameSource* frame_;
};

}  // namespace

IGvEffectBind* createEffectBindLastFrameInfo(const SGvEffectBindSources& sources) {
  return new CGvEffectBindLastFrameInfo(sources.Device->getVideoDriver(), sources.LastFrame);
}

}  // namespace gv::binds
