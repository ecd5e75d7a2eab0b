// Radiance HDR images: a decoded image holds exactly width x height texels.
#include "resources/image/hdr.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gv::HdrImage image;
  if (gv::gvHdrDecode(data, size, "fuzz.hdr", image) &&
      image.texels.size() != 4 * std::size_t{image.width} * image.height)
    std::abort();
  return 0;
}
