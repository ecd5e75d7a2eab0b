// ".gpnts" point lookups: the file against a cache of a size the input chooses, then the
// lookup of a small mesh whose file points come from the input too.
#include "scene/mdd.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The reader's messages go to standard output; libFuzzer reports on standard error.
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint32_t cachePoints = size > 0 ? data[0] : 0;
  std::vector<std::uint32_t> indices;
  if (!gvPntsParse(data, size, "fuzz.gpnts", cachePoints, indices)) return 0;
  for (std::uint32_t index : indices)
    if (index >= cachePoints) std::abort();
  std::vector<std::uint32_t> filePoints(data, data + std::min<std::size_t>(size, 32));
  SGvPntsLookup lookup;
  if (lookup.setup(indices, {{filePoints.data(), static_cast<std::uint32_t>(filePoints.size())}, {nullptr, 0}})) {
    for (std::uint32_t point : lookup.buffers[0].points)
      if (point >= cachePoints) std::abort();
  }
  return 0;
}
