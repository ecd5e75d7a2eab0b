// The families fed by the scene and the drawn material: camera, object, material, and the
// scene's light nodes.
#include <cmath>

#include "bind_fixture.h"

namespace gv::test {
namespace {

using irr::core::matrix4;
using irr::core::vector3df;
using ::testing::HasSubstr;

// Places a camera at (1,2,3) looking along +Z toward (1,2,10), with near 0.5, far 100 and a FOV of
// 1 radian. It then precomputes the camera's far-plane corners in view and world space.
class CameraBindTest : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    camera = scene->addCameraSceneNode(nullptr, {1, 2, 3}, {1, 2, 10});
    camera->setNearValue(0.5f);
    camera->setFarValue(100);
    camera->setFOV(1.0f);
    camera->updateAbsolutePosition();
    camera->render();  // computes its view and frustum
    // Half the far plane's height is far * tan(fov / 2) = 100 * tan(0.5), about 54.6. The half
    // width scales that by the camera's aspect ratio.
    const float y = 100 * std::tan(0.5f), x = y * camera->getAspectRatio();
    // Far-left-up, far-right-up, far-left-down, far-right-down as the camera sees them.
    viewCorners = {-x, y, 100, x, y, 100, -x, -y, 100, x, -y, 100};
    // World corners are the view corners shifted by the camera position (1,2,3), with i % 3
    // cycling over x, y and z. No rotation is needed because the camera looks straight down +Z
    // with the default up vector.
    for (int i = 0; i < 12; ++i) worldCorners.push_back(viewCorners[i] + (i % 3) + 1);
  }

  irr::scene::ICameraSceneNode* camera = nullptr;
  std::vector<float> viewCorners, worldCorners;
};

// One float4 register per vector.
std::vector<float> asRegisters(const std::vector<float>& vectors, int size) {
  std::vector<float> registers;
  // Takes `size` floats per vector and pads each vector to four with zeros, so four float3 corners
  // become 16 floats laid out as (x,y,z,0). vectors.size() must be a multiple of size, or the
  // insert reads past the end.
  for (std::size_t i = 0; i < vectors.size(); i += size) {
    registers.insert(registers.end(), vectors.begin() + i, vectors.begin() + i + size);
    registers.resize(registers.size() + 4 - size, 0.0f);
  }
  return registers;
}

// Each semantic is written by name with exactly its own floats. By register it is written from
// register 6, with each vector padded to a float4.
TEST_F(CameraBindTest, EverySemanticWritesTheActiveCamerasValues) {
  const struct {
    const char* Semantic;
    std::vector<float> Value;
    int VectorSize;
  } rows[] = {
      {"ViewPosition", {1, 2, 3, 1}, 4},
      {"FrustrumFarCornersWorld", worldCorners, 3},
      {"FrustrumFarCorners", viewCorners, 3},
      {"ZFarValue", {100}, 1},
      {"ZNearValue", {0.5f}, 1},
      {"Fov", {1.0f}, 1},
      {"FocalLength", {1 / std::tan(0.5f)}, 1},
      {"LineEnds", worldCorners, 3},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind byName = bind(ESS_PIXEL, EPT_FLOAT4, row.Semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindCamera");
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Name, "constant");
    EXPECT_THAT(writes[0].Floats, floatsNear(row.Value, 1e-2f));

    // Rounds up: 12 corner floats in vectors of 3 need 4 registers, and a single scalar needs 1.
    const int registers = static_cast<int>(row.Value.size() + row.VectorSize - 1) / row.VectorSize;
    writes = draw(bind(ESS_VERTEX, EPT_FLOAT4, row.Semantic, 6, registers));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Register, 6);
    EXPECT_THAT(writes[0].Floats, floatsNear(asRegisters(row.Value, row.VectorSize), 1e-2f));
  }
}

// By name, LineStartsEnds becomes eight member writes: four starts at the camera position, then
// four ends at the world far corners. By register it is one write with the starts before the ends.
TEST_F(CameraBindTest, LineStartsEndsWritesTheRaysMembers) {
  auto writes = draw(bind(ESS_PIXEL, EPT_FLOAT3, "LineStartsEnds"));
  ASSERT_EQ(writes.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(writes[i].Name, "LineStartsEnds.LineStarts" + std::to_string(i));
    EXPECT_THAT(writes[i].Floats, floatsNear({1, 2, 3}));
    EXPECT_EQ(writes[4 + i].Name, "LineStartsEnds.LineEnds" + std::to_string(i));
    EXPECT_THAT(
        writes[4 + i].Floats,
        floatsNear({worldCorners.begin() + 3 * i, worldCorners.begin() + 3 * i + 3}, 1e-2f));
  }
  // Eight registers from register 0: the four starts fill the first four registers and the four
  // ends the next four, each padded to a float4.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT3, "LineStartsEnds", 0, 8));
  ASSERT_EQ(writes.size(), 1u);
  std::vector<float> rays = {1, 2, 3, 1, 2, 3, 1, 2, 3, 1, 2, 3};
  rays.insert(rays.end(), worldCorners.begin(), worldCorners.end());
  EXPECT_THAT(writes[0].Floats, floatsNear(asRegisters(rays, 3), 1e-2f));
}

TEST_F(BindFixture, CameraValuesWithoutACameraWriteNothing) {
  scene->setActiveCamera(nullptr);
  EXPECT_TRUE(draw(bind(ESS_PIXEL, EPT_FLOAT, "ZFarValue")).empty());
}

// Root children in order: a cube mesh, a light, an empty node, then the tested cube at (5,6,7)
// with rotation (10,20,30) and scale (2,3,4). Counting only mesh nodes from 0, the tested cube is
// object 1.
class ObjectBindTest : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    irr::scene::IMesh* cube = scene->getGeometryCreator()->createCubeMesh();
    scene->addMeshSceneNode(cube);
    scene->addLightSceneNode();
    scene->addEmptySceneNode();
    object = scene->addMeshSceneNode(cube, nullptr, -1, {5, 6, 7}, {10, 20, 30}, {2, 3, 4});
    object->updateAbsolutePosition();
    // The scene nodes hold their own reference to the mesh, so the creator's reference is released
    // here.
    cube->drop();
  }

  irr::scene::IMeshSceneNode* object = nullptr;
};

// ObjectScale1 has three floats by name and a padded fourth zero by register. The matrices come in
// stored order by name and transposed by register.
TEST_F(ObjectBindTest, TheNthMeshUnderTheRootGivesItsPlaceAndTransforms) {
  const matrix4 transform = object->getAbsoluteTransformation();
  matrix4 inverse;
  ASSERT_TRUE(transform.getInverse(inverse));
  const struct {
    const char* Semantic;
    std::vector<float> ByName, ByRegister;
  } rows[] = {
      {"ObjectPos1", {5, 6, 7, 1}, {5, 6, 7, 1}},
      {"ObjectRot1", {10, 20, 30, 0}, {10, 20, 30, 0}},
      {"ObjectScale1", {2, 3, 4}, {2, 3, 4, 0}},
      {"ObjectTrans1", floatsOf(transform), floatsOf(transform.getTransposed())},
      {"ObjectInvTrans1", floatsOf(inverse), floatsOf(inverse.getTransposed())},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind byName = bind(ESS_VERTEX, EPT_FLOAT4X4, row.Semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindObject");
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.ByName));
    writes = draw(bind(ESS_VERTEX, EPT_FLOAT4X4, row.Semantic, 10, row.ByRegister.size() / 4));
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].Register, 10);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.ByRegister));
  }
}

TEST_F(ObjectBindTest, AMissingObjectIsReportedAndWritesNothing) {
  const SGvFxConstBind constant = bind(ESS_VERTEX, EPT_FLOAT4, "ObjectPos2");
  EXPECT_EQ(familyOf(constant), "CGvEffectBindObject");
  EXPECT_TRUE(draw(constant).empty());
  ASSERT_EQ(loggedLines().size(), 1u);
  // Exactly one line is expected, because SetUp cleared loggedLines() and the sink captures only
  // ERROR and WARN lines.
  EXPECT_THAT(loggedLines()[0], HasSubstr("CGvEffectBindObject : Object index 2 not found "));
  // A missing index, a non-numeric index, a negative index and a lower-case prefix all fail to
  // reach the object family.
  for (const char* semantic : {"ObjectPos", "ObjectPosX", "ObjectPos-1", "objectPos1"})
    EXPECT_NE(familyOf(bind(ESS_VERTEX, EPT_FLOAT4, semantic)), "CGvEffectBindObject") << semantic;
}

TEST_F(ObjectBindTest, TheEnginesOwnMeshNodeTypesCountAsObjects) {
  // createFamilies() rebuilds the families from the changed sources. Once empty nodes count as
  // objects, the empty node becomes object 1 and the tested mesh moves from index 1 to 2.
  sources.ObjectNodeTypes = {irr::scene::ESNT_EMPTY};
  createFamilies();
  const auto writes = draw(bind(ESS_VERTEX, EPT_FLOAT4, "ObjectPos2"));  // the mesh after it
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_THAT(writes[0].Floats, floatsNear({5, 6, 7, 1}));
}

// A texture with a fixed size and no pixels, which is all the material family needs to read sizes
// and mip counts.
class FakeTexture final : public irr::video::ITexture {
 public:
  FakeTexture(irr::u32 width, irr::u32 height) : ITexture("fake"), size_(width, height) {}
  void* lock(irr::video::E_TEXTURE_LOCK_MODE, irr::u32) override { return nullptr; }
  void unlock() override {}
  const irr::core::dimension2du& getOriginalSize() const override { return size_; }
  const irr::core::dimension2du& getSize() const override { return size_; }
  irr::video::E_DRIVER_TYPE getDriverType() const override { return irr::video::EDT_NULL; }
  irr::video::ECOLOR_FORMAT getColorFormat() const override { return irr::video::ECF_A8R8G8B8; }
  irr::u32 getPitch() const override { return 4 * size_.Width; }
  void regenerateMipMapLevels(void*) override {}

 private:
  irr::core::dimension2du size_;
};

// A layer source that returns Texture only for layer 9, and only when asked with its own
// Extension. Any other layer or extension gets null.
struct SUpperLayers final : IGvMaterialLayerSource {
  irr::video::ITexture* getLayerTexture(const irr::video::SMaterial&,
                                        const SGvMaterialExtension* extension,
                                        irr::u32 layer) const override {
    return extension == &Extension && layer == 9 ? Texture : nullptr;
  }
  irr::video::ITexture* Texture = nullptr;
  SGvMaterialExtension Extension;
};

// The mip counts match floor(log2(longer side)) + 1: 64x32 gives 7 and 5x3 gives 3. The empty slot
// 0 gives a size of 0,0 and 0 mips.
TEST_F(BindFixture, TextureSizesAndMipCountsOfTheDrawnMaterial) {
  FakeTexture wide(64, 32), small(5, 3);
  material.setTexture(1, &wide);
  material.setTexture(3, &small);
  const struct {
    s32 Stage;
    const char* Semantic;
    std::vector<float> Value;
  } rows[] = {
      {ESS_PIXEL, "Texture[1].Size", {64, 32}}, {ESS_PIXEL, "Texture[1].NumMips", {7}},
      {ESS_PIXEL, "Texture[3].Size", {5, 3}},   {ESS_PIXEL, "Texture[3].NumMips", {3}},
      {ESS_PIXEL, "Texture[0].Size", {0, 0}},   {ESS_PIXEL, "Texture[0].NumMips", {0}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind byName = bind(row.Stage, EPT_FLOAT2, row.Semantic);
    EXPECT_EQ(familyOf(byName), "CGvEffectBindMaterial");
    auto writes = draw(byName);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.Value));
    // Written by register as one register starting at register 1, with the two floats padded by
    // zeros.
    writes = draw(bind(row.Stage, EPT_FLOAT2, row.Semantic, 1, 1));
    ASSERT_EQ(writes.size(), 1u);
    std::vector<float> registers = row.Value;
    registers.resize(4, 0.0f);
    EXPECT_THAT(writes[0].Floats, floatsNear(registers));
  }
  // An unknown member, slot 8 and an empty index are all left to other families.
  for (const char* semantic : {"Texture[1].Format", "Texture[8].Size", "Texture[].Size"})
    EXPECT_NE(familyOf(bind(ESS_PIXEL, EPT_FLOAT2, semantic)), "CGvEffectBindMaterial") << semantic;
}

TEST_F(BindFixture, VertexProgramsReadTheUpperLayersThroughTheirSource) {
  // Layers 4 to 11 live outside Irrlicht's material: without their source they are declined.
  EXPECT_EQ(familyOf(bind(ESS_VERTEX, EPT_FLOAT2, "Texture[1].Size")), "CGvEffectBind");
  EXPECT_EQ(familyOf(bind(ESS_PIXEL, EPT_FLOAT2, "Texture[5].Size")), "CGvEffectBind");

  FakeTexture texture(16, 8);
  SUpperLayers layers;
  layers.Texture = &texture;
  sources.MaterialLayers = &layers;
  createFamilies();
  // The 16x8 result shows that a vertex Texture[1] asks the source for layer 9, the only layer
  // SUpperLayers answers, and that draw's extension is passed through.
  const SGvFxConstBind size = bind(ESS_VERTEX, EPT_FLOAT2, "Texture[1].Size");
  EXPECT_EQ(familyOf(size), "CGvEffectBindMaterial");
  const auto writes = draw(size, &layers.Extension);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_TRUE(writes[0].Vertex);
  EXPECT_THAT(writes[0].Floats, floatsNear({16, 8}));
  // Even with the source present, vertex Texture[4] is not taken by the material family.
  EXPECT_NE(familyOf(bind(ESS_VERTEX, EPT_FLOAT2, "Texture[4].Size")), "CGvEffectBindMaterial");
}

// Root children in order: an empty node, a light at the origin (light 0), an empty parent, and the
// spot (light 1) with radius 10 and cones of 60 and 90. A further light is placed under the
// parent. The scene's ambient light is (0.1, 0.2, 0.3).
class LightBindTest : public BindFixture {
 protected:
  void SetUp() override {
    BindFixture::SetUp();
    scene->setAmbientLight(irr::video::SColorf(0.1f, 0.2f, 0.3f, 1));
    scene->addEmptySceneNode();
    scene->addLightSceneNode(nullptr, {0, 0, 0});
    irr::scene::ISceneNode* parent = scene->addEmptySceneNode();
    spot = scene->addLightSceneNode(nullptr, {3, 4, 5}, irr::video::SColorf(1, 0.5f, 0.25f, 1), 10);
    spot->setLightType(irr::video::ELT_SPOT);
    irr::video::SLight& data = spot->getLightData();
    data.InnerCone = 60;
    data.OuterCone = 90;
    data.Direction = {0, 0, 1};
    spot->updateAbsolutePosition();
    parent->addChild(scene->addLightSceneNode());  // not a child of the root: not counted
  }

  irr::scene::ILightSceneNode* spot = nullptr;
};

TEST_F(LightBindTest, TheNthLightUnderTheRootAndTheAmbientLight) {
  const struct {
    const char* Semantic;
    std::vector<float> Value;
  } rows[] = {
      {"LightAmbient", {0.1f, 0.2f, 0.3f, 1}}, {"LightPos1", {3, 4, 5, 1}},
      {"Light[1].Position", {3, 4, 5, 1}},     {"LightDir1", {0, 0, 1}},
      {"Light[1].Direction", {0, 0, 1}},       {"LightDiffuse1", {1, 0.5f, 0.25f, 1}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Semantic);
    const SGvFxConstBind constant = bind(ESS_PIXEL, EPT_FLOAT4, row.Semantic);
    EXPECT_EQ(familyOf(constant), "CGvEffectBindLight");
    const auto writes = draw(constant);
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_THAT(writes[0].Floats, floatsNear(row.Value));
  }
}

// InvLightRadiusSqr is 1 / 10² = 0.01 from the spot's radius. SpotlightAngles are the cosines of
// the cone angles, given in degrees: cos 60° = 0.5 and cos 90° = 0.
TEST_F(LightBindTest, LightParamsOfOneLightByNameAndByRegister) {
  const float inner = std::cos(60 * irr::core::DEGTORAD),
              outer = std::cos(90 * irr::core::DEGTORAD);
  auto writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "Light[1].Params"));
  ASSERT_EQ(writes.size(), 5u);
  const char* const members[] = {"LightColor", "LightPosition", "LightDirection",
                                 "InvLightRadiusSqr", "SpotlightAngles"};
  const std::vector<float> values[] = {
      {1, 0.5f, 0.25f}, {3, 4, 5}, {0, 0, 1}, {0.01f}, {inner, outer}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(writes[i].Name, std::string("LightParams[1].") + members[i]);
    EXPECT_THAT(writes[i].Floats, floatsNear(values[i]));
  }
  // By register the five members take one register each from register 20, each padded to four
  // floats, in the same order as the writes by name.
  writes = draw(bind(ESS_PIXEL, EPT_FLOAT4, "Light[1].Params", 20, 5));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].Register, 20);
  EXPECT_THAT(writes[0].Floats, floatsNear({1, 0.5f, 0.25f, 0, 3, 4, 5,     0,     0, 0,
                                            1, 0,    0.01f, 0, 0, 0, inner, outer, 0, 0}));
}

TEST_F(LightBindTest, AMissingLightIsReportedAndWritesNothing) {
  // Only lights 0 and 1 are children of the root, so index 2 is missing, and exactly one error or
  // warning line is captured.
  EXPECT_TRUE(draw(bind(ESS_PIXEL, EPT_FLOAT4, "LightPos2")).empty());
  ASSERT_EQ(loggedLines().size(), 1u);
  EXPECT_THAT(loggedLines()[0], HasSubstr("CGvEffectBindLight : Light index 2 not found "));
  // The view conversion needs the light renderer's shadow matrices.
  EXPECT_EQ(familyOf(bind(ESS_PIXEL, EPT_FLOAT4X4, "LightViewConvert0")), "CGvEffectBind");
}

}  // namespace
}  // namespace gv::test
