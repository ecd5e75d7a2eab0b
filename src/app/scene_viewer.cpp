// The viewers on the running engine: the scene viewer's start, its host over the engine's
// scene slot, music, watches, camera and 2D queue, and the object viewer.
#include "app/scene_viewer.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "engine/window.h"
#include "entities/camera.h"
#include "entities/draw2d.h"
#include "entities/lights.h"
#include "entities/loading_screen.h"
#include "entities/music.h"
#include "entities/objects.h"
#include "entities/scenes.h"
#include "entities/shader_watches.h"
#include "entities/watches.h"
#include "platform/lightwave_link.h"
#include "resources/files/files.h"

#include <cmath>

namespace gv {
namespace {

constexpr std::int32_t kScene = 1;
constexpr std::int32_t kMusic = 1;
constexpr std::int32_t kSceneWatch = 0;
constexpr std::int32_t kEscapeKey = 27;
constexpr std::int32_t kRideCollide = 0x01;

bool engineKeepsRunning() {
  SGvEngine& engine = gvEngine();
  return engine.device && engine.device->run() && !gvEventReceiver().record().keys[kEscapeKey];
}

class EngineViewerMusic final : public IViewerMusic {
 public:
  bool loaded() const override { return loaded_; }
  void setPosition(std::int32_t ms) override { setMusicPosition(kMusic, ms); }
  void play() override { playMusic(kMusic); }
  void pause() override { pauseMusic(kMusic); }
  void resume() override { resumeMusic(kMusic); }
  std::int32_t position() const override { return getMusicPosition(kMusic); }
  bool loaded_ = false;
};

class EngineSceneViewerHost final : public ISceneViewerHost {
 public:
  EngineSceneViewerHost(std::string file, bool shaderWatches) : file_(std::move(file)), shaderWatches_(shaderWatches) {}

  std::int32_t now() override { return gvTimeMs(); }
  bool keepRunning() override { return engineKeepsRunning(); }
  const SGvInputRecord& input() override { return gvEventReceiver().record(); }
  bool windowActive() override { return gvEngine().device->isWindowActive(); }
  void sleep(std::int32_t milliseconds) override { gvSleep(milliseconds); }
  void sync() override { gvSync(); }
  void renderWarmUpFrame() override {
    if (gvEngine().dummyRenderTarget && gvRenderToTexture(gvEngine().dummyRenderTarget, true)) gvEndRendering(false);
  }
  void pollShaders() override {
    if (shaderWatches_) pollShaderWatches(*gvManager()->getGPUProgrammingServices());
  }

  SViewerSceneTiming sceneTiming() override {
    SViewerSceneTiming timing;
    timing.frameStart = gvSceneFrameStart(kScene);
    timing.framesPerSecond = static_cast<float>(gvSceneFps(kScene));
    timing.durationMs = gvSceneDurationMs(kScene);
    timing.audioOffsetMs = gvSceneAudioOffsetMs(kScene);
    return timing;
  }
  void animateScene(std::int32_t timeMs) override { gvSceneAnimate(kScene, timeMs); }
  void animateCubeMaps(std::int32_t timeMs) override { gvSceneAnimateCubeMaps(kScene, timeMs); }
  int reloadScene() override { return gvSceneReload(file_.c_str(), kScene); }

  bool sceneFileChanged() override { return fileWatchChanged(kSceneWatch); }
  bool openSceneFile(std::int32_t timeoutMs) override { return fileWatchOpen(kSceneWatch, timeoutMs) == 0; }
  void closeSceneFile() override { fileWatchClose(kSceneWatch); }
  void resetSceneWatch() override { fileWatchReset(kSceneWatch); }

  void setCameraMode(std::int32_t mode) override { gv::setCameraMode(mode); }
  void setCameraMoveSpeed(float unitsPerMs) override { gv::setCameraMoveSpeed(unitsPerMs); }
  void cameraCollisionOn(float gravity, float eye) override { gv::cameraCollisionOn(0.2f, gravity, eye); }
  void cameraCollisionOff() override { gv::cameraCollisionOff(); }
  void cameraPose(irr::core::vector3df& position, irr::core::vector3df& target) override {
    irr::scene::ICameraSceneNode* camera = gvEngine().camera;
    position = camera->getAbsolutePosition();
    target = camera->getTarget();
  }
  bool cursorVisible() override { return gvEngine().device->getCursorControl()->isVisible(); }
  void setCursorVisible(bool visible) override { gvEngine().device->getCursorControl()->setVisible(visible); }
  void toggleRenderTargetView() override {
    irr::u32& show = gvEngine().rendererCtx->getHeader().ShowRenderTargets;
    show = show ? 0 : 1;
  }
  void playSyncMarker() override { gvPlaySyncMarker(); }

  void drawBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour) override {
    queue2DBox(x1, y1, x2, y2, colour);
  }
  void drawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint32_t colour) override {
    queue2DText(nullptr, x, y, text.c_str(), colour);
  }

 private:
  std::string file_;
  bool shaderWatches_;
};

int showLoadProgress(int percent, void*) {
  loadingScreenShow(percent);
  return 0;
}

// The scene's music beside it: "../music/NAME.mp3", else "../data/NAME.mp3".
void loadSceneMusic(const std::string& audioFile, EngineViewerMusic& music) {
  const std::string base = fileName(audioFile, false);
  for (const char* folder : {"../music", "../data"}) {
    const std::string path = std::string(folder) + "/" + base + ".mp3";
    if (!fileExists(path)) continue;
    loadMusic(path, kMusic);
    if (musicExists(kMusic)) {
      gvPrint("Loaded Music %s", path.c_str());
      music.loaded_ = true;
    } else {
      gvLogError("Fail to load music %s", path.c_str());
    }
    return;
  }
  gvLogError("Fail to find %s.mp3 in ../music or ../data", base.c_str());
}

// Window placement for following LightWave: under Layout's window, or (always on Linux,
// where Layout does not run) on top of the others.
void placeWindowForSync() {
  if (gvEngine().device->isFullscreen() || platform::attachToLightWaveLayout()) return;
  gvLog(GVLOG_INFO, "No LightWave Layout window to attach to: the viewer window stays on top instead");
  engine::keepWindowOnTop(gvEngine().driver);
}

int loadScene(const std::string& file, const std::string& directory) {
  if (!directory.empty()) setDirectory(directory);  // a packaged scene lies in the current one
  gvSceneSetObjectReporting(true);
  const int result = gvSceneLoad(file.c_str(), kScene, SGvSceneNumbers(), false, directory.c_str(), false);
  gvSceneSetLoadCallback(nullptr, nullptr);
  if (result == -1) gvLogError("Failed to load scene");
  return result;
}

void runSceneViewer(const std::string& file, const SGvViewerOptions& options, bool shaderWatches,
                    EngineViewerMusic& music) {
  const bool syncUpdate = (options.flags & GVVIEW_SYNC_UPDATE) != 0;
  if (syncUpdate) fileWatchStart(file, kSceneWatch);
  gvSceneShow(kScene);
  EngineSceneViewerHost host(file, shaderWatches);
  SceneViewerLoop loop(host, options, &music);
  if (options.rideOptions & kRideCollide) {
    for (std::int32_t object = 1; object <= gvSceneObjectCount(kScene); ++object) setObjectCollision(object);
    setCameraJumpSpeed(0.05f);
  }
  loop.start();
  while (loop.pass()) {
  }
  if (syncUpdate) fileWatchStop(kSceneWatch);
}

}  // namespace

int gvSceneViewer(const std::string& path, const SGvViewerOptions& options) {
  gvPrint("Gavo Engine scene viewer started");
  const std::string file = fileName(path, true), directory = directoryPart(path);
  if ((options.flags & GVVIEW_SYNC_UPDATE) != 0) placeWindowForSync();
  const bool shaderWatches = !isArchiveMounted();
  if (shaderWatches) startShaderWatches(baseDirectory());
  gvSceneSetLoadCallback(showLoadProgress, nullptr);
  const int loaded = loadScene(file, directory);
  if (loaded != 0) {
    gvSceneFree(kScene);
    if (shaderWatches) stopShaderWatches();
    return -1;
  }
  EngineViewerMusic music;
  const std::string audio = gvSceneAudioFile(kScene);
  if ((options.flags & GVVIEW_MUSIC) != 0 && !audio.empty()) loadSceneMusic(audio, music);
  gvScenePrepareRender(kScene);
  runSceneViewer(file, options, shaderWatches, music);
  if (music.loaded_) {
    stopMusic(kMusic);
    deleteMusic(kMusic);
  }
  gvSceneFree(kScene);
  if (shaderWatches) stopShaderWatches();
  gvPrint("Gavo Engine scene viewer ended");
  return 0;
}

float objectViewerFrame(std::int32_t elapsedMs, std::int32_t frames) {
  const std::int32_t period = frames * 1000 / 30;
  if (frames < 2 || period <= 0) return 0.f;
  return static_cast<float>(elapsedMs % period) * 30.f / 1000.f;
}

namespace {

enum : int { kKeyLeft = 37, kKeyUp = 38, kKeyRight = 39, kKeyDown = 40 };

// The object's turn and the camera's distance, as the user drags, wheels and presses arrows.
struct SObjectView {
  f32 angleX = 0, angleY = 0, distance = 0;
  bool dragging = false;
  irr::s32 lastX = 0, lastY = 0;
  f32 lastWheel = 0;
};

void turnAndZoom(SObjectView& view, const SGvInputRecord& in, f32 size) {
  bool turned = false;
  if (in.leftButton && !in.rightButton) {
    if (view.dragging) {
      view.angleY += -0.5f * static_cast<f32>(in.mouseX - view.lastX);
      view.angleX += -0.5f * static_cast<f32>(in.mouseY - view.lastY);
      turned = in.mouseX != view.lastX || in.mouseY != view.lastY;
    }
    view.dragging = true;
    view.lastX = in.mouseX, view.lastY = in.mouseY;
  } else {
    view.dragging = false;
  }
  if (in.keys[kKeyLeft]) view.angleY += 1, turned = true;
  else if (in.keys[kKeyRight]) view.angleY -= 1, turned = true;
  if (turned) rotateObject(1, view.angleX, view.angleY, 0);

  const f32 before = view.distance;
  view.distance += (in.wheel - view.lastWheel) * size / 20.f;
  view.lastWheel = in.wheel;
  if (in.keys[kKeyUp]) view.distance -= size / 40.f;
  else if (in.keys[kKeyDown]) view.distance += size / 40.f;
  if (view.distance != before) positionCamera(0, 0, view.distance);
}

}  // namespace

int gvObjectViewer(const std::string& path, const std::function<bool()>& afterFrame) {
  loadObject(path, 1);
  if (!objectExists(1)) {
    gvLogError("Failed to load object %s", path.c_str());
    return -1;
  }
  f32 size = getObjectRadius(1);
  if (size == 0) size = 20;
  makeLight(1);
  setDirectionalLight(1, 0, 0, 1);
  gvEngine().backdrop = irr::video::SColor(0x113366);
  // The pose mode: dragging turns the object, not the camera.
  setCameraMode(0);
  SObjectView view;
  view.distance = -1.5f * size;
  const SGvInputRecord& in = gvEventReceiver().record();
  view.lastX = in.mouseX, view.lastY = in.mouseY, view.lastWheel = in.wheel;
  rotateObject(1, 0, 0, 0);
  positionCamera(0, 0, view.distance);
  const std::int32_t frames = totalObjectFrames(1);
  const std::int32_t start = gvTimeMs();
  while (engineKeepsRunning()) {
    turnAndZoom(view, in, size);
    if (frames >= 2) setObjectFrame(1, objectViewerFrame(gvTimeMs() - start, frames));
    gvSync();
    if (afterFrame && !afterFrame()) break;
    if (!gvEngine().device->isWindowActive()) gvSleep(20);
  }
  deleteObject(1);
  deleteLight(1);
  return 0;
}

}  // namespace gv
