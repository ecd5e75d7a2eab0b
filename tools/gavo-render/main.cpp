// gavo-render: renders one frame of a scene file without user interaction and writes it as a
// PNG, for thumbnails and golden images.
//   gavo-render [-frame N | -time MS] [-size WxH] [-o OUT.png] FILE
// -frame N renders the scene's frame N, -time MS the scene time in milliseconds (default 0);
// the picture is 640x480 unless -size says otherwise and goes to FILE's name with ".png" in
// the current folder unless -o names it. A scene with particle emitters is played up to the
// time (its last five seconds at most, 30 frames a second) so that its particles have been born. Needs a display. Exit status 0 when the picture is
// written, 1 when the scene or the engine fails (with the loader's message), 2 on a usage
// error.
#include "context/engine.h"
#include "core/log.h"
#include "entities/camera.h"
#include "entities/entity_tables.h"
#include "entities/scenes.h"
#include "platform/process.h"
#include "scene/scene_desc.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

struct Options {
  std::optional<double> frame;
  std::int32_t timeMs = 0;
  int width = 640;
  int height = 480;
  std::string output;
  std::string scene;
};

constexpr std::int32_t kPlayStepMs = 1000 / 30;
constexpr std::int32_t kLongestPlayMs = 5000;

// Particles are born over time, counted by the device's clock: the frames before the one
// pictured are drawn with that clock set to their scene time.
void playUpTo(std::int32_t timeMs) {
  if (gvSceneEmitterCount(0) <= 0 || timeMs <= 0) return;
  irr::ITimer* timer = gvEngine().device->getTimer();
  const std::int32_t start = timeMs > kLongestPlayMs ? timeMs - kLongestPlayMs : 0;
  for (std::int32_t t = start; t < timeMs; t += kPlayStepMs) {
    timer->setTime(static_cast<irr::u32>(t));
    gvSceneAnimate(0, t);
    gvSync();
  }
  timer->setTime(static_cast<irr::u32>(timeMs));
}

int usage() {
  std::fprintf(stderr, "usage: gavo-render [-frame N | -time MS] [-size WxH] [-o OUT.png] FILE\n");
  return kUsage;
}

bool number(const char* text, double& value) {
  char* end = nullptr;
  value = std::strtod(text, &end);
  return end != text && *end == '\0';
}

bool parse(int argc, char** argv, Options& options) {
  bool timeGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    double value = 0;
    if (arg == "-frame" && hasValue && number(argv[i + 1], value)) {
      options.frame = value;
      ++i;
    } else if (arg == "-time" && hasValue && number(argv[i + 1], value)) {
      options.timeMs = static_cast<std::int32_t>(value);
      timeGiven = true;
      ++i;
    } else if (arg == "-size" && hasValue) {
      if (std::sscanf(argv[++i], "%dx%d", &options.width, &options.height) != 2 || options.width <= 0 ||
          options.height <= 0 || options.width > 16384 || options.height > 16384)
        return false;
    } else if (arg == "-o" && hasValue) {
      options.output = argv[++i];
    } else if (!arg.empty() && arg[0] != '-' && options.scene.empty()) {
      options.scene = arg;
    } else {
      return false;
    }
  }
  if (options.frame && timeGiven) return false;
  if (options.output.empty() && !options.scene.empty()) {
    std::string name = options.scene.substr(options.scene.find_last_of('/') + 1);
    name = name.substr(0, name.find_last_of('.'));
    options.output = name + ".png";
  }
  return !options.scene.empty();
}

void toStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

int render(const Options& options) {
  SGvSetupParams setup;
  setup.width = options.width;
  setup.height = options.height;
  setup.windowed = 1;
  setup.vsync = 0;
  // The engine's own shaders and textures lie beside the executable, as for gavo.
  const std::string executable = gv::platform::executablePath();
  setup.baseDirectory = executable.substr(0, executable.find_last_of('/') + 1);
  if (gvEngineStart(setup) != 0) return kFailed;
  gv::setCameraMode(0);  // the camera plays the scene's poses
  SGvSceneNumbers numbers;
  int status = gvSceneLoad(options.scene.c_str(), 0, numbers, false, "", false) == 0 ? 0 : kFailed;
  if (status == 0) {
    std::int32_t timeMs = options.timeMs;
    if (options.frame && gvSceneFps(0) > 0) {
      const double fps = gvSceneDescription(0) ? gvSceneDescription(0)->framesPerSecond : 0;
      timeMs = static_cast<std::int32_t>((*options.frame - gvSceneFrameStart(0)) * 1000.0 / fps);
    }
    gvSceneShow(0);
    playUpTo(timeMs);
    gvSceneAnimate(0, timeMs);
    gvSync();
    if (gvScreenShot(options.output.c_str()) != 0) status = kFailed;
  }
  gvEngineStop();
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse(argc, argv, options)) return usage();
  gvLogSetSink(toStandardError);
  gvLogDisableBoxes();
  gvRegisterEntityTables();
  return render(options);
}
