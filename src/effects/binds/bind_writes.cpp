#include "effects/binds/bind_writes.h"

#include <algorithm>
#include <cstring>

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
  f32 block[kMaxRegisters * 4] = {};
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

irr::core::matrix4 inverseOrSame(const irr::core::matrix4& matrix) {
  irr::core::matrix4 inverse(matrix);
  inverse.makeInverse();  // leaves the matrix as it was when it has no inverse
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
