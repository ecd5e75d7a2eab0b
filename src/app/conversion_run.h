#pragma once
// The conversion run (`gavo -binary SCENE`): reads a scene file the way the viewer would and
// releases it, without starting the engine, so that exporters and build scripts can check a
// scene in one step. It writes no file.
#include <optional>
#include <string>

#include "core/options.h"

// 0 when the scene reads; -1 (with "Failed to load scene" and the reader's reason) when it
// does not, or when no file was named and none was chosen.
int gvConversionRun(const std::optional<std::string>& file, const SGvViewerOptions& options);
