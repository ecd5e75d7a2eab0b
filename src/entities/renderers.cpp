#include "entities/renderers.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "entities/effects.h"
#include "entities/lights.h"
#include "resources/files/files.h"

namespace gv {
namespace {

// The material effect files of the renderers that scenes make.
constexpr const char* kSolidMaterialEffect = "Lpp.hlsl";
constexpr const char* kTransparentMaterialEffect = "Forward.hlsl";

// The table's payload: one reference to the renderer.
struct SGvRendererCell {
  IGvRenderer* renderer = nullptr;
};

IdTable& rendererTable() { return *gvEngine().tables[EGV_RENDERERS]; }

const char* orEmpty(const char* text) { return text ? text : ""; }

// False when the parameter is left out.
bool convertParameter(const SGvRenderParamDesc& from, std::int32_t firstEffect, std::int32_t firstLight,
                      SGvCommandParameter& to) {
  to.Name = orEmpty(from.name);
  switch (from.kind) {
    case EGVRP_FLOAT: to.Kind = EGVCP_FLOAT; to.Floats[0] = from.value[0]; return true;
    case EGVRP_FLOAT3:
      to.Kind = EGVCP_COLOUR;
      for (int i = 0; i < 3; ++i) to.Floats[i] = from.value[i];
      return true;
    case EGVRP_INTEGER: to.Kind = EGVCP_INTEGER; to.Integer = from.integer; return true;
    case EGVRP_TEXT: to.Kind = EGVCP_TEXT; to.Text = orEmpty(from.text); return true;
    case EGVRP_EFFECT:
      to.Kind = EGVCP_EFFECT;
      if (effectExists(firstEffect + from.index)) to.Effect = existingEffect(firstEffect + from.index);
      if (to.Effect) return true;
      gvLog(GVLOG_WARN | GVLOG_BOX, "Renderer Command : missing effect for param '%s'", to.Name.c_str());
      return false;
    case EGVRP_LIGHT:
      to.Kind = EGVCP_NODE;
      if (lightExists(firstLight + from.index)) to.Node = findLight(firstLight + from.index);
      if (to.Node) return true;
      gvLog(GVLOG_WARN | GVLOG_BOX, "Renderer Command : missing light %d for param '%s'", from.index,
            to.Name.c_str());
      return false;
    case EGVRP_NONE: return false;
  }
  return false;
}

SGvRenderCommand convertCommand(const SGvRenderCommandDesc& from, std::int32_t firstEffect,
                                std::int32_t firstLight) {
  SGvRenderCommand to;
  to.Name = orEmpty(from.name);
  to.Cmd = orEmpty(from.cmd);
  for (const SGvRenderSlotDesc& slot : from.inputs) to.Inputs.push_back({orEmpty(slot.name), orEmpty(slot.value)});
  for (const SGvRenderSlotDesc& slot : from.outputs) to.Outputs.push_back({orEmpty(slot.name), orEmpty(slot.value)});
  for (const SGvRenderParamDesc& param : from.params) {
    SGvCommandParameter parameter;
    if (convertParameter(param, firstEffect, firstLight, parameter)) to.Parameters.push_back(parameter);
  }
  return to;
}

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
  std::vector<SGvRenderCommand> converted;
  converted.reserve(commands.size());
  for (const SGvRenderCommandDesc& command : commands)
    converted.push_back(convertCommand(command, firstEffect, firstLight));
  return converted;
}

int makeRendererTextures(const std::vector<SGvRenderCommandDesc>& commands) {
  std::vector<SGvRenderCommandDesc> creations;
  for (const SGvRenderCommandDesc& command : commands)
    if (std::string(orEmpty(command.cmd)) == kCreateTextureCommand) creations.push_back(command);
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
  description.SolidEffect = findDataFile(kSolidMaterialEffect);
  description.TransparentEffect = findDataFile(kTransparentMaterialEffect);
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
