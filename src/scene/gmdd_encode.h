#pragma once
// Making GMDD point caches from plain MDD exports (LightWave's point-cache format: big-endian
// frame count and point count as 32-bit integers, the frame times as floats, then every frame's
// points as x, y, z floats). Used by gavo-gf, the tests and the benchmarks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Every position of every frame of a point cache.
struct SGvPointCache {
  std::uint32_t pointCount = 0;
  std::vector<float> times;      // one per frame
  std::vector<float> positions;  // frame by frame, point by point: x, y, z

  std::uint32_t frameCount() const { return static_cast<std::uint32_t>(times.size()); }
  const float* frame(std::uint32_t f) const { return positions.data() + std::size_t{f} * pointCount * 3; }
};

// Reads a plain MDD file held in memory; false with `error` set when it is not one.
bool gvMDDParse(const std::uint8_t* bytes, std::size_t size, SGvPointCache& cache, std::string& error);

struct SGvGMDDEncodeOptions {
  // Largest rounding of a position, doubled: positions are stored in steps of this size
  // (in the cache's unit) unless a frame is stored raw.
  float step = 0.0001f;
  // Every this many frames a raw keyframe bounds the decoding work of a seek (frame 0 always).
  std::uint32_t keyframeInterval = 32;
};

// Compresses a cache: each frame and component with the predictor and coder that give the
// smallest block, predicting from the positions the decoder will have, so that every decoded
// position lies within half a step of the original (frames whose residuals do not fit are
// stored raw). false with `error` set for an empty cache, a step that is not positive, or a
// result too large for the format's 32-bit offsets.
bool gvGMDDEncode(const SGvPointCache& cache, const SGvGMDDEncodeOptions& options, std::vector<std::uint8_t>& out,
                  std::string& error);
