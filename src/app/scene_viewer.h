#pragma once
// The scene viewer (one exported scene in slot 1 with its music: play, pause, scrub, loop,
// ride through it, reload it when LightWave writes it again and follow LightWave's frame) and
// the object viewer (one mesh turned with the mouse). The frame loop runs against a host, so
// that it can be driven by synthetic input and a fake clock; the engine host runs it for real.
#include "app/viewer_timeline.h"
#include "context/input.h"
#include "core/options.h"

#include <irrlicht.h>

#include <cstdint>
#include <functional>
#include <string>

namespace gv {

// What the scene viewer's frame loop needs of the engine.
class ISceneViewerHost {
 public:
  virtual ~ISceneViewerHost() = default;
  virtual std::int32_t now() = 0;
  // False once the window closed or Escape was pressed.
  virtual bool keepRunning() = 0;
  virtual const SGvInputRecord& input() = 0;
  virtual bool windowActive() = 0;
  virtual void sleep(std::int32_t milliseconds) = 0;
  virtual void sync() = 0;
  // A frame into the dummy render target, not shown (riding starts from a drawn scene).
  virtual void renderWarmUpFrame() = 0;
  virtual void pollShaders() = 0;

  // Scene 1.
  virtual SViewerSceneTiming sceneTiming() = 0;
  virtual void animateScene(std::int32_t timeMs) = 0;
  virtual void animateCubeMaps(std::int32_t timeMs) = 0;
  virtual int reloadScene() = 0;  // 0, or -1 with the old scene kept

  // The scene file's watch.
  virtual bool sceneFileChanged() = 0;
  virtual bool openSceneFile(std::int32_t timeoutMs) = 0;  // false: still locked
  virtual void closeSceneFile() = 0;
  virtual void resetSceneWatch() = 0;

  // The camera and the cursor while riding.
  virtual void setCameraMode(std::int32_t mode) = 0;
  virtual void setCameraMoveSpeed(float unitsPerMs) = 0;
  virtual void cameraCollisionOn(float gravity, float eye) = 0;
  virtual void cameraCollisionOff() = 0;
  virtual void cameraPose(irr::core::vector3df& position, irr::core::vector3df& target) = 0;
  virtual bool cursorVisible() = 0;
  virtual void setCursorVisible(bool visible) = 0;
  virtual void toggleRenderTargetView() = 0;
  virtual void playSyncMarker() = 0;

  // The overlay, queued for this frame.
  virtual void drawBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour) = 0;
  virtual void drawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint32_t colour) = 0;
};

// The scene viewer's frame loop over a loaded, shown scene.
class SceneViewerLoop {
 public:
  SceneViewerLoop(ISceneViewerHost& host, const SGvViewerOptions& options, IViewerMusic* music);

  // The clock, the ride camera and the collision as the viewer starts.
  void start();
  // One pass of the loop; false when the viewer ends (nothing done then).
  bool pass();

  const ViewerTimeline& timeline() const { return timeline_; }
  bool riding() const { return riding_; }
  std::int32_t rideSpeed() const { return rideSpeed_; }
  int updateResult() const { return updateResult_; }

 private:
  bool option(std::uint32_t flag) const { return (options_.flags & flag) != 0; }
  bool rideOption(std::int32_t bit) const { return (options_.rideOptions & bit) != 0; }
  void followLightWave(std::int32_t now);
  bool idleSkips(bool hasTimelineWork);
  void setRiding(bool on);
  void rideSpeedKeys();
  void drawOverlay(std::int32_t now, std::int32_t currentTime);
  bool pressed(std::uint8_t& previous, bool down);

  ISceneViewerHost& host_;
  SGvViewerOptions options_;
  ViewerTimeline timeline_;
  bool riding_;
  std::int32_t rideSpeed_;
  int updateResult_ = 0;
  int idleCount_ = 0;
  // Key states of the previous pass, for the keys that act once per press.
  std::uint8_t enterWas_ = 0, spaceWas_ = 0, rightButtonWas_ = 0, f12Was_ = 0;
  // The frame-rate text, measured every 30 passes.
  int passes_ = 0;
  std::int32_t lastMeasure_ = 0;
  std::string frameRateText_;
};

// The scene viewer on the engine (mode 2): 0, or -1 when the scene does not load.
int gvSceneViewer(const std::string& path, const SGvViewerOptions& options);

// The object viewer's animation frame: the mesh loops at 30 frames per second.
float objectViewerFrame(std::int32_t elapsedMs, std::int32_t frames);
// The object viewer on the engine (mode 1): 0, or -1 when the mesh does not load. afterFrame,
// when given, is asked after every frame whether to go on (tests stop the viewer with it).
int gvObjectViewer(const std::string& path, const std::function<bool()>& afterFrame = {});

}  // namespace gv
