// A scene's render command list from GF input: converted, its textures made, a command
// renderer built from it and run for a few frames, on Irrlicht's NULL driver with a fixed set
// of textures (the shared targets, a plain texture, rings of two and three, Tex[5]).
#include "core/log.h"
#include "renderer/renderer_cmds.h"
#include "renderer/renderer_manager.h"
#include "scene/gf.h"
#include "scene/scene_desc.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// Every effect is missing; every light is one empty node.
class Source final : public gv::IGvRenderParamSource {
 public:
  explicit Source(irr::scene::ISceneNode* node) : node_(node) {}
  gv::IGvEffect* effect(std::int32_t) override { return nullptr; }
  irr::scene::ISceneNode* light(std::int32_t index) override { return index == 0 ? node_ : nullptr; }

 private:
  irr::scene::ISceneNode* node_;
};

struct World {
  irr::IrrlichtDevice* device = nullptr;
  std::unique_ptr<gv::IGvVideoDriverExt> ext;
  std::unique_ptr<gv::CGvSceneManager> scene;
  gv::CGvEffectTechLookup* lookup = nullptr;
  std::unique_ptr<gv::CGvRenderServices> services;
  std::unique_ptr<gv::CGvRendererManager> renderers;
  gv::CGvRendererCtx* ctx = nullptr;
  irr::scene::ISceneNode* light = nullptr;
};

World& world() {
  static World w;
  return w;
}

void addTexture(irr::video::IVideoDriver* driver, const char* name) {
  irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
  driver->addTexture(name, image);
  image->drop();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The messages go to standard output; libFuzzer reports on standard error.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  gvLogDisableBoxes();
  World& w = world();
  w.device = irr::createDevice(irr::video::EDT_NULL);
  irr::video::IVideoDriver* driver = w.device->getVideoDriver();
  for (const char* name : {"DepthRTT", "NormalRTT", "LightRTT", "HalfScreen[0]", "HalfScreen[1]", "HalfScreen[2]",
                           "QuarterScreen[0]", "QuarterScreen[1]", "A", "B[0]", "B[1]", "C[0]", "C[1]", "C[2]",
                           "Tex[5]"})
    addTexture(driver, name);
  w.ext = gv::createVideoDriverExt(driver);
  w.scene = std::make_unique<gv::CGvSceneManager>(w.device->getSceneManager());
  w.lookup = new gv::CGvEffectTechLookup;
  bool ok = false;
  w.services = std::make_unique<gv::CGvRenderServices>(w.device, w.ext.get(), w.lookup, w.scene.get(), ok);
  w.renderers = std::make_unique<gv::CGvRendererManager>(w.device, w.scene.get());
  w.renderers->setCmdsServices(w.ext.get(), w.scene.get(), w.services.get());
  w.ctx = new gv::CGvRendererCtx;
  w.light = w.device->getSceneManager()->addEmptySceneNode();
  w.device->getSceneManager()->addCubeSceneNode();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  GFDocument* document = GF_Parse(data, size);
  if (!document) return 0;
  SGvSceneDesc* desc = gvSceneDescBuild(document);
  if (!desc) return 0;
  World& w = world();
  Source source(w.light);
  const std::vector<gv::SGvRenderCommand> commands = gv::gvConvertRenderCommands(desc->renderCommands, source);
  gvSceneDescFree(desc);
  w.renderers->createTextures(commands);
  gv::IGvRenderer* renderer = w.renderers->createRendererCmds(w.ctx, {"Lpp.hlsl", "Forward.hlsl", commands});
  if (!renderer) return 0;
  for (int frame = 0; frame < 3; ++frame) renderer->render(nullptr);
  renderer->drop();
  return 0;
}
