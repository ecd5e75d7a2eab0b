#include "effects/binds/bind_writes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace gv::binds {
namespace {

// Registers one by-register write may cover; the widest built-in value (five lights of five
// registers) needs 25.
constexpr s32 kMaxRegisters = 64;

}  // namespace

void writeByName(IMaterialRendererServices* services, s32 stage, const char* name,
                 const f32* floats, s32 count) {
  if (stage == 2)
    services->setVertexShaderConstant(name, floats, count);
  else if (stage == 4)
    services->setPixelShaderConstant(name, floats, count);
}

void writeByRegister(IMaterialRendererServices* services, s32 stage, const f32* registers,
                     s32 firstRegister, s32 count) {
  if (stage == 2)
    services->setVertexShaderConstant(registers, firstRegister, count);
  else if (stage == 4)
    services->setPixelShaderConstant(registers, firstRegister, count);
}

void writeVectors(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                  const f32* floats, s32 elementSize, s32 elementCount) {
  if (constant.Register < 0) {
    writeByName(services, constant.Stage, constant.Name, floats, elementSize * elementCount);
    return;
  }
  const s32 registers = std::clamp(constant.RegisterCount, 0, kMaxRegisters);
  if (registers == 0) return;
  f32 block[kMaxRegisters * 4];
  std::fill_n(block, 4 * registers, 0.0f);
  const s32 size = std::min(elementSize, 4);
  for (s32 i = 0; i < std::min(elementCount, registers); ++i)
    std::memcpy(block + 4 * i, floats + i * elementSize, sizeof(f32) * size);
  writeByRegister(services, constant.Stage, block, constant.Register, registers);
}

void writeMatrix(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                 const irr::core::matrix4& matrix, bool transposed) {
  const bool byName = constant.Register < 0;
  const irr::core::matrix4 written = byName == transposed ? matrix.getTransposed() : matrix;
  if (byName) {
    writeByName(services, constant.Stage, constant.Name, written.pointer(), 16);
    return;
  }
  const s32 registers = std::clamp(constant.RegisterCount, 0, 4);
  if (registers > 0)
    writeByRegister(services, constant.Stage, written.pointer(), constant.Register, registers);
}

bool removeTransposeSuffix(std::string_view& semantic) {
  constexpr std::string_view kTranspose = "Transpose";
  if (semantic.size() <= kTranspose.size() ||
      semantic.substr(semantic.size() - kTranspose.size()) != kTranspose)
    return false;
  semantic.remove_suffix(kTranspose.size());
  return true;
}

namespace {

// |determinant| over the product of the rows' lengths: 1 for a rotation, 0 for a flat matrix,
// whatever the scale. An affine matrix is judged by its 3 x 3 part, so that a far translation
// does not make it look flat.
double relativeDeterminant(const irr::core::matrix4& matrix) {
  const bool affine =
      matrix(0, 3) == 0 && matrix(1, 3) == 0 && matrix(2, 3) == 0 && matrix(3, 3) == 1;
  const int size = affine ? 3 : 4;
  double rows[4][4];
  double lengths = 1;
  for (int r = 0; r < size; ++r) {
    double squares = 0;
    for (int c = 0; c < size; ++c) {
      rows[r][c] = matrix(r, c);
      squares += rows[r][c] * rows[r][c];
    }
    if (squares == 0) return 0;
    lengths *= std::sqrt(squares);
  }
  double determinant = 1;
  for (int c = 0; c < size; ++c) {
    int pivot = c;
    for (int r = c + 1; r < size; ++r)
      if (std::fabs(rows[r][c]) > std::fabs(rows[pivot][c])) pivot = r;
    if (rows[pivot][c] == 0) return 0;
    if (pivot != c) {
      std::swap(rows[pivot], rows[c]);
      determinant = -determinant;
    }
    determinant *= rows[c][c];
    for (int r = c + 1; r < size; ++r) {
      const double factor = rows[r][c] / rows[c][c];
      for (int k = c; k < size; ++k) rows[r][k] -= factor * rows[c][k];
    }
  }
  return std::fabs(determinant) / lengths;
}

// Below this a matrix counts as flat: Irrlicht inverts anything whose determinant is not
// exactly 0, and the rounding of a product of a flat matrix gives values near 1e8.
constexpr double kFlatRelativeDeterminant = 1e-6;

}  // namespace

irr::core::matrix4 inverseOrSame(const irr::core::matrix4& matrix) {
  irr::core::matrix4 inverse;
  if (relativeDeterminant(matrix) < kFlatRelativeDeterminant || !matrix.getInverse(inverse))
    return matrix;
  return inverse;
}

std::optional<s32> numberAfter(std::string_view text, std::string_view prefix) {
  if (text.size() <= prefix.size() || text.substr(0, prefix.size()) != prefix) return {};
  const std::string_view digits = text.substr(prefix.size());
  if (digits.size() > 6) return {};
  s32 number = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return {};
    number = number * 10 + (c - '0');
  }
  return number;
}

std::optional<SIndexedMember> indexedMember(std::string_view text, std::string_view prefix) {
  const std::size_t close = text.find("].");
  if (close == std::string_view::npos || close + 2 >= text.size()) return {};
  const auto index = numberAfter(text.substr(0, close), prefix);
  if (!index) return {};
  return SIndexedMember{*index, text.substr(close + 2)};
}

s32 mipLevelCount(irr::u32 width, irr::u32 height) {
  irr::u32 side = std::max(width, height);
  s32 levels = 0;
  while (side > 0) {
    ++levels;
    side >>= 1;
  }
  return levels;
}

}  // namespace gv::binds
