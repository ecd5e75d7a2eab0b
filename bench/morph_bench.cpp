// Applying 50 weighted morph targets to a 20,000-vertex mesh, as a morph mesh does each frame
// (goal: under 2 ms), against copying the morph entries' bytes with memcpy in the same run.
#include "baseline.h"
#include "scene/gmorph.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t kVertices = 20000;
constexpr std::uint32_t kTargets = 50;
constexpr std::uint32_t kMovedPerTarget = kVertices / 5;  // each target moves a fifth of the mesh

SGvMorphData makeMorphs() {
  SGvMorphData data;
  for (std::uint32_t t = 0; t < kTargets; ++t) {
    SGvMorphBufferEntries entries;
    for (std::uint32_t i = 0; i < kMovedPerTarget; ++i) {
      std::uint32_t vertex = (t * 397 + i * 5) % kVertices;
      float d = 0.001f * static_cast<float>(i % 100);
      entries.push_back(SGvMorphEntry{{d, -d, 0.5f * d, 0}, {0, d, 0, 0}, vertex});
    }
    std::sort(entries.begin(), entries.end(), [](const SGvMorphEntry& a, const SGvMorphEntry& b) { return a.vertex < b.vertex; });
    data.morphs.push_back({entries});
  }
  return data;
}

void BM_ApplyMorphs(benchmark::State& state) {
  const SGvMorphData data = makeMorphs();
  std::vector<std::uint32_t> ids(kTargets);
  std::vector<float> weights(kTargets);
  for (std::uint32_t t = 0; t < kTargets; ++t) ids[t] = t + 1, weights[t] = 0.02f * static_cast<float>(t + 1);
  std::vector<float> vertices(std::size_t{kVertices} * 8, 0.0f);
  const std::vector<SGvMorphVertices> buffers = {{vertices.data(), vertices.data() + 4, 8}};
  gv::bench::Stopwatch watch;
  for (auto _ : state) {
    gvMorphApply(data, kTargets, ids.data(), weights.data(), buffers);
    benchmark::ClobberMemory();
  }
  const double applyRate = static_cast<double>(state.iterations()) / watch.seconds();
  const std::size_t entryBytes = std::size_t{kTargets} * kMovedPerTarget * sizeof(SGvMorphEntry);
  std::vector<std::uint8_t> from(entryBytes, 1), to(entryBytes);
  const double copyRate = gv::bench::runsPerSecond([&] {
    std::memcpy(to.data(), from.data(), entryBytes);
    benchmark::ClobberMemory();
  });
  state.counters["ms_per_frame"] = 1000.0 / applyRate;
  state.counters["entries"] = static_cast<double>(kTargets) * kMovedPerTarget;
  state.counters["vs_memcpy_of_entries"] = applyRate / copyRate;
}
BENCHMARK(BM_ApplyMorphs)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
