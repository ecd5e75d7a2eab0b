#include "entities/renderers.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "entities/effects.h"
#include "entities/lights.h"
#include "renderer/renderer_ctx_adv.h"
#include "resources/files/files.h"

namespace gv {
namespace {

// The table's payload: one reference to the renderer.
struct SGvRendererCell {
  IGvRenderer* renderer = nullptr;
};

IdTable& rendererTable() { return *gvEngine().tables[EGV_RENDERERS]; }

// Effects and lights of a scene, by index from its first numbers in the entity tables.
class TableParamSource final : public IGvRenderParamSource {
 public:
  TableParamSource(std::int32_t firstEffect, std::int32_t firstLight)
      : firstEffect_(firstEffect), firstLight_(firstLight) {}
  IGvEffect* effect(std::int32_t index) override {
    return effectExists(firstEffect_ + index) ? existingEffect(firstEffect_ + index) : nullptr;
  }
  irr::scene::ISceneNode* light(std::int32_t index) override {
    return lightExists(firstLight_ + index) ? findLight(firstLight_ + index) : nullptr;
  }

 private:
  std::int32_t firstEffect_, firstLight_;
};

// The shared render targets the command renderer draws with, made at the screen's size when
// no renderer made them yet.
bool haveSharedTargets() {
  if (gvEngine().driver->findTexture("DepthRTT")) return true;
  return gvManager()->getRendererManager()->createRenderTargets(irr::video::ECF_A16B16G16R16F,
                                                                irr::core::dimension2du(0, 0));
}

}  // namespace

std::vector<SGvRenderCommand> convertRenderCommands(const std::vector<SGvRenderCommandDesc>& commands,
                                                    std::int32_t firstEffect, std::int32_t firstLight) {
  TableParamSource source(firstEffect, firstLight);
  return gvConvertRenderCommands(commands, source);
}

int makeRendererTextures(const std::vector<SGvRenderCommandDesc>& commands) {
  std::vector<SGvRenderCommandDesc> creations;
  for (const SGvRenderCommandDesc& command : commands)
    if (command.cmd && std::string(command.cmd) == kCreateTextureCommand) creations.push_back(command);
  if (gvManager()->getRendererManager()->createTextures(convertRenderCommands(creations, 0, 0))) return 0;
  gvLogErrorId(-1, "Failed to create renderer textures");
  return -1;
}

int makeRenderer(std::int32_t id, std::int32_t firstEffect, std::int32_t firstLight,
                 const std::vector<SGvRenderCommandDesc>& commands) {
  auto* cell = new SGvRendererCell;
  if (rendererTable().add(id, cell) != 0) {
    gvLogErrorId(1, "invalid Renderer ID %d : %s", id, idTableLastError());
    delete cell;
    return -1;
  }
  SGvRendererCmdsDesc description;
  description.SolidEffect = findDataFile(kLppSolidEffect);
  description.TransparentEffect = findDataFile(kLppTransparentEffect);
  description.Commands = convertRenderCommands(commands, firstEffect, firstLight);
  if (haveSharedTargets())
    cell->renderer = gvManager()->getRendererManager()->createRendererCmds(gvEngine().rendererCtx, description);
  if (!cell->renderer) {
    gvLogErrorId(-1, "Failed to create renderer");
    rendererTable().remove(id);
    delete cell;
    return -1;
  }
  return 0;
}

bool rendererExists(std::int32_t id) { return rendererTable().get(id) != nullptr; }

void activateRenderer(std::int32_t id) {
  if (auto* cell = rendererTable().getAs<SGvRendererCell>(id)) gvSetCurrentRenderer(cell->renderer);
}

void deactivateRenderer() { gvSetCurrentRenderer(nullptr); }

int deleteRenderer(std::int32_t id) {
  auto* cell = rendererTable().getAs<SGvRendererCell>(id);
  if (!cell) return 0;
  if (gvEngine().currentRenderer == cell->renderer) gvSetCurrentRenderer(nullptr);
  cell->renderer->drop();
  rendererTable().remove(id);
  delete cell;
  return 0;
}

int createRendererTable() { return 0; }

void destroyRendererTable() {
  IdTable* table = gvEngine().tables[EGV_RENDERERS].get();
  if (!table) return;
  for (std::int32_t id = 0; id <= table->highestId(); ++id)
    if (table->get(id)) deleteRenderer(id);
}

}  // namespace gv
