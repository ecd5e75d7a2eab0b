#pragma once
// Captured frames on their way out: read back as each step's frame is presented (through
// pixel buffers where they spare the GPU a wait) and handed, oldest first, to a background
// writer, so that writing a frame overlaps rendering the next ones. Image and video capture
// share it; each says what writing a frame means.
#include "core/frame_writer.h"
#include "engine/frame_readback.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>

class CGvBackgroundFrames {
 public:
  using Frame = std::shared_ptr<const gv::engine::ReadFrame>;
  // The writer's job for a frame and the name of the step that rendered it. A frame that
  // could not be read back comes with no pixels.
  using MakeJob = std::function<gv::FrameWriter::Job(const Frame& frame, const std::string& name)>;

  // Reads the frames the engine presents from now on.
  CGvBackgroundFrames(gv::engine::EPixelBuffers pixelBuffers, MakeJob makeJob);
  // Stops reading frames; the writer still writes what was handed to it.
  ~CGvBackgroundFrames();
  CGvBackgroundFrames(const CGvBackgroundFrames&) = delete;
  CGvBackgroundFrames& operator=(const CGvBackgroundFrames&) = delete;

  // True when the step just rendered was read back; it is then named `name`.
  bool readBack(const std::string& name);
  // Hands the frames due (with `drain` every frame in flight) to the writer, oldest first.
  // False once a write has failed.
  bool handDue(bool drain);
  // Whether a frame with pixels has been handed to the writer.
  bool hasLast() const { return last_ != nullptr; }
  // Writes that frame once more, as `name`. False once a write has failed.
  bool repeatLast(const std::string& name);
  // Writes every frame in flight and waits for the writer, then stops reading frames and
  // frees the pixel buffers while the GL context exists. False when a write failed.
  bool finish();
  // What the first failed write said.
  std::string failure() const { return writer_.failure(); }

 private:
  bool hand(const Frame& frame, const std::string& name) { return writer_.hand(makeJob_(frame, name)); }

  MakeJob makeJob_;
  gv::engine::FrameReadback readback_;
  std::deque<std::string> names_;  // of the frames in flight, oldest first
  Frame last_;
  bool queued_ = false;
  gv::FrameWriter writer_;  // last: its thread stops before the rest goes
};
