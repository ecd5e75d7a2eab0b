#pragma once
// Captured frames written on a background thread while the next frames render: a short
// queue of write jobs, run one after another in the order they were handed over. The caller
// waits only while the queue is full. The first write that fails stops the writing (the jobs
// still queued are dropped); the caller learns of it at its next hand-over or when it
// finishes, and reports it on its own thread, as the log belongs to the main thread.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace gv {

// Frames waiting to be written beside the one being written: enough to ride out a slow
// write, few enough that the frames held stay a handful.
constexpr std::size_t kFrameWriterQueue = 2;

class FrameWriter {
 public:
  // Writes one frame on the writer thread: an empty text when written, otherwise what went
  // wrong, as the log should show it.
  using Job = std::function<std::string()>;

  explicit FrameWriter(std::size_t capacity = kFrameWriterQueue);
  // Writes what is still queued (unless a write failed), then stops the thread.
  ~FrameWriter();
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // Queues `job` behind the others, waiting while the queue is full. False, with the job
  // dropped, once a write has failed.
  bool hand(Job job);
  // Waits until every queued job has run. False when a write failed.
  bool finish();
  // The first failed write's text; empty while none failed. Call after hand or finish said
  // false: it does not change after that.
  std::string failure() const;

 private:
  void run();

  const std::size_t capacity_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> queue_;
  bool writing_ = false;   // a job is running
  bool stopping_ = false;  // the destructor waits for the thread
  bool failed_ = false;
  std::string failure_;
  std::thread thread_;  // last: starts once the rest is set up
};

}  // namespace gv
