#include "platform/lightwave_link.h"

namespace gv::platform {

bool isLightWaveLayoutTitle(const std::string& title) {
  const std::string head = title.substr(0, 79);
  auto has = [&head](const char* part) { return head.find(part) != std::string::npos; };
  return has("LightWave") && has("NewTek") && has("Layout") && !has(".exe");
}

// X11 offers no Layout window to enumerate: Layout is a Windows and macOS program.
bool attachToLightWaveLayout() { return false; }

}  // namespace gv::platform
