#pragma once
// Play services with a hand-set clock and music positions that record every call the
// player makes, as text, in order.
#include "demo/demo_player.h"

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace gv::test {

class FakePlayServices : public IGvDemoPlayServices {
 public:
  void beginLoading() override {}
  bool showProgress(int) override { return true; }
  void endLoading() override {}
  SGvDemoSceneResult loadScene(const SGvDemoSceneRequest&) override {
    SGvDemoSceneResult result;
    result.status = 0;
    return result;
  }
  void freeScene(std::int32_t scene) override { record("free", scene); }
  int loadMusic(const std::string&, std::int32_t) override { return 0; }
  void deleteMusic(std::int32_t id) override { record("delete music", id); }
  int loadCameraEffect(const std::string&, std::int32_t) override { return 0; }
  void deleteCameraEffect(std::int32_t) override {}

  std::int32_t timeMs() override { return now; }
  void sleep(std::int32_t milliseconds) override { record("sleep", milliseconds); }
  bool deviceRunning() override { return running && (stopAfterSyncs < 0 || syncs < stopAfterSyncs); }
  bool escapePressed() override { return escapeAfterSyncs >= 0 && syncs >= escapeAfterSyncs; }
  void holdClock(std::int32_t timeMs) override { heldClock = timeMs; }
  void releaseClock() override {
    heldClock = -1;
    ++releases;
  }
  void sync() override {
    ++syncs;
    heldAtSync.push_back(heldClock);
    now += advancePerSync;
    calls.push_back("sync");
  }
  void setCameraRange(float nearPlane, float farPlane) override {
    calls.push_back("range " + std::to_string(static_cast<int>(nearPlane)) + " " +
                    std::to_string(static_cast<int>(farPlane)));
  }
  void prepareScene(std::int32_t scene) override { record("prepare", scene); }
  void showScene(std::int32_t scene) override { record("show", scene); }
  void hideScene(std::int32_t scene) override { record("hide", scene); }
  void resetScene(std::int32_t scene) override { record("reset", scene); }
  void showSceneEmitters(std::int32_t scene) override { record("emitters", scene); }
  void animateScene(std::int32_t scene, std::int32_t timeMs) override { record("animate", scene, timeMs); }
  void animateSceneCubeMaps(std::int32_t scene, std::int32_t timeMs) override { record("cubes", scene, timeMs); }
  void playMusic(std::int32_t id) override { record("play", id); }
  void stopMusic(std::int32_t id) override { record("stop", id); }
  std::int32_t musicPosition(std::int32_t id) override {
    auto found = positions.find(id);
    return found == positions.end() ? -1 : found->second;
  }
  void showCameraEffect(std::int32_t id) override { record("shader on", id); }
  void hideCameraEffect(std::int32_t id) override { record("shader off", id); }
  void fadeIn(std::int32_t ms, std::uint32_t color) override { recordFade("fade in", ms, color); }
  void fadeOut(std::int32_t ms, std::uint32_t color) override { recordFade("fade out", ms, color); }
  void stopFade() override { calls.push_back("stop fade"); }
  int screenShot(const std::string& path) override {
    shots.push_back(path);
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return -1;
    std::fclose(file);
    return 0;
  }

  // The calls since the last take, and forgets them.
  std::vector<std::string> take() {
    std::vector<std::string> taken;
    taken.swap(calls);
    return taken;
  }

  std::int32_t now = 0;
  std::int32_t advancePerSync = 0;  // the engine timer moves on by this much per frame
  std::map<std::int32_t, std::int32_t> positions;  // music number -> position; absent: -1
  bool running = true;
  int syncs = 0;
  int stopAfterSyncs = -1;   // the window closes after this many frames
  int escapeAfterSyncs = -1;  // Escape is pressed after this many frames
  std::vector<std::string> calls;
  std::vector<std::string> shots;
  std::int32_t heldClock = -1;        // where the engine timer is held; -1 running
  std::vector<std::int32_t> heldAtSync;  // the held timer at each frame
  int releases = 0;

 private:
  void record(const char* what, std::int32_t a) { calls.push_back(std::string(what) + " " + std::to_string(a)); }
  void record(const char* what, std::int32_t a, std::int32_t b) {
    calls.push_back(std::string(what) + " " + std::to_string(a) + " " + std::to_string(b));
  }
  void recordFade(const char* what, std::int32_t ms, std::uint32_t color) {
    char text[64];
    std::snprintf(text, sizeof text, "%s %d 0x%06X", what, ms, color);
    calls.push_back(text);
  }
};

// A part record as the loader leaves it.
inline SGvDemoPart part(std::int32_t time, std::int32_t scene = kGvDemoNone, std::int32_t music = kGvDemoNone,
                        bool timeReset = false) {
  SGvDemoPart p;
  p.time = time;
  p.timeReset = timeReset ? 1 : 0;
  p.baseTime = timeReset ? 0 : time;
  p.numbers.scene = scene;
  p.musicNumber = music;
  p.nearPlane = 1;
  p.farPlane = 100;
  return p;
}

}  // namespace gv::test
