#pragma once
// How the families write values: by name when the program sets the constant by name, by
// register otherwise, through the services of the constant's stage.
#include <IMaterialRendererServices.h>
#include <matrix4.h>

#include <optional>
#include <string_view>

#include "effects/binds/effect_bind.h"

namespace gv::binds {

using irr::f32;
using irr::s32;
using irr::video::IMaterialRendererServices;

// `count` floats to the named constant of the stage; nothing for a stage other than 2 or 4.
void writeByName(IMaterialRendererServices* services, s32 stage, const char* name,
                 const f32* floats, s32 count);
// `count` float4 registers from `firstRegister`.
void writeByRegister(IMaterialRendererServices* services, s32 stage, const f32* registers,
                     s32 firstRegister, s32 count);

// A value made of `elementCount` vectors of `elementSize` floats: by name packed one after
// the other, by register each vector at the start of a register of its own (as programs lay
// out vectors and arrays), filling the constant's registers, the rest zero.
void writeVectors(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                  const f32* floats, s32 elementSize, s32 elementCount = 1);
inline void writeFloats(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                        const f32* floats, s32 count) {
  writeVectors(services, constant, floats, count, 1);
}

// A matrix: by name in stored order and by register transposed, the other way round when
// `transposed` (a "...Transpose" semantic).
void writeMatrix(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                 const irr::core::matrix4& matrix, bool transposed);

// Removes a "Transpose" ending from a matrix semantic; true when there was one.
bool removeTransposeSuffix(std::string_view& semantic);

// The three components of a vector, into out[0..2].
inline void putVector(f32* out, const irr::core::vector3df& vector) {
  out[0] = vector.X;
  out[1] = vector.Y;
  out[2] = vector.Z;
}

// The inverse, or the matrix unchanged when it has none.
irr::core::matrix4 inverseOrSame(const irr::core::matrix4& matrix);

// The number that follows `prefix` to the end of `text` ("ObjectPos3" after "ObjectPos");
// none when the text does not start with the prefix or no plain decimal number follows.
std::optional<s32> numberAfter(std::string_view text, std::string_view prefix);

// "Light[2].Position" read as prefix "Light[", index 2 and member "Position".
struct SIndexedMember {
  s32 Index = 0;
  std::string_view Member;
};
std::optional<SIndexedMember> indexedMember(std::string_view text, std::string_view prefix);

// The function a family returns for a constant it accepts.
inline SGvFxBindResult handledBy(GvFxBindFunction function) {
  SGvFxBindResult result;
  result.Function = function;
  result.Update = 4;
  result.Status = 0;
  return result;
}

// The constant's semantic; "" when it has none.
inline std::string_view semanticOf(const SGvFxConstBind& constant) {
  return constant.Semantic ? std::string_view(constant.Semantic) : std::string_view();
}

// Whether the constant belongs to a vertex or pixel program.
inline bool isProgramStage(s32 stage) { return stage == 2 || stage == 4; }

// Mip levels of a square or rectangular texture: log2 of its larger side rounded down, plus 1.
s32 mipLevelCount(irr::u32 width, irr::u32 height);

}  // namespace gv::binds
