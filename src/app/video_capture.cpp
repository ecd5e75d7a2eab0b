/*
 * Writes a captured demo to a video file through the ffmpeg program. VideoFrameSink takes frames
 * from the demo player. begin() creates a CGvBackgroundFrames writer whose jobs call send() on its
 * thread; send() starts ffmpeg on the first read-back frame and pipes raw BGRA pixels to it.
 * musicStarted() records which music plays from when. finish() drains the writer and closes the
 * encoder into a video-only file, which is then either renamed into place or joined by ffmpeg with
 * the heard music, mixed by gvMixHeardMusic and written by gvWriteWav. The temporaries and the log
 * are removed when the sink is destroyed.
 */
#include "app/video_capture.h"

#include "context/engine.h"
#include "core/log.h"
#include "demo/background_frames.h"
#include "platform/audio/mp3_decoder.h"
#include "platform/audio/music_player.h"
#include "platform/child_process.h"
#include "resources/files/files.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <cstring>
#include <strings.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr const char* kEncoder = "ffmpeg";
constexpr const char* kVideoExtensions[] = {".mp4", ".mkv", ".webm", ".mov"};
// Stereo: sample counts and offsets below count interleaved values, two per frame.
constexpr int kChannels = 2;

// Keeps the last count non-empty lines of the encoder log, each on its own indented line, for
// error messages. A missing log gives an empty text.
std::string lastLines(const std::string& path, std::size_t count) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  std::string text;
  for (std::size_t i = lines.size() > count ? lines.size() - count : 0; i < lines.size(); ++i) text += "\n  " + lines[i];
  return text;
}

std::string formatted(const char* format, ...) GV_PRINTF_FORMAT(1, 2);
std::string formatted(const char* format, ...) {
  char text[kGvLogTextMax + 1];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof text, format, arguments);
  va_end(arguments);
  return text;
}

// %g keeps the -r argument short: 30 gives "30" and 29.97 gives "29.97".
std::string rateText(double rate) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", rate);
  return text;
}

class VideoFrameSink final : public IGvFrameSink {
 public:
  // For out/demo.mp4 the silent video is out/demo.frames.mp4 and the mix is out/demo.music.wav,
  // next to the target. The log goes to the temp folder under the process id, so captures running
  // at once do not share it.
  explicit VideoFrameSink(std::string path) : path_(std::move(path)) {
    const fs::path target(path_);
    videoOnly_ = (target.parent_path() / (target.stem().string() + ".frames" + target.extension().string())).string();
    audio_ = (target.parent_path() / (target.stem().string() + ".music.wav")).string();
    log_ = (fs::temp_directory_path() / ("gavo-capture-" + std::to_string(getpid()) + ".log")).string();
  }
  ~VideoFrameSink() override {
    background_.reset();  // the frames still queued reach the encoder before it goes
    removeTemporaries();
  }

  // The demo is kept by address for musicStarted, so it must outlive the capture. A missing target
  // folder fails before anything starts; an empty folder means the current one.
  int begin(const SGvDemo& demo, double rate) override {
    demo_ = &demo;
    rate_ = rate;
    const fs::path folder = fs::path(path_).parent_path();
    if (!folder.empty() && !fs::is_directory(folder)) {
      gvLogError("Cannot write the video '%s': the folder '%s' does not exist", path_.c_str(), folder.string().c_str());
      return -1;
    }
    // The writer feeds the encoder while the next frame renders.
    background_ = std::make_unique<CGvBackgroundFrames>(
        gv::engine::EPixelBuffers::WhereTheyHelp,
        [this](const CGvBackgroundFrames::Frame& frame, const std::string&) -> gv::FrameWriter::Job {
          // The job runs later on the writer thread, so the lambda copies the frame handle into
          // it.
          return [this, frame] { return send(*frame); };
        });
    return 0;
  }

  // After a failure, every frame is refused at once with -1 and nothing more is logged. A frame
  // that was not rendered still takes a place in the video: the last frame is repeated, or nothing
  // is added when none has been sent yet.
  int writeFrame(int, std::int32_t, const std::string& name, bool rendered) override {
    if (failed_) return -1;
    if (!rendered) {
      // Nothing new was drawn: the frames in flight go first, then the last one again.
      if (!background_->handDue(true)) return fail();
      return !background_->hasLast() || background_->repeatLast(name) ? 0 : fail();
    }
    // This returns -1 without setting failed_, so later frames are still tried.
    if (!background_->readBack(name)) {
      gvLogError("Video capture needs frames read back from the OpenGL driver; none was read");
      return -1;
    }
    return background_->handDue(false) ? 0 : fail();
  }

  std::string frameName(const std::string&, int n) const override { return path_ + " frame " + std::to_string(n); }

  // Each new music ends the previous piece at this time. The newest piece keeps endMs -1 until
  // addMusic ends it at the video length.
  void musicStarted(std::int32_t part, std::int32_t timeMs) override {
    if (!music_.empty()) music_.back().endMs = timeMs;
    const SGvDemoPart& p = demo_->parts[static_cast<std::size_t>(part)];
    music_.push_back({demo_->musicDirectory + "/" + p.music, timeMs, -1});
  }

  // The writer is finished only when nothing has failed. It is then destroyed, so encoder_ is used
  // here without sharing. With no encoder, zero frames is success and any other count is a
  // failure.
  int finish(int frames, double rate) override {
    const bool ok = !failed_ && background_->finish();
    if (!ok) fail();
    background_.reset();  // from here on the encoder is this thread's
    if (!encoder_) {
      if (frames > 0 && !failed_) gvLogError("Video capture: no frame reached the encoder");
      return frames > 0 || failed_ ? -1 : 0;
    }
    const int status = encoder_->finish();
    encoder_.reset();
    if (!ok || status != 0) {
      if (!failed_) gvLogError("%s", encoderFailure(status).c_str());
      return -1;
    }
    // 300 frames at 30 per second give 10000 ms; this ends the last music and sizes the mix.
    const auto lengthMs = static_cast<std::int32_t>(frames * 1000.0 / rate);
    const int result = music_.empty() ? keepVideoOnly() : addMusic(lengthMs);
    if (result == 0) gvLog(GVLOG_INFO, "Captured %d frames into '%s'", frames, path_.c_str());
    return result;
  }

 private:
  // The writer's failure, told once: the capture ends with it.
  int fail() {
    // background_ must still exist here: fail() is called from writeFrame, and from finish()
    // before the writer is reset.
    if (!failed_) gvLogError("%s", background_->failure().c_str());
    failed_ = true;
    return -1;
  }

  // On the writer thread: starts the encoder with the first frame and pipes each frame to it.
  // An empty text, or why the encoder has stopped.
  std::string send(const gv::engine::ReadFrame& frame) {
    // Frames that were not read back are skipped, so the encoder receives only real pixels.
    if (frame.bgra.empty()) return {};  // not read back: left out
    if (!encoder_) {
      // The first frame's size fixes the video size. Later frames are piped as raw bytes with no
      // size check, so they must match it.
      std::string failure = startEncoder(frame.width, frame.height);
      if (!encoder_) return failure;
    }
    if (encoder_->write(frame.bgra.data(), frame.bgra.size())) return {};
    // The encoder stopped reading: its status and message tell why.
    const int status = encoder_->finish();
    encoder_.reset();
    return encoderFailure(status);
  }

  // An empty text, or why the encoder did not start.
  std::string startEncoder(int width, int height) {
    // ffmpeg reads headerless frames, so size and layout go on its command line: a 640x480 frame
    // is sent as "-s 640x480" followed by 640*480*4 bytes.
    const std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string error;
    // Rows arrive bottom first; sizes are made even for the common encoders.
    encoder_ = gv::platform::ChildProcess::start(
        {kEncoder, "-hide_banner", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "bgra", "-s", size, "-r",
         rateText(rate_), "-i", "-", "-vf", "vflip,pad=ceil(iw/2)*2:ceil(ih/2)*2", "-pix_fmt", "yuv420p", videoOnly_},
        log_, error);
    if (encoder_) return {};
    return formatted("Video capture needs %s (%s): install the Debian package ffmpeg", kEncoder, error.c_str());
  }

  std::string encoderFailure(int status) const {
    return formatted("%s failed (exit status %d) writing '%s':%s", kEncoder, status, path_.c_str(),
                     lastLines(log_, 5).c_str());
  }

  // Without music, the silent video becomes the target by a rename within the same folder.
  int keepVideoOnly() {
    std::error_code error;
    fs::rename(videoOnly_, path_, error);
    if (!error) return 0;
    gvLogError("Cannot write the video '%s': %s", path_.c_str(), error.message().c_str());
    return -1;
  }

  // -map takes the picture from the first input and the sound from the second. -c:v copy joins
  // them without encoding the video again.
  int addMusic(std::int32_t lengthMs) {
    music_.back().endMs = lengthMs;
    std::vector<std::int16_t> mix;
    if (!gvMixHeardMusic(music_, lengthMs, mix)) return -1;
    if (!gvWriteWav(audio_, mix)) {
      gvLogError("Cannot write the capture's music to '%s'", audio_.c_str());
      return -1;
    }
    std::string error;
    const int status = gv::platform::runProgram({kEncoder, "-hide_banner", "-loglevel", "error", "-y", "-i", videoOnly_,
                                                 "-i", audio_, "-map", "0:v", "-map", "1:a", "-c:v", "copy", path_},
                                                log_, error);
    if (status != 0) {
      gvLogError("%s", encoderFailure(status).c_str());
      return -1;
    }
    return 0;
  }

  // Errors are ignored: after keepVideoOnly the silent video no longer exists under its temporary
  // name.
  void removeTemporaries() {
    std::error_code ignored;
    fs::remove(videoOnly_, ignored);
    fs::remove(audio_, ignored);
    fs::remove(log_, ignored);
  }

  std::string path_;
  std::string videoOnly_;
  std::string audio_;
  std::string log_;
  const SGvDemo* demo_ = nullptr;
  double rate_ = 30.0;
  bool failed_ = false;  // the writer failed and said why
  std::vector<SGvHeardMusic> music_;
  // While the writer runs, only its thread touches the encoder.
  std::unique_ptr<gv::platform::ChildProcess> encoder_;
  std::unique_ptr<CGvBackgroundFrames> background_;  // while a capture runs
};

// The 64-bit product keeps long captures from overflowing: 1500 ms at 44100 Hz is 66150 frames, so
// index 132300.
std::size_t sampleAt(std::int32_t ms) {
  return static_cast<std::size_t>(static_cast<std::int64_t>(ms) * gv::audio::kOutputRate / 1000) * kChannels;
}

}  // namespace

// Compares the end of the prefix with each extension, ignoring case. The prefix must be longer
// than the extension, so ".mp4" alone is not a video.
bool gvIsVideoCapture(const std::string& prefix) {
  return std::any_of(std::begin(kVideoExtensions), std::end(kVideoExtensions), [&](const char* extension) {
    const std::size_t length = std::strlen(extension);
    return prefix.size() > length && strcasecmp(prefix.c_str() + prefix.size() - length, extension) == 0;
  });
}

std::unique_ptr<IGvFrameSink> gvMakeVideoFrameSink(const std::string& path) {
  return std::make_unique<VideoFrameSink>(path);
}

// Every piece is summed into 32-bit values so overlaps cannot wrap, then clamped to 16 bits. Each
// music is decoded from its own beginning at the time its part started. Only as much is read as
// fits before its end or the capture's end, and a piece that ends no later than it starts is
// skipped.
bool gvMixHeardMusic(const std::vector<SGvHeardMusic>& pieces, std::int32_t lengthMs, std::vector<std::int16_t>& mix) {
  std::vector<std::int32_t> sum(sampleAt(std::max(lengthMs, 0)), 0);
  std::vector<std::int16_t> decoded;
  for (const SGvHeardMusic& piece : pieces) {
    const std::size_t from = std::min(sampleAt(piece.startMs), sum.size());
    const std::size_t to = std::min(sampleAt(piece.endMs), sum.size());
    if (to <= from) continue;
    std::optional<std::vector<std::uint8_t>> bytes = gv::readWholeFile(piece.path);
    std::string error = "cannot be read";
    std::unique_ptr<gv::audio::Mp3Decoder> decoder = bytes ? gv::audio::Mp3Decoder::open(std::move(*bytes), error) : nullptr;
    if (!decoder) {
      gvLogError("Cannot mix the music '%s' into the capture: %s", piece.path.c_str(), error.c_str());
      return false;
    }
    decoded.resize(to - from);
    // read takes a count of stereo frames and returns how many it decoded. A shorter music leaves
    // silence for the rest of its span.
    const int frames = decoder->read(decoded.data(), static_cast<int>((to - from) / kChannels));
    for (std::size_t i = 0; i < static_cast<std::size_t>(frames) * kChannels; ++i) sum[from + i] += decoded[i];
  }
  mix.resize(sum.size());
  std::transform(sum.begin(), sum.end(), mix.begin(),
                 [](std::int32_t s) { return static_cast<std::int16_t>(std::clamp(s, -32768, 32767)); });
  return true;
}

bool gvWriteWav(const std::string& path, const std::vector<std::int16_t>& samples) {
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  // A 44-byte PCM header: the RIFF size is 36 plus the data bytes, the byte rate is 44100 * 2 * 2
  // = 176400, and the block size is 4.
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t));
  // Fields are written little-endian byte by byte, whatever the host's byte order.
  auto u32 = [&](std::uint32_t v) {
    const char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.write(b, 4);
  };
  auto u16 = [&](std::uint16_t v) {
    const char b[2] = {char(v), char(v >> 8)};
    out.write(b, 2);
  };
  out.write("RIFF", 4);
  u32(36 + dataBytes);
  out.write("WAVEfmt ", 8);
  u32(16);
  u16(1);  // PCM
  u16(kChannels);
  u32(gv::audio::kOutputRate);
  u32(gv::audio::kOutputRate * kChannels * 2);
  u16(kChannels * 2);
  u16(16);
  out.write("data", 4);
  u32(dataBytes);
  for (std::int16_t s : samples) u16(static_cast<std::uint16_t>(s));
  return static_cast<bool>(out);
}
