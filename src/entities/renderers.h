#pragma once
// Command renderers under numbers: the renderer table's operations that scene loading and
// showing use (no script command makes renderers). Messages follow the entity conventions.
#include <cstdint>
#include <vector>

#include "scene/scene_desc.h"

namespace gv {

class IGvRenderer;

// The textures the list's "Create Texture" commands make. 0 or -1.
int makeRendererTextures(const std::vector<SGvRenderCommandDesc>& commands);
// A command renderer for a scene's command list under `id`; effect and light parameters refer
// to numbers from firstEffect and firstLight. 0 or -1 (the number stays free).
int makeRenderer(std::int32_t id, std::int32_t firstEffect, std::int32_t firstLight,
                 const std::vector<SGvRenderCommandDesc>& commands);
bool rendererExists(std::int32_t id);
// The renderer under id draws the frames from now on; nothing when the number is free.
void activateRenderer(std::int32_t id);
// The engine's default renderer draws the frames again.
void deactivateRenderer();
// Silent when free; the default renderer takes over when this one was drawing.
int deleteRenderer(std::int32_t id);

// The renderer table is the engine's own; the hooks release what it still holds as the engine
// stops.
int createRendererTable();
void destroyRendererTable();

}  // namespace gv
