/*
 * Compiles an HLSL pixel program, translates it to GLSL and checks the constant table the
 * translation returns, along with a ShaderConstantBuffer built over that table. Each constant gets
 * whole registers, a register index and count, bytes used per register and a byte offset in a
 * packed block. The buffer starts from declared defaults, takes values by name with type
 * conversion and array strides, and takes raw register writes that cover only the bytes of the
 * constant living in each register. Tests read results back from bytes() at a constant's Offset
 * plus a byte delta. A second program checks an array of structs, whose members have registers and
 * names of their own.
 */
#include "engine/hlsl/constant_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace gv::engine {
namespace {

// Packed members (a float after a float3, two floats in a row), a float array with a
// register per element, a matrix, integers, booleans and declared defaults.
const char* kProgram = R"(
float3 Dir;
float Gain = 2;
float Bias;
float Weights[3];
float2 Offsets[2];
float4x4 M;
row_major float4x4 R;
int Count = 7;
bool Flag;
float4 Tint = 0.5;
float4 psMain() : COLOR0 {
  return float4(Dir, Gain + Bias) + Weights[0] + Weights[2] + Offsets[1].xyxy + M[3] + R[3] +
         (Flag ? Count : 0) + Tint;
}
)";

// SetUp compiles and translates kProgram once per test and keeps the resulting table.
class ConstantBufferTest : public testing::Test {
 protected:
  void SetUp() override {
    ShaderCode code;
    std::string errors;
    ASSERT_TRUE(compileHLSLPixelShader(kProgram, "psMain", irr::video::EPST_PS_3_0, nullptr,
                                       nullptr, code, &errors))
        << errors;
    STranslatedShader shader;
    ASSERT_TRUE(translateToGLSL(code, false, shader, &errors)) << errors;
    // The table is copied out, so it outlives the translated shader.
    table = shader.Table;
  }
  template <typename T>
  T at(const ShaderConstantBuffer& buffer, const char* name, std::uint32_t byte = 0) const {
    T value;
    // memcpy avoids reading a misaligned or differently typed value from the byte array. The named
    // constant must exist, because findConstant's result is used without a check.
    std::memcpy(&value, &buffer.bytes()[table.findConstant(name)->Offset + byte], sizeof value);
    return value;
  }
  SShaderConstantTable table;
};

TEST_F(ConstantBufferTest, RegistersAndPlacesFollowTheBlockLayout) {
  // registerBytes is how many bytes of each register the constant uses: 12 for a float3, 8 for a
  // float2, 16 for a matrix row or float4.
  struct Expected {
    const char* name;
    int first, count;
    std::uint32_t registerBytes;
  } expected[] = {{"Dir", 0, 1, 12},     {"Gain", 1, 1, 4},    {"Bias", 2, 1, 4},
                  {"Weights", 3, 3, 4},  {"Offsets", 6, 2, 8}, {"M", 8, 4, 16},
                  {"R", 12, 4, 16},      {"Count", 16, 1, 4},  {"Flag", 17, 1, 4},
                  {"Tint", 18, 1, 16}};
  // Every constant starts on a register of its own. Weights takes registers 3 to 5 and Offsets 6
  // and 7, so M starts at 8, R at 12, and the rest follow one register each.
  for (const Expected& e : expected) {
    const SShaderConstantDesc* constant = table.findConstant(e.name);
    ASSERT_NE(constant, nullptr) << e.name;
    EXPECT_EQ(constant->RegisterIndex, e.first) << e.name;
    EXPECT_EQ(constant->RegisterCount, e.count) << e.name;
    EXPECT_EQ(constant->RegisterBytes, e.registerBytes) << e.name;
  }
  // In the block, Gain and Bias lie 4 bytes apart even though they use separate registers.
  EXPECT_EQ(table.findConstant("Bias")->Offset, table.findConstant("Gain")->Offset + 4);
  EXPECT_EQ(table.findConstant("Count")->Type, EShaderConstantType::Integer);
}

TEST_F(ConstantBufferTest, StartsFromDefaultsAndSetsByNameElementAfterElement) {
  ShaderConstantBuffer buffer(table);
  EXPECT_EQ(at<float>(buffer, "Gain"), 2.0f);
  EXPECT_EQ(at<std::int32_t>(buffer, "Count"), 7);
  // A scalar default on a float4 fills all four components.
  for (std::uint32_t i = 0; i < 4; ++i) EXPECT_EQ(at<float>(buffer, "Tint", 4 * i), 0.5f);
  EXPECT_TRUE(buffer.takeChanged());
  // takeChanged reports a change once and then clears it.
  EXPECT_FALSE(buffer.takeChanged());

  const float weights[] = {1, 2, 3, 99};
  // Weights has three elements, so the fourth value, 99, is dropped.
  EXPECT_TRUE(buffer.set("Weights", weights, 4));
  const std::uint32_t stride = table.findConstant("Weights")->ElementStride;
  // Each array element starts a new 16-byte row, even for a single float.
  EXPECT_EQ(stride, 16u);
  for (std::uint32_t i = 0; i < 3; ++i)
    EXPECT_EQ(at<float>(buffer, "Weights", i * stride), weights[i]);
  // If 99 had been written, it would have landed on the first float of Offsets.
  EXPECT_EQ(at<float>(buffer, "Offsets"), 0.0f) << "written past the array";

  const float offsets[] = {1, 2, 3, 4};
  EXPECT_TRUE(buffer.set("Offsets", offsets, 4));
  // Four values fill two float2 elements. The second element starts at byte 16 (stride 16), so its
  // x is 3 and its y, at byte 20, is 4.
  EXPECT_EQ(at<float>(buffer, "Offsets", 16), 3.0f);
  EXPECT_EQ(at<float>(buffer, "Offsets", 20), 4.0f);

  // A float3 takes three values; the float packed after it keeps its own.
  const float dir[] = {5, 6, 7, 8};
  EXPECT_TRUE(buffer.set("Dir", dir, 4));
  EXPECT_EQ(at<float>(buffer, "Dir", 8), 7.0f);
  EXPECT_EQ(at<float>(buffer, "Gain"), 2.0f);

  const std::int32_t ints[] = {1};
  const bool yes[] = {true};
  // Values are converted to the constant's type: int 1 becomes 1.0f for Gain, true becomes int 1
  // for Flag, and 1e20f is clamped to 2147483647 for Count.
  EXPECT_TRUE(buffer.set("Gain", ints, 1));
  EXPECT_TRUE(buffer.set("Flag", yes, 1));
  const float big[] = {1e20f};
  EXPECT_TRUE(buffer.set("Count", big, 1));
  EXPECT_EQ(at<float>(buffer, "Gain"), 1.0f);
  EXPECT_EQ(at<std::int32_t>(buffer, "Flag"), 1);
  EXPECT_EQ(at<std::int32_t>(buffer, "Count"), 2147483647);
  EXPECT_TRUE(buffer.takeChanged());

  // Matrices by name come row after row: HLSL's column_major registers hold columns, a
  // row_major matrix's registers rows.
  float rows[16];
  for (int i = 0; i < 16; ++i) rows[i] = static_cast<float>(i);
  EXPECT_TRUE(buffer.set("M", rows, 16));
  EXPECT_TRUE(buffer.set("R", rows, 16));
  EXPECT_TRUE(table.findConstant("M")->ColumnRegisters);
  EXPECT_FALSE(table.findConstant("R")->ColumnRegisters);
  for (std::uint32_t row = 0; row < 4; ++row) {
    for (std::uint32_t column = 0; column < 4; ++column) {
      // For example, rows[6] (row 1, column 2) lands at M byte 16*2+4*1=36 and at R byte
      // 16*1+4*2=24.
      EXPECT_EQ(at<float>(buffer, "M", 16 * column + 4 * row), rows[4 * row + column]);
      EXPECT_EQ(at<float>(buffer, "R", 16 * row + 4 * column), rows[4 * row + column]);
    }
  }

  // An unknown name, or a null one, sets nothing and returns false.
  EXPECT_FALSE(buffer.set("Missing", weights, 1));
  EXPECT_FALSE(buffer.set(nullptr, weights, 1));
}

TEST_F(ConstantBufferTest, RegisterWritesCoverOnlyTheConstantLivingThere) {
  ShaderConstantBuffer buffer(table);
  // Registers 1 and 2 hold Gain and Bias, packed side by side: a whole register each.
  const float registers[] = {10, 90, 91, 92, 20, 93, 94, 95};
  // setRegisters reads four floats per register, starting at the given register. Gain and Bias
  // each use 4 bytes of their register, so only 10 and 20 are kept, and 90 to 95 are dropped.
  buffer.setRegisters(registers, 1, 2);
  EXPECT_EQ(at<float>(buffer, "Gain"), 10.0f);
  EXPECT_EQ(at<float>(buffer, "Bias"), 20.0f);
  // Register 3 is outside the range written, so Weights keeps its zero.
  EXPECT_EQ(at<float>(buffer, "Weights"), 0.0f);

  // Register 4 is Weights[1]; registers 8-11 the matrix rows, contiguous.
  const float weight[] = {3, 0, 0, 0};
  buffer.setRegisters(weight, 4, 1);
  // Weights[1] sits one stride, 16 bytes, into the array, and Weights[2] is untouched.
  EXPECT_EQ(at<float>(buffer, "Weights", 16), 3.0f);
  EXPECT_EQ(at<float>(buffer, "Weights", 32), 0.0f);
  float matrix[16];
  for (int i = 0; i < 16; ++i) matrix[i] = static_cast<float>(i);
  buffer.setRegisters(matrix, 8, 4);
  // Register writes copy M's registers as they lie, with no transposing, so byte 4*i holds i.
  for (std::uint32_t i = 0; i < 16; ++i) EXPECT_EQ(at<float>(buffer, "M", 4 * i), float(i));

  // Registers past the last constant are ignored.
  const float beyond[] = {1, 1, 1, 1, 1, 1, 1, 1};
  // Register 18 is Tint, so its w at byte 12 becomes 1. Register 19 lies past every constant and
  // is skipped.
  buffer.setRegisters(beyond, 18, 2);
  EXPECT_EQ(at<float>(buffer, "Tint", 12), 1.0f);
}

}  // namespace
}  // namespace gv::engine

namespace gv::engine {
namespace {

// An array of structs: registers for every member of every element, in order, and the members
// reachable by their Direct3D 9 names.
TEST(StructConstants, MembersGetRegistersAndNamesOfTheirOwn) {
  const char* program = R"(
struct Light { float3 Colour; float Range; float4x4 View; };
float Before;
Light Lights[2];
float4 After;
float4 psMain() : COLOR0 { return Before + Lights[1].Colour.xyzz * Lights[0].Range + Lights[1].View[2] + After; }
)";
  ShaderCode code;
  std::string errors;
  ASSERT_TRUE(compileHLSLPixelShader(program, "psMain", irr::video::EPST_PS_3_0, nullptr, nullptr, code, &errors))
      << errors;
  STranslatedShader shader;
  ASSERT_TRUE(translateToGLSL(code, false, shader, &errors)) << errors;
  const SShaderConstantTable& table = shader.Table;
  struct Expected {
    const char* name;
    int first, count;
  } expected[] = {{"Before", 0, 1},           {"Lights", 1, 12},          {"Lights[0].Colour", 1, 1},
                  {"Lights[0].Range", 2, 1},  {"Lights[0].View", 3, 4},   {"Lights[1].Colour", 7, 1},
                  {"Lights[1].View", 9, 4},   {"After", 13, 1}};
  for (const Expected& e : expected) {
    const SShaderConstantDesc* constant = table.findConstant(e.name);
    ASSERT_NE(constant, nullptr) << e.name;
    EXPECT_EQ(constant->RegisterIndex, e.first) << e.name;
    EXPECT_EQ(constant->RegisterCount, e.count) << e.name;
  }

  ShaderConstantBuffer buffer(table);
  auto at = [&](const char* name, std::uint32_t byte = 0) {
    float value;
    std::memcpy(&value, &buffer.bytes()[table.findConstant(name)->Offset + byte], sizeof value);
    return value;
  };
  const float range[] = {5, 0, 0, 0};
  // Register 8 is Lights[1].Range, which uses 4 bytes; the other three floats are dropped.
  buffer.setRegisters(range, 8, 1);  // Lights[1].Range
  EXPECT_EQ(at("Lights[1].Range"), 5.0f);
  EXPECT_EQ(at("Lights[1].Colour", 8), 0.0f) << "the packed neighbour keeps its value";
  const float colour[] = {1, 2, 3};
  EXPECT_TRUE(buffer.set("Lights[0].Colour", colour, 3));
  // Setting by name fills the three floats of Colour; its y is at byte 4.
  EXPECT_EQ(at("Lights[0].Colour", 4), 2.0f);
  // The whole struct by name: four values to a register, as its registers lie.
  std::vector<float> whole(48, 0.0f);
  whole[4] = 7;  // register 1 of the struct: Lights[0].Range
  whole[24] = 9;  // register 6: Lights[1].Colour.x
  EXPECT_TRUE(buffer.set("Lights", whole.data(), 48));
  EXPECT_EQ(at("Lights[0].Range"), 7.0f);
  EXPECT_EQ(at("Lights[1].Colour"), 9.0f);
  // The write ends at the struct's last register, so After keeps its zero.
  EXPECT_EQ(at("After"), 0.0f);
}

}  // namespace
}  // namespace gv::engine
