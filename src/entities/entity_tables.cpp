#include "entities/entity_tables.h"

#include "context/engine.h"
#include "entities/music.h"

void gvRegisterEntityTables() {
  gvRegisterEngineTables({gv::createMusicTable, gv::destroyMusicTable, "Failed to setup music replay"});
}
