/*
 * Forwards texts to standard error, flushed each time, only while the switch is on; it starts off.
 */
#include "platform/debug_channel.h"

#include <cstdio>

namespace gv::platform {
namespace {

bool enabled = false;

}  // namespace

void setDebugChannelEnabled(bool on) { enabled = on; }

void writeDebugChannel(const char* text) {
  if (!enabled) return;
  std::fputs(text, stderr);
  std::fflush(stderr);
}

}  // namespace gv::platform
