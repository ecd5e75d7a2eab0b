#pragma once
// The loading screen: a picture ("loading.png") with a progress bar, or a shader
// ("loading.hlsl") fed with the progress, shown frame by frame while a demo loads or the
// viewer loads a scene. It never reports: without shader or picture it draws the bar alone.
// Main thread only.
#include <irrlicht.h>

#include <cstdint>

namespace gv {

// The three boxes of the progress bar on a W x H screen at `percent`: the white frame, the
// black inside and the blue fill. pictureHeight: the picture's height, or -1 without one (the
// bar then sits in the middle of the screen, else below the picture).
struct SGvLoadingBar {
  irr::core::recti frame, inside, fill;
};
SGvLoadingBar loadingBarBoxes(std::int32_t width, std::int32_t height, std::int32_t pictureHeight,
                              std::int32_t percent);

// The demo loader's screen: begin loads the picture and the shader and draws 0 %, progress
// draws one frame at `percent`, end draws the shader's fade (100 to 129 %) or 100 % once and
// forgets the picture (the driver's cache keeps its texture).
void loadingScreenBegin();
void loadingScreenProgress(std::int32_t percent);
void loadingScreenEnd();
// The scene viewer's screen: with an archive mounted, the picture and shader (loaded on first
// use) as loadingScreenProgress; otherwise a black frame with the bar (none at 0 %) and the
// percentage in white at the top left.
void loadingScreenShow(std::int32_t percent);

// Engine-table hooks: the picture and shader belong to the engine that loaded them.
int createLoadingScreenState();
void destroyLoadingScreenState();

}  // namespace gv
