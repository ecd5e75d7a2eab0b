// Semantic maps, the order in which families are asked, the type fallback, and families that
// decline while their source is absent.
#include <cstring>

#include "bind_fixture.h"

namespace gv::test {
namespace {

using irr::core::matrix4;

// Builds the families on its own device, as the fixture does, and checks their order. This is the
// order the fixture's bind() asks them in, with the generic CGvEffectBind fallback last.
TEST(EffectBindFamilies, ComeInTheOrderTheyAreAskedWithTheFallbackLast) {
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  SGvEffectBindSources sources;
  sources.Device = device;
  std::vector<std::string> names;
  for (IGvEffectBind* family : createBuiltInEffectBinds(sources)) {
    names.push_back(family->getFamilyName());
    EXPECT_TRUE(family->drop());  // the caller holds the only reference
  }
  EXPECT_EQ(names, (std::vector<std::string>{
                       "CGvEffectBindTransform", "CGvEffectBindTime", "CGvEffectBindScreen",
                       "CGvEffectBindLightwave", "CGvEffectBindLightwaveHV",
                       "CGvEffectBindLightParams", "CGvEffectBindLight", "CGvEffectBindCamera",
                       "CGvEffectBindNodeExt", "CGvEffectBindLastFrameInfo", "CGvEffectBindObject",
                       "CGvEffectBindMaterial", "CGvEffectBind"}));
  device->drop();
}

// Creates two semantic maps alongside the 13 built-in families. Each test chooses which maps go in
// front and in what order.
class SemanticMapTest : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    first = createEffectBindSemanticMap();
    second = createEffectBindSemanticMap();
  }
  void TearDown() override {
    // Removes every map put in front by keeping only the last builtIn_ entries.
    // BindFixture::TearDown then drops just the built-in families, and each map is dropped once,
    // by its own drop() below.
    families.erase(families.begin(), families.end() - builtIn_);
    first->drop();
    second->drop();
    BindFixture::TearDown();
  }
  // Puts a map before the families asked so far, as the effect manager does.
  void putInFront(IGvEffectBindSemanticMap* map) { families.insert(families.begin(), map); }

  IGvEffectBindSemanticMap* first = nullptr;
  IGvEffectBindSemanticMap* second = nullptr;

 private:
  // Must equal the number of built-in families listed in the order test. A different count would
  // erase built-in families or leave maps to be dropped twice.
  const std::size_t builtIn_ = 13;
};

TEST_F(SemanticMapTest, RegistrationRefusesDuplicatesAndUnknownNames) {
  EXPECT_TRUE(first->registerSemantic("Tint", EGVSK_FLOAT4));
  EXPECT_FALSE(first->registerSemantic("Tint", EGVSK_FLOAT));
  EXPECT_FALSE(first->registerSemantic("", EGVSK_FLOAT));
  EXPECT_FALSE(first->registerSemantic(nullptr, EGVSK_FLOAT));
  EXPECT_TRUE(first->registerSemantic("tint", EGVSK_FLOAT));  // names compare exactly

  const float value[16] = {1, 2, 3, 4};
  EXPECT_FALSE(first->setFloat("Glow", 1));
  EXPECT_FALSE(first->setData("Glow", value, 16));
  EXPECT_FALSE(first->setData("Tint", value, 65));  // a value holds 64 bytes
  EXPECT_TRUE(first->setData("Tint", value, 64));
  EXPECT_TRUE(first->setFloat("Tint", 9));
  EXPECT_TRUE(second->registerSemantic("Tint", EGVSK_FLOAT4));  // maps are separate
}

TEST_F(SemanticMapTest, AValueIsWrittenByItsKindsCountOrByRegister) {
  // Holds 64 bytes, so setData with sizeof value fills even a float4x4 exactly. The first four
  // floats differ from each other, so each write shows how many floats it took.
  const float value[16] = {0.5f, 0.25f, 0.125f, 1, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const struct {
    const char* Name;
    s32 Kind, Type;
    std::vector<float> ByName, ByRegister;
  } rows[] = {
      {"Strength", EGVSK_FLOAT, EPT_FLOAT, {0.5f}, {0.5f, 0.25f, 0.125f, 1}},
      {"Offset", EGVSK_FLOAT2, EPT_FLOAT2, {0.5f, 0.25f}, {0.5f, 0.25f, 0.125f, 1}},
      {"Tint", EGVSK_FLOAT4, EPT_FLOAT4, {0.5f, 0.25f, 0.125f, 1}, {0.5f, 0.25f, 0.125f, 1}},
      {"Shadow", EGVSK_FLOAT4X4, EPT_FLOAT4X4, {value, value + 16}, {value, value + 16}},
  };
  putInFront(first);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    ASSERT_TRUE(first->registerSemantic(row.Name, row.Kind));
    ASSERT_TRUE(first->setData(row.Name, value, sizeof value));
    const SGvFxConstBind byName = bind(ESS_PIXEL, row.Type, row.Name);
    EXPECT_EQ(byName.Bind, first);
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.ByName));
    // The register count is ByRegister.size() / 4: one register for the float, float2 and float4
    // rows and four for float4x4, starting at register 2. By register, a float or float2 row still
    // writes a whole register straight from the stored floats, so its unused lanes hold 0.125 and
    // 1 rather than zeros.
    writes = draw(bind(ESS_VERTEX, row.Type, row.Name, 2, row.ByRegister.size() / 4));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_TRUE(writes[0].Vertex);
    EXPECT_EQ(writes[0].Register, 2);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.ByRegister));
  }
  // A value keeps its place: a constant bound earlier sees later values.
  const SGvFxConstBind strength = bind(ESS_PIXEL, EPT_FLOAT, "Strength");
  // No rebind is needed: the next draw writes 3 where the constant first wrote 0.5.
  first->setFloat("Strength", 3);
  EXPECT_THAT(draw(strength)[0].Floats, floatsNear({3}));
  // Only float to float4x4 constants of a program.
  EXPECT_NE(bind(ESS_PIXEL, EPT_BOOL, "Strength").Bind, first);
  EXPECT_NE(bind(ESS_PIXEL, EPT_INT, "Strength").Bind, first);
  // A stage of 3 is taken neither by the map nor by any built-in family, the fallback included, so
  // Bind stays null.
  EXPECT_EQ(bind(3, EPT_FLOAT, "Strength").Bind, nullptr);
}

TEST_F(SemanticMapTest, TheMapCreatedLaterIsAskedFirst) {
  ASSERT_TRUE(first->registerSemantic("Tint", EGVSK_FLOAT));
  ASSERT_TRUE(second->registerSemantic("Tint", EGVSK_FLOAT));
  ASSERT_TRUE(first->registerSemantic("OnlyFirst", EGVSK_FLOAT));
  first->setFloat("Tint", 1);
  second->setFloat("Tint", 2);
  // Each putInFront inserts at the front, so after these two calls second is asked before first.
  putInFront(first);
  putInFront(second);
  const SGvFxConstBind tint = bind(ESS_PIXEL, EPT_FLOAT, "Tint");
  EXPECT_EQ(tint.Bind, second);
  EXPECT_THAT(draw(tint)[0].Floats, floatsNear({2}));
  // A name that only first registers passes through second and reaches first.
  EXPECT_EQ(bind(ESS_PIXEL, EPT_FLOAT, "OnlyFirst").Bind, first);
  // A map is asked before the built-in families, even for their semantics.
  ASSERT_TRUE(first->registerSemantic("World", EGVSK_FLOAT4X4));
  EXPECT_EQ(bind(ESS_VERTEX, EPT_FLOAT4X4, "World").Bind, first);
}

TEST_F(BindFixture, TheFallbackWritesTheParametersOwnValueByType) {
  float value[16] = {0.5f, 1.5f, 2.5f, 3.5f, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
  matrix4 matrix;
  // setM stores the 16 floats in order, so floatsOf(matrix) returns them as written. The table
  // expects the fallback to write that order by name and the transpose by register.
  matrix.setM(value);
  float boolValue[16] = {};
  std::memset(boolValue, 0, sizeof boolValue);
  // The bool is held in the first byte of the data slot, and the fallback is expected to write it
  // as 1.
  reinterpret_cast<unsigned char*>(boolValue)[0] = 1;
  float intValue[16] = {};
  const s32 seven = -7;
  // The int's bytes are stored in the float slot. The fallback writing -7 shows it reads those
  // bytes as an integer and converts the result to float.
  std::memcpy(intValue, &seven, sizeof seven);
  const struct {
    s32 Type;
    const float* Data;
    std::vector<float> ByName, ByRegister;
  } rows[] = {
      {EPT_BOOL, boolValue, {1}, {1, 0, 0, 0}},
      {EPT_INT, intValue, {-7}, {-7, 0, 0, 0}},
      {EPT_FLOAT, value, {0.5f}, {0.5f, 0, 0, 0}},
      {EPT_FLOAT2, value, {0.5f, 1.5f}, {0.5f, 1.5f, 0, 0}},
      {EPT_FLOAT3, value, {0.5f, 1.5f, 2.5f}, {0.5f, 1.5f, 2.5f, 0}},
      {EPT_FLOAT4, value, {0.5f, 1.5f, 2.5f, 3.5f}, {0.5f, 1.5f, 2.5f, 3.5f}},
      {EPT_FLOAT4X4, value, floatsOf(matrix), floatsOf(matrix.getTransposed())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Type);
    // An empty semantic and an unknown one both pass every named family and reach the fallback.
    for (const char* semantic : {"", "NoFamilyKnowsThis"}) {
      const SGvFxConstBind byName = bind(ESS_PIXEL, row.Type, semantic, -1, 0, row.Data);
      EXPECT_EQ(familyOf(byName), "CGvEffectBind");
      // Update 4 and Status 0 are what the fallback reports for every type in the table.
      EXPECT_EQ(byName.Update, 4);
      EXPECT_EQ(byName.Status, 0);
      auto writes = draw(byName);
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_THAT(writes[0].Floats, floatsNear(row.ByName));
      // By register the value is padded with zeros to whole registers: one for each scalar or
      // vector type, four for float4x4.
      writes = draw(bind(ESS_PIXEL, row.Type, semantic, 4, row.ByRegister.size() / 4, row.Data));
      ASSERT_EQ(writes.size(), 1u);
      EXPECT_EQ(writes[0].Register, 4);
      EXPECT_THAT(writes[0].Floats, floatsNear(row.ByRegister));
    }
  }
  // Samplers, strings and user types, and constants of other stages, find no family.
  for (s32 type : {EPT_SAMPLER2D, EPT_STRING, EPT_USERTYPE, EPT_UNKNOWN})
    EXPECT_EQ(bind(ESS_PIXEL, type, "").Bind, nullptr) << type;
  // Status -1 is what the constant holds when no family set it, because bind() copies a status
  // only from a family that handles the constant.
  const SGvFxConstBind other = bind(1, EPT_FLOAT4, "");
  EXPECT_EQ(other.Bind, nullptr);
  EXPECT_EQ(other.Status, -1);
}

TEST_F(BindFixture, FamiliesWithoutTheirSourceDeclineToTheFallback) {
  // Scene time, LightWave and HyperVoxel surfaces, the render services' lights, node
  // extensions, the last frame and the light renderer's shadow matrices are not given.
  for (const char* semantic :
       {"TimeScene", "LW_BaseColor", "LW_Roughness", "LWHV_Color", "LightsNum", "LightParams",
        "CubeMapPosition", "PrevView", "Fps", "LightViewConvert0", "Light[0].ViewConvert"}) {
    // Float4 is a type the fallback accepts, so a family that declines shows up as CGvEffectBind
    // rather than as no family at all.
    const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT4, semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBind") << semantic;
  }
}

}  // namespace
}  // namespace gv::test
