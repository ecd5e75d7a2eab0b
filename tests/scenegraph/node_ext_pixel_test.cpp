// A mesh node drawn by Irrlicht's scene manager on the OpenGL driver (Mesa's software
// rasteriser under an X virtual frame buffer) with an effect its node extension assigns: the
// colour comes from the LightWave surface's base colour, and a changed channel shows in the
// next frame.
#include <gtest/gtest.h>

#include "core/log.h"
#include "effects/runtime/effect_manager.h"
#include "engine/presented_frame.h"
#include "scenegraph/scene_manager_ext.h"
#include "support/gl_frame.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;

// The commented block between the markers ties each parameter to a semantic; Colour takes the
// surface's base colour, and the pixel shader returns it with full alpha.
const char* const kEffect =
    "/*\n[GAVO_BEGIN]\n"
    "// float4x4 WorldViewProjection : WorldViewProjection\n"
    "// float3 Colour : Surface_BaseColor : pixel\n"
    "[GAVO_END]\n*/\n"
    "float4x4 WorldViewProjection;\n"
    "float3 Colour;\n"
    "float4 vs_main(float4 position : POSITION) : POSITION {\n"
    "  return mul(position, WorldViewProjection);\n"
    "}\n"
    "float4 ps_main() : COLOR0 {\n"
    "  return float4(Colour, 1);\n"
    "}\n";

// A square of 20 units in the XY plane, two triangles.
irr::scene::SMesh* squareMesh() {
  auto* buffer = new irr::scene::SMeshBuffer;
  // The normal (0,0,-1) faces the camera at z = -3, and the middle pixel falls inside the square.
  const irr::f32 corners[4][2] = {{-10, -10}, {10, -10}, {10, 10}, {-10, 10}};
  for (const auto& corner : corners)
    buffer->Vertices.push_back(irr::video::S3DVertex(corner[0], corner[1], 0, 0, 0, -1, 0xFFFFFFFF, 0, 0));
  // Corners 0,1,2 and 0,2,3 make the two triangles that cover the quad.
  for (irr::u16 index : {0, 1, 2, 0, 2, 3}) buffer->Indices.push_back(index);
  // The boxes are recomputed so that culling by bounding box sees the square's real extent.
  buffer->recalculateBoundingBox();
  auto* mesh = new irr::scene::SMesh;
  mesh->addMeshBuffer(buffer);
  // The mesh keeps its own reference to the buffer, so this one is released.
  buffer->drop();
  mesh->recalculateBoundingBox();
  return mesh;
}

class NodeExtOnOpenGL : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = test::createOpenGLTestDevice(32, 32, whyNot);
    // Without an OpenGL context the test is skipped, and TearDown returns early because device
    // stays null.
    if (!device) GTEST_SKIP() << whyNot;
    gvLogReset();
    services = std::make_unique<CGvGPUProgrammingServices>(device);
    scene = std::make_unique<CGvSceneManager>(device->getSceneManager());
    SGvEffectBindSources sources;
    sources.Device = device;
    sources.MaterialLayers = &layers;
    sources.SceneTime = scene.get();
    sources.NodeExtensions = scene.get();
    CGvEffectTechLookup* lookup = new CGvEffectTechLookup;
    manager = std::make_unique<CGvEffectManager>(device, services.get(), lookup, createBuiltInEffectBinds(sources),
                                                 nullptr);
    // The manager has been handed the lookup, so this function's reference is dropped.
    lookup->drop();
  }
  void TearDown() override {
    if (!device) return;
    // The nodes holding effects are removed before the manager and services go, and the device is
    // dropped last, after everything made from it.
    device->getSceneManager()->clear();
    manager.reset();
    services.reset();
    device->drop();
    gvLogReset();
  }

  // One frame drawn by the scene manager; its middle pixel. The frame is kept in the build
  // folder for people to look at.
  SColor drawFrame(const char* picture) {
    irr::video::IVideoDriver* driver = device->getVideoDriver();
    // The clear colour is dark green, so a frame where the square is not drawn fails on every
    // channel.
    driver->beginScene(true, true, SColor(255, 0, 40, 0));
    device->getSceneManager()->drawAll();
    engine::PresentedFrame frame;
    // The frame is kept before endScene, so its image is taken from this frame's drawing.
    frame.keep(driver);
    driver->endScene();
    irr::video::IImage* shot = frame.createImage(driver);
    frame.release();
    // A black result fails the colour checks rather than crashing.
    if (!shot) return SColor(0);
    driver->writeImageToFile(shot, (std::string(GAVO_PICTURE_DIR) + "/" + picture).c_str());
    // The device is 32 by 32, so (16,16) is its middle pixel.
    const SColor middle = shot->getPixel(16, 16);
    shot->drop();
    return middle;
  }

  test::TempDir dir;
  irr::IrrlichtDevice* device = nullptr;
  std::unique_ptr<CGvGPUProgrammingServices> services;
  CGvEffectMaterialLayers layers;
  std::unique_ptr<CGvSceneManager> scene;
  CGvSurfaceManager surfaces;
  std::unique_ptr<CGvEffectManager> manager;
};

TEST_F(NodeExtOnOpenGL, MeshDrawsItsSurfaceBaseColourAndFollowsChanges) {
  irr::scene::ISceneManager* smgr = device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 0, -3}, {0, 0, 0});
  irr::scene::SMesh* mesh = squareMesh();
  irr::scene::IMeshSceneNode* node = smgr->addMeshSceneNode(mesh);
  // The node holds the mesh from here on.
  mesh->drop();

  IGvEffect* effect = manager->createEffect(dir.write("surface.fx", kEffect).c_str(), -1, nullptr, nullptr);
  ASSERT_NE(effect, nullptr) << manager->getLastError().c_str();
  auto* surface = static_cast<IGvSurfaceLightwave*>(surfaces.createSurface("lightwave"));
  // Sidedness 3 means both faces, so the triangles' winding cannot cull the square.
  surface->setChannelInt(EGVLW_SIDEDNESS, 3);  // both faces
  surface->setChannelColor(EGVLW_BASE_COLOR, {0.25f, 0.5f, 0.75f});
  IGvSceneNodeExt* extension = scene->getNodeExt(node);
  extension->setMaterialSurface(0, surface);
  extension->setMaterialEffect(0, effect, 0, 0);
  ASSERT_TRUE(extension->applyMaterials());

  struct Frame {
    irr::core::vector3df colour;
    const char* picture;
    SColor expected;
  } frames[] = {{{0.25f, 0.5f, 0.75f}, "surface_blue.png", SColor(255, 64, 128, 191)},
                {{1.f, 0.f, 0.f}, "surface_red.png", SColor(255, 255, 0, 0)}};
  for (const Frame& frame : frames) {
    // The channel changes between frames with no call to applyMaterials, so the second frame shows
    // that the effect reads the surface on each draw.
    surface->setChannelColor(EGVLW_BASE_COLOR, frame.colour);
    const SColor seen = drawFrame(frame.picture);
    EXPECT_NEAR(seen.getRed(), frame.expected.getRed(), 2) << frame.picture;
    EXPECT_NEAR(seen.getGreen(), frame.expected.getGreen(), 2) << frame.picture;
    EXPECT_NEAR(seen.getBlue(), frame.expected.getBlue(), 2) << frame.picture;
  }
  surface->drop();
  effect->drop();
}

}  // namespace
}  // namespace gv
