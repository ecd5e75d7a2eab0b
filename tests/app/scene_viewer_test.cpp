// The scene viewer's frame loop against a fake engine: synthetic keys and mouse in the input
// record, a fake clock, a scripted scene file watch, and the overlay texts it queues.
#include "app/scene_viewer.h"

#include "core/log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using gv::SceneViewerLoop;

// Indices into the input record's keys array; a non-zero entry means the key is held during that
// pass.
enum : int { kEnter = 13, kSpace = 32, kLeft = 37, kRight = 39, kOne = 49, kTwo = 50, kF12 = 123, kPlus = 187 };

// One queued overlay text: its position and string are kept, and its colour is dropped.
struct Text {
  std::int32_t x, y;
  std::string text;
};

// Records every call the loop makes instead of acting on it: counters for frames, reloads, closes
// and sleep time, vectors for animated times and camera modes, and public flags that tests flip
// between passes to steer what the loop sees.
class FakeHost : public gv::ISceneViewerHost {
 public:
  // The loop's only clock; it moves only when run advances it.
  std::int32_t now() override { return clock; }
  bool keepRunning() override { return running; }
  const SGvInputRecord& input() override { return record; }
  bool windowActive() override { return active; }
  // Sleep time is added up instead of waited, so the idle test can check that each skipped frame
  // asked for exactly one 10 ms pass.
  void sleep(std::int32_t ms) override { slept += ms; }
  void sync() override { ++frames; }
  void renderWarmUpFrame() override { ++warmUps; }
  void pollShaders() override { ++shaderPolls; }
  gv::SViewerSceneTiming sceneTiming() override { return timing; }
  void animateScene(std::int32_t t) override { animated.push_back(t); }
  void animateCubeMaps(std::int32_t) override {}
  // Only a reload that returns 0 swaps in reloadedTiming, so a failed one leaves the timing the
  // loop already has.
  int reloadScene() override {
    ++reloads;
    if (reloadResult == 0) timing = reloadedTiming;
    return reloadResult;
  }
  bool sceneFileChanged() override { return changed; }
  // Records the timeout the loop asks for; setting locked makes the open fail.
  bool openSceneFile(std::int32_t timeoutMs) override {
    openTimeout = timeoutMs;
    return !locked;
  }
  void closeSceneFile() override { ++closes; }
  // Clearing changed is what keeps the next pass from seeing the same change again.
  void resetSceneWatch() override { changed = false; }
  void setCameraMode(std::int32_t mode) override { modes.push_back(mode); }
  void setCameraMoveSpeed(float speed) override { moveSpeed = speed; }
  // The two values are stored in call order so a test can compare them as one vector; an empty
  // vector means collision is off.
  void cameraCollisionOn(float gravity, float eye) override { collision = {gravity, eye}; }
  void cameraCollisionOff() override { collision.clear(); }
  // The overlay test reads X 1.000 and Z 3.000 from this fixed position.
  void cameraPose(irr::core::vector3df& position, irr::core::vector3df& target) override {
    position = {1, 2, 3};
    target = {1, 2, 13};  // straight down +Z: heading 0, pitch 0
  }
  bool cursorVisible() override { return cursor; }
  void setCursorVisible(bool visible) override { cursor = visible; }
  void toggleRenderTargetView() override { targetView = !targetView; }
  void playSyncMarker() override { ++syncMarkers; }
  void drawBox(std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::uint32_t) override {}
  void drawText(std::int32_t x, std::int32_t y, const std::string& text, std::uint32_t) override {
    texts.push_back({x, y, text});
  }

  // Passes 10 ms apart; the current time of the last.
  std::int32_t run(SceneViewerLoop& loop, int passes) {
    // Each pass advances the clock 10 ms and clears texts before it runs, so texts holds only what
    // the last pass queued.
    for (int i = 0; i < passes; ++i) {
      clock += 10;
      texts.clear();
      loop.pass();
    }
    return loop.timeline().currentTime();
  }
  bool shows(const std::string& text) const {
    for (const Text& t : texts)
      if (t.text == text) return true;
    return false;
  }

  // The clock starts far from zero, so results such as 30 after three passes show the timeline
  // counts from its start, not from the raw clock.
  std::int32_t clock = 100000;
  bool running = true, active = true, cursor = true, changed = false, locked = false, targetView = false;
  SGvInputRecord record;
  gv::SViewerSceneTiming timing{0, 30, 10000, 0};
  // This equals timing by default, so a reload keeps the same timing unless a test sets its own.
  gv::SViewerSceneTiming reloadedTiming{0, 30, 10000, 0};
  int reloadResult = 0, reloads = 0, closes = 0, frames = 0, warmUps = 0, shaderPolls = 0, syncMarkers = 0;
  std::int32_t slept = 0, openTimeout = 0;
  std::vector<std::int32_t> animated, modes;
  std::vector<float> collision;
  float moveSpeed = 0;
  std::vector<Text> texts;
};

// GVVIEW_COMMAND_LINE is added to every test's flags; rideOptions is zero unless given.
SGvViewerOptions optionsWith(std::uint32_t flags, std::int32_t rideOptions = 0) {
  SGvViewerOptions options;
  options.flags = GVVIEW_COMMAND_LINE | flags;
  options.rideOptions = rideOptions;
  return options;
}

class SceneViewerLoopTest : public testing::Test {
 protected:
  // The lambda captures nothing, so it reaches the lines through the static printed(). TearDown
  // restores the previous sink and empties the lines, so tests do not see each other's output.
  void SetUp() override { previous = gvLogSetSink([](const char* text) { printed().push_back(text); }); }
  void TearDown() override {
    gvLogSetSink(previous);
    printed().clear();
  }
  static std::vector<std::string>& printed() {
    static std::vector<std::string> lines;
    return lines;
  }
  GvLogSink previous = nullptr;
  FakeHost host;
};

TEST_F(SceneViewerLoopTest, EndsWhenTheHostStopsAndDrawsAFramePerPass) {
  SceneViewerLoop loop(host, optionsWith(0), nullptr);
  loop.start();
  // Three passes of 10 ms give time 30, with one frame and one shader poll each.
  EXPECT_EQ(host.run(loop, 3), 30);
  EXPECT_EQ(host.frames, 3);
  EXPECT_EQ(host.shaderPolls, 3);
  host.running = false;
  // Once keepRunning is false, pass returns false without syncing another frame.
  EXPECT_FALSE(loop.pass());
  EXPECT_EQ(host.frames, 3);
}

TEST_F(SceneViewerLoopTest, KeysThatToggleActOncePerPress) {
  SceneViewerLoop loop(host, optionsWith(0), nullptr);
  loop.start();
  host.record.keys[kSpace] = 1;
  host.record.keys[kEnter] = 1;
  host.record.keys[kF12] = 1;
  host.run(loop, 5);  // held for five passes: one toggle each
  EXPECT_TRUE(loop.timeline().paused());
  EXPECT_TRUE(loop.timeline().loopAtEnd());
  EXPECT_TRUE(host.targetView);
  // Releasing Space for one pass and pressing it again gives a second toggle, which unpauses.
  host.record.keys[kSpace] = 0;
  host.run(loop, 1);
  host.record.keys[kSpace] = 1;
  host.run(loop, 1);
  EXPECT_FALSE(loop.timeline().paused());
}

TEST_F(SceneViewerLoopTest, ArrowsScrubUnlessRidingWhilePlusAlwaysDoes) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    int key;
    std::int32_t expected;  // held for 10 passes of 10 ms, then one more pass
  } cases[] = {
      {"right while playing", 0, kRight, 210},
      {"right while riding", GVVIEW_RIDE, kRight, 110},
      {"plus while riding", GVVIEW_RIDE, kPlus, 210},
      {"left while riding", GVVIEW_RIDE, kLeft, 110},
  };
  // Eleven passes of play give 110 ms. When Right or Plus scrubs, its ten held passes add 100
  // more, for 210. Riding leaves both arrows at the play time of 110, and Left does not move it
  // back.
  for (const Case& c : cases) {
    FakeHost h;
    SceneViewerLoop loop(h, optionsWith(c.flags), nullptr);
    loop.start();
    h.record.keys[c.key] = 1;
    h.run(loop, 10);
    h.record.keys[c.key] = 0;
    EXPECT_EQ(h.run(loop, 1), c.expected) << c.name;
  }
}

TEST_F(SceneViewerLoopTest, SteppingBackPastZeroWhilePlayingPausesAtZero) {
  SceneViewerLoop loop(host, optionsWith(0), nullptr);
  loop.start();
  host.record.keys[kLeft] = 1;
  host.record.keys[kKeyShift] = 1;
  // Left with Shift held, from time 0, would go below zero; the test expects the time to stay at 0
  // and the timeline to pause.
  EXPECT_EQ(host.run(loop, 3), 0);
  EXPECT_TRUE(loop.timeline().paused());
}

TEST_F(SceneViewerLoopTest, PlaybackPausesAtTheEndAndSpaceRestarts) {
  host.timing.durationMs = 100;
  SceneViewerLoop loop(host, optionsWith(0), nullptr);
  loop.start();
  // The 100 ms duration is reached after ten of the fifteen passes, and the time stays there
  // because playback pauses. Space at the end then restarts at 0.
  EXPECT_EQ(host.run(loop, 15), 100);
  EXPECT_TRUE(loop.timeline().paused());
  host.record.keys[kSpace] = 1;
  EXPECT_EQ(host.run(loop, 1), 0);
  EXPECT_FALSE(loop.timeline().paused());
}

TEST_F(SceneViewerLoopTest, FollowsTheFrameLightWaveReports) {
  host.timing = {15, 30, 10000, 0};
  host.record.userValue = 5;  // held when the viewer starts: not followed
  SceneViewerLoop loop(host, optionsWith(GVVIEW_SYNC_UPDATE | GVVIEW_PAUSED), nullptr);
  loop.start();
  // The value held at start is not followed, so the time stays 0.
  EXPECT_EQ(host.run(loop, 1), 0);
  struct Case {
    std::int32_t frame, time;
  } cases[] = {{45, 1000}, {10, 0}, {315, 10000}};
  for (const Case& c : cases) {
    host.record.userValue = c.frame;
    // With timing {15, 30, ...}, frame 45 gives (45 - 15) / 30 s = 1000 ms, frame 10 lies before
    // 15 and clamps to 0, and frame 315 gives exactly the 10000 ms duration.
    EXPECT_EQ(host.run(loop, 1), c.time) << c.frame;
  }
}

TEST_F(SceneViewerLoopTest, WithoutSyncUpdateLightWaveIsIgnored) {
  SceneViewerLoop loop(host, optionsWith(GVVIEW_PAUSED), nullptr);
  loop.start();
  host.record.userValue = 60;
  host.changed = true;
  // Without GVVIEW_SYNC_UPDATE, neither the reported frame 60 nor the changed file has any effect.
  EXPECT_EQ(host.run(loop, 1), 0);
  EXPECT_EQ(host.reloads, 0);
}

TEST_F(SceneViewerLoopTest, AFailedReloadShowsItsTextUntilAReloadSucceeds) {
  const std::string failure = "UPDATE SCENE FAILED: cannot read gavo scene file. Try export again.";
  SceneViewerLoop loop(host, optionsWith(GVVIEW_SYNC_UPDATE | GVVIEW_PAUSED), nullptr);
  loop.start();
  host.changed = true;
  host.reloadResult = -1;
  // A failed reload still closes the file it opened with a 3000 ms timeout. Its text is then
  // queued on every pass until a reload returns 0.
  host.run(loop, 1);
  EXPECT_EQ(host.reloads, 1);
  EXPECT_EQ(host.closes, 1);
  EXPECT_EQ(host.openTimeout, 3000);
  EXPECT_TRUE(host.shows(failure));
  host.run(loop, 2);  // no change since: the text stays, nothing reloads
  EXPECT_EQ(host.reloads, 1);
  EXPECT_TRUE(host.shows(failure));

  host.changed = true;
  host.reloadResult = 0;
  host.run(loop, 1);
  EXPECT_FALSE(host.shows(failure));
  EXPECT_EQ(loop.updateResult(), 0);
  // The log holds one error line between the two attempts' Update Scene... lines.
  EXPECT_EQ(printed(), (std::vector<std::string>{"Update Scene...", "ERROR : UPDATE SCENE FAILED", "Update Scene..."}));
}

TEST_F(SceneViewerLoopTest, ALockedFileIsNotReloaded) {
  SceneViewerLoop loop(host, optionsWith(GVVIEW_SYNC_UPDATE), nullptr);
  loop.start();
  host.changed = true;
  host.locked = true;
  // With the file locked there is no reload; the watch is reset, which consumes the change, and
  // updateResult reports -1.
  host.run(loop, 1);
  EXPECT_EQ(host.reloads, 0);
  EXPECT_FALSE(host.changed);  // the watch was reset
  EXPECT_EQ(loop.updateResult(), -1);
  EXPECT_EQ(printed(), std::vector<std::string>{"ERROR : UPDATE SCENE FAILED; Cannot read file"});
}

TEST_F(SceneViewerLoopTest, AReloadKeepsTheFrameWithTheNewTiming) {
  host.reloadedTiming = {0, 60, 10000, 0};  // twice the frame rate: frame 30 is now 500 ms
  SGvViewerOptions options = optionsWith(GVVIEW_SYNC_UPDATE | GVVIEW_PAUSED | GVVIEW_START_FRAME);
  options.startFrame = 30;
  SceneViewerLoop started(host, options, nullptr);
  started.start();
  // Start frame 30 at 30 frames per second gives 1000 ms; after the reload the same frame gives
  // 500.
  EXPECT_EQ(host.run(started, 1), 1000);
  host.changed = true;
  EXPECT_EQ(host.run(started, 1), 500);
}

TEST_F(SceneViewerLoopTest, PausedInAnInactiveWindowRendersOnePassInTen) {
  struct Case {
    const char* name;
    std::uint32_t flags;
    bool active;
    int frames;
  } cases[] = {
      {"paused, inactive", GVVIEW_PAUSED, false, 2},
      {"paused, active", GVVIEW_PAUSED, true, 20},
      {"playing, inactive", 0, false, 20},
      {"-noidleinactive", GVVIEW_PAUSED | GVVIEW_NO_IDLE_INACTIVE, false, 20},
  };
  for (const Case& c : cases) {
    FakeHost h;
    h.active = c.active;
    SceneViewerLoop loop(h, optionsWith(c.flags), nullptr);
    loop.start();
    h.run(loop, 1);  // the first pass animates the start
    h.frames = 0;
    h.slept = 0;
    // Paused and inactive, twenty passes draw 2 frames and sleep 10 ms for each of the other 18.
    // Playing, active, or with -noidleinactive, every pass draws and nothing sleeps.
    h.run(loop, 20);
    EXPECT_EQ(h.frames, c.frames) << c.name;
    EXPECT_EQ(h.slept, (20 - c.frames) * 10) << c.name;
  }
}

TEST_F(SceneViewerLoopTest, WhilePausedTheSceneIsAnimatedOnlyWhenTheTimeChanges) {
  SceneViewerLoop loop(host, optionsWith(GVVIEW_PAUSED), nullptr);
  loop.start();
  host.run(loop, 5);
  EXPECT_EQ(host.animated, std::vector<std::int32_t>{0});
  host.record.keys[kRight] = 1;
  host.run(loop, 2);
  // While paused, five passes animate only the start time 0. Right then moves the time 5 ms per
  // pass, giving 5 and 10.
  EXPECT_EQ(host.animated, (std::vector<std::int32_t>{0, 5, 10}));
}

TEST_F(SceneViewerLoopTest, RidingTogglesWithTheRightButtonAndSetsTheCamera) {
  SGvViewerOptions options = optionsWith(0, 0x01 | 0x02 | 0x04);  // collide, walk, mouse look
  options.rideSpeed = 0;
  SceneViewerLoop loop(host, options, nullptr);
  loop.start();
  // With rideSpeed 0, the speed set at start is 1000 times 0.00001, the same factor the speed-keys
  // test applies to 21.
  EXPECT_FLOAT_EQ(host.moveSpeed, 1000 * 0.00001f);
  EXPECT_TRUE(host.collision.empty());  // not riding yet
  host.record.rightButton = 1;
  host.run(loop, 3);
  EXPECT_TRUE(loop.riding());
  EXPECT_EQ(host.modes, std::vector<std::int32_t>{1});
  EXPECT_EQ(host.collision, (std::vector<float>{0.05f, 0.6f}));
  EXPECT_FALSE(host.cursor);
  host.active = false;  // mouse look shows the cursor while the window is not active
  host.run(loop, 1);
  EXPECT_TRUE(host.cursor);
  host.active = true;
  // Releasing and pressing the right button again leaves riding: camera mode 0 is set, collision
  // is turned off and the cursor is shown.
  host.record.rightButton = 0;
  host.run(loop, 1);
  host.record.rightButton = 1;
  host.run(loop, 1);
  EXPECT_FALSE(loop.riding());
  EXPECT_EQ(host.modes, (std::vector<std::int32_t>{1, 0}));
  EXPECT_TRUE(host.collision.empty());
  EXPECT_TRUE(host.cursor);
}

TEST_F(SceneViewerLoopTest, RideSpeedKeysStepByTenAndStopAtOne) {
  SGvViewerOptions options = optionsWith(GVVIEW_RIDE);
  options.rideSpeed = 25;
  SceneViewerLoop loop(host, options, nullptr);
  loop.start();
  // Starting with GVVIEW_RIDE renders one warm-up frame and sets camera mode 2.
  EXPECT_EQ(host.warmUps, 1);
  EXPECT_EQ(host.modes, std::vector<std::int32_t>{2});
  host.record.keys[kOne] = 1;
  // From 25, four passes of key 1 give 15, 5 and 1, and the speed then stays at 1; two passes of
  // key 2 add 10 each, giving 21.
  host.run(loop, 4);
  EXPECT_EQ(loop.rideSpeed(), 1);
  host.record.keys[kOne] = 0;
  host.record.keys[kTwo] = 1;
  host.run(loop, 2);
  EXPECT_EQ(loop.rideSpeed(), 21);
  EXPECT_FLOAT_EQ(host.moveSpeed, 21 * 0.00001f);
}

TEST_F(SceneViewerLoopTest, OverlayShowsFrameTimeRateAndTheRideCamera) {
  SGvViewerOptions options = optionsWith(GVVIEW_RIDE | GVVIEW_PAUSED | GVVIEW_START_FRAME);
  options.startFrame = 1875;  // 62.5 s: 1 minute, 2 seconds and 5 tenths
  host.timing.durationMs = 100000;
  SceneViewerLoop loop(host, options, nullptr);
  loop.start();
  host.run(loop, 30);
  // Thirty passes at 10 ms each give the 100 FPS line; the paused time stays at the start frame.
  EXPECT_TRUE(host.shows("Frame=1875.00 time=1mn2sec5 millisec=62500"));
  EXPECT_TRUE(host.shows("FPS=100.00 (10.00 ms/frm)"));
  EXPECT_TRUE(host.shows("Ride 1000cm/s"));
  EXPECT_TRUE(host.shows("X 1.000"));
  EXPECT_TRUE(host.shows("Z 3.000"));
  EXPECT_TRUE(host.shows("H 0.0"));
  EXPECT_TRUE(host.shows("B 0.0"));
}

TEST_F(SceneViewerLoopTest, AStillSceneMarksEveryTimeChange) {
  host.timing.durationMs = 0;  // not animated
  SceneViewerLoop loop(host, optionsWith(0), nullptr);
  loop.start();
  // A zero duration pauses on the first pass without a marker; after that, each pass whose time
  // Right changes plays one sync marker.
  host.run(loop, 1);
  EXPECT_TRUE(loop.timeline().paused());  // pauses on the first pass
  EXPECT_EQ(host.syncMarkers, 0);
  host.record.keys[kRight] = 1;
  host.run(loop, 2);
  EXPECT_EQ(host.syncMarkers, 2);
}

TEST(ObjectViewerFrame, LoopsAtThirtyFramesPerSecond) {
  struct Case {
    std::int32_t elapsed, frames;
    float frame;
  } cases[] = {{0, 3, 0}, {50, 3, 1.5f}, {99, 3, 2.97f}, {100, 3, 0}, {250, 3, 1.5f}, {500, 1, 0}, {500, 0, 0}};
  // At 30 frames per second, 50 ms is 1.5 frames and 99 ms is 2.97 frames. 100 ms wraps to 0 over
  // 3 frames, and 250 ms gives 7.5, which is 1.5 modulo 3. One frame or zero frames always yields
  // 0.
  for (const Case& c : cases)
    EXPECT_NEAR(gv::objectViewerFrame(c.elapsed, c.frames), c.frame, 1e-4) << c.elapsed << " " << c.frames;
}

}  // namespace
