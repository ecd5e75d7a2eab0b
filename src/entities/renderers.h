#pragma once
// Command renderers by number: the renderer table's operations that scene loading and showing
// use (no script command). A scene's "Create Texture" records make their textures first
// (makeRendererTextures), then its command list becomes a renderer under a number
// (makeRenderer); showing the scene activates it, hiding deactivates it.
//
// Errors follow the entity conventions: 0 or -1, the failure recorded against the argument at
// fault ("invalid Renderer ID %d : %s" against 1; "Failed to create renderer" against -1).
#include <cstdint>
#include <vector>

#include "renderer/render_commands.h"
#include "scene/scene_desc.h"

namespace gv {

// The scene's render commands as the renderer takes them (gvConvertRenderCommands): effect
// parameters name the effect under firstEffect + index, light parameters the light under
// firstLight + index.
std::vector<SGvRenderCommand> convertRenderCommands(const std::vector<SGvRenderCommandDesc>& commands,
                                                    std::int32_t firstEffect, std::int32_t firstLight);

// Makes the textures of the list's "Create Texture" records. 0, or -1 with
// "Failed to create renderer textures" recorded against -1.
int makeRendererTextures(const std::vector<SGvRenderCommandDesc>& commands);
// Builds a command renderer from the list under `id`. -1 when the number is taken or out of
// range, or when the renderer cannot be built (the reason is logged): the number stays free
// and the renderer drawing the frames stays.
int makeRenderer(std::int32_t id, std::int32_t firstEffect, std::int32_t firstLight,
                 const std::vector<SGvRenderCommandDesc>& commands);
bool rendererExists(std::int32_t id);
// The renderer under id draws the frames from now on; nothing when the number is free.
void activateRenderer(std::int32_t id);
// The engine's default renderer draws the frames again.
void deactivateRenderer();
// Silent when free; the default renderer takes over when this one was drawing.
int deleteRenderer(std::int32_t id);

// Engine start and stop (registered with the entity tables): the stop releases every renderer.
int createRendererTable();
void destroyRendererTable();

}  // namespace gv
