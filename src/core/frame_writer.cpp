/*
 * Runs handed write jobs one at a time on a thread started in the constructor. One mutex and one
 * condition variable guard the queue, the running flag and the failure; every change notifies all
 * waiters, and each waiter re-checks its own condition.
 */
#include "core/frame_writer.h"

#include <exception>

namespace gv {

FrameWriter::FrameWriter(std::size_t capacity)
    : capacity_(capacity == 0 ? 1 : capacity), thread_([this] { run(); }) {}

FrameWriter::~FrameWriter() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool FrameWriter::hand(Job job) {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return failed_ || queue_.size() < capacity_; });
  if (failed_) return false;
  queue_.push_back(std::move(job));
  changed_.notify_all();
  return true;
}

bool FrameWriter::finish() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && !writing_; });
  return !failed_;
}

std::string FrameWriter::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}

void FrameWriter::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    // Reached only when stopping with nothing queued, so the destructor sees every queued job run
    // before the thread ends.
    if (queue_.empty()) return;
    Job job = std::move(queue_.front());
    queue_.pop_front();
    writing_ = true;
    changed_.notify_all();  // room for the next frame
    lock.unlock();
    std::string failure;
    try {
      failure = job();
    } catch (const std::exception& error) {
      failure = error.what();  // out of memory: the capture ends like any failed write
    }
    job = nullptr;  // the frame it held goes before the lock is taken
    lock.lock();
    writing_ = false;
    if (!failure.empty() && !failed_) {
      failed_ = true;
      failure_ = std::move(failure);
      // Dropping the queue frees the frames it held and lets finish return at once.
      queue_.clear();
    }
    changed_.notify_all();
  }
}

}  // namespace gv
