#pragma once
// The link to LightWave Layout, the package the scenes are exported from: the scene viewer
// makes its window a child of Layout's and follows the frame Layout posts to it. Layout does
// not run on Linux, so here the link is never made; the title test stays so that the rule is
// kept in one place.
#include <string>

namespace gv::platform {

// Whether a top-level window title is Layout's: its first 79 characters name "LightWave",
// "NewTek" and "Layout" and not ".exe".
bool isLightWaveLayoutTitle(const std::string& title);

// Attaches the engine window to Layout's main window. False when no Layout window exists,
// which is always the case on Linux.
bool attachToLightWaveLayout();

}  // namespace gv::platform
