// The demo player: the demo clock, part switches and the windows of extras, camera shaders
// and faders.
#include "demo/demo_player.h"

#include "core/log.h"

namespace {

constexpr std::int32_t kStartDelayMs = 200;  // between preparation and the first frame

bool hasScene(const SGvDemoSceneNumbers& numbers) { return numbers.scene != kGvDemoNone; }
bool hasMusic(const SGvDemoPart& part) { return part.musicNumber != kGvDemoNone; }

// The demo clock for a real-time step. While the current part plays its own music the clock
// follows what is heard: the demo time at which that music started plus its position.
std::int32_t realTimeClock(const SGvDemo& demo, const SGvDemoPlayState& state, std::int32_t now,
                           IGvDemoPlayServices& services) {
  std::int32_t b = now - state.start;
  if (state.part == kGvDemoNone) return b;
  const SGvDemoPart& current = demo.parts[state.part];
  if (!hasMusic(current)) return b;
  std::int32_t position = services.musicPosition(current.musicNumber);
  return position == -1 ? b : state.musicPartTime + position;
}

// Hides the part scene on screen and the extras of the part being left, freeing those that
// ask to be flushed.
void leaveScenes(SGvDemo& demo, SGvDemoPlayState& state, IGvDemoPlayServices& services) {
  services.hideScene(state.scene);
  if (state.part == kGvDemoNone) return;
  SGvDemoPart& previous = demo.parts[state.part];
  for (SGvDemoExtra& extra : previous.extras) {
    if (!hasScene(extra.numbers)) continue;
    services.hideScene(extra.numbers.scene);
    if (extra.flushObjects) services.freeScene(extra.numbers.scene);
  }
  if (previous.flushObjects) services.freeScene(state.scene);
}

void closeEndedWindows(SGvDemoPart& part, std::int32_t b, IGvDemoPlayServices& services);

// Moves to the next part at clock `b` (engine time `now`). False when that part is the end
// marker: the demo is done.
bool switchPart(SGvDemo& demo, SGvDemoPlayState& state, std::int32_t now, std::int32_t& b,
                IGvDemoPlayServices& services) {
  const std::int32_t next = state.part + 1;
  if (next == static_cast<std::int32_t>(demo.parts.size()) - 1) {
    state.part = next;
    state.done = true;
    return false;
  }
  // The step that leaves a part does not look at its windows again: those that end by now
  // (a window that ends where the next part starts) are closed here, or they would stay on.
  if (state.part != kGvDemoNone) closeEndedWindows(demo.parts[state.part], b, services);
  SGvDemoPart& part = demo.parts[next];
  if (hasMusic(part) && state.music != kGvDemoNone) services.stopMusic(state.music);
  if (hasScene(part.numbers) && state.scene != kGvDemoNone) leaveScenes(demo, state, services);
  state.part = next;
  if (part.timeReset) {
    state.start = now;
    b = 0;
  }
  if (hasMusic(part)) {
    state.music = part.musicNumber;
    services.playMusic(part.musicNumber);
    state.musicPartTime = part.baseTime;
  }
  services.setCameraRange(part.nearPlane, part.farPlane);
  if (hasScene(part.numbers)) {
    state.scene = part.numbers.scene;
    services.showScene(state.scene);
    for (SGvDemoExtra& extra : part.extras) {
      if (!hasScene(extra.numbers)) continue;
      services.resetScene(extra.numbers.scene);
      services.showScene(extra.numbers.scene);
    }
  }
  return true;
}

bool inWindow(std::int32_t b, std::int32_t time, std::int32_t length) { return b >= time && b < time + length; }

void updateExtras(SGvDemoPart& part, std::int32_t b, IGvDemoPlayServices& services) {
  for (SGvDemoExtra& extra : part.extras) {
    if (!hasScene(extra.numbers)) continue;
    const std::int32_t scene = extra.numbers.scene;
    if (inWindow(b, extra.time, extra.length) && !extra.active) {
      services.showSceneEmitters(scene);
      extra.active = true;
    }
    if (b < extra.time + extra.length) {
      if (extra.active) services.animateScene(scene, b - extra.time);
    } else if (extra.active) {
      services.resetScene(scene);
      extra.active = false;
    }
  }
}

// True when the entry was on and its window is over at `b`: it is marked off for good.
template <typename Entry>
bool endWindow(Entry& entry, std::int32_t b) {
  if (!entry.active || b < entry.time + entry.length) return false;
  entry.active = false;
  entry.done = true;
  return true;
}

// Camera shaders and faders share one rule: an entry is switched on once, when its window
// opens; one newly switched on in the same step is switched off for good; at the window's end
// it goes off for good.
template <typename Entry, typename On, typename Off>
void updateWindows(std::vector<Entry>& entries, std::int32_t b, On switchOn, Off switchOff,
                   bool (*usable)(const Entry&)) {
  Entry* newlyOn = nullptr;
  for (Entry& entry : entries) {
    if (!usable(entry)) continue;
    if (inWindow(b, entry.time, entry.length) && !entry.active && !entry.done) {
      if (newlyOn && newlyOn->active) {
        switchOff(*newlyOn);
        newlyOn->active = false;
        newlyOn->done = true;
      }
      switchOn(entry);
      entry.active = true;
      newlyOn = &entry;
    } else if (endWindow(entry, b)) {
      switchOff(entry);
      newlyOn = nullptr;
    }
  }
}

bool shaderUsable(const SGvDemoShader& shader) { return shader.cameraEffect != kGvDemoNone; }
bool faderUsable(const SGvDemoFader&) { return true; }

void updateShaders(SGvDemoPart& part, std::int32_t b, IGvDemoPlayServices& services) {
  updateWindows(
      part.shaders, b, [&](const SGvDemoShader& s) { services.showCameraEffect(s.cameraEffect); },
      [&](const SGvDemoShader& s) { services.hideCameraEffect(s.cameraEffect); }, shaderUsable);
}

void updateFaders(SGvDemoPart& part, std::int32_t b, IGvDemoPlayServices& services) {
  updateWindows(
      part.faders, b,
      [&](const SGvDemoFader& f) {
        if (f.fadeOut)
          services.fadeOut(f.fadeLength, f.color);
        else
          services.fadeIn(f.fadeLength, f.color);
      },
      [&](const SGvDemoFader&) { services.stopFade(); }, faderUsable);
}

void closeEndedWindows(SGvDemoPart& part, std::int32_t b, IGvDemoPlayServices& services) {
  for (SGvDemoShader& shader : part.shaders)
    if (endWindow(shader, b)) services.hideCameraEffect(shader.cameraEffect);
  for (SGvDemoFader& fader : part.faders)
    if (endWindow(fader, b)) services.stopFade();
}

}  // namespace

int gvDemoStep(SGvDemo& demo, SGvDemoPlayState& state, std::int32_t timeMs, IGvDemoPlayServices& services) {
  const bool realTime = timeMs == -1;
  const std::int32_t now = realTime ? services.timeMs() : timeMs;
  std::int32_t b = realTime ? realTimeClock(demo, state, now, services) : now - state.start;

  const std::int32_t next = state.part + 1;
  if (next < static_cast<std::int32_t>(demo.parts.size()) && b >= demo.parts[next].time) {
    if (!switchPart(demo, state, now, b, services)) return 0;
  }

  if (state.part != kGvDemoNone) {
    SGvDemoPart& part = demo.parts[state.part];
    updateExtras(part, b, services);
    updateShaders(part, b, services);
    updateFaders(part, b, services);
    if (state.scene != kGvDemoNone) {
      services.animateScene(state.scene, b - part.baseTime);
      services.animateSceneCubeMaps(state.scene, b - part.baseTime);
    }
  }
  services.sync();
  return 0;
}

void gvDemoPrepare(SGvDemo& demo, IGvDemoPlayServices& services) {
  for (const SGvDemoPart& part : demo.parts)
    if (hasScene(part.numbers)) services.prepareScene(part.numbers.scene);
  services.sync();
}

void gvDemoLoop(SGvDemo& demo, IGvDemoPlayServices& services) {
  SGvDemoPlayState state;
  state.start = services.timeMs();
  while (services.deviceRunning()) {
    if (services.escapePressed() || state.done) break;
    gvDemoStep(demo, state, -1, services);
  }
}

int gvDemoRun(const std::string& path, const SGvDemoCapture* capture, IGvDemoPlayServices& services) {
  SGvDemo demo;
  SGvDemoCounters counters;
  // A load that does not succeed (failed or abandoned) has freed what it loaded.
  if (gvDemoLoad(demo, path, counters, services) != 0) return -1;
  gvDemoPrepare(demo, services);
  services.sleep(kStartDelayMs);
  int result = 0;
  if (capture) {
    CGvImageFrameSink images(services);
    const double rate = capture->rate == 0.0 ? 30.0 : capture->rate;
    result = gvDemoCaptureLoop(demo, capture->prefix, rate, services, capture->sink ? *capture->sink : images);
  } else {
    gvDemoLoop(demo, services);
  }
  gvDemoFree(demo, services);
  return result;
}

std::int32_t gvDemoEndTime(const SGvDemo& demo) {
  std::int32_t origin = 0;
  for (std::size_t i = 0; i + 1 < demo.parts.size(); ++i)
    if (demo.parts[i].timeReset) origin += demo.parts[i].time;
  return demo.parts.empty() ? 0 : origin + demo.parts.back().time;
}
