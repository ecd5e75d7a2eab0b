// The demo player with a hand-set clock: the demo clock, part switches, music hand-over and
// the windows of extras, camera shaders and faders.
#include "demo/demo_player.h"

#include "fake_play_services.h"

#include <gtest/gtest.h>

namespace {

using gv::test::FakePlayServices;
using gv::test::part;
using Calls = std::vector<std::string>;

class DemoPlayerTest : public testing::Test {
 protected:
  // One capture-clock step at demo time `t`; the calls it made.
  Calls stepAt(std::int32_t t) {
    gvDemoStep(demo, state, t, services);
    return services.take();
  }
  // One real-time step with the engine timer at `now`.
  Calls stepNow(std::int32_t now) {
    services.now = now;
    gvDemoStep(demo, state, -1, services);
    return services.take();
  }

  SGvDemo demo;
  SGvDemoPlayState state;
  FakePlayServices services;
};

TEST_F(DemoPlayerTest, PartsSwitchAtTheirTimesAndTheEndMarkerIsNeverShown) {
  demo.parts = {part(0, 0), part(10000, 1), part(20000, 2)};
  struct Step {
    std::int32_t t;
    std::int32_t part;
    Calls calls;
  };
  const Step steps[] = {
      {0, 0, {"range 1 100", "show 0", "animate 0 0", "cubes 0 0", "sync"}},
      {9999, 0, {"animate 0 9999", "cubes 0 9999", "sync"}},
      {10000, 1, {"hide 0", "range 1 100", "show 1", "animate 1 0", "cubes 1 0", "sync"}},
      {19999, 1, {"animate 1 9999", "cubes 1 9999", "sync"}},
      // The end marker: nothing is shown or rendered.
      {20000, 2, {}},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(stepAt(step.t), step.calls) << "at " << step.t;
    EXPECT_EQ(state.part, step.part) << "at " << step.t;
  }
  EXPECT_TRUE(state.done);
}

TEST_F(DemoPlayerTest, OnePartSwitchPerStepEvenWhenTheClockIsPastSeveral) {
  demo.parts = {part(0, 0), part(10, 1), part(20, 2), part(30)};
  EXPECT_EQ(stepAt(500), (Calls{"range 1 100", "show 0", "animate 0 500", "cubes 0 500", "sync"}));
  EXPECT_EQ(state.part, 0);
  stepAt(500);
  EXPECT_EQ(state.part, 1);
  stepAt(500);
  EXPECT_EQ(state.part, 2);
  EXPECT_FALSE(state.done);
  EXPECT_EQ(stepAt(500), Calls{});
  EXPECT_TRUE(state.done);
}

TEST_F(DemoPlayerTest, ADemoOfOnePartEndsAtTheFirstStep) {
  demo.parts = {part(0, 0)};
  EXPECT_EQ(stepAt(0), Calls{});
  EXPECT_TRUE(state.done);
}

TEST_F(DemoPlayerTest, BeforeTheFirstPartFramesRenderWithoutAnyPart) {
  demo.parts = {part(2000, 0), part(5000)};
  EXPECT_EQ(stepAt(0), Calls{"sync"});
  EXPECT_EQ(stepAt(1999), Calls{"sync"});
  EXPECT_EQ(state.part, kGvDemoNone);
  EXPECT_EQ(stepAt(2000), (Calls{"range 1 100", "show 0", "animate 0 0", "cubes 0 0", "sync"}));
}

TEST_F(DemoPlayerTest, AClockResetRestartsTheClockAndTheSceneTimeAtThePartStart) {
  demo.parts = {part(0, 0), part(5000, 1, kGvDemoNone, true), part(3000)};
  EXPECT_EQ(gvDemoEndTime(demo), 8000);
  stepAt(0);
  EXPECT_EQ(stepAt(5000), (Calls{"hide 0", "range 1 100", "show 1", "animate 1 0", "cubes 1 0", "sync"}));
  EXPECT_EQ(state.start, 5000);
  EXPECT_EQ(stepAt(7999), (Calls{"animate 1 2999", "cubes 1 2999", "sync"}));
  EXPECT_EQ(stepAt(8000), Calls{});
  EXPECT_TRUE(state.done);
}

TEST_F(DemoPlayerTest, APartWithItsOwnMusicFollowsWhatIsHeard) {
  // Part 1 starts its music at 0; part 2 (no clock reset) hands over to its own at 30000.
  demo.parts = {part(0, 0, 1), part(30000, 1, 2), part(40000, 2), part(50000)};
  services.now = 100;
  state.start = 100;
  EXPECT_EQ(stepNow(100), (Calls{"play 1", "range 1 100", "show 0", "animate 0 0", "cubes 0 0", "sync"}));

  struct Step {
    std::int32_t now;       // engine timer
    std::int32_t position;  // of the music playing; -1: cannot be told
    std::int32_t sceneTime;
  };
  // The clock is the music's position; without one it is the engine timer.
  for (const Step& step : {Step{5100, 4000, 4000}, Step{6100, -1, 6000}, Step{9000, 7000, 7000}}) {
    services.positions[1] = step.position;
    Calls calls = stepNow(step.now);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0], "animate 0 " + std::to_string(step.sceneTime)) << "at " << step.now;
  }
  services.positions[1] = 30000;
  EXPECT_EQ(stepNow(29000), (Calls{"stop 1", "hide 0", "play 2", "range 1 100", "show 1", "animate 1 0",
                                   "cubes 1 0", "sync"}));
  // The second music has just started: the clock is 30000 plus what is heard of it, and
  // the scene plays from its start.
  services.positions[2] = 2500;
  EXPECT_EQ(stepNow(35000), (Calls{"animate 1 2500", "cubes 1 2500", "sync"}));
  // The next part starts when the music reaches 10000 ms, not 40000.
  services.positions[2] = 9999;
  stepNow(40500);
  EXPECT_EQ(state.part, 1);
  services.positions[2] = 10000;
  EXPECT_EQ(stepNow(36000), (Calls{"hide 1", "range 1 100", "show 2", "animate 2 0", "cubes 2 0", "sync"}));
  // A part without music keeps the music playing, and the engine clock counts again.
  EXPECT_EQ(state.music, 2);
  EXPECT_EQ(stepNow(45100), (Calls{"animate 2 5000", "cubes 2 5000", "sync"}));
}

TEST_F(DemoPlayerTest, AMusicPartWithAClockResetCountsFromZero) {
  demo.parts = {part(0, 0), part(5000, 1, 3, true), part(4000)};
  stepNow(0);
  stepNow(5000);
  EXPECT_EQ(state.music, 3);
  services.positions[3] = 1500;
  EXPECT_EQ(stepNow(6700), (Calls{"animate 1 1500", "cubes 1 1500", "sync"}));
  services.positions[3] = 4000;
  EXPECT_EQ(stepNow(9100), Calls{});
  EXPECT_TRUE(state.done);
}

TEST_F(DemoPlayerTest, LeavingAPartHidesItsExtrasAndFreesWhatAsksToBeFlushed) {
  demo.parts = {part(0, 0), part(1000), part(2000, 3), part(3000)};
  SGvDemoExtra kept, flushed;
  kept.numbers.scene = 1;
  flushed.numbers.scene = 2;
  flushed.flushObjects = true;
  demo.parts[0].extras = {kept, flushed};
  demo.parts[0].flushObjects = true;
  EXPECT_EQ(stepAt(0), (Calls{"range 1 100", "show 0", "reset 1", "show 1", "reset 2", "show 2", "animate 0 0",
                              "cubes 0 0", "sync"}));
  // A part without a scene keeps the scene on screen, animated against its own start.
  EXPECT_EQ(stepAt(1500), (Calls{"range 1 100", "animate 0 500", "cubes 0 500", "sync"}));
  // The extras left are those of the part just left (here: none).
  EXPECT_EQ(stepAt(2000), (Calls{"hide 0", "range 1 100", "show 3", "animate 3 0", "cubes 3 0", "sync"}));

  state = SGvDemoPlayState();
  demo.parts = {demo.parts[0], part(1000, 3), part(3000)};
  stepAt(0);
  EXPECT_EQ(stepAt(1000), (Calls{"hide 0", "hide 1", "hide 2", "free 2", "free 0", "range 1 100", "show 3",
                                 "animate 3 0", "cubes 3 0", "sync"}));
}

TEST_F(DemoPlayerTest, ExtrasPlayInTheirWindowOnTheDemoClock) {
  demo.parts = {part(0, 0), part(8000, 1), part(20000)};
  SGvDemoExtra inside, before;
  inside.numbers.scene = 5;
  inside.time = 9000;
  inside.length = 2000;
  before.numbers.scene = 6;
  before.time = 1000;
  before.length = 2000;
  demo.parts[1].extras = {inside, before};
  stepAt(0);
  EXPECT_EQ(stepAt(8000), (Calls{"hide 0", "range 1 100", "show 1", "reset 5", "show 5", "reset 6", "show 6",
                                 "animate 1 0", "cubes 1 0", "sync"}));
  EXPECT_EQ(stepAt(8999), (Calls{"animate 1 999", "cubes 1 999", "sync"}));
  EXPECT_EQ(stepAt(9000), (Calls{"emitters 5", "animate 5 0", "animate 1 1000", "cubes 1 1000", "sync"}));
  EXPECT_EQ(stepAt(10999), (Calls{"animate 5 1999", "animate 1 2999", "cubes 1 2999", "sync"}));
  EXPECT_EQ(stepAt(11000), (Calls{"reset 5", "animate 1 3000", "cubes 1 3000", "sync"}));
  EXPECT_EQ(stepAt(12000), (Calls{"animate 1 4000", "cubes 1 4000", "sync"}));
}

TEST_F(DemoPlayerTest, CameraShadersAreShownOnceInTheirWindowsAndTheLastOpenedWins) {
  demo.parts = {part(0), part(10000)};
  auto shader = [](std::int32_t effect, std::int32_t time, std::int32_t length) {
    SGvDemoShader s;
    s.cameraEffect = effect;
    s.time = time;
    s.length = length;
    return s;
  };
  // 7 and 8 open together; 9 has no camera effect (its file failed) and is skipped; 4 is on
  // already when 5 opens, and stays.
  demo.parts[0].shaders = {shader(4, 0, 5000), shader(7, 1000, 1000), shader(8, 1000, 3000),
                           shader(kGvDemoNone, 1000, 3000), shader(5, 4000, 3000)};
  const std::pair<std::int32_t, Calls> steps[] = {
      {0, {"range 1 100", "shader on 4", "sync"}},
      {1000, {"shader on 7", "shader off 7", "shader on 8", "sync"}},
      {2500, {"sync"}},  // 7 is done: it never returns
      {4000, {"shader off 8", "shader on 5", "sync"}},
      {5000, {"shader off 4", "sync"}},
      {7000, {"shader off 5", "sync"}},
      {8000, {"sync"}},
  };
  for (const auto& [t, calls] : steps) EXPECT_EQ(stepAt(t), calls) << "at " << t;
  EXPECT_TRUE(demo.parts[0].shaders[1].done && demo.parts[0].shaders[2].done);
}

// A window that ends when its part ends closes as the part is left; one that runs on past
// the part's end stays (only the current part's windows are followed).
TEST_F(DemoPlayerTest, AShaderWhoseWindowEndsWithItsPartGoesOffAsThePartIsLeft) {
  demo.parts = {part(0), part(5000), part(10000)};
  auto shader = [](std::int32_t effect, std::int32_t time, std::int32_t length) {
    SGvDemoShader s;
    s.cameraEffect = effect;
    s.time = time;
    s.length = length;
    return s;
  };
  demo.parts[0].shaders = {shader(4, 1000, 4000), shader(6, 2000, 6000)};
  demo.parts[1].shaders = {shader(5, 5000, 5000)};
  const std::pair<std::int32_t, Calls> steps[] = {
      {1000, {"range 1 100", "shader on 4", "sync"}},
      {2000, {"shader on 6", "sync"}},
      {5000, {"shader off 4", "range 1 100", "shader on 5", "sync"}},
      {9000, {"sync"}},
  };
  for (const auto& [t, calls] : steps) EXPECT_EQ(stepAt(t), calls) << "at " << t;
}

TEST_F(DemoPlayerTest, FadersStartInTheirWindowsAndStopAtTheirEnds) {
  demo.parts = {part(0), part(10000)};
  SGvDemoFader red, white, skipped;
  red.time = 1000;
  red.length = 2000;
  red.fadeLength = 500;
  red.color = 0xFF0000;
  white.time = 4000;
  white.length = 1000;
  white.color = 0xFFFFFF;
  white.fadeOut = false;
  skipped = white;
  skipped.color = 0x00FF00;
  demo.parts[0].faders = {red, white, skipped};
  const std::pair<std::int32_t, Calls> steps[] = {
      {0, {"range 1 100", "sync"}},
      {1000, {"fade out 500 0xFF0000", "sync"}},
      {3000, {"stop fade", "sync"}},
      // Two windows open together: the first is stopped for good, the second stays.
      {4000, {"fade in 1000 0xFFFFFF", "stop fade", "fade in 1000 0x00FF00", "sync"}},
      {5000, {"stop fade", "sync"}},
      {6000, {"sync"}},
  };
  for (const auto& [t, calls] : steps) EXPECT_EQ(stepAt(t), calls) << "at " << t;
}

// The step that moves on does not look at the old part's windows again: those that end by
// then are closed as it leaves (else a shader or a black fade would stay for the rest of the
// show); one that runs past the part's end is left as it is.
TEST_F(DemoPlayerTest, WindowsEndingWhereTheNextPartStartsCloseAsThePartIsLeft) {
  demo.parts = {part(0), part(1000, kGvDemoNone, kGvDemoNone, true), part(10000)};
  SGvDemoShader tint, longer;
  tint.cameraEffect = 4;
  tint.length = 1000;
  longer.cameraEffect = 6;
  longer.time = 100;
  longer.length = 5000;
  SGvDemoFader black;
  black.time = 500;
  black.length = 500;
  black.fadeLength = 500;
  demo.parts[0].shaders = {tint, longer};
  demo.parts[0].faders = {black};
  const std::pair<std::int32_t, Calls> steps[] = {
      {0, {"range 1 100", "shader on 4", "sync"}},
      {100, {"shader on 6", "sync"}},
      {500, {"fade out 500 0x000000", "sync"}},
      {1000, {"shader off 4", "stop fade", "range 1 100", "sync"}},
      {1100, {"sync"}},
  };
  for (const auto& [t, calls] : steps) EXPECT_EQ(stepAt(t), calls) << "at " << t;
  EXPECT_TRUE(demo.parts[0].shaders[0].done && demo.parts[0].faders[0].done);
  EXPECT_TRUE(demo.parts[0].shaders[1].active);
}

TEST_F(DemoPlayerTest, TheLoopEndsAtTheEndMarkerOnEscapeOrWhenTheWindowCloses) {
  demo.parts = {part(0, 0), part(100)};
  struct Case {
    const char* name;
    int escapeAfter;
    int closeAfter;
    int frames;
  };
  // The timer stands still, so only Escape or the window ends the show before the end marker.
  for (const Case& c : {Case{"escape", 3, -1, 3}, Case{"window closed", -1, 5, 5}}) {
    services = FakePlayServices();
    services.escapeAfterSyncs = c.escapeAfter;
    services.stopAfterSyncs = c.closeAfter;
    gvDemoLoop(demo, services);
    EXPECT_EQ(services.syncs, c.frames) << c.name;
  }
  // 60 ms a frame: frames at 0 and 60, and the end marker at 120.
  services = FakePlayServices();
  services.now = 500;
  services.advancePerSync = 60;
  gvDemoLoop(demo, services);
  EXPECT_EQ(services.syncs, 2);
  EXPECT_EQ(services.now, 620);
}

TEST_F(DemoPlayerTest, PreparationWarmsUpEveryPartSceneTheEndMarkerIncluded) {
  demo.parts = {part(0, 0), part(10), part(20, 4)};
  gvDemoPrepare(demo, services);
  EXPECT_EQ(services.take(), (Calls{"prepare 0", "prepare 4", "sync"}));
}

}  // namespace
