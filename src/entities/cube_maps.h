#pragma once
// Cube maps under numbers: the cube-map table's operations that scene loading and reloading use
// (no script command makes cube maps). Messages follow the entity conventions.
#include <cstdint>

#include "scenegraph/cube_map.h"

namespace gv {

// The cube-map table is the engine's own; the hooks release the maps it still holds as the
// engine stops.
int createCubeMapTable();
void destroyCubeMapTable();

// A cube map of `edge` in A16B16G16R16F: filtered into a reflection map when it is not dynamic
// (re-rendered every frame) and the engine's reflection filtering is on; latLong: offered as a
// latitude-longitude map. 0 or -1.
int makeCubeMap(std::int32_t id, std::int32_t edge, bool dynamic, bool latLong);
bool cubeMapExists(std::int32_t id);
// The cube map under the number, or null (no message).
IGvCubeMap* getCubeMap(std::int32_t id);
// Detaches the map from every node, then frees the number; silent when it is free.
int deleteCubeMap(std::int32_t id);
int clearCubeMap(std::int32_t id);
bool isCubeMapRendered(std::int32_t id);
// Renders the map at (x, y, z) through the current renderer; baked: outside a frame (scene
// baking), else inside the frame being drawn.
int renderCubeMap(std::int32_t id, float x, float y, float z, bool baked);

}  // namespace gv
