// Decoding a GMDD point cache of 20,000 points by 1,000 frames (what loading a point-cache
// object does) against copying the decoded size with memcpy in the same run.
#include "baseline.h"
#include "scene/gmdd_encode.h"
#include "scene/gmddc.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kPoints = 20000;
constexpr std::uint32_t kFrames = 1000;
constexpr std::size_t kDecodedBytes = std::size_t{kPoints} * kFrames * 3 * sizeof(float);

// A cloth-like animation: every point on a travelling wave, with a slow drift.
SGvPointCache makeCache() {
  SGvPointCache cache;
  cache.pointCount = kPoints;
  cache.positions.reserve(kDecodedBytes / sizeof(float));
  for (std::uint32_t f = 0; f < kFrames; ++f) {
    cache.times.push_back(static_cast<float>(f) / 30.0f);
    const float t = static_cast<float>(f) / 30.0f;
    for (std::uint32_t i = 0; i < kPoints; ++i) {
      const float u = static_cast<float>(i % 200) * 0.05f, v = static_cast<float>(i / 200) * 0.05f;
      cache.positions.push_back(u + 0.02f * t);
      cache.positions.push_back(0.3f * std::sin(2.0f * u - 3.0f * t) * std::cos(v + t));
      cache.positions.push_back(v);
    }
  }
  return cache;
}

const std::vector<std::uint8_t>& packedCache() {
  static const std::vector<std::uint8_t> packed = [] {
    std::vector<std::uint8_t> out;
    std::string error;
    if (!gvGMDDEncode(makeCache(), SGvGMDDEncodeOptions{}, out, error)) out.clear();
    return out;
  }();
  return packed;
}

struct StreamDeleter {
  void operator()(gmddc_stream* stream) const { gmddc_uncompress_free(stream); }
};

// Opens the cache and decodes every frame in order, copying each into a frame store.
bool decodeAll(const std::vector<std::uint8_t>& packed, float* store) {
  std::unique_ptr<gmddc_stream, StreamDeleter> stream(gmddc_uncompress_create_memory(packed.data(), packed.size()));
  if (!stream) return false;
  const std::size_t n = kPoints;
  for (int frame = -1; frame < static_cast<int>(kFrames); ++frame) {
    const float *x, *y, *z;
    if (gmddc_uncompress_frame(stream.get(), frame, &x, &y, &z) != 0) return false;
    if (frame < 0) continue;
    float* out = store + static_cast<std::size_t>(frame) * n * 3;
    std::memcpy(out, x, n * sizeof(float));
    std::memcpy(out + n, y, n * sizeof(float));
    std::memcpy(out + 2 * n, z, n * sizeof(float));
  }
  return true;
}

void BM_DecodeGmdd(benchmark::State& state) {
  const std::vector<std::uint8_t>& packed = packedCache();
  if (packed.empty()) {
    state.SkipWithError("the cache does not compress");
    return;
  }
  std::vector<float> store(kDecodedBytes / sizeof(float));
  std::vector<float> source(store.size(), 1.0f);
  gv::bench::Stopwatch watch;
  for (auto _ : state) {
    if (!decodeAll(packed, store.data())) state.SkipWithError("the cache does not decode");
    benchmark::ClobberMemory();
  }
  const double decodeRate = static_cast<double>(state.iterations()) / watch.seconds();
  const double copyRate = gv::bench::runsPerSecond([&] {
    std::memcpy(store.data(), source.data(), kDecodedBytes);
    benchmark::ClobberMemory();
  });
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kDecodedBytes));
  state.counters["decoded_MB"] = static_cast<double>(kDecodedBytes) / 1e6;
  state.counters["file_MB"] = static_cast<double>(packed.size()) / 1e6;
  state.counters["decode_MB_per_s"] = decodeRate * static_cast<double>(kDecodedBytes) / 1e6;
  state.counters["memcpy_MB_per_s"] = copyRate * static_cast<double>(kDecodedBytes) / 1e6;
  state.counters["vs_memcpy"] = decodeRate / copyRate;
}
BENCHMARK(BM_DecodeGmdd)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace
