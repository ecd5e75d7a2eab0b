// The families that read sources living above the effects (render services' lights, node
// extensions and surfaces, the last frame, shadow matrices), over small fakes of those sources.
#include <cmath>
#include <cstring>
#include <map>

#include "bind_fixture.h"

namespace gv::test {
namespace {

using irr::core::matrix4;
using irr::core::vector3df;
using irr::video::SLight;
using ::testing::HasSubstr;

// Serves the light list for the render-services source. The count is the vector size, and getLight
// copies a light only for an index inside the vector; for any other index it returns false and
// leaves the light untouched.
struct FakeLights final : IGvLightListSource {
  irr::u32 getLightCount() const override { return static_cast<irr::u32>(Lights.size()); }
  bool getLight(irr::u32 index, SLight& light) const override {
    if (index >= Lights.size()) return false;
    light = Lights[index];
    return true;
  }
  std::vector<SLight> Lights;
};

// Builds a light whose diffuse red and position x both carry tag, so each slot the light families
// write can be traced back to its input light. The other fields are fixed: Radius 2, InnerCone 0,
// OuterCone 60 and a direction along +z.
SLight lightOf(irr::video::E_LIGHT_TYPE type, float tag) {
  SLight light;
  light.Type = type;
  light.DiffuseColor = irr::video::SColorf(tag, 0, 0, 1);
  light.Position = {tag, 0, 0};
  light.Direction = {0, 0, 1};
  light.Radius = 2;
  light.InnerCone = 0;
  light.OuterCone = 60;
  return light;
}

TEST_F(BindFixture, LightParamsTakeDirectionalThenPointThenSpotLightsUpToFive) {
  FakeLights lights;
  for (float tag : {1, 2, 3}) lights.Lights.push_back(lightOf(irr::video::ELT_POINT, tag));
  for (float tag : {4, 5, 6, 7}) lights.Lights.push_back(lightOf(irr::video::ELT_SPOT, tag));
  // After the swap the list reads point 1, spot 5, point 3, spot 4, point 2, spot 6, spot 7, so
  // the family must pick lights by kind rather than by position in the list.
  std::swap(lights.Lights[1], lights.Lights[4]);  // kinds interleaved in the list
  sources.Lights = &lights;
  // The families are created only after sources.Lights is set, so the light family can reach the
  // fake.
  createFamilies();

  EXPECT_EQ(familyOf(bind(ESS_VERTEX, EPT_FLOAT, "LightsNum")), "CGvEffectBind");  // pixel only
  const SGvFxConstBind number = bind(ESS_PIXEL, EPT_FLOAT, "LightsNum");
  ASSERT_EQ(familyOf(number), "CGvEffectBindLightParams");
  auto writes = draw(number);
  // By name, the count constant splits into three writes, one per light kind. The expected counts
  // are 0 directional, 3 point and 2 spot: the three points fill the first slots, and only two of
  // the four spots fit into the five.
  ASSERT_EQ(writes.size(), 3u);
  EXPECT_EQ(writes[0].Name, "LightsNum.LightDirsNum");
  EXPECT_EQ(writes[2].Name, "LightsNum.LightSpotsNum");
  EXPECT_THAT((std::vector<float>{writes[0].Floats[0], writes[1].Floats[0], writes[2].Floats[0]}),
              floatsNear({0, 3, 2}));
  // Written by register (register 0, three registers), LightsIni becomes one write of 12 floats
  // whose only nonzero expected float is the ninth, 3.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT, "LightsIni", 0, 3));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Register, 0);
  EXPECT_THAT(writes[0].Floats, floatsNear({0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0, 0}));

  // By register, from register 10 over 25 registers, all five lights go out in one write of 100
  // floats, 20 floats (five registers) per light.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "LightParams", 10, 25));
  ASSERT_EQ(writes.size(), 1u);
  ASSERT_EQ(writes[0].Floats.size(), 100u);
  const float order[5] = {1, 3, 2, 5, 4};  // points in list order, then the first two spots
  const float cosine60 = std::cos(60 * irr::core::DEGTORAD);
  for (int n = 0; n < 5; ++n) {
    SCOPED_TRACE(n);
    const std::vector<float> light(writes[0].Floats.begin() + 20 * n,
                                   writes[0].Floats.begin() + 20 * (n + 1));
    // Expected per light: floats 0 and 4 carry the tag (diffuse red and position x), and float 10
    // is 1 only for spots. Float 12 is 0.25 for every light with Radius 2. Floats 16 and 17 are,
    // for spots only, 1 and cos 60°, which equal cos 0 and cos 60 for the cones set by lightOf.
    const bool spot = n >= 3;
    EXPECT_THAT(light, floatsNear({order[n], 0, 0, 0, order[n],        0,
                                   0,        0, 0, 0, spot ? 1.0f : 0, 0,
                                   0.25f,    0, 0, 0, spot ? 1.0f : 0, spot ? cosine60 : 0,
                                   0,        0}));
  }
  // By name without registers, each of the five lights writes its five members separately. That
  // gives 25 writes ordered by light, from LightParams[0].LightColor to
  // LightParams[4].SpotlightAngles.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "LightParams"));
  ASSERT_EQ(writes.size(), 25u);
  EXPECT_EQ(writes[0].Name, "LightParams[0].LightColor");
  EXPECT_EQ(writes[24].Name, "LightParams[4].SpotlightAngles");
}

// The type decides which surface family accepts this surface. Each of the kGvLightwaveChannelCount
// channels holds three floats, channel 35 is the only one that returns a texture, and hyper-voxel
// values come back only when the type is EGVST_LIGHTWAVEHV.
struct FakeSurface final : IGvBindSurface {
  irr::u32 getSurfaceType() const override { return Type; }
  const irr::f32* getChannelValue(irr::u32 channel) const override { return Channels[channel]; }
  irr::video::ITexture* getChannelTexture(irr::u32 channel) const override {
    return channel == 35 ? ReflectionImage : nullptr;
  }
  bool getHyperVoxelValues(SGvHyperVoxelBindValues& values) const override {
    if (Type != EGVST_LIGHTWAVEHV) return false;
    values = HyperVoxel;
    return true;
  }
  irr::u32 Type = EGVST_LIGHTWAVE;
  float Channels[kGvLightwaveChannelCount][3] = {};
  irr::video::ITexture* ReflectionImage = nullptr;
  SGvHyperVoxelBindValues HyperVoxel;
};

struct FakeNodeExtension final : IGvBindNodeExtension {
  // Returns the surface at index, or nullptr when the index is negative or past the end, so a test
  // can ask for a surface that does not exist.
  IGvBindSurface* getBindSurface(s32 index) override {
    return index >= 0 && index < static_cast<s32>(Surfaces.size()) ? Surfaces[index] : nullptr;
  }
  // Writes {7, 8, 9} even when HasCubeMap is false, so a test can see whether the family ignores
  // the position after a false return.
  bool getCubeMapPosition(vector3df& position) const override {
    position = {7, 8, 9};
    return HasCubeMap;
  }
  vector3df getCubeMapAABBPosition() const override { return {1, 2, 3}; }
  vector3df getCubeMapAABBScale() const override { return {4, 5, 6}; }
  std::vector<IGvBindSurface*> Surfaces;
  bool HasCubeMap = true;
};

// Maps scene nodes to their extensions. A node that was never entered yields nullptr, as a freshly
// added empty node does in the failure tests.
struct FakeNodeExtensions final : IGvNodeExtensionSource {
  IGvBindNodeExtension* findNodeExtension(irr::scene::ISceneNode* node) override {
    const auto found = Extensions.find(node);
    return found == Extensions.end() ? nullptr : found->second;
  }
  std::map<irr::scene::ISceneNode*, IGvBindNodeExtension*> Extensions;
};

class SurfaceBindTest : public BindFixture {
 protected:
  // Surface index 0 is the hyper-voxel surface and index 1 the Lightwave one. drawn points at node
  // with Surface 1, so draws that pass drawn read the Lightwave surface unless a test changes
  // Surface.
  void SetUp() override {
    BindFixture::SetUp();
    node = scene->addEmptySceneNode();
    extension.Surfaces = {&hyperVoxel, &lightwave};
    hyperVoxel.Type = EGVST_LIGHTWAVEHV;
    extensions.Extensions[node] = &extension;
    sources.NodeExtensions = &extensions;
    // The families are created after sources.NodeExtensions is set, so the surface and
    // node-extension families can find the fake.
    createFamilies();
    drawn.Node = node;
    drawn.Surface = 1;
  }

  irr::scene::ISceneNode* node = nullptr;
  FakeSurface lightwave, hyperVoxel;
  FakeNodeExtension extension;
  FakeNodeExtensions extensions;
  // The material extension passed to draw and onSetMaterial. The failure tests copy it and vary
  // one field at a time.
  SGvMaterialExtension drawn;
};

TEST_F(SurfaceBindTest, LightwaveChannelsByTypeAndTheDerivedValues) {
  lightwave.Channels[0][0] = 0.25f;  // BaseColor
  lightwave.Channels[0][1] = 0.5f;
  lightwave.Channels[0][2] = 0.75f;
  lightwave.Channels[9][0] = 0.4f;  // Glossiness
  const s32 sidedness = 3;
  // Channel 31 gets the bytes of the s32 value 3 rather than a float. LW_Sidedness is expected to
  // read 3 both as int and as bool, so the family takes that channel's bits as an integer.
  std::memcpy(lightwave.Channels[31], &sidedness, sizeof sidedness);
  // Each row is a semantic, its program type and the floats expected from the Lightwave surface.
  // The same channel can be written as a float3 or as a single float, and LW_ReflectionMaxMip
  // expects 1 while the reflection image is null.
  const struct {
    const char* Semantic;
    s32 Type;
    std::vector<float> Value;
  } rows[] = {
      {"LW_BaseColor", EPT_FLOAT3, {0.25f, 0.5f, 0.75f}},
      {"LW_BaseColor", EPT_FLOAT, {0.25f}},
      {"LW_Glossiness", EPT_FLOAT, {0.4f}},
      {"LW_Sidedness", EPT_INT, {3}},
      {"LW_Sidedness", EPT_BOOL, {3}},
      {"LW_Roughness", EPT_FLOAT, {64}},  // 2 ^ (10 x 0.4 + 2)
      {"LW_ReflectionMaxMip", EPT_FLOAT, {1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind constant = bind(ESS_PIXEL, row.Type, row.Semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBindLightwave");
    const auto writes = draw(constant, &drawn);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.Value));
  }
  // The family takes LW_BaseColor only as float3 or float, and it matches names with case. A
  // float4 or a lower-case name therefore falls back to the plain CGvEffectBind.
  EXPECT_EQ(familyOf(bind(ESS_PIXEL, EPT_FLOAT4, "LW_BaseColor")), "CGvEffectBind");
  EXPECT_EQ(familyOf(bind(ESS_PIXEL, EPT_FLOAT, "LW_basecolor")), "CGvEffectBind");
}

TEST_F(SurfaceBindTest, SurfaceFamiliesFailWhenTheDrawnSurfaceIsNotTheirs) {
  const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT, "LW_Glossiness");
  // Each copy of drawn breaks one link on the path node, extension, surface index, surface type.
  // In turn: no node, a node without an extension, index 5 past the two surfaces, and index 0,
  // which holds the hyper-voxel surface.
  SGvMaterialExtension noNode, noExtension = drawn, noSurface = drawn, otherKind = drawn;
  noNode.Node = nullptr;
  noExtension.Node = scene->addEmptySceneNode();
  noSurface.Surface = 5;
  otherKind.Surface = 0;
  const struct {
    const SGvMaterialExtension* Extension;
    const char* Message;
  } rows[] = {
      {nullptr, "CGvEffectBindLightwave::onSetMaterial : Missing matExt->Node"},
      {&noNode, "CGvEffectBindLightwave::onSetMaterial : Missing matExt->Node"},
      {&noExtension, "CGvEffectBindLightwave::onSetMaterial : Missing IGvSceneNodeExt"},
      {&noSurface, "CGvEffectBindLightwave::onSetMaterial : Missing Surface at index 5"},
      {&otherKind,
       "CGvEffectBindLightwave::onSetMaterial : Unexpected Surface type != EGVST_LIGHTWAVE at "
       "index 0"},
  };
  for (const auto& row : rows) {
    // Clearing the log before each row lets the test require exactly one logged line per failure;
    // a null extension logs the same message as a null node.
    loggedLines().clear();
    EXPECT_FALSE(constant.Bind->onSetMaterial(material, row.Extension, 0));
    ASSERT_EQ(loggedLines().size(), 1u);
    EXPECT_THAT(loggedLines()[0], HasSubstr(row.Message));
  }
  loggedLines().clear();
  // The hyper-voxel family rejects drawn's Surface 1, the Lightwave surface, with its own message
  // naming the index.
  const SGvFxConstBind particle = bind(ESS_PIXEL, EPT_FLOAT4, "LWHV_Color");
  EXPECT_FALSE(particle.Bind->onSetMaterial(material, &drawn, 0));
  ASSERT_EQ(loggedLines().size(), 1u);
  EXPECT_THAT(loggedLines()[0],
              HasSubstr("CGvEffectBindLightwaveHV::onSetMaterial : Unexpected Surface type != "
                        "EGVST_LIGHTWAVEHV at index 1"));
}

TEST_F(SurfaceBindTest, HyperVoxelValuesByNameAndArraysByRegister) {
  hyperVoxel.HyperVoxel.Color[0] = 0.5f;
  hyperVoxel.HyperVoxel.Color[3] = 1;
  hyperVoxel.HyperVoxel.Size = 0.2f;
  for (int i = 0; i < 8; ++i) hyperVoxel.HyperVoxel.ColorKeyParams[i] = i * 0.125f;
  // Surface 0 selects the hyper-voxel surface for every draw in this test.
  drawn.Surface = 0;
  auto writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "LWHV_Color"), &drawn);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_THAT(writes[0].Floats, floatsNear({0.5f, 0, 0, 1}));
  writes = draw(bind(ESS_VERTEX, EPT_FLOAT, "LWHV_Size"), &drawn);
  EXPECT_THAT(writes[0].Floats, floatsNear({0.2f}));
  // By name, the eight ColorKeyParams floats go out packed in one write.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT, "LWHV_ColorKeyParams"), &drawn);
  EXPECT_EQ(writes[0].Floats.size(), 8u);
  // An array of floats: one register per element.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT, "LWHV_ColorKeyParams", 0, 8), &drawn);
  // With registers, each of the eight floats takes the x of its own register. Element 1 (0.125)
  // lands at float 4 and element 7 (7 × 0.125 = 0.875) at float 28, while y, z and w, such as
  // float 5, stay 0.
  ASSERT_EQ(writes[0].Floats.size(), 32u);
  EXPECT_FLOAT_EQ(writes[0].Floats[4], 0.125f);
  EXPECT_FLOAT_EQ(writes[0].Floats[28], 0.875f);
  EXPECT_FLOAT_EQ(writes[0].Floats[5], 0);
  // ColorKeyValues written by name is expected as 36 floats.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "LWHV_ColorKeyValues"), &drawn);
  EXPECT_EQ(writes[0].Floats.size(), 36u);
}

TEST_F(SurfaceBindTest, NodeExtensionCubeMapValues) {
  const struct {
    const char* Semantic;
    std::vector<float> Value;
  } rows[] = {
      {"CubeMapPosition", {7, 8, 9}},
      {"CubeMapAABBPosition", {1, 2, 3}},
      {"CubeMapAABBScale", {4, 5, 6}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT3, row.Semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBindNodeExt");
    const auto writes = draw(constant, &drawn);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.Value));
  }
  // With no cube map the fake still writes {7, 8, 9}, yet zeros are expected, so the family must
  // not use the position from a failed call.
  extension.HasCubeMap = false;
  const auto writes = draw(bind(ESS_PIXEL, EPT_FLOAT3, "CubeMapPosition"), &drawn);
  EXPECT_THAT(writes[0].Floats, floatsNear({0, 0, 0}));

  // A node added to the scene but never entered in the extension map has no extension.
  SGvMaterialExtension noExtension = drawn;
  noExtension.Node = scene->addEmptySceneNode();
  const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT3, "CubeMapAABBScale");
  EXPECT_FALSE(constant.Bind->onSetMaterial(material, &noExtension, 0));
  EXPECT_FALSE(constant.Bind->onSetMaterial(material, nullptr, 0));
  // Exactly two lines: the earlier draws in this test logged nothing, and the two failures log in
  // call order.
  ASSERT_EQ(loggedLines().size(), 2u);
  EXPECT_THAT(loggedLines()[0],
              HasSubstr("CGvEffectBindNodeExt::onSetMaterial : Missing IGvSceneNodeExt"));
  EXPECT_THAT(loggedLines()[1],
              HasSubstr("CGvEffectBindNodeExt::onSetMaterial : Missing matExt->Node"));
}

// A last-frame source with the view and projection the fixture sets and a constant frame rate of
// 59.5.
struct FakeLastFrame final : IGvLastFrameSource {
  const matrix4& getView() const override { return View; }
  const matrix4& getProjection() const override { return Projection; }
  irr::f32 getFps() const override { return 59.5f; }
  matrix4 View, Projection;
};

// A shadow source that knows matrices for one light node only. For any other light it returns
// false and leaves view and projection untouched.
struct FakeShadows final : IGvShadowMatrixSource {
  bool getShadowMatrices(irr::scene::ILightSceneNode* light, matrix4& view,
                         matrix4& projection) const override {
    if (light != Light) return false;
    view = View;
    projection = Projection;
    return true;
  }
  irr::scene::ILightSceneNode* Light = nullptr;
  matrix4 View, Projection;
};

class PreviousFrameBindTest : public TransformKeepingFixture {
 protected:
  void SetUp() override {
    TransformKeepingFixture::SetUp();
    // The previous view looks from (1, 2, 3) and the current one from (2, 2, 3). Products that
    // include the current view's inverse therefore differ from those that leave it out.
    frame.View.buildCameraLookAtMatrixLH({1, 2, 3}, {0, 0, 10}, {0, 1, 0});
    frame.Projection.buildProjectionMatrixPerspectiveFovLH(1.2f, 1.5f, 1, 50);
    current.buildCameraLookAtMatrixLH({2, 2, 3}, {0, 0, 10}, {0, 1, 0});
    ASSERT_TRUE(current.getInverse(currentInverse));
    // The current view goes to the driver, and the ViewInverse... semantics are expected to use
    // its inverse, kept in currentInverse.
    driver->setTransform(irr::video::ETS_VIEW, current);
  }

  FakeLastFrame frame;
  matrix4 current, currentInverse;
};

TEST_F(PreviousFrameBindTest, PreviousMatricesAndFrameRate) {
  sources.LastFrame = &frame;
  createFamilies();
  matrix4 viewInverse;
  ASSERT_TRUE(frame.View.getInverse(viewInverse));
  const matrix4& v = frame.View;
  const matrix4& p = frame.Projection;
  // Each row gives the semantic, its expected matrix and whether the by-name write is transposed.
  // By register, the layout is the opposite, as for the transform family.
  const struct {
    const char* Semantic;
    matrix4 Expected;
    bool Transposed;
  } rows[] = {
      {"PrevView", v, false},
      {"PrevViewTranspose", v, true},
      {"PrevViewInverse", viewInverse, false},
      {"PrevProjectionTranspose", p, true},
      {"PrevViewProjection", p * v, false},
      {"ViewInversePrevViewProjection", p * v * currentInverse, false},
      {"ViewInversePrevViewProjectionTranspose", p * v * currentInverse, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind byName = bind(ESS_VERTEX, EPT_FLOAT4X4, row.Semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindLastFrameInfo");
    const matrix4 transposed = row.Expected.getTransposed();
    EXPECT_THAT(draw(byName)[0].Floats,
                floatsNear(floatsOf(row.Transposed ? transposed : row.Expected)));
    EXPECT_THAT(draw(bind(ESS_VERTEX, EPT_FLOAT4X4, row.Semantic, 0, 4))[0].Floats,
                floatsNear(floatsOf(row.Transposed ? row.Expected : transposed)));
  }
  EXPECT_THAT(draw(bind(ESS_PIXEL, EPT_FLOAT, "Fps"))[0].Floats, floatsNear({59.5f}));
}

TEST_F(PreviousFrameBindTest, LightViewConvertUsesTheLightsShadowMatrices) {
  FakeShadows shadows;
  shadows.Light = scene->addLightSceneNode();
  shadows.View = frame.View;
  shadows.Projection = frame.Projection;
  sources.ShadowMatrices = &shadows;
  createFamilies();
  // Expected: the light's projection times its view times the inverse of the current camera view.
  // A point in current view space is taken back to world space and then into the light's clip
  // space.
  const matrix4 expected = shadows.Projection * shadows.View * currentInverse;
  // The numbered name and the indexed member name reach the same family and the same light 0.
  for (const char* semantic : {"LightViewConvert0", "Light[0].ViewConvert"}) {
    SCOPED_TRACE(semantic);
    const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT4X4, semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBindLight");
    EXPECT_THAT(draw(constant)[0].Floats, floatsNear(floatsOf(expected)));
  }
  // The second light node gets no matrices from FakeShadows, so LightViewConvert1 produces no
  // write at all.
  scene->addLightSceneNode();  // a light the light renderer has no matrices for
  EXPECT_TRUE(draw(bind(ESS_PIXEL, EPT_FLOAT4X4, "LightViewConvert1")).empty());
}

}  // namespace
}  // namespace gv::test
