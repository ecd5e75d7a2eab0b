#pragma once
// What the command line tells the engine start and the viewers: viewer options and display
// overrides.
#include <cstdint>

// Viewer option flags.
enum : std::uint32_t {
  GVVIEW_COMMAND_LINE = 0x01,
  GVVIEW_CONVERSION_RUN = 0x02,
  GVVIEW_PAUSED = 0x04,
  GVVIEW_START_FRAME = 0x08,
  GVVIEW_RIDE = 0x10,
  GVVIEW_MUSIC = 0x20,
  GVVIEW_SYNC_UPDATE = 0x40,
  GVVIEW_NO_IDLE_INACTIVE = 0x80,
};

struct SGvViewerOptions {
  std::uint32_t flags = 0;
  std::int32_t startFrame = 0;
  std::int32_t rideSpeed = 0;    // cm/s; 0 means the default of 1000
  std::int32_t rideOptions = 0;  // 0x01 collide, 0x02 walk, 0x04 mouse look
};

// Display overrides; -1 means "not given". The settings merge lets any other value win.
struct SGvDisplaySettings {
  std::int32_t width = -1;
  std::int32_t height = -1;
  std::int32_t windowed = -1;
  std::int32_t windowX = -1;
  std::int32_t windowY = -1;
  std::int32_t colourDepth = -1;
  std::int32_t vsync = -1;
  std::int32_t framesPerSecond = -1;
  std::int32_t antialias = -1;
  std::int32_t shaders = -1;
  std::int32_t stereo = -1;
  std::int32_t centred = -1;
};
