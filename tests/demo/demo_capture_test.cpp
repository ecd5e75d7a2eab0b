// Capturing a demo frame by frame: the capture clock, the file names, the frame of the end
// marker, Escape and a folder that does not exist.
#include "demo/demo_player.h"

#include "core/log.h"
#include "fake_play_services.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using gv::test::FakePlayServices;
using gv::test::part;

// Remembers what it was handed; fails from frame `failAt` on.
class RecordingSink : public IGvFrameSink {
 public:
  int begin(const SGvDemo&, double) override { return 0; }
  int writeFrame(int n, std::int32_t timeMs, const std::string& name, bool rendered) override {
    if (failAt >= 0 && n >= failAt) return -1;
    times.push_back(timeMs);
    names.push_back(name);
    renderedFlags.push_back(rendered);
    return 0;
  }
  void musicStarted(std::int32_t part, std::int32_t timeMs) override {
    music.push_back({part, timeMs});
  }
  int finish(int frames, double) override {
    finishedWith = frames;
    return 0;
  }
  std::vector<std::int32_t> times;
  std::vector<std::string> names;
  std::vector<bool> renderedFlags;
  std::vector<std::pair<std::int32_t, std::int32_t>> music;
  int failAt = -1;
  int finishedWith = -1;
};

class DemoCaptureTest : public testing::Test {
 protected:
  void SetUp() override { gvLogReset(); }
  void TearDown() override { gvLogReset(); }
  SGvDemo demo;
  FakePlayServices services;
  RecordingSink sink;
  gv::test::TempDir dir;
};

TEST_F(DemoCaptureTest, FramesFollowTheCaptureClockUpToTheEndMarker) {
  struct Case {
    double rate;
    std::int32_t end;
    std::size_t frames;  // the last one repeats the frame before: the end marker renders nothing
    std::vector<std::int32_t> firstTimes;
  };
  const Case cases[] = {
      {25, 1000, 26, {0, 40, 80, 120}},
      {30, 1000, 31, {0, 33, 66, 100}},
      {30, 1010, 32, {0, 33, 66, 100}},
      {30, 0, 2, {0, 33}},  // one part switch per step: the end marker comes a frame later
  };
  for (const Case& c : cases) {
    demo.parts = {part(0, 0), part(c.end)};
    sink = RecordingSink();
    services = FakePlayServices();
    ASSERT_EQ(gvDemoCaptureLoop(demo, "shots/demo", c.rate, services, sink), 0);
    ASSERT_EQ(sink.times.size(), c.frames) << "rate " << c.rate << " end " << c.end;
    EXPECT_EQ(std::vector<std::int32_t>(sink.times.begin(), sink.times.begin() + c.firstTimes.size()), c.firstTimes);
    EXPECT_FALSE(sink.renderedFlags.back());
    EXPECT_EQ(std::count(sink.renderedFlags.begin(), sink.renderedFlags.end(), true),
              static_cast<long>(c.frames) - 1);
    EXPECT_EQ(services.syncs, static_cast<int>(c.frames) - 1);
    EXPECT_EQ(sink.finishedWith, static_cast<int>(c.frames));
  }
  EXPECT_EQ(gvCaptureFileName("shots/demo", 12), "shots/demo_000012.bmp");
  EXPECT_EQ(sink.names.front(), "shots/demo_000000.bmp");
}

TEST_F(DemoCaptureTest, TheClockIgnoresTheMusicWhichStillStartsAtPartChanges) {
  // A clock reset in part 2; the music of part 3 says it is far along, which capture ignores.
  demo.parts = {part(0, 0, 1), part(100, 1, kGvDemoNone, true), part(50, 2, 2), part(100)};
  services.positions = {{1, 90000}, {2, 90000}};
  ASSERT_EQ(gvDemoCaptureLoop(demo, "x", 100, services, sink), 0);
  EXPECT_EQ(gvDemoEndTime(demo), 200);
  EXPECT_EQ(sink.times.size(), 21u);  // frames at 0, 10, ... 190 and the end marker's at 200
  const std::vector<std::pair<std::int32_t, std::int32_t>> music = {{0, 0}, {2, 150}};
  EXPECT_EQ(sink.music, music);
}

TEST_F(DemoCaptureTest, EscapeStopsAfterTheCurrentImage) {
  demo.parts = {part(0, 0), part(100000)};
  services.escapeAfterSyncs = 4;
  ASSERT_EQ(gvDemoCaptureLoop(demo, "x", 30, services, sink), 0);
  EXPECT_EQ(sink.times.size(), 4u);
  EXPECT_EQ(sink.finishedWith, 4);
}

TEST_F(DemoCaptureTest, AFrameThatCannotBeWrittenEndsTheCaptureAndKeepsTheFramesBefore) {
  demo.parts = {part(0, 0), part(1000)};
  sink.failAt = 3;
  EXPECT_EQ(gvDemoCaptureLoop(demo, "x", 30, services, sink), -1);
  EXPECT_EQ(sink.times.size(), 3u);
  EXPECT_EQ(sink.finishedWith, 3);

  // Images: into a folder that exists, then into one that does not.
  CGvImageFrameSink images(services);
  const std::string prefix = dir.file("demo");
  ASSERT_EQ(gvDemoCaptureLoop(demo, prefix, 10, services, images), 0);
  EXPECT_TRUE(std::filesystem::exists(dir.file("demo_000010.bmp")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("demo_000011.bmp")));
  services.shots.clear();
  EXPECT_EQ(gvDemoCaptureLoop(demo, dir.file("missing/demo"), 10, services, images), -1);
  EXPECT_EQ(services.shots, std::vector<std::string>{dir.file("missing/demo_000000.bmp")});
}

// Faders and engine animators read the engine timer: each frame renders with it held at the
// frame's capture time, and it runs again once the capture ends, however it ends.
TEST_F(DemoCaptureTest, TheEngineTimerShowsTheCaptureClockWhileEachFrameRenders) {
  struct Case {
    const char* how;
    int escapeAfter;
    int failAt;
    std::vector<std::int32_t> held;
  };
  const Case cases[] = {
      {"end marker", -1, -1, {0, 40, 80}},
      {"escape", 2, -1, {0, 40}},
      {"failed write", -1, 1, {0, 40}},  // frame 1 renders, then cannot be written
  };
  for (const Case& c : cases) {
    demo.parts = {part(0, 0), part(120)};
    services = FakePlayServices();
    services.now = 5000;  // the wall clock plays no part
    services.advancePerSync = 777;
    services.escapeAfterSyncs = c.escapeAfter;
    sink = RecordingSink();
    sink.failAt = c.failAt;
    gvDemoCaptureLoop(demo, "x", 25, services, sink);
    EXPECT_EQ(services.heldAtSync, c.held) << c.how;
    EXPECT_EQ(services.heldClock, -1) << c.how;
    EXPECT_EQ(services.releases, 1) << c.how;
  }
}

TEST_F(DemoCaptureTest, TheLogNamesTheCaptureAndEveryFrame) {
  demo.parts = {part(0, 0), part(40)};
  gvLogSetLevel(GVLOG_INFO);
  testing::internal::CaptureStdout();
  ASSERT_EQ(gvDemoCaptureLoop(demo, "shots/demo", 25, services, sink), 0);
  const std::string printed = testing::internal::GetCapturedStdout();
  for (const char* line : {"Start capturing: basename='shots/demo' fps=25.000000",
                           "Frame     0; time      0 ; shots/demo_000000.bmp",
                           "Frame     1; time     40 ; shots/demo_000001.bmp"})
    EXPECT_NE(printed.find(line), std::string::npos) << line << " in:\n" << printed;
}

}  // namespace
