#pragma once
// The debugger output channel: texts meant for a developer's tools rather than for the user.
// Linux has no system channel, so the texts are dropped unless the program enables the
// channel, in which case each text goes to standard error exactly as written.

namespace gv::platform {

void setDebugChannelEnabled(bool enabled);
void writeDebugChannel(const char* text);

}  // namespace gv::platform
