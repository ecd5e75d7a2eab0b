#pragma once
// The scene viewer's clock: where in the scene the viewer is, as the user plays, pauses, scrubs
// and loops, as LightWave reports its frame, and as the scene reloads. It keeps the music in
// step and decides when the scene must be animated. Time is in milliseconds of scene time;
// `now` is the engine clock of the pass.
#include <cstdint>
#include <optional>

namespace gv {

// The music that plays with the scene (music 1 in the viewer).
class IViewerMusic {
 public:
  virtual ~IViewerMusic() = default;
  virtual bool loaded() const = 0;
  virtual void setPosition(std::int32_t ms) = 0;
  virtual void play() = 0;
  virtual void pause() = 0;
  virtual void resume() = 0;
  // Milliseconds heard, or -1.
  virtual std::int32_t position() const = 0;
};

struct SViewerSceneTiming {
  float frameStart = 0;
  float framesPerSecond = 30;
  std::int32_t durationMs = 0;
  std::int32_t audioOffsetMs = 0;
};

// What the user does in one pass: keys held, and presses counted once.
struct SViewerInput {
  bool plusHeld = false, minusHeld = false, leftHeld = false, rightHeld = false, shiftHeld = false;
  bool spacePressed = false, enterPressed = false;
  bool riding = false;  // the arrows steer the ride camera instead of scrubbing
};

// What the pass asks of the viewer.
struct SViewerPass {
  std::int32_t currentTime = 0;
  bool animate = false;   // evaluate the scene at currentTime
  bool playSync = false;  // the shown time changed in a scene that is not animated
};

class ViewerTimeline {
 public:
  // `music` may be null (no music, or -nomusic).
  ViewerTimeline(const SViewerSceneTiming& scene, IViewerMusic* music);

  // The first pass's clock: from `startFrame` when given (clamped into the scene), paused or
  // playing with the music started at the same place.
  void start(std::int32_t now, std::optional<float> startFrame, bool paused);
  SViewerPass pass(std::int32_t now, const SViewerInput& input);

  // LightWave shows `frame`: go there (nothing when it is the frame last followed). The frame
  // LightWave held when the viewer started is taken as followed already.
  void followFrame(std::int32_t now, std::int32_t frame);
  void holdFrame(std::int32_t frame) { lastSyncFrame_ = frame; }
  // The scene was reloaded while `frameShown` was on screen: stay on that frame with the new
  // timing.
  void reloaded(std::int32_t now, const SViewerSceneTiming& scene, float frameShown);

  float frameAt(std::int32_t time) const;
  std::int32_t timeOfFrame(float frame) const;
  bool paused() const { return paused_; }
  // The next pass animates even if the shown time stays (a jump, a reload, a pause).
  bool animationPending() const { return needsAnimate_; }
  bool loopAtEnd() const { return loopAtEnd_; }
  std::int32_t currentTime() const { return currentTime_; }

 private:
  bool hasMusic() const { return music_ && music_->loaded(); }
  void syncMusic(std::int32_t now);
  void pauseAt(std::int32_t now, std::int32_t time);
  void togglePause(std::int32_t now);
  void step(std::int32_t now, const SViewerInput& input);
  void jumpTo(std::int32_t now, std::int32_t time);

  SViewerSceneTiming scene_;
  IViewerMusic* music_;
  std::int32_t origin_ = 0;
  std::int32_t pausedTime_ = 0;
  std::int32_t lastPausedTime_ = 0;
  std::int32_t currentTime_ = 0;
  std::int32_t lastSyncFrame_ = -1;
  bool paused_ = false;
  bool loopAtEnd_ = false;
  bool needsAnimate_ = true;
  bool timeChanged_ = false;
  bool musicPausedByViewer_ = false;
};

}  // namespace gv
