#include "demo/engine_demo_services.h"

#include "context/engine.h"
#include "context/input.h"
#include "core/log.h"
#include "entities/camera_effects.h"
#include "entities/draw2d.h"
#include "entities/loading_screen.h"
#include "entities/music.h"
#include "entities/scenes.h"

namespace {

// The loader's progress answer, handed through the scene loader's plain callback.
int forwardProgress(int percent, void* data) {
  const auto& progress = *static_cast<const std::function<bool(int)>*>(data);
  return progress(percent) ? 0 : 1;
}

SGvDemoSceneResult sceneResult(std::int32_t scene) {
  SGvDemoSceneResult result;
  result.status = 0;
  result.objects = gvSceneObjectCount(scene);
  result.lights = gvSceneLightCount(scene);
  result.emitters = gvSceneEmitterCount(scene);
  result.cubeMaps = gvSceneCubeMapCount(scene);
  result.postPasses = gvSceneCameraShaderCount(scene);
  result.renderers = gvSceneHasRenderer(scene) > 0 ? 1 : 0;
  result.effects = gvSceneEffectCount(scene);
  result.audio.loadAudio = gvSceneAudioFile(scene);
  result.audio.frameStart = gvSceneFrameStart(scene);
  result.audio.framesPerSecond = static_cast<float>(gvSceneFps(scene));
  // The loader derives the offset from these; the scene reports the offset itself.
  const float start = result.audio.framesPerSecond > 0.0f ? result.audio.frameStart / result.audio.framesPerSecond : 0.0f;
  result.audio.audioStartTime = start - static_cast<float>(gvSceneAudioOffsetMs(scene)) / 1000.0f;
  return result;
}

class EngineDemoServices final : public IGvDemoPlayServices {
 public:
  void beginLoading() override {
    gvSceneSetObjectReporting(true);
    gv::loadingScreenBegin();
  }
  bool showProgress(int percent) override {
    gv::loadingScreenProgress(percent);
    return deviceRunning() && !escapePressed();
  }
  void endLoading() override {
    gv::loadingScreenEnd();
    gvSceneSetObjectReporting(false);
  }

  SGvDemoSceneResult loadScene(const SGvDemoSceneRequest& request) override {
    SGvSceneNumbers numbers;
    numbers.firstObject = request.first.objects;
    numbers.firstLight = request.first.lights;
    numbers.firstEmitter = request.first.emitters;
    numbers.firstCubeMap = request.first.cubeMaps;
    numbers.firstCameraShader = request.first.cameraEffects;
    numbers.renderer = request.first.renderers;
    numbers.firstEffect = request.first.effects;
    if (request.progress)
      gvSceneSetLoadCallback(forwardProgress, const_cast<std::function<bool(int)>*>(&request.progress));
    const std::int32_t scene = request.first.scenes;
    const int status = gvSceneLoad(request.file.c_str(), scene, numbers, request.instanceObjects,
                                   request.directory.c_str(), !request.createLights);
    gvSceneSetLoadCallback(nullptr, nullptr);
    if (status != 0) {
      // An abandoned load keeps what it made in the slot.
      if (status == 1) gvSceneFree(scene);
      SGvDemoSceneResult failed;
      failed.status = status;
      return failed;
    }
    return sceneResult(scene);
  }
  void freeScene(std::int32_t scene) override { gvSceneFree(scene); }

  int loadMusic(const std::string& path, std::int32_t id) override { return gv::loadMusic(path, id); }
  void deleteMusic(std::int32_t id) override { gv::deleteMusic(id); }
  int loadCameraEffect(const std::string& path, std::int32_t id) override {
    return gv::makeCameraEffectFromFile(id, path);
  }
  void deleteCameraEffect(std::int32_t id) override { gv::deleteCameraEffect(id); }

  std::int32_t timeMs() override { return gvTimeMs(); }
  void sleep(std::int32_t milliseconds) override { gvSleep(milliseconds); }
  bool deviceRunning() override { return gvEngineReady() && gvEngine().device->run(); }
  bool escapePressed() override { return gvEventReceiver().record().keys[kEscapeEverPressed] != 0; }
  void holdClock(std::int32_t timeMs) override {
    if (!gvEngineReady()) return;
    irr::ITimer* timer = gvEngine().device->getTimer();
    if (!clockHeld_) {
      // Held from where it stands, so that the engine timer never runs backwards.
      clockOrigin_ = timer->getTime();
      timer->stop();
      clockHeld_ = true;
    }
    timer->setTime(clockOrigin_ + static_cast<irr::u32>(timeMs));
  }
  void releaseClock() override {
    if (!clockHeld_) return;
    clockHeld_ = false;
    if (gvEngineReady()) gvEngine().device->getTimer()->start();
  }
  void sync() override { gvSync(); }
  void setCameraRange(float nearPlane, float farPlane) override { gvSetCameraRange(nearPlane, farPlane); }

  void prepareScene(std::int32_t scene) override { gvScenePrepareRender(scene); }
  void showScene(std::int32_t scene) override { gvSceneShow(scene); }
  void hideScene(std::int32_t scene) override { gvSceneHide(scene); }
  void resetScene(std::int32_t scene) override { gvSceneReset(scene); }
  void showSceneEmitters(std::int32_t scene) override { gvSceneShowEmitters(scene); }
  void animateScene(std::int32_t scene, std::int32_t timeMs) override { gvSceneAnimate(scene, timeMs); }
  void animateSceneCubeMaps(std::int32_t scene, std::int32_t timeMs) override {
    gvSceneAnimateCubeMaps(scene, timeMs);
  }

  void playMusic(std::int32_t id) override { gv::playMusic(id); }
  void stopMusic(std::int32_t id) override { gv::stopMusic(id); }
  std::int32_t musicPosition(std::int32_t id) override { return gv::getMusicPosition(id); }

  void showCameraEffect(std::int32_t id) override { gv::showCameraEffect(id); }
  void hideCameraEffect(std::int32_t id) override { gv::hideCameraEffect(id); }

  void fadeIn(std::int32_t milliseconds, std::uint32_t colour) override { gv::fadeIn(milliseconds, colour); }
  void fadeOut(std::int32_t milliseconds, std::uint32_t colour) override { gv::fadeOut(milliseconds, colour); }
  void stopFade() override { gv::stopFade(); }

  int screenShot(const std::string& path) override { return gvScreenShot(path.c_str()); }

 private:
  bool clockHeld_ = false;
  irr::u32 clockOrigin_ = 0;
};

}  // namespace

IGvDemoPlayServices& gvEngineDemoServices() {
  static EngineDemoServices services;
  return services;
}
