#pragma once
// Camera effects by number: effects applied to the whole screen after the scene, kept in the
// engine's camera-effect table and switched on and off one by one. The shown ones, in the
// order they were shown, are the user stage of the post-processing chain. Main thread only.
//
// Each operation on a number that holds no camera effect records "Camera Effect ID %d does
// not exist. %s" against argument 1 and returns -1, except deleteCameraEffect and
// cameraEffectExists.
#include <cstdint>
#include <string>
#include <vector>

#include "effects/runtime/effect.h"
#include "entities/effects.h"

namespace gv {

struct SGvCameraEffectRecord {
  IGvEffect* effect = nullptr;  // one reference
  bool shown = false;
  std::int32_t priority = 0;
};

// Under `id` (replacing what was there), the effect of effect number `effect`, shared.
// -1 with "Effect ID %d does not exist. %s" (argument 2) or "invalid Camera Effect ID %d : %s"
// (argument 1) recorded.
int makeCameraEffect(std::int32_t id, std::int32_t effect);
// Under `id` (replacing what was there), a new effect built from the file found among the
// data files. -1 with "invalid Camera Effect ID %d : %s" (argument 1) or "Camera Effect ID %d :
// Failed to compile effect %s" (argument 2, shown in a box) recorded.
// `macros`: CGvMacro pairs ending with a null Name, or null.
int makeCameraEffectFromFile(std::int32_t id, const std::string& file, const CGvMacro* macros = nullptr);
bool cameraEffectExists(std::int32_t id);
// Hides it, drops its effect and frees the number; silent when nothing is there.
int deleteCameraEffect(std::int32_t id);
// Showing a shown effect and hiding a hidden one change nothing.
int showCameraEffect(std::int32_t id);
int hideCameraEffect(std::int32_t id);
// Stored only: the chain runs in show order.
int setCameraEffectPriority(std::int32_t id, std::int32_t priority);
// Applies a record to a camera effect: "Camera Effect ID %d: failed to set parameters of
// shader '%s'" or "... failed to set textures of shader '%s'" (argument 2) when any failed.
int applyCameraEffectParameters(std::int32_t id, const SGvEffectParameters& record, bool withTextures);

// The effects of the shown camera effects, in show order (borrowed), into `effects`.
void shownCameraEffects(std::vector<IGvEffect*>& effects);

// The engine's start and stop: a stop drops every camera effect still in the table.
int createCameraEffectTable();
void destroyCameraEffectTable();

}  // namespace gv
