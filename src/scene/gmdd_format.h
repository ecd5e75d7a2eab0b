#pragma once
// The GMDD point-cache layout and the arithmetic that the decoder and the encoder must share
// bit for bit: the history of decoded frames per component, the predictors and the
// reconstruction of a position from a residual. Internal to the scene floor's point-cache code.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

namespace gv::gmdd {

constexpr char kMagic[4] = {'G', 'M', 'D', 'D'};
constexpr std::uint32_t kVersion = 0;
constexpr std::size_t kHeaderSize = 20;        // magic, version, frames, points, step
constexpr std::size_t kRecordHeaderSize = 24;  // predictor, coder, length for x, y, z
constexpr int kComponents = 3;
constexpr int kPredictorCount = 6;
constexpr int kCoderCount = 7;
// A seek further ahead than this looks for a keyframe to start from.
constexpr long kSeekKeyframeDistance = 10;

enum Coder : std::uint16_t {
  kExpGolomb = 0,
  kRice = 1,
  kNibbles = 2,
  kBytes = 3,
  kShorts = 4,
  kWords = 5,
  kConstant = 6,
};

// The three blocks of one record never exceed this many bytes.
inline std::size_t recordCapacity(std::uint32_t points) { return 12 * std::size_t{points} + 1024; }
// Where the base frame's record starts (the tables follow the header).
inline std::size_t baseRecordOffset(std::uint32_t frames) { return kHeaderSize + 9 * std::size_t{frames}; }

inline std::uint32_t readU32(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
         (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}
inline std::uint16_t readU16(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>((bytes[0] << 8) | bytes[1]);
}
inline float readF32(const std::uint8_t* bytes) {
  std::uint32_t bits = readU32(bytes);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Four buffers of decoded positions of one component, and which of them hold the current
// frame and the three before it (-1: none since the history was cleared or a keyframe).
class History {
 public:
  explicit History(std::uint32_t points) {
    for (auto& buffer : buffers_) buffer.assign(points, 0.0f);
  }

  void clear() { current_ = before_[0] = before_[1] = before_[2] = -1; }
  // Makes room for the next frame: the current buffer becomes the one before.
  void advance() {
    if (current_ < 0) {
      current_ = 0;
      return;
    }
    before_[2] = before_[1];
    before_[1] = before_[0];
    before_[0] = current_;
    current_ = (current_ + 1) % 4;
  }
  // The current frame is a keyframe: nothing before it may be used.
  void restart() {
    current_ = 0;
    before_[0] = before_[1] = before_[2] = -1;
  }
  float* current() { return buffers_[static_cast<std::size_t>(current_)].data(); }
  const float* current() const { return buffers_[static_cast<std::size_t>(current_)].data(); }
  // The frame `back` (1 to 3) before the current one, or nullptr.
  const float* before(int back) const {
    int index = before_[back - 1];
    return index < 0 ? nullptr : buffers_[static_cast<std::size_t>(index)].data();
  }

 private:
  std::array<std::vector<float>, 4> buffers_;
  int current_ = -1;
  std::array<int, 3> before_ = {-1, -1, -1};
};

// How many frames before the current one a predictor reads; -1 for an unknown predictor.
inline int historyNeeded(std::uint16_t predictor) {
  static constexpr int kNeeded[kPredictorCount] = {0, 1, 2, 3, 0, 1};
  return predictor < kPredictorCount ? kNeeded[predictor] : -1;
}

// The frames a predictor reads, in order t-1, t-2, t-3.
struct Previous {
  const float* p1 = nullptr;
  const float* p2 = nullptr;
  const float* p3 = nullptr;
};

// The prediction of point i under predictor P, given the points already written to `out` in
// this frame.
template <int P>
inline float predict(std::size_t i, const Previous& p, const float* out) {
  if constexpr (P == 1) {
    return p.p1[i];
  } else if constexpr (P == 2) {
    return static_cast<float>(2.0 * p.p1[i] - double{p.p2[i]});
  } else if constexpr (P == 3) {
    double d1 = double{p.p1[i]} - p.p2[i];
    double d2 = double{p.p2[i]} - p.p3[i];
    return static_cast<float>((d1 - d2) * 0.5 + (d1 + p.p1[i]));
  } else if constexpr (P == 4) {
    return i == 0 ? 0.0f : out[i - 1];
  } else if constexpr (P == 5) {
    if (i == 0) return p.p1[0];
    return static_cast<float>(p.p1[i] + double{static_cast<float>(double{out[i - 1]} - p.p1[i - 1])});
  } else {
    return 0.0f;
  }
}

// Runs work(std::integral_constant<int, P>{}) for a predictor 0 to 5 known only at run time,
// so that loops over the points are compiled once per predictor.
template <typename Work>
void withPredictor(std::uint16_t predictor, Work&& work) {
  switch (predictor) {
    case 0: work(std::integral_constant<int, 0>{}); break;
    case 1: work(std::integral_constant<int, 1>{}); break;
    case 2: work(std::integral_constant<int, 2>{}); break;
    case 3: work(std::integral_constant<int, 3>{}); break;
    case 4: work(std::integral_constant<int, 4>{}); break;
    default: work(std::integral_constant<int, 5>{}); break;
  }
}

// A position from its prediction and its residual in units of the quantisation step q/1000.
inline float reconstruct(float prediction, std::int32_t residual, float step) {
  return static_cast<float>(double{prediction} + static_cast<double>(residual) * double{step} / 1000.0);
}

}  // namespace gv::gmdd
