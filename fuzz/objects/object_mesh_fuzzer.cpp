// Damaged .obj and .x files through LoadObject on the NULL driver; the first byte of an input
// chooses the extension (odd: .x), the rest is the file. Every input must load or fail
// cleanly, and a load must leave an object that can be placed, cloned and deleted.
#include "context/engine.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "entities/objects.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

bool startEngine() {
  gvLogSetLevel(GVLOG_NONE);
  gvLogDisableBoxes();
  gvRegisterEntityTables();
  SGvSetupParams params;
  params.nullDriver = 1;
  if (gvEngineStart(params) != 0) std::abort();
  gvEngine().device->getLogger()->setLogLevel(irr::ELL_NONE);
  return true;
}

std::string scratchFile(const char* extension) {
  return "/tmp/gavo-fuzz-object-" + std::to_string(getpid()) + extension;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, unsigned long size) {
  static const bool started = startEngine();
  (void)started;
  if (size < 1) return 0;
  const std::string path = scratchFile(data[0] % 2 ? ".x" : ".obj");
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  std::fwrite(data + 1, 1, size - 1, file);
  std::fclose(file);
  if (gv::loadObject(path, 1) == 0) {
    gv::positionObject(1, 1, 2, 3);
    gv::getObjectRadius(1);
    gv::totalObjectFrames(1);
    gv::setObjectFrame(1, 1);
    gv::cloneObject(2, 1);
    gv::setObjectCollision(2);
    gv::deleteObject(2);
    gv::deleteObject(1);
  }
  gvLogClearLastError();
  // The same name is used for every input: the cache must not answer for the next one.
  gvEngine().sceneManager->getMeshCache()->clear();
  std::remove(path.c_str());
  return 0;
}
