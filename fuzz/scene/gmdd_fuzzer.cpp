// GMDD point caches: every frame of a cache in order, then jumps back and forth, which must
// give the same positions as playing in order. An input that reads as a plain MDD file is
// also compressed and decoded again, which must land within half a quantisation step.
#include "scene/gmdd_encode.h"
#include "scene/gmddc.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct StreamDeleter {
  void operator()(gmddc_stream* stream) const { gmddc_uncompress_free(stream); }
};
using StreamPtr = std::unique_ptr<gmddc_stream, StreamDeleter>;

// Bounds the work of one input: huge counts in a small file decode only this many values.
constexpr std::uint64_t kMostValues = 1 << 20;

void check(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "%s\n", what);
  std::abort();
}

bool samePositions(const float* a, const float* b, std::size_t n) { return std::memcmp(a, b, n * sizeof(float)) == 0; }

void decodeCache(const std::uint8_t* data, std::size_t size) {
  StreamPtr stream(gmddc_uncompress_create_memory(data, size));
  if (!stream) return;
  const std::uint32_t n = gmddc_point_count(stream.get());
  const std::uint64_t frames = std::min<std::uint64_t>(gmddc_frame_count(stream.get()), kMostValues / n);
  std::vector<std::vector<float>> inOrder;
  for (int f = -1; f < static_cast<int>(frames); ++f) {
    const float *x, *y, *z;
    if (gmddc_uncompress_frame(stream.get(), f, &x, &y, &z) != 0) break;
    if (inOrder.size() < 64) inOrder.emplace_back(x, x + n);
  }
  // Jumps chosen by the input's last bytes.
  for (std::size_t i = 0; i < 8 && i < size && !inOrder.empty(); ++i) {
    int f = static_cast<int>(data[size - 1 - i] % inOrder.size()) - 1;
    const float *x, *y, *z;
    if (gmddc_uncompress_frame(stream.get(), f, &x, &y, &z) != 0) continue;
    check(samePositions(x, inOrder[static_cast<std::size_t>(f + 1)].data(), n), "a jump decodes differently");
  }
}

void roundTrip(const std::uint8_t* data, std::size_t size) {
  SGvPointCache cache;
  std::string error;
  if (!gvMDDParse(data, size, cache, error)) return;
  if (std::uint64_t{cache.frameCount()} * cache.pointCount > kMostValues) return;
  SGvGMDDEncodeOptions options;
  options.step = 0.01f;
  options.keyframeInterval = 3;
  std::vector<std::uint8_t> packed;
  check(gvGMDDEncode(cache, options, packed, error), "a parsed MDD does not compress");
  StreamPtr stream(gmddc_uncompress_create_memory(packed.data(), packed.size()));
  check(stream != nullptr, "a compressed cache does not open");
  for (std::uint32_t f = 0; f < cache.frameCount(); ++f) {
    const float* decoded[3];
    check(gmddc_uncompress_frame(stream.get(), static_cast<int>(f), &decoded[0], &decoded[1], &decoded[2]) == 0,
          "a compressed frame does not decode");
    const float* original = cache.frame(f);
    for (std::uint32_t i = 0; i < cache.pointCount; ++i) {
      for (int c = 0; c < 3; ++c) {
        float want = original[3 * i + static_cast<std::uint32_t>(c)], got = decoded[c][i];
        bool same = std::memcmp(&want, &got, sizeof want) == 0;
        check(same || std::fabs(got - want) <= options.step * 0.5f + std::fabs(want) * 1e-6f,
              "a decoded position is further than half a step from the original");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  decodeCache(data, size);
  roundTrip(data, size);
  return 0;
}
