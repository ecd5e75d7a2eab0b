#include "entities/renderers.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "resources/files/files.h"

namespace gv {
namespace {

// The table's payload: one reference to the renderer.
struct SGvRendererCell {
  IGvRenderer* renderer = nullptr;
};

IdTable& rendererTable() { return *gvEngine().tables[EGV_RENDERERS]; }

IGvRenderer* rendererOf(std::int32_t id) {
  auto* cell = rendererTable().getAs<SGvRendererCell>(id);
  return cell ? cell->renderer : nullptr;
}

void freeCell(std::int32_t id) {
  auto* cell = rendererTable().getAs<SGvRendererCell>(id);
  if (!cell) return;
  if (cell->renderer) {
    if (gvEngine().currentRenderer == cell->renderer) gvSetCurrentRenderer(nullptr);
    cell->renderer->drop();
  }
  delete cell;
  rendererTable().remove(id);
}

// The scene's commands as the command renderer takes them. The command renderer and its
// records belong to the render command pipeline, which is not part of this build yet.
bool convertCommands(const std::vector<SGvRenderCommandDesc>& commands) {
  if (commands.empty()) return true;
  gvLog(GVLOG_INFO, "Renderer Command : render command lists are not available in this build");
  return false;
}

}  // namespace

int makeRendererTextures(const std::vector<SGvRenderCommandDesc>& commands) {
  return convertCommands(commands) ? 0 : -1;
}

int makeRenderer(std::int32_t id, std::int32_t, std::int32_t, const std::vector<SGvRenderCommandDesc>& commands) {
  auto* cell = new SGvRendererCell;
  if (rendererTable().add(id, cell) != 0) {
    gvLogErrorId(1, "invalid Renderer ID %d : %s", id, idTableLastError());
    delete cell;
    return -1;
  }
  IGvRendererCtx* ctx = gvEngineFlags().advancedRenderer ? gvEngine().rendererCtx : nullptr;
  if (!ctx) {
    gvLogErrorId(-1, "Failed to create renderer, context not avaiable");
    freeCell(id);
    return -1;
  }
  const SGvRendererMaterialEffects effects{findDataFile(kLppSolidEffect).c_str(),
                                           findDataFile(kLppTransparentEffect).c_str()};
  cell->renderer = convertCommands(commands) ? gvManager()->getRendererManager()->createRendererCmds(ctx, effects)
                                             : nullptr;
  if (!cell->renderer) {
    gvLogErrorId(-1, "Failed to create renderer");
    freeCell(id);
    return -1;
  }
  return 0;
}

bool rendererExists(std::int32_t id) { return rendererTable().get(id) != nullptr; }

void activateRenderer(std::int32_t id) {
  if (IGvRenderer* renderer = rendererOf(id)) gvSetCurrentRenderer(renderer);
}

void deactivateRenderer() { gvSetCurrentRenderer(nullptr); }

int deleteRenderer(std::int32_t id) {
  freeCell(id);
  return 0;
}

int createRendererTable() { return 0; }

void destroyRendererTable() {
  if (!gvEngine().tables[EGV_RENDERERS]) return;
  for (std::int32_t id = 0; id <= rendererTable().highestId(); ++id) freeCell(id);
}

}  // namespace gv
