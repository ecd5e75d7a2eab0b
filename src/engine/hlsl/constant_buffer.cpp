/*
 * Keeps the bytes of one program's constant block and writes values into them at the offsets the
 * constant table gives. Every write ends in writeComponent: by name through fill, or by register
 * through setRegisters. writeComponent keeps the write inside the constant's own bytes, converts
 * the value to float or saturated int32 and marks the buffer changed. registerOffset maps a
 * constant's register index to bytes, stepping by ElementStride between array elements and by 16
 * bytes between the registers of one element. Struct constants get no defaults, and a struct set
 * by name is written register by register through setRegisters.
 */
#include "engine/hlsl/constant_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace gv::engine {
namespace {

// One float4 register in the block: four 4-byte components.
constexpr std::uint32_t kRegisterBytes = 16;

// RegisterCount covers all elements, so this is the share of one element: a float4x4[3] with 12
// registers gives 4. Zero when Elements is zero.
std::uint32_t registersPerElement(const SShaderConstantDesc& constant) {
  return constant.Elements ? static_cast<std::uint32_t>(constant.RegisterCount) / constant.Elements
                           : 0;
}

// RegisterBytes capped at 16, four bytes a component: 8 register bytes give 2 components, 16 or
// more give 4.
std::uint32_t componentsPerRegister(const SShaderConstantDesc& constant) {
  return std::min(constant.RegisterBytes, kRegisterBytes) / 4;
}

// Byte offset in the block of register `index` of `constant`.
std::uint32_t registerOffset(const SShaderConstantDesc& constant, std::uint32_t index) {
  // The register index splits into an element and a register within it: with 4 registers per
  // element and stride 64, index 6 lies at Offset + 1*64 + 2*16 = Offset + 96.
  const std::uint32_t perElement = registersPerElement(constant);
  return constant.Offset + index / perElement * constant.ElementStride +
         index % perElement * kRegisterBytes;
}

// Every value type goes through double so that writeComponent converts in one place; bool becomes
// 1 or 0.
double asNumber(float value) { return value; }
double asNumber(std::int32_t value) { return value; }
double asNumber(bool value) { return value ? 1.0 : 0.0; }

bool isStruct(const SShaderConstantDesc& constant) { return constant.Type == EShaderConstantType::Struct; }

}  // namespace

// bytes_ starts zeroed at BufferSize; each non-struct constant then gets its Default written
// through fill, in table order.
ShaderConstantBuffer::ShaderConstantBuffer(const SShaderConstantTable& table)
    : constants_(table.Constants), bytes_(table.BufferSize, 0) {
  for (const SShaderConstantDesc& constant : constants_) {
    if (isStruct(constant)) continue;
    // A single default is repeated over every component of every register: RegisterCount 3 with 4
    // components per register writes 12 copies. A longer list is written as given, and an empty
    // one writes nothing.
    if (constant.Default.size() == 1) {
      const std::uint32_t components =
          static_cast<std::uint32_t>(constant.RegisterCount) * componentsPerRegister(constant);
      const std::vector<float> all(components, constant.Default.front());
      fill(constant, all.data(), static_cast<int>(all.size()));
    } else {
      fill(constant, constant.Default.data(), static_cast<int>(constant.Default.size()));
    }
  }
}

bool ShaderConstantBuffer::set(const char* name, const float* values, int count) {
  return setByName(name, values, count);
}

bool ShaderConstantBuffer::set(const char* name, const std::int32_t* values, int count) {
  return setByName(name, values, count);
}

bool ShaderConstantBuffer::set(const char* name, const bool* values, int count) {
  return setByName(name, values, count);
}

template <typename T>
bool ShaderConstantBuffer::setByName(const char* name, const T* values, int count) {
  // The first constant with a matching name takes the values. A null values pointer still reports
  // the name as found but writes nothing.
  if (!name) return false;
  for (const SShaderConstantDesc& constant : constants_) {
    if (constant.Name != name) continue;
    if (!values) return true;
    if (isStruct(constant)) fillStruct(constant, values, count);
    else fill(constant, values, count);
    return true;
  }
  return false;
}

void ShaderConstantBuffer::setRegisters(const float* data, int startRegister, int count) {
  if (!data) return;
  // Each register in data is four floats whatever the constant uses. The first non-struct constant
  // whose register range holds register startRegister + i takes the first componentsPerRegister of
  // them.
  for (int i = 0; i < count; ++i) {
    const int target = startRegister + i;
    for (const SShaderConstantDesc& constant : constants_) {
      if (isStruct(constant) || target < constant.RegisterIndex ||
          target >= constant.RegisterIndex + constant.RegisterCount)
        continue;
      const std::uint32_t reg = static_cast<std::uint32_t>(target - constant.RegisterIndex);
      for (std::uint32_t j = 0; j < componentsPerRegister(constant); ++j)
        writeComponent(constant, registerOffset(constant, reg) + 4 * j, data[4 * i + j]);
      break;
    }
  }
}

// A whole struct set by name takes its values four to a register, as its registers lie.
template <typename T>
void ShaderConstantBuffer::fillStruct(const SShaderConstantDesc& constant, const T* values, int count) {
  // Values beyond RegisterCount * 4 are dropped and missing ones become zero, so unlike fill a
  // short list clears the rest of the struct's registers. setRegisters skips struct constants, so
  // the values land in the non-struct constants whose registers lie inside the struct's range.
  std::vector<float> registers(static_cast<std::size_t>(constant.RegisterCount) * 4, 0.0f);
  const std::size_t given = std::min(registers.size(), static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < given; ++i) registers[i] = static_cast<float>(asNumber(values[i]));
  setRegisters(registers.data(), constant.RegisterIndex, constant.RegisterCount);
}

template <typename T>
void ShaderConstantBuffer::fill(const SShaderConstantDesc& constant, const T* values,
                                int count) {
  const std::uint32_t perRegister = componentsPerRegister(constant);
  const std::uint32_t registers = registersPerElement(constant);
  const std::uint32_t perElement = perRegister * registers;
  // A constant with no elements or no registers takes nothing.
  if (perElement == 0) return;
  for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(std::max(count, 0)); ++i) {
    // Example: a float3x3 with 3 registers of 3 components, value 5 is row 1, column 2. Row order
    // writes register 1, component 2; column order writes register 2, component 1.
    const std::uint32_t element = i / perElement, within = i % perElement;
    if (element >= constant.Elements) break;
    // Within a column_major matrix value (row r, column c) goes to register c, component r.
    const std::uint32_t reg = constant.ColumnRegisters ? within % registers : within / perRegister;
    const std::uint32_t component =
        constant.ColumnRegisters ? within / registers : within % perRegister;
    writeComponent(constant, registerOffset(constant, element * registers + reg) + 4 * component,
                   asNumber(values[i]));
  }
}

void ShaderConstantBuffer::writeComponent(const SShaderConstantDesc& constant,
                                          std::uint32_t offset, double value) {
  // A write that would end past the constant's Size or past the block is skipped, so a float3
  // never touches the fourth component of its register.
  if (offset + 4 > constant.Offset + constant.Size || offset + 4 > bytes_.size()) return;
  if (constant.Type == EShaderConstantType::Float) {
    const float component = static_cast<float>(value);
    std::memcpy(&bytes_[offset], &component, 4);
  } else {
    // Out-of-range values saturate instead of overflowing the conversion.
    using Limits = std::numeric_limits<std::int32_t>;
    const double clamped =
        std::isnan(value) ? 0.0 : std::clamp(value, double(Limits::min()), double(Limits::max()));
    const std::int32_t component = static_cast<std::int32_t>(clamped);
    std::memcpy(&bytes_[offset], &component, 4);
  }
  // Set on every write, even one that leaves the bytes as they were.
  changed_ = true;
}

// Reads and clears the flag in one call; since changed_ starts true, the first call reports true
// even before any set.
bool ShaderConstantBuffer::takeChanged() {
  const bool changed = changed_;
  changed_ = false;
  return changed;
}

}  // namespace gv::engine
