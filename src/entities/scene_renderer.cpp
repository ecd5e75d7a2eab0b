// A scene's command renderer: its textures, the effects of its effect list under first
// effect + i, and the renderer under the scene's renderer number.
#include "core/log.h"
#include "entities/effects.h"
#include "entities/renderers.h"
#include "entities/scene_slot.h"

namespace gvscene {
namespace {

const char* lastErrorText() {
  const char* text = gvLogLastError(nullptr);
  return text ? text : "";
}

bool sameSlots(const std::vector<SGvRenderSlotDesc>& a, const std::vector<SGvRenderSlotDesc>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameText(a[i].name, b[i].name) || !sameText(a[i].value, b[i].value)) return false;
  return true;
}

bool sameParams(const std::vector<SGvRenderParamDesc>& a, const std::vector<SGvRenderParamDesc>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const SGvRenderParamDesc &p = a[i], &q = b[i];
    if (!sameText(p.name, q.name) || p.kind != q.kind || p.value[0] != q.value[0] || p.value[1] != q.value[1] ||
        p.value[2] != q.value[2] || p.integer != q.integer || !sameText(p.text, q.text) || p.index != q.index)
      return false;
  }
  return true;
}

bool sameEffects(const std::vector<SGvEffectDesc>& a, const std::vector<SGvEffectDesc>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!sameText(a[i].filename, b[i].filename) || !sameText(a[i].cflags, b[i].cflags)) return false;
  return true;
}

bool sameCommandLists(const SGvSceneDesc& a, const SGvSceneDesc& b) {
  if (a.hasRenderer != b.hasRenderer || a.renderCommands.size() != b.renderCommands.size() ||
      !sameEffects(a.effects, b.effects))
    return false;
  for (std::size_t i = 0; i < a.renderCommands.size(); ++i) {
    const SGvRenderCommandDesc &p = a.renderCommands[i], &q = b.renderCommands[i];
    if (!sameText(p.name, q.name) || !sameText(p.cmd, q.cmd) || !sameSlots(p.inputs, q.inputs) ||
        !sameSlots(p.outputs, q.outputs) || !sameParams(p.params, q.params))
      return false;
  }
  return true;
}

std::int32_t effectNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstEffect + static_cast<std::int32_t>(i);
}

}  // namespace

void createSceneRenderer(SGvSceneSlot& slot) {
  const SGvSceneDesc& desc = *slot.desc;
  if (!desc.hasRenderer) return;
  if (desc.renderCommands.empty()) {
    gvLogError("Load renderer from scene failed : %s", "the scene has no render commands");
    return;
  }
  gvLogClearLastError();
  if (gv::makeRendererTextures(desc.renderCommands) != 0) {
    gvLog(GVLOG_WARN | GVLOG_BOX, "Create renderer textures failed : %s", lastErrorText());
    return;
  }
  for (std::size_t i = 0; i < desc.effects.size(); ++i) {
    if (gv::loadEffectFromRecord(effectRecord(slot, desc.effects[i], 0, true), effectNumber(slot, i)) != 0) return;
    slot.effectsMade = i + 1;
  }
  slot.ownRenderer =
      gv::makeRenderer(slot.numbers.renderer, slot.numbers.firstEffect, slot.numbers.firstLight, desc.renderCommands) ==
      0;
}

void deleteSceneRenderer(SGvSceneSlot& slot) {
  if (slot.ownRenderer) gv::deleteRenderer(slot.numbers.renderer);
  for (std::size_t i = 0; i < slot.effectsMade; ++i) gv::deleteEffect(effectNumber(slot, i));
  slot.ownRenderer = false;
  slot.effectsMade = 0;
}

void activateSceneRenderer(const SGvSceneSlot& slot, bool active) {
  // Only a scene with a renderer of its own switches renderers: hiding another scene leaves
  // the one drawing alone.
  if (!slot.ownRenderer || !gv::rendererExists(slot.numbers.renderer)) return;
  if (active) gv::activateRenderer(slot.numbers.renderer);
  else gv::deactivateRenderer();
}

void animateSceneRendererEffects(const SGvSceneSlot& slot, float frame) {
  const auto& effects = slot.desc->effects;
  for (std::size_t i = 0; i < slot.effectsMade && i < effects.size(); ++i)
    gv::applyEffectRecord(effectNumber(slot, i), effectRecord(slot, effects[i], frame, false), false);
}

void reloadSceneRenderer(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  const bool complete = !slot.desc->hasRenderer || (slot.ownRenderer && slot.effectsMade == slot.desc->effects.size());
  if (complete && sameCommandLists(*slot.desc, oldDesc)) return;
  deleteSceneRenderer(slot);
  createSceneRenderer(slot);
  if (slot.shown) activateSceneRenderer(slot, true);
}

}  // namespace gvscene
