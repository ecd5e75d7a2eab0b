// The scene viewer's clock driven with synthetic keys, a fake engine clock and a fake music
// player: start frames, scrubbing, the end of the scene, LightWave's frames and reloads.
#include "app/viewer_timeline.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using gv::SViewerInput;
using gv::SViewerSceneTiming;
using gv::ViewerTimeline;

// Plays on the wall clock like SDL's dummy driver; remembers what it was asked.
class FakeMusic : public gv::IViewerMusic {
 public:
  bool loaded() const override { return true; }
  void setPosition(std::int32_t ms) override { calls.push_back("seek " + std::to_string(ms)); }
  void play() override { calls.push_back("play"); }
  void pause() override { calls.push_back("pause"); }
  void resume() override { calls.push_back("resume"); }
  std::int32_t position() const override { return -1; }
  std::vector<std::string> calls;
};

const SViewerSceneTiming kTenSeconds{0, 30, 10000, 0};

struct Clock {
  std::int32_t now = 50000;
  // Passes 10 ms apart with the same input; the last pass's time.
  std::int32_t run(ViewerTimeline& timeline, int passes, const SViewerInput& input = {}) {
    std::int32_t time = 0;
    for (int i = 0; i < passes; ++i) {
      now += 10;
      time = timeline.pass(now, input).currentTime;
    }
    return time;
  }
};

TEST(ViewerTimeline, StartFramesLandInsideTheScene) {
  struct Case {
    float frame;
    std::int32_t time;
  } cases[] = {{60, 2000}, {-30, 0}, {900, 10000}, {0, 0}};
  for (const Case& c : cases) {
    ViewerTimeline timeline(kTenSeconds, nullptr);
    timeline.start(1000, c.frame, true);
    EXPECT_EQ(timeline.pass(1000, {}).currentTime, c.time) << c.frame;
  }
}

TEST(ViewerTimeline, ScrubbingMovesFiveOrTenMillisecondsAPass) {
  SViewerInput right;
  right.rightHeld = true;
  SViewerInput shiftRight = right;
  shiftRight.shiftHeld = true;
  struct Case {
    bool paused;
    SViewerInput input;
    std::int32_t gained;  // beyond the 110 ms of real time while playing
  } cases[] = {{false, right, 100}, {false, shiftRight, 1000}, {true, right, 50}, {true, shiftRight, 500}};
  for (const Case& c : cases) {
    Clock clock;
    ViewerTimeline timeline(kTenSeconds, nullptr);
    timeline.start(clock.now, 30.0f, c.paused);
    std::int32_t before = timeline.pass(clock.now, {}).currentTime;
    clock.run(timeline, 10, c.input);
    std::int32_t after = clock.run(timeline, 1);  // a pass shows the time the steps made
    EXPECT_EQ(after - before, c.gained + (c.paused ? 0 : 110)) << c.paused << " " << c.input.shiftHeld;
  }
}

TEST(ViewerTimeline, RidingLeavesTheArrowsToTheCameraButNotPlusAndMinus) {
  Clock clock;
  ViewerTimeline timeline(kTenSeconds, nullptr);
  timeline.start(clock.now, 30.0f, true);
  SViewerInput input;
  input.riding = true;
  input.rightHeld = true;
  EXPECT_EQ(clock.run(timeline, 10, input), 1000);
  input.plusHeld = true;
  EXPECT_EQ(clock.run(timeline, 10, input), 1050);
}

TEST(ViewerTimeline, TheEndPausesAndSpaceStartsOverWithTheMusic) {
  Clock clock;
  FakeMusic music;
  SViewerSceneTiming timing = kTenSeconds;
  timing.audioOffsetMs = 400;
  ViewerTimeline timeline(timing, &music);
  timeline.start(clock.now, 240.0f, false);  // 8 s
  EXPECT_EQ(music.calls, (std::vector<std::string>{"seek 8400", "play"}));
  EXPECT_EQ(clock.run(timeline, 300), 10000);
  EXPECT_TRUE(timeline.paused());
  EXPECT_EQ(music.calls.back(), "pause");

  music.calls.clear();
  SViewerInput space;
  space.spacePressed = true;
  clock.now += 10;
  EXPECT_EQ(timeline.pass(clock.now, space).currentTime, 0);
  EXPECT_FALSE(timeline.paused());
  EXPECT_EQ(music.calls, (std::vector<std::string>{"seek 400", "resume"}));
}

TEST(ViewerTimeline, LoopingGoesRoundAndStepsBeforeTheStartPauseAtZero) {
  Clock clock;
  ViewerTimeline timeline(kTenSeconds, nullptr);
  timeline.start(clock.now, 285.0f, false);  // 9.5 s
  SViewerInput enter;
  enter.enterPressed = true;
  clock.now += 10;
  timeline.pass(clock.now, enter);
  EXPECT_TRUE(timeline.loopAtEnd());
  EXPECT_EQ(clock.run(timeline, 100), 510) << "went round once";
  EXPECT_FALSE(timeline.paused());

  SViewerInput back;
  back.leftHeld = true;
  back.shiftHeld = true;
  EXPECT_EQ(clock.run(timeline, 10, back), 0);
  EXPECT_TRUE(timeline.paused());
}

TEST(ViewerTimeline, AStillSceneWaitsAtItsStartUnlessLooping) {
  Clock clock;
  ViewerTimeline still({0, 30, 0, 0}, nullptr);
  still.start(clock.now, std::nullopt, false);
  clock.run(still, 1);
  EXPECT_TRUE(still.paused());

  ViewerTimeline looping({0, 30, 0, 0}, nullptr);
  looping.start(clock.now, std::nullopt, false);
  SViewerInput enter;
  enter.enterPressed = true;
  clock.now += 10;
  looping.pass(clock.now, enter);
  clock.run(looping, 5);
  EXPECT_FALSE(looping.paused());
}

TEST(ViewerTimeline, LightWaveFramesAndReloadsKeepTheShownFrame) {
  Clock clock;
  FakeMusic music;
  ViewerTimeline timeline({15, 30, 10000, 0}, &music);
  timeline.start(clock.now, std::nullopt, true);
  timeline.holdFrame(15);
  timeline.followFrame(clock.now, 15);
  EXPECT_EQ(timeline.pass(clock.now, {}).currentTime, 0) << "the frame held at start is not followed";
  timeline.followFrame(clock.now, 45);
  EXPECT_EQ(timeline.pass(clock.now, {}).currentTime, 1000);
  timeline.followFrame(clock.now, 10);
  EXPECT_EQ(timeline.pass(clock.now, {}).currentTime, 0) << "before the scene's first frame";
  timeline.followFrame(clock.now, 75);
  EXPECT_FLOAT_EQ(timeline.frameAt(timeline.pass(clock.now, {}).currentTime), 75.0f);

  timeline.reloaded(clock.now, {0, 25, 20000, 0}, 75.0f);  // the reloaded scene starts at 0, 25 fps
  EXPECT_EQ(timeline.pass(clock.now, {}).currentTime, 3000);
  EXPECT_TRUE(music.calls.empty()) << "paused: the music stays where it is";
}

TEST(ViewerTimeline, APausedSceneIsAnimatedOnlyWhenItsTimeChanges) {
  Clock clock;
  ViewerTimeline timeline(kTenSeconds, nullptr);
  timeline.start(clock.now, 30.0f, true);
  EXPECT_TRUE(timeline.pass(clock.now += 10, {}).animate) << "the first pass";
  EXPECT_FALSE(timeline.pass(clock.now += 10, {}).animate);
  SViewerInput right;
  right.rightHeld = true;
  gv::SViewerPass stepped = timeline.pass(clock.now += 10, right);
  EXPECT_TRUE(stepped.animate);
  EXPECT_FALSE(stepped.playSync) << "an animated scene needs no marker";
  EXPECT_FALSE(timeline.pass(clock.now += 10, {}).animate);

  ViewerTimeline still({0, 30, 50, 0}, nullptr);  // two frames: not animated
  still.start(clock.now, std::nullopt, true);
  EXPECT_TRUE(still.pass(clock.now += 10, right).playSync);
}

}  // namespace
