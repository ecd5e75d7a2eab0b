/*
 * Connects the engine's frame reader to a readback ring and a background writer. The reader queues
 * at most one readback per step, readBack names it, and handDue pairs the taken frames with those
 * names in the same oldest-first order.
 */
#include "demo/background_frames.h"

#include "context/engine.h"

CGvBackgroundFrames::CGvBackgroundFrames(gv::engine::EPixelBuffers pixelBuffers, MakeJob makeJob)
    : makeJob_(std::move(makeJob)), readback_(gv::engine::kFramesInFlight, pixelBuffers) {
  // A step presents one frame; should it present more, the first keeps the step's name.
  gvSetFrameReader([this](irr::video::IVideoDriver* driver) {
    // Queuing stops once one frame is queued, until readBack clears the flag.
    if (!queued_) queued_ = readback_.queue(driver);
  });
}

CGvBackgroundFrames::~CGvBackgroundFrames() { gvSetFrameReader(nullptr); }

bool CGvBackgroundFrames::readBack(const std::string& name) {
  if (!queued_) return false;
  queued_ = false;
  names_.push_back(name);
  return true;
}

bool CGvBackgroundFrames::handDue(bool drain) {
  for (;;) {
    auto frame = std::make_shared<gv::engine::ReadFrame>();
    if (!readback_.take(*frame, drain)) return true;
    const std::string name = std::move(names_.front());
    names_.pop_front();
    // Only frames with pixels become the one repeatLast writes again.
    if (!frame->bgra.empty()) last_ = frame;
    if (!hand(frame, name)) return false;
  }
}

bool CGvBackgroundFrames::repeatLast(const std::string& name) { return hand(last_, name); }

bool CGvBackgroundFrames::finish() {
  handDue(true);
  const bool written = writer_.finish();
  gvSetFrameReader(nullptr);
  readback_.release();
  return written;
}
