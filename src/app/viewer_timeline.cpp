/*
 * Keeps the viewer's scene time from the host clock. While playing, the time is now minus origin_,
 * and it is shifted by moving origin_; while paused, it is pausedTime_. When music plays and
 * reports a position, that position less the scene's audio offset replaces the clock, so the
 * picture follows what is heard. pass() reads the time, applies Enter, Space and the stepping
 * keys, pauses or loops at the ends, and tells the caller whether to animate. jumpTo, followFrame
 * and reloaded move the time from outside.
 */
#include "app/viewer_timeline.h"

#include <algorithm>

namespace gv {

ViewerTimeline::ViewerTimeline(const SViewerSceneTiming& scene, IViewerMusic* music)
    : scene_(scene), music_(music) {}

// With frameStart 1 and 30 fps, 1500 ms is frame 1 + 30 * 1.5 = 46.
float ViewerTimeline::frameAt(std::int32_t time) const {
  return scene_.frameStart + scene_.framesPerSecond * static_cast<float>(time) / 1000.0f;
}

// Inverse of frameAt, truncated toward zero. A zero, negative or NaN rate gives 0 rather than
// dividing by it.
std::int32_t ViewerTimeline::timeOfFrame(float frame) const {
  if (!(scene_.framesPerSecond > 0)) return 0;
  return static_cast<std::int32_t>((frame - scene_.frameStart) * 1000.0f / scene_.framesPerSecond);
}

void ViewerTimeline::syncMusic(std::int32_t now) {
  // The music's position is the scene time plus audioOffsetMs.
  if (hasMusic()) music_->setPosition(now + scene_.audioOffsetMs - origin_);
}

// A start frame becomes a time clamped to [0, durationMs] and folded into origin_. Starting paused
// freezes that time; otherwise the music is moved there before it plays.
void ViewerTimeline::start(std::int32_t now, std::optional<float> startFrame, bool paused) {
  origin_ = now;
  pausedTime_ = 0;
  loopAtEnd_ = false;
  needsAnimate_ = true;
  if (startFrame) {
    float t = (*startFrame - scene_.frameStart) * 1000.0f / scene_.framesPerSecond;
    t = std::clamp(t, 0.0f, static_cast<float>(scene_.durationMs));
    origin_ = now - static_cast<std::int32_t>(t);
  }
  paused_ = paused;
  if (paused) {
    pausedTime_ = now - origin_;
  } else if (hasMusic()) {
    syncMusic(now);
    music_->play();
  }
  currentTime_ = paused ? pausedTime_ : now - origin_;
}

// Stops where the clock says, with the music held at the same place.
void ViewerTimeline::pauseAt(std::int32_t now, std::int32_t time) {
  // origin_ is set so that the clock gives time again when play resumes.
  origin_ = now - time;
  pausedTime_ = currentTime_ = time;
  paused_ = true;
  needsAnimate_ = true;
  if (hasMusic()) {
    music_->pause();
    musicPausedByViewer_ = true;
  }
}

// Resuming exactly at the end restarts from 0, so Space after stopping at the end plays the scene
// again. Music the viewer paused is resumed; otherwise it is started.
void ViewerTimeline::togglePause(std::int32_t now) {
  if (!paused_) {
    paused_ = true;
    if (hasMusic()) {
      music_->pause();
      musicPausedByViewer_ = true;
    }
    pausedTime_ = currentTime_;
    return;
  }
  paused_ = false;
  timeChanged_ = true;
  if (pausedTime_ != scene_.durationMs) {
    origin_ = now - pausedTime_;
  } else {  // at the end: play again from the start
    origin_ = now;
    pausedTime_ = currentTime_ = 0;
  }
  if (!hasMusic()) return;
  music_->setPosition(pausedTime_ + scene_.audioOffsetMs);
  if (musicPausedByViewer_) music_->resume();
  else music_->play();
  musicPausedByViewer_ = false;
}

void ViewerTimeline::step(std::int32_t now, const SViewerInput& input) {
  // Left and right step only when not riding; plus and minus always step. Forward wins when both
  // are held.
  const bool forward = input.plusHeld || (input.rightHeld && !input.riding);
  const bool backward = input.minusHeld || (input.leftHeld && !input.riding);
  if (!forward && !backward) return;
  const std::int32_t steps = input.shiftHeld ? 10 : 1;
  const std::int32_t direction = forward ? 1 : -1;
  timeChanged_ = true;
  // Paused, a step moves 5 ms, or 50 ms with Shift. Playing, it moves origin_ by 10 ms, or 100 ms,
  // and the music follows.
  if (paused_) {
    pausedTime_ += direction * 5 * steps;
    currentTime_ = pausedTime_;
  } else {
    origin_ -= direction * 10 * steps;
    syncMusic(now);
  }
}

SViewerPass ViewerTimeline::pass(std::int32_t now, const SViewerInput& input) {
  // The heard position wins over the clock unless the music reports -1; either way, the time never
  // passes durationMs.
  currentTime_ = now - origin_;
  if (paused_) {
    currentTime_ = pausedTime_;
  } else if (hasMusic()) {
    const std::int32_t heard = music_->position();
    if (heard != -1) currentTime_ = heard - scene_.audioOffsetMs;
  }
  currentTime_ = std::min(currentTime_, scene_.durationMs);

  if (input.enterPressed) loopAtEnd_ = !loopAtEnd_;
  if (input.spacePressed) togglePause(now);
  step(now, input);
  if (paused_) {
    pausedTime_ = std::clamp(pausedTime_, 0, scene_.durationMs);
    currentTime_ = pausedTime_;
  } else {
    // A clock before origin_, after stepping back past 0, pauses at 0. Reaching the end either
    // loops by moving origin_ one duration forward (at least 1 ms) or pauses at the end.
    if (now < origin_) pauseAt(now, 0);
    if (!paused_ && now - origin_ >= scene_.durationMs) {
      if (loopAtEnd_) origin_ += std::max(scene_.durationMs, 1);
      else pauseAt(now, scene_.durationMs);
    }
  }

  SViewerPass result;
  if (timeChanged_) {
    timeChanged_ = false;
    // Only short scenes play the marker: 60 ms at 30 fps gives 1800, which is under 2000, while
    // 1000 ms at 30 fps gives 30000.
    result.playSync = scene_.durationMs * scene_.framesPerSecond <= 2000.0f;
  }
  // While paused, the scene is animated only when the paused time moved or an animation was asked
  // for since the last pass.
  result.animate = !paused_ || pausedTime_ != lastPausedTime_ || needsAnimate_;
  needsAnimate_ = false;
  lastPausedTime_ = pausedTime_;
  result.currentTime = currentTime_;
  return result;
}

void ViewerTimeline::jumpTo(std::int32_t now, std::int32_t time) {
  if (paused_) {
    pausedTime_ = currentTime_ = time;
  } else {
    origin_ = now - time;
    syncMusic(now);
  }
  needsAnimate_ = true;
}

void ViewerTimeline::followFrame(std::int32_t now, std::int32_t frame) {
  // Only a change of the followed frame moves the time, so scrubbing works between changes. Frames
  // before frameStart go to 0.
  if (frame == lastSyncFrame_) return;
  lastSyncFrame_ = frame;
  jumpTo(now, std::max(0, timeOfFrame(static_cast<float>(frame))));
}

// scene_ is replaced before timeOfFrame, so the same frame stays shown under the new scene's rate
// and start frame.
void ViewerTimeline::reloaded(std::int32_t now, const SViewerSceneTiming& scene, float frameShown) {
  scene_ = scene;
  jumpTo(now, timeOfFrame(frameShown));
}

}  // namespace gv
