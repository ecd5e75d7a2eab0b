// ".gmorph" morph map files, matched against a mesh of an ordered and an unordered buffer;
// every entry must name a vertex of its buffer.
#include "scene/gmorph.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::uint32_t ordered[] = {0, 1, 2, 3, 5, 8, 13, 21};
  static const std::uint32_t unordered[] = {3, 1, 1, 2, 0, 0, 7, 2};
  const SGvMeshFilePoints mesh = {{ordered, 8}, {unordered, 8}, {nullptr, 0}};
  SGvMorphData morphs;
  if (!gvMorphMapCreate(data, size, mesh, morphs)) return 0;
  for (const auto& morph : morphs.morphs)
    for (std::size_t b = 0; b < morph.size(); ++b)
      for (const SGvMorphEntry& entry : morph[b])
        if (entry.vertex >= mesh[b].vertexCount) std::abort();
  return 0;
}
