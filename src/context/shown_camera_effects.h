#pragma once
// The user stage of the post-processing chain: the effects of the camera effects shown, in
// the order they were shown. The camera-effect operations, which live above the engine
// context, register where the list comes from; the frame reads it when it hands the render
// settings to the renderer. Main thread only.
#include <vector>

namespace gv {
class IGvEffect;
}

using GvShownCameraEffectsSource = void (*)(std::vector<gv::IGvEffect*>& effects);
void gvRegisterShownCameraEffects(GvShownCameraEffectsSource source);
// The effects (borrowed) into `effects`, emptied first; none while nothing is registered.
void gvShownCameraEffects(std::vector<gv::IGvEffect*>& effects);
