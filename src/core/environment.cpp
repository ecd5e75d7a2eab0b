/*
 * Reads the environment switches into a record and keeps one applied copy for the process;
 * applying it also hands the platform layer its message-box and debug-channel switches.
 */
#include "core/environment.h"

#include "core/config.h"
#include "platform/debug_channel.h"
#include "platform/message_box.h"
#include "platform/process.h"

namespace {

SGvEnvironment current;

}  // namespace

SGvEnvironment gvReadEnvironment() {
  using gv::platform::environmentFlag;
  SGvEnvironment e;
  e.display = gv::platform::hasDisplay();
  e.noBoxes = environmentFlag(gv::config::kNoBoxesVariable) || environmentFlag(gv::config::kCiVariable);
  e.nullDriver = environmentFlag(gv::config::kNullDriverVariable);
  e.debugChannel = environmentFlag(gv::config::kDebugChannelVariable);
  return e;
}

void gvApplyEnvironment(const SGvEnvironment& environment) {
  current = environment;
  // Boxes follow interactive(): a display is named and neither GAVO_NO_BOXES nor CI is set.
  gv::platform::setInteractiveMessageBoxes(environment.interactive());
  gv::platform::setDebugChannelEnabled(environment.debugChannel);
}

const SGvEnvironment& gvEnvironment() { return current; }
