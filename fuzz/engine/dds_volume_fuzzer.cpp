// The DDS volume reader on arbitrary bytes: no read past the input, no huge allocation.
#include "engine/dds_volume.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  gv::engine::SGvVolumeImage volume;
  std::string error;
  gv::engine::readDdsVolume(data, size, volume, error);
  return 0;
}
