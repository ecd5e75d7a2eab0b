/*
 * Binds render target and screen sizes and their pixel-size reciprocals. getBind copies a table
 * row's a and b into Value[0] and Value[1] and picks the target or the screen writer. writeRow
 * then reads the current size at draw time and applies the row.
 */
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::core::dimension2du;
using irr::video::IVideoDriver;

// A row gives (W, H) when a is 0, else (b / (a W), b / (a H)), of the current render target
// or of the screen.
struct SScreenSemantic {
  const char* Name;
  bool Screen;
  s32 A, B;
};
// For a 1920 by 1080 size, PixelSize gives 1/1920, HalfScreenPixelSize (a 1, b 2) gives 2/1920,
// and QuarterScreenHalfPixelSize (a 2, b 4) gives 4/3840, which is 1/960.
const SScreenSemantic kSemantics[] = {
    {"TargetSize", false, 0, 0},
    {"PixelSize", false, 1, 1},
    {"HalfPixelSize", false, 2, 1},
    {"ScreenSize", true, 0, 0},
    {"ScreenPixelSize", true, 1, 1},
    {"ScreenHalfPixelSize", true, 2, 1},
    {"HalfScreenPixelSize", true, 1, 2},
    {"HalfScreenHalfPixelSize", true, 2, 2},
    {"QuarterScreenPixelSize", true, 1, 4},
    {"QuarterScreenHalfPixelSize", true, 2, 4},
};

void writeRow(IMaterialRendererServices* services, const SGvFxConstBind& constant,
              const SGvFxBindUserData& row, const dimension2du& size) {
  const f32 w = static_cast<f32>(size.Width), h = static_cast<f32>(size.Height);
  const s32 a = row.Value[0], b = row.Value[1];
  f32 value[2] = {w, h};
  // a = 0 keeps the raw size; a zero width or height writes 0 instead of dividing by zero.
  if (a != 0) {
    value[0] = w > 0 ? b / (a * w) : 0.0f;
    value[1] = h > 0 ? b / (a * h) : 0.0f;
  }
  writeFloats(services, constant, value, 2);
}

class CGvEffectBindScreen final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindScreen(IVideoDriver* driver)
      : CGvEffectBindFamily("CGvEffectBindScreen"), driver_(driver) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    for (const SScreenSemantic& known : kSemantics) {
      if (semanticOf(constant) != known.Name) continue;
      userData.Value[0] = known.A;
      userData.Value[1] = known.B;
      // The row's Screen flag decides, at bind time, which size the writer reads.
      return handledBy(known.Screen ? writeScreenRow : writeTargetRow);
    }
    return {};
  }

 private:
  static void writeTargetRow(IGvEffectBind* bind, IMaterialRendererServices* services,
                             const SGvFxConstBind& constant, const SGvFxBindUserData& row) {
    const IVideoDriver* driver = static_cast<CGvEffectBindScreen*>(bind)->driver_;
    // This is the render target current when the constant is written, which differs from the
    // screen while drawing into a texture.
    writeRow(services, constant, row, driver->getCurrentRenderTargetSize());
  }
  static void writeScreenRow(IGvEffectBind* bind, IMaterialRendererServices* services,
                             const SGvFxConstBind& constant, const SGvFxBindUserData& row) {
    const IVideoDriver* driver = static_cast<CGvEffectBindScreen*>(bind)->driver_;
    writeRow(services, constant, row, driver->getScreenSize());
  }

  IVideoDriver* driver_;
};

}  // namespace

IGvEffectBind* createEffectBindScreen(const SGvEffectBindSources& sources) {
  return new CGvEffectBindScreen(sources.Device->getVideoDriver());
}

}  // namespace gv::binds
