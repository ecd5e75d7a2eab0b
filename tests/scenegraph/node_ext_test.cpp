// Node extensions on the NULL driver, with effects built over the fake shader additions and the
// engine's bind families reading the scene manager extension: per-material effects and
// surfaces, the records the effect callback reads, saved passes, tangents, clones, and the
// LightWave, time and node families fed from the real sources.
#include <gtest/gtest.h>

#include "effects/binds/fake_services.h"
#include "effects/runtime/effect_fixture.h"
#include "scenegraph/scene_manager_ext.h"

namespace gv::test {
namespace {

using irr::video::ITexture;

// A mesh of `buffers` one-triangle buffers; `indexless` buffer has no indices (-1: none).
irr::scene::SMesh* triangleMesh(u32 buffers, s32 indexless = -1) {
  auto* mesh = new irr::scene::SMesh;
  for (u32 b = 0; b < buffers; ++b) {
    auto* buffer = new irr::scene::SMeshBuffer;
    buffer->Vertices.push_back(irr::video::S3DVertex(0, 0, 0, 0, 0, -1, 0xFFFFFFFF, 0, 0));
    buffer->Vertices.push_back(irr::video::S3DVertex(1, 0, 0, 0, 0, -1, 0xFFFFFFFF, 1, 0));
    buffer->Vertices.push_back(irr::video::S3DVertex(0, 1, 0, 0, 0, -1, 0xFFFFFFFF, 0, 1));
    if (static_cast<s32>(b) != indexless)
      for (irr::u16 i = 0; i < 3; ++i) buffer->Indices.push_back(i);
    buffer->recalculateBoundingBox();
    mesh->addMeshBuffer(buffer);
    buffer->drop();
  }
  mesh->recalculateBoundingBox();
  return mesh;
}

// Keeps the blend factor colour the LightWave family sets in transparent passes.
struct RecordingBlendFactor final : IGvBlendFactorTarget {
  void setBlendFactor(irr::video::SColor colour) override {
    ++calls;
    last = colour;
  }
  int calls = 0;
  irr::video::SColor last;
};

class NodeExtTest : public EffectTest {
 public:
  void SetUp() override {
    EffectTest::SetUp();
    pixelConstants = {constantDesc("Tint", 0, 1), constantDesc("Scene", 1, 1), constantDesc("Box", 2, 1)};
    pixelSamplers = {samplerDesc("LW_Tex_BaseColor", 0), samplerDesc("Base", 1)};
    scene = std::make_unique<CGvSceneManager>(device->getSceneManager());
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.SceneTime = scene.get();
    sources.NodeExtensions = scene.get();
    sources.RenderPass = scene.get();
    sources.BlendFactor = &blendFactor;
    families = createBuiltInEffectBinds(sources);
    parts.Binds = families;
    driver = device->getVideoDriver();
    textureA = driver->addTexture({4, 4}, "a");
    textureB = driver->addTexture({4, 4}, "b");
    node = newNode(2);
  }
  void TearDown() override {
    device->getSceneManager()->clear();
    for (IGvEffectBind* family : families) family->drop();
    EffectTest::TearDown();
  }

  irr::scene::IMeshSceneNode* newNode(u32 buffers, s32 indexless = -1) {
    irr::scene::SMesh* mesh = triangleMesh(buffers, indexless);
    irr::scene::IMeshSceneNode* made = device->getSceneManager()->addMeshSceneNode(mesh);
    mesh->drop();
    return made;
  }
  // Two techniques, the second with two passes, sampling the base colour texture under its
  // sampler name and under its semantic, and reading the
  // surface's base colour, the scene time and the cube-map box.
  CGvEffect* newEffect() {
    CGvEffectDef* def = newDef();
    STechnique& second = addTechnique(*def, "second");
    second.Passes.push_back(newPass());
    addParameter(*def, "LW_Tex_BaseColor", EPT_SAMPLER2D);
    addParameter(*def, "Base", EPT_SAMPLER2D, "", "LW_Tex_BaseColor");  // as effect files name them
    addParameter(*def, "Tint", EPT_FLOAT3, "", "LW_BaseColor");
    addParameter(*def, "Scene", EPT_FLOAT, "", "TimeScene");
    addParameter(*def, "Box", EPT_FLOAT3, "", "CubeMapAABBScale");
    CGvEffect* effect = build(def);
    EXPECT_TRUE(effect->ok()) << effect->error().c_str();
    return effect;
  }
  IGvSurfaceLightwave* newSurface(ITexture* baseTexture) {
    auto* surface = static_cast<IGvSurfaceLightwave*>(surfaces.createSurface("lightwave"));
    surface->setChannelTexture(EGVLW_BASE_COLOR, baseTexture);
    return surface;
  }
  // The first float the draw of node material `i` wrote for a constant (NaN when none).
  float drawnValue(irr::scene::ISceneNode* drawnNode, u32 i, const char* name, int component = 0) {
    FakeRendererServices services(driver);
    callback.OnSetMaterial(drawnNode->getMaterial(i));
    callback.OnSetConstants(&services, 0);
    s32 index = 0;
    while (index < static_cast<s32>(pixelConstants.size()) && pixelConstants[index].Name != name) ++index;
    for (const SConstantWrite& write : services.writes)
      if (write.Name == name || (write.Name.empty() && write.Register == index)) return write.Floats[component];
    return std::nanf("");
  }

  std::unique_ptr<CGvSceneManager> scene;
  RecordingBlendFactor blendFactor;
  CGvSurfaceManager surfaces;
  std::vector<IGvEffectBind*> families;
  irr::video::IVideoDriver* driver = nullptr;
  ITexture* textureA = nullptr;
  ITexture* textureB = nullptr;
  irr::scene::IMeshSceneNode* node = nullptr;
};

TEST_F(NodeExtTest, EachMaterialCarriesItsEffectSurfaceAndRecord) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(scene->getNodeExt(node), extension);
  EXPECT_EQ(node->getAnimators().size(), 1u);
  EXPECT_EQ(extension->getType(), kGvNodeExtType);
  EXPECT_EQ(extension->getMaterialCount(), 2u);

  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(textureA);
  const s32 effectReferences = effect->getReferenceCount();
  extension->setMaterialSurface(1, surface);
  extension->setMaterialEffect(1, effect, 1, 1);
  EXPECT_EQ(effect->getReferenceCount(), effectReferences + 1);
  EXPECT_EQ(extension->getMaterialEffect(1), effect);
  EXPECT_EQ(extension->getMaterialEffect(0), nullptr);
  EXPECT_EQ(extension->getMaterialSurface(1), surface);

  const SGvMaterialExtension* record = extension->getMaterialExtension(1);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Tag, kGvMaterialExtensionTag);
  EXPECT_EQ(record->Effect, effect);
  EXPECT_EQ(record->Technique, 1);
  EXPECT_EQ(record->Pass, 1);
  EXPECT_EQ(record->Node, node);
  EXPECT_EQ(record->Surface, 1);
  EXPECT_EQ(gvMaterialExtensionOf(node->getMaterial(1)), record);
  EXPECT_EQ(gvMaterialExtensionOf(node->getMaterial(0)), nullptr);
  // The surface's texture reaches the sampler's layer of the drawn material.
  ASSERT_NE(gvMaterialLayersOf(node->getMaterial(1)), nullptr);
  EXPECT_EQ(gvMaterialLayersOf(node->getMaterial(1))->Layers[0].Texture, textureA);
  EXPECT_EQ(gvMaterialLayersOf(node->getMaterial(1))->Layers[1].Texture, textureA);
  EXPECT_EQ(node->getMaterial(1).TextureLayer[0].Texture, textureA);

  // Indexes out of range and null surfaces change nothing.
  extension->setMaterialEffect(2, effect, 0, 0);
  extension->setMaterialSurface(0, nullptr);
  extension->setMaterialTechniquePass(7, 1, 0);
  EXPECT_EQ(extension->getMaterialEffect(2), nullptr);
  EXPECT_EQ(extension->getMaterialSurface(0), nullptr);
  EXPECT_EQ(extension->getMaterialTechniqueForLookup(2, 0), -1);
  EXPECT_EQ(effect->getReferenceCount(), effectReferences + 1);

  extension->removeAllMaterialEffects();
  EXPECT_EQ(effect->getReferenceCount(), effectReferences);
  surface->drop();
  effect->drop();
}

// The surface chooses every pass's textures when the effect is set; changing the pass later
// overlays another saved pass without asking the surface again.
TEST_F(NodeExtTest, SavedPassesAreBuiltWithTheEffectAndReusedForPassChanges) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(textureA);
  extension->setMaterialSurface(0, surface);
  extension->setMaterialEffect(0, effect, 1, 0);
  surface->setChannelTexture(EGVLW_BASE_COLOR, textureB);
  extension->setMaterialPass(0, 1);
  EXPECT_EQ(extension->getMaterialExtension(0)->Pass, 1);
  EXPECT_EQ(gvMaterialLayersOf(node->getMaterial(0))->Layers[0].Texture, textureA);
  // Setting the surface again applies the material and asks the surface anew.
  extension->setMaterialSurface(0, surface);
  EXPECT_EQ(gvMaterialLayersOf(node->getMaterial(0))->Layers[0].Texture, textureB);
  // The effect's own layers stay untouched.
  EXPECT_EQ(effect->getPassLayers(1, 1)->Layers[0].Texture, nullptr);
  surface->drop();
  effect->drop();
}

TEST_F(NodeExtTest, RemovingTheEffectLeavesTheSurfaceLookAndWithdrawsTheRecord) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(nullptr);
  surface->setChannelFloat(EGVLW_TRANSPARENCY, 0.5f);
  extension->setMaterialSurface(0, surface);
  extension->setMaterialEffect(0, effect, 0, 0);
  ASSERT_NE(gvMaterialExtensionOf(node->getMaterial(0)), nullptr);
  extension->removeMaterialEffect(0);
  EXPECT_EQ(node->getMaterial(0).MaterialType, irr::video::EMT_TRANSPARENT_VERTEX_ALPHA);
  EXPECT_EQ(gvMaterialExtensionOf(node->getMaterial(0)), nullptr);
  EXPECT_EQ(extension->getMaterialExtension(0)->Effect, nullptr);

  extension->removeMaterialSurface(0);
  EXPECT_EQ(extension->getMaterialSurface(0), nullptr);
  surface->drop();
  effect->drop();
}

TEST_F(NodeExtTest, RestoringSavedEffectsTouchesOnlyWhatDiffers) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  extension->setMaterialEffect(0, effect, 1, 0);
  std::vector<SGvNodeExtSavedEffect> saved;
  extension->saveMaterialEffects(saved);
  ASSERT_EQ(saved.size(), 2u);
  EXPECT_EQ(saved[0].Effect, effect);
  EXPECT_EQ(saved[1].Effect, nullptr);

  // Identical: no material is applied again, so a mark on the drawn material survives.
  node->getMaterial(0).Shininess = 77;
  extension->restoreMaterialEffects(saved);
  EXPECT_FLOAT_EQ(node->getMaterial(0).Shininess, 77.f);

  extension->setMaterialTechniquePass(0, 0, 0);
  extension->removeMaterialEffect(0);
  extension->setMaterialEffect(1, effect, 0, 0);
  extension->restoreMaterialEffects(saved);
  EXPECT_EQ(extension->getMaterialEffect(0), effect);
  EXPECT_EQ(extension->getMaterialExtension(0)->Technique, 1);
  EXPECT_EQ(extension->getMaterialEffect(1), nullptr);
  EXPECT_NE(gvMaterialExtensionOf(node->getMaterial(0)), nullptr);
  EXPECT_EQ(gvMaterialExtensionOf(node->getMaterial(1)), nullptr);
  gvReleaseSavedEffects(saved);
  EXPECT_TRUE(saved.empty());
  effect->drop();
}

TEST_F(NodeExtTest, TangentsFollowTheModeTheSurfacesAndIndexlessBuffers) {
  struct Case {
    const char* what;
    s32 mode;
    bool bumpSurface;
    s32 indexless;
    bool converted;
  } cases[] = {{"automatic without bump", EGVTM_AUTOMATIC, false, -1, false},
               {"automatic with bump", EGVTM_AUTOMATIC, true, -1, true},
               {"never", EGVTM_NEVER, true, -1, false},
               {"always", EGVTM_ALWAYS, false, -1, true},
               {"always with an index-less buffer", EGVTM_ALWAYS, true, 1, false}};
  for (const Case& c : cases) {
    irr::scene::IMeshSceneNode* tested = newNode(2, c.indexless);
    IGvSceneNodeExt* extension = scene->getNodeExt(tested);
    extension->setTangentMode(c.mode);
    if (c.bumpSurface) {
      IGvSurfaceLightwave* surface = newSurface(nullptr);
      surface->setChannelTexture(EGVLW_BUMP, textureA);
      extension->setMaterialSurface(0, surface);
      surface->drop();
    }
    irr::scene::IMesh* before = tested->getMesh();
    EXPECT_TRUE(extension->applyMaterials()) << c.what;
    const bool tangents = tested->getMesh()->getMeshBuffer(0)->getVertexType() == irr::video::EVT_TANGENTS;
    EXPECT_EQ(tangents, c.converted) << c.what;
    EXPECT_EQ(tested->getMesh() != before, c.converted) << c.what;
    // A mesh already in tangent vertices is not converted again.
    irr::scene::IMesh* converted = tested->getMesh();
    EXPECT_TRUE(extension->applyMaterials());
    if (c.converted) {
      EXPECT_EQ(tested->getMesh(), converted) << c.what;
    }
    tested->remove();
  }
}

// A node whose mesh is replaced by one of fewer buffers keeps its records; the materials the
// node no longer has are left alone (Irrlicht would hand out its shared default material).
TEST_F(NodeExtTest, RecordsPastTheNodesMaterialsTouchNothing) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  irr::scene::SMesh* smaller = triangleMesh(1);
  node->setMesh(smaller);
  smaller->drop();
  CGvEffect* effect = newEffect();
  const irr::video::SMaterial shared = irr::video::IdentityMaterial;
  extension->setMaterialEffect(1, effect, 0, 0);
  EXPECT_EQ(irr::video::IdentityMaterial.MaterialTypeParam2, shared.MaterialTypeParam2);
  EXPECT_EQ(irr::video::IdentityMaterial.MaterialType, shared.MaterialType);
  extension->removeMaterialEffect(1);
  EXPECT_EQ(extension->getMaterialCount(), 2u);
  effect->drop();
}

TEST_F(NodeExtTest, CubeMapBoxSelectionMaskAndShadowFlag) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  EXPECT_EQ(extension->getCubeMapAABBScale(), irr::core::vector3df(1000000, 1000000, 1000000));
  EXPECT_EQ(extension->getCubeMapAABBPosition(), irr::core::vector3df());
  extension->setCubeMapAABBEnabled(true);
  extension->setCubeMapAABB({1, 2, 3}, {4, 5, 6});
  extension->setCubeMapAABBEnabled(false);
  EXPECT_EQ(extension->getCubeMapAABBPosition(), irr::core::vector3df(1000000, 1000000, 1000000));
  // Switching off again does not reset the position a second time.
  extension->setCubeMapAABB({1, 2, 3}, {4, 5, 6});
  extension->setCubeMapAABBEnabled(false);
  EXPECT_EQ(extension->getCubeMapAABBPosition(), irr::core::vector3df(1, 2, 3));
  EXPECT_FALSE(extension->isCubeMapAABBEnabled());
  irr::core::vector3df position;
  EXPECT_FALSE(extension->getCubeMapPosition(position));

  EXPECT_EQ(extension->setSelectionMask(6), 0u);
  EXPECT_EQ(extension->setSelectionMask(1), 6u);
  EXPECT_EQ(extension->getSelectionMask(), 1u);
  extension->setCastShadow(1);
  EXPECT_EQ(extension->getCastShadow(), 1);
}

TEST_F(NodeExtTest, ClonedNodesGetTheirOwnSurfacesAndRecords) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(textureA);
  surface->setChannelColor(EGVLW_BASE_COLOR, {0.5f, 0.25f, 1.f});
  extension->setMaterialSurface(1, surface);
  extension->setMaterialEffect(1, effect, 1, 1);
  extension->setSelectionMask(4);

  irr::scene::ISceneNode* clone = scene->cloneNode(node);
  ASSERT_NE(clone, nullptr);
  IGvSceneNodeExt* cloned = gvFindNodeExt(clone);
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->getNode(), clone);
  ASSERT_NE(cloned->getMaterialSurface(1), nullptr);
  EXPECT_NE(cloned->getMaterialSurface(1), surface);
  EXPECT_FLOAT_EQ(static_cast<IGvSurfaceLightwave*>(cloned->getMaterialSurface(1))->getChannelValue(0)[1], 0.25f);
  EXPECT_EQ(cloned->getMaterialEffect(1), effect);
  EXPECT_EQ(cloned->getMaterialExtension(1)->Technique, 1);
  EXPECT_EQ(cloned->getMaterialExtension(1)->Pass, 1);
  EXPECT_EQ(cloned->getSelectionMask(), 0u);  // not copied
  EXPECT_EQ(gvMaterialExtensionOf(clone->getMaterial(1)), cloned->getMaterialExtension(1));
  EXPECT_EQ(gvMaterialExtensionOf(node->getMaterial(1)), extension->getMaterialExtension(1));
  EXPECT_EQ(scene->cloneNode(nullptr), nullptr);
  surface->drop();
  effect->drop();
}

// The bind families read the drawn node's surface, the scene time and the box through the
// scene manager extension; a changed channel shows in the next draw.
TEST_F(NodeExtTest, BindFamiliesReadTheRealSources) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(nullptr);
  surface->setChannelColor(EGVLW_BASE_COLOR, {0.25f, 0.5f, 0.75f});
  extension->setMaterialSurface(1, surface);
  extension->setMaterialEffect(1, effect, 0, 0);
  extension->setCubeMapAABB({0, 0, 0}, {7, 8, 9});
  scene->setTime(2500);

  EXPECT_FLOAT_EQ(drawnValue(node, 1, "Tint", 1), 0.5f);
  EXPECT_FLOAT_EQ(drawnValue(node, 1, "Scene"), 2.5f);
  EXPECT_FLOAT_EQ(drawnValue(node, 1, "Box", 2), 9.f);
  surface->setChannelColor(EGVLW_BASE_COLOR, {1.f, 0.f, 0.f});
  EXPECT_FLOAT_EQ(drawnValue(node, 1, "Tint", 0), 1.f);

  // A material whose effect has no surface to read: the draw is refused with the family's words.
  extension->setMaterialEffect(0, effect, 0, 0);
  logLines().clear();
  EXPECT_TRUE(std::isnan(drawnValue(node, 0, "Tint")));
  EXPECT_TRUE(logged("CGvEffectBindLightwave::onSetMaterial : Missing Surface at index 0"));
  surface->drop();
  effect->drop();
}

// The HyperVoxel family reads a HyperVoxel surface; the LightWave family refuses one.
TEST_F(NodeExtTest, HyperVoxelFamilyReadsSpriteSettingsAndKindsAreChecked) {
  pixelConstants = {constantDesc("Size", 0, 1), constantDesc("Colour", 1, 1)};
  CGvEffectDef* def = newDef();
  addParameter(*def, "Size", EPT_FLOAT, "", "LWHV_Size");
  addParameter(*def, "Colour", EPT_FLOAT3, "", "LW_BaseColor");
  CGvEffect* effect = build(def);
  ASSERT_TRUE(effect->ok()) << effect->error().c_str();
  auto* sprite = static_cast<IGvSurfaceLightwaveHV*>(surfaces.createSurface("lightwave_hv"));
  sprite->getData().ParticleSize = 3.f;
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  extension->setMaterialSurface(1, sprite);
  extension->setMaterialEffect(1, effect, 0, 0);
  logLines().clear();
  drawnValue(node, 1, "Size");
  EXPECT_TRUE(logged("CGvEffectBindLightwave::onSetMaterial : Unexpected Surface type != EGVST_LIGHTWAVE at index 1"));

  pixelConstants = {constantDesc("Size", 0, 1)};
  CGvEffectDef* spriteDef = newDef();
  addParameter(*spriteDef, "Size", EPT_FLOAT, "", "LWHV_Size");
  CGvEffect* spriteEffect = build(spriteDef);
  extension->setMaterialEffect(1, spriteEffect, 0, 0);
  EXPECT_FLOAT_EQ(drawnValue(node, 1, "Size"), 3.f);
  sprite->drop();
  spriteEffect->drop();
  effect->drop();
}

// A surface's textures on the effect itself, and the sprite's clip image.
TEST_F(NodeExtTest, SurfacesSetTheirTexturesOnEffects) {
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(textureA);
  surface->setChannelTextureFlags(EGVLW_BASE_COLOR, 1);
  ASSERT_TRUE(surface->setEffectTextures(effect));
  EXPECT_EQ(effect->getPassLayers(1, 1)->Layers[0].Texture, textureA);
  EXPECT_EQ(effect->getPassLayers(1, 1)->Layers[1].Texture, textureA);
  EXPECT_TRUE(effect->getPassLayers(0, 0)->Layers[0].SRGB);

  auto* sprite = static_cast<IGvSurfaceLightwaveHV*>(surfaces.createSurface("lightwave_hv"));
  sprite->getData().ClipTexture = textureB;
  EXPECT_TRUE(sprite->setEffectTextures(effect));  // no clip sampler: nothing to do
  irr::video::SMaterial material;
  engine::SGvMaterialLayers layers;
  EXPECT_TRUE(sprite->setEffectTextureOnMaterial(material, layers, effect, 0, 0));
  EXPECT_EQ(layers.Layers[0].Texture, textureB);  // the empty first layer takes the clip image
  EXPECT_EQ(material.TextureLayer[0].Texture, textureB);
  sprite->drop();
  surface->drop();
  effect->drop();
}

// In the transparent passes the LightWave family sets the blend factor's alpha from GlowValue;
// the pass is the scene manager extension's while it draws, else Irrlicht's.
TEST_F(NodeExtTest, TransparentPassesSetTheBlendFactorFromGlow) {
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  CGvEffect* effect = newEffect();
  IGvSurfaceLightwave* surface = newSurface(nullptr);
  surface->setChannelFloat(EGVLW_GLOW_VALUE, 2.f);  // clamped to 1
  extension->setMaterialSurface(0, surface);
  extension->setMaterialEffect(0, effect, 0, 0);
  drawnValue(node, 0, "Tint");
  EXPECT_EQ(blendFactor.calls, 0);
  scene->setSceneNodeRenderPass(irr::scene::ESNRP_TRANSPARENT_EFFECT);
  EXPECT_EQ(scene->getRenderPass(), irr::scene::ESNRP_TRANSPARENT_EFFECT);
  drawnValue(node, 0, "Tint");
  EXPECT_EQ(blendFactor.calls, 1);
  EXPECT_EQ(blendFactor.last.getAlpha(), 255u);
  scene->cleanUpFrame();
  EXPECT_EQ(scene->getRenderPass(), device->getSceneManager()->getSceneNodeRenderPass());
  surface->drop();
  effect->drop();
}

// A material renderer that Irrlicht counts as transparent (the NULL driver has none).
struct TransparentRenderer final : irr::video::IMaterialRenderer {
  bool isTransparent() const override { return true; }
};

// The frame's lists as Irrlicht registers nodes, and each list drawn in its pass: mesh nodes
// draw the buffers whose material belongs to the pass.
TEST_F(NodeExtTest, FrameListsGatherAndDrawByPass) {
  irr::scene::ISceneManager* smgr = device->getSceneManager();
  auto* renderer = new TransparentRenderer;
  const auto transparentType = static_cast<irr::video::E_MATERIAL_TYPE>(driver->addMaterialRenderer(renderer));
  renderer->drop();
  node->remove();
  smgr->addCameraSceneNode(nullptr, {0, 0, -10}, {0, 0, 0});
  irr::scene::IMeshSceneNode* solid = newNode(1);
  irr::scene::IMeshSceneNode* transparent = newNode(1);
  transparent->getMaterial(0).MaterialType = transparentType;
  irr::scene::IMeshSceneNode* mixed = newNode(2);
  mixed->getMaterial(1).MaterialType = transparentType;
  irr::scene::IMeshSceneNode* hidden = newNode(1);
  hidden->setVisible(false);
  newNode(1)->setParent(hidden);
  irr::scene::IMeshSceneNode* behind = newNode(1);
  behind->setPosition({0, 0, -100});
  irr::scene::ISceneNode* light = smgr->addLightSceneNode();
  smgr->getRootSceneNode()->OnAnimate(0);

  scene->prepareFrame();
  using List = std::vector<irr::scene::ISceneNode*>;
  EXPECT_EQ(scene->getSolidList(), (List{solid, mixed}));
  EXPECT_EQ(scene->getTransparentList(), (List{transparent, mixed}));
  EXPECT_EQ(scene->getLightList(), List{light});
  EXPECT_TRUE(scene->getTransparentEffectList().empty());

  // Two frames: the driver counts a frame's triangles when it ends. Each node has one triangle
  // per buffer.
  driver->beginScene(true, true, 0);
  EXPECT_EQ(scene->renderNodeList(scene->getSolidList(), irr::scene::ESNRP_SOLID), 2u);
  driver->endScene();
  EXPECT_EQ(driver->getPrimitiveCountDrawn(), 2u);
  driver->beginScene(true, true, 0);
  EXPECT_EQ(scene->renderNodeList(scene->getTransparentList(), irr::scene::ESNRP_TRANSPARENT), 2u);
  EXPECT_EQ(scene->getRenderPass(), irr::scene::ESNRP_TRANSPARENT);
  driver->endScene();
  EXPECT_EQ(driver->getPrimitiveCountDrawn(), 2u);
  scene->cleanUpFrame();
  EXPECT_TRUE(scene->getSolidList().empty());
}

TEST_F(NodeExtTest, LightExtensionsKeepTheirRecordAndCloneIt) {
  irr::scene::ILightSceneNode* light = device->getSceneManager()->addLightSceneNode();
  IGvLightSceneNodeExt* extension = scene->getLightNodeExt(light);
  ASSERT_NE(extension, nullptr);
  EXPECT_EQ(scene->getLightNodeExt(light), extension);
  EXPECT_EQ(extension->getType(), kGvLightNodeExtType);
  EXPECT_EQ(gvFindNodeExt(light), nullptr);
  EXPECT_FLOAT_EQ(extension->getData().Intensity, 1.f);
  EXPECT_EQ(extension->getData().ShadowMapSize, 512);
  EXPECT_FLOAT_EQ(extension->getData().ShadowEpsilon, 5.f);
  EXPECT_FLOAT_EQ(extension->getData().ShadowColor[3], 1.f);
  extension->getData().ShadowFuzz = 3.5f;
  irr::scene::ISceneNode* clone = light->clone();
  ASSERT_NE(gvFindLightNodeExt(clone), nullptr);
  EXPECT_NE(gvFindLightNodeExt(clone), extension);
  EXPECT_FLOAT_EQ(gvFindLightNodeExt(clone)->getData().ShadowFuzz, 3.5f);
}

TEST_F(NodeExtTest, VertexIdsRunAcrossBuffers) {
  irr::scene::SMesh* mesh = triangleMesh(2);
  EXPECT_EQ(scene->writeVertexIds(mesh), 2u);
  auto* second = static_cast<irr::video::S3DVertex*>(mesh->getMeshBuffer(1)->getVertices());
  EXPECT_EQ(second[2].Color.color, 5u);
  EXPECT_EQ(scene->writeVertexIds(nullptr), 0u);
  mesh->drop();
}

}  // namespace
}  // namespace gv::test
