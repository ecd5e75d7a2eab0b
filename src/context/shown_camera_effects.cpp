#include "context/shown_camera_effects.h"

namespace {
GvShownCameraEffectsSource registeredSource = nullptr;
}

void gvRegisterShownCameraEffects(GvShownCameraEffectsSource source) { registeredSource = source; }

void gvShownCameraEffects(std::vector<gv::IGvEffect*>& effects) {
  effects.clear();
  if (registeredSource) registeredSource(effects);
}
