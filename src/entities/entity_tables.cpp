#include "entities/entity_tables.h"

#include "context/engine.h"
#include "context/shown_camera_effects.h"
#include "entities/camera.h"
#include "entities/camera_effects.h"
#include "entities/draw2d.h"
#include "entities/cube_maps.h"
#include "entities/effects.h"
#include "entities/images.h"
#include "entities/emitters.h"
#include "entities/lights.h"
#include "entities/loading_screen.h"
#include "entities/music.h"
#include "entities/objects.h"
#include "entities/renderers.h"
#include "entities/scenes.h"

void gvRegisterEntityTables() {
  gvRegisterEngineTables({gv::createMusicTable, gv::destroyMusicTable, "Failed to setup music replay"});
  // The effect tables are the engine's own; these hooks drop what they hold as it stops.
  gvRegisterEngineTables({gv::createEffectTable, gv::destroyEffectTable, ""});
  gvRegisterEngineTables({gv::createCameraEffectTable, gv::destroyCameraEffectTable, ""});
  gvRegisterEngineTables({gv::createObjectTable, gv::destroyObjectTable, ""});
  gvRegisterEngineTables({gv::createCameraState, gv::destroyCameraState, ""});
  gvRegisterEngineTables({gv::createLightTable, gv::destroyLightTable, ""});
  gvRegisterEngineTables({gv::createCubeMapTable, gv::destroyCubeMapTable, ""});
  gvRegisterEngineTables({gv::createRendererTable, gv::destroyRendererTable, ""});
  gvRegisterEngineTables({gv::createFxEmitterTable, gv::destroyFxEmitterTable, ""});
  gvRegisterShownCameraEffects(gv::shownCameraEffects);
  gvRegisterEngineTables({gv::createImageTable, gv::destroyImageTable, ""});
  gvRegisterEngineTables({gv::create2DState, gv::destroy2DState, ""});
  gvRegisterEngineTables({gv::createLoadingScreenState, gv::destroyLoadingScreenState, ""});
  gv::gvInstall2DQueue();
  // Last, so that a stop frees the scenes while the entity tables they use still exist.
  gvRegisterEngineTables({gvSceneCreateSlots, gvSceneDestroySlots, ""});
}
