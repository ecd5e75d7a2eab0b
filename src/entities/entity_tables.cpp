#include "entities/entity_tables.h"

#include "context/engine.h"
#include "context/shown_camera_effects.h"
#include "entities/camera.h"
#include "entities/camera_effects.h"
#include "entities/effects.h"
#include "entities/emitters.h"
#include "entities/lights.h"
#include "entities/music.h"
#include "entities/objects.h"

void gvRegisterEntityTables() {
  gvRegisterEngineTables({gv::createMusicTable, gv::destroyMusicTable, "Failed to setup music replay"});
  // The effect tables are the engine's own; these hooks drop what they hold as it stops.
  gvRegisterEngineTables({gv::createEffectTable, gv::destroyEffectTable, ""});
  gvRegisterEngineTables({gv::createCameraEffectTable, gv::destroyCameraEffectTable, ""});
  gvRegisterEngineTables({gv::createObjectTable, gv::destroyObjectTable, ""});
  gvRegisterEngineTables({gv::createCameraState, gv::destroyCameraState, ""});
  gvRegisterEngineTables({gv::createLightTable, gv::destroyLightTable, ""});
  gvRegisterEngineTables({gv::createFxEmitterTable, gv::destroyFxEmitterTable, ""});
  gvRegisterShownCameraEffects(gv::shownCameraEffects);
}
