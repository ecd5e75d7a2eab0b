#pragma once
// Capturing a demo straight into a video file: frames read back from the GPU a frame or two
// behind are piped to ffmpeg as raw pixels at the capture rate by a background writer, so
// that ffmpeg encodes while the next frame renders, and the demo's music, mixed as it is
// heard part by part, becomes the audio track.
#include "demo/demo_player.h"

#include <memory>
#include <string>

// True when the capture prefix names a video: it ends in ".mp4", ".mkv", ".webm" or ".mov".
bool gvIsVideoCapture(const std::string& prefix);

// The sink for a video file; the engine must run an OpenGL driver.
std::unique_ptr<IGvFrameSink> gvMakeVideoFrameSink(const std::string& path);

// The music of a captured demo as heard: each part's music from the time its part started
// until the next music starts or the capture ends, as 16-bit stereo at 44100 Hz. The
// durations are in ms. False, with the failure reported, when a music file does not decode.
struct SGvHeardMusic {
  std::string path;  // through the file layer
  std::int32_t startMs = 0;
  std::int32_t endMs = 0;
};
bool gvMixHeardMusic(const std::vector<SGvHeardMusic>& pieces, std::int32_t lengthMs, std::vector<std::int16_t>& mix);
// Writes 16-bit stereo samples at 44100 Hz as a WAV file; false when it cannot be written.
bool gvWriteWav(const std::string& path, const std::vector<std::int16_t>& samples);
