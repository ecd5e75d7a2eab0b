// The background frame writer: frames written in the order handed over, the first failed
// write ending the writing with its text, the queue's bound, and a shutdown with frames
// still queued. Gates (futures the test opens) stand in for slow writes: nothing is timed.
#include "core/frame_writer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <vector>

namespace {

using gv::FrameWriter;

// What the writer thread wrote, read once the writer has finished or gone.
struct Written {
  std::vector<int> frames;
  FrameWriter::Job frame(int n) {
    return [this, n] {
      frames.push_back(n);
      return std::string();
    };
  }
};

TEST(FrameWriter, WritesEveryFrameInTheOrderHandedOver) {
  Written written;
  FrameWriter writer;
  std::vector<int> expected;
  for (int n = 0; n < 50; ++n) {
    ASSERT_TRUE(writer.hand(written.frame(n)));
    expected.push_back(n);
  }
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(written.frames, expected);
  EXPECT_EQ(writer.failure(), "");
  // Finishing does not end the writer: a later capture goes on with it.
  ASSERT_TRUE(writer.hand(written.frame(50)));
  ASSERT_TRUE(writer.finish());
  EXPECT_EQ(written.frames.back(), 50);
}

TEST(FrameWriter, TheFirstFailedWriteEndsTheWritingAndKeepsTheFramesBefore) {
  struct Case {
    const char* how;
    FrameWriter::Job failing;
    std::string failure;
  };
  const Case cases[] = {
      {"failed", [] { return std::string("failed to save screenshot to file 'x_000003.bmp'\n"); },
       "failed to save screenshot to file 'x_000003.bmp'\n"},
      {"threw", []() -> std::string { throw std::runtime_error("out of memory"); }, "out of memory"},
  };
  for (const Case& c : cases) {
    Written written;
    FrameWriter writer;
    int handed = 0;
    for (int n = 0; n < 20; ++n, ++handed) {
      // A frame handed after the failure was seen is refused; one queued before is dropped.
      if (!writer.hand(n == 3 ? c.failing : written.frame(n))) break;
    }
    EXPECT_GT(handed, 3) << c.how;
    EXPECT_FALSE(writer.finish()) << c.how;
    EXPECT_EQ(written.frames, (std::vector<int>{0, 1, 2})) << c.how;
    EXPECT_EQ(writer.failure(), c.failure) << c.how;
    // Told again at every later hand-over and finish, and nothing more is written.
    EXPECT_FALSE(writer.hand(written.frame(99))) << c.how;
    EXPECT_FALSE(writer.finish()) << c.how;
    EXPECT_EQ(written.frames.size(), 3u) << c.how;
  }
}

// With two frames queued behind one being written, the next hand-over waits until the
// frame being written is done and the oldest queued one has started.
TEST(FrameWriter, AHandOverWaitsOnlyWhileTheQueueIsFull) {
  Written written;
  FrameWriter writer(2);
  std::promise<void> gate;
  std::shared_future<void> opened = gate.get_future().share();
  std::promise<void> firstStarted;
  std::atomic<bool> fourthHanded{false};
  bool fourthHandedWhileFirstWrote = true;
  ASSERT_TRUE(writer.hand([&] {
    firstStarted.set_value();
    opened.wait();
    fourthHandedWhileFirstWrote = fourthHanded.load();
    written.frames.push_back(0);
    return std::string();
  }));
  firstStarted.get_future().wait();
  // Room for two: these return while the first frame is still being written.
  ASSERT_TRUE(writer.hand(written.frame(1)));
  ASSERT_TRUE(writer.hand(written.frame(2)));
  std::promise<void> handing;
  std::thread fourth([&] {
    handing.set_value();
    EXPECT_TRUE(writer.hand(written.frame(3)));
    fourthHanded = true;
  });
  handing.get_future().wait();
  gate.set_value();
  fourth.join();
  ASSERT_TRUE(writer.finish());
  EXPECT_FALSE(fourthHandedWhileFirstWrote);
  EXPECT_EQ(written.frames, (std::vector<int>{0, 1, 2, 3}));
}

TEST(FrameWriter, GoingAwayWritesTheFramesStillQueuedUnlessAWriteFailed) {
  Written written;
  std::promise<void> gate;
  {
    FrameWriter writer(2);
    std::shared_future<void> opened = gate.get_future().share();
    ASSERT_TRUE(writer.hand([&written, opened] {
      opened.wait();
      written.frames.push_back(0);
      return std::string();
    }));
    ASSERT_TRUE(writer.hand(written.frame(1)));
    ASSERT_TRUE(writer.hand(written.frame(2)));
    gate.set_value();
  }
  EXPECT_EQ(written.frames, (std::vector<int>{0, 1, 2}));

  // After a failure the queued frames are dropped; the writer still goes without a hang.
  written.frames.clear();
  std::promise<void> failGate;
  {
    FrameWriter writer(2);
    std::shared_future<void> opened = failGate.get_future().share();
    ASSERT_TRUE(writer.hand([opened] {
      opened.wait();
      return std::string("disk full");
    }));
    ASSERT_TRUE(writer.hand(written.frame(1)));
    ASSERT_TRUE(writer.hand(written.frame(2)));
    failGate.set_value();
  }
  EXPECT_TRUE(written.frames.empty());
}

}  // namespace
