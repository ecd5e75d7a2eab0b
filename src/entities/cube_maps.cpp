#include "entities/cube_maps.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "renderer/cube_map.h"
#include "scenegraph/node_ext.h"

namespace gv {
namespace {

constexpr irr::video::ECOLOR_FORMAT kCubeMapFormat = irr::video::ECF_A16B16G16R16F;

// The table's payload: one reference to the cube map.
struct SGvCubeMapCell {
  IGvCubeMap* map = nullptr;
};

IdTable& cubeMapTable() { return *gvEngine().tables[EGV_CUBE_MAPS]; }

IGvCubeMap* existing(std::int32_t id) {
  auto* cell = cubeMapTable().getAs<SGvCubeMapCell>(id);
  if (!cell) gvLogErrorId(1, "CubeMap ID %d does not exist. %s", id, idTableLastError());
  return cell ? cell->map : nullptr;
}

void detachFromNodes(irr::scene::ISceneNode* node, const IGvCubeMap* map) {
  for (irr::scene::ISceneNode* child : node->getChildren()) {
    if (IGvSceneNodeExt* ext = gvFindNodeExt(child); ext && ext->getCubeMap() == map) ext->setCubeMap(nullptr);
    detachFromNodes(child, map);
  }
}

void freeCell(std::int32_t id) {
  auto* cell = cubeMapTable().getAs<SGvCubeMapCell>(id);
  if (!cell) return;
  if (cell->map) cell->map->drop();
  delete cell;
  cubeMapTable().remove(id);
}

}  // namespace

int createCubeMapTable() { return 0; }

// Nodes let go of the maps too: a map outliving the engine's services could not release its
// textures.
void destroyCubeMapTable() {
  if (!gvEngine().tables[EGV_CUBE_MAPS]) return;
  for (std::int32_t id = 0; id <= cubeMapTable().highestId(); ++id) deleteCubeMap(id);
}

int makeCubeMap(std::int32_t id, std::int32_t edge, bool dynamic, bool latLong) {
  auto* cell = new SGvCubeMapCell;
  if (cubeMapTable().add(id, cell) != 0) {
    gvLogErrorId(1, "invalid CubeMap ID %d : %s", id, idTableLastError());
    delete cell;
    return -1;
  }
  CGvManager* manager = gvManager();
  const SGvCubeMapServices services{gvEngine().driver, manager->getTextureManager(), manager->getRenderServices(),
                                    manager->getVideoDriverExt()};
  const bool filtered = !dynamic && gvEngine().reflectionFiltering;
  cell->map = edge > 0 ? gvCreateCubeMap(services, static_cast<irr::u32>(edge), kCubeMapFormat, filtered, latLong)
                       : nullptr;
  if (!cell->map) {
    gvLogErrorId(-1, "Failed to create cube map");
    freeCell(id);
    return -1;
  }
  return 0;
}

bool cubeMapExists(std::int32_t id) { return cubeMapTable().get(id) != nullptr; }

IGvCubeMap* getCubeMap(std::int32_t id) {
  auto* cell = cubeMapTable().getAs<SGvCubeMapCell>(id);
  return cell ? cell->map : nullptr;
}

int deleteCubeMap(std::int32_t id) {
  IGvCubeMap* map = getCubeMap(id);
  if (!map) return 0;
  detachFromNodes(gvEngine().sceneManager->getRootSceneNode(), map);
  freeCell(id);
  return 0;
}

int clearCubeMap(std::int32_t id) {
  IGvCubeMap* map = existing(id);
  if (!map) return -1;
  map->clear();
  return 0;
}

bool isCubeMapRendered(std::int32_t id) {
  IGvCubeMap* map = existing(id);
  return map && map->isRendered();
}

int renderCubeMap(std::int32_t id, float x, float y, float z, bool baked) {
  IGvCubeMap* map = existing(id);
  if (!map) return -1;
  SGvEngine& engine = gvEngine();
  SGvEngineFlags& flags = gvEngineFlags();
  if (!baked) {
    if (!flags.renderedTextures) flags.deviceLost = false;
    // The queued 2D draws belong to the frame that could not begin; they have no queue here yet.
    if (engine.device->isWindowMinimized() || !gvBeginRendering()) {
      gvLogErrorId(-1, "Failed to render cube map");
      return -1;
    }
  }
  engine.rendererCtx->getHeader().BackgroundColour = engine.backdrop;
  gvUpdateRendererSettings(true);
  const bool rendered = map->render(engine.currentRenderer, irr::core::vector3df(x, y, z), baked);
  engine.driver->setRenderTarget(nullptr, false, false);
  flags.renderedTextures = true;
  if (rendered) return 0;
  gvLogErrorId(-1, "Failed to render cube map");
  return -1;
}

}  // namespace gv
