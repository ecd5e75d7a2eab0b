/*
 * Last-resort family: accepts a program constant by its parameter type and uploads the value
 * stored in the parameter itself. It turns bools and ints into a single float and copies float
 * vectors and matrices as they are.
 */
#include <cstring>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"
#include "effects/defs/effect_def.h"

namespace gv::binds {
namespace {

// Accepts every constant of a program by its type and uploads the parameter's own value.
class CGvEffectBind final : public CGvEffectBindFamily {
 public:
  CGvEffectBind() : CGvEffectBindFamily("CGvEffectBind") {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData&) override {
    // Every writer reads Data, so constants without a stored value are declined, as are stages
    // other than the two programs.
    if (!isProgramStage(constant.Stage) || !constant.Data) return {};
    switch (constant.Type) {
      case EPT_BOOL: return handledBy(writeBool);
      case EPT_INT: return handledBy(writeInt);
      case EPT_FLOAT:
      case EPT_FLOAT2:
      case EPT_FLOAT3:
      case EPT_FLOAT4: return handledBy(writeValue);
      case EPT_FLOAT4X4: return handledBy(writeMatrixValue);
      default: return {};
    }
  }

 private:
  static void writeBool(IGvEffectBind*, IMaterialRendererServices* services,
                        const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    // Only the first byte is tested: any nonzero byte gives 1.0 and zero gives 0.0.
    const f32 value = *reinterpret_cast<const unsigned char*>(constant.Data) != 0 ? 1.0f : 0.0f;
    writeFloats(services, constant, &value, 1);
  }
  static void writeInt(IGvEffectBind*, IMaterialRendererServices* services,
                       const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    s32 number;
    // The int is copied out rather than read through the float pointer; 7 becomes 7.0f.
    std::memcpy(&number, constant.Data, sizeof number);
    const f32 value = static_cast<f32>(number);
    writeFloats(services, constant, &value, 1);
  }
  static void writeValue(IGvEffectBind*, IMaterialRendererServices* services,
                         const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    // The count comes from the type, not from Count, so a float3 uploads 3 floats.
    writeFloats(services, constant, constant.Data, gvFxTypeFloatCount(constant.Type));
  }
  static void writeMatrixValue(IGvEffectBind*, IMaterialRendererServices* services,
                               const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    irr::core::matrix4 matrix;
    // setM takes the 16 floats in matrix4's order; false writes the result as a plain,
    // non-Transpose matrix.
    matrix.setM(constant.Data);
    writeMatrix(services, constant, matrix, false);
  }
};

}  // namespace

IGvEffectBind* createEffectBindFallback() { return new CGvEffectBind(); }

}  // namespace gv::binds
