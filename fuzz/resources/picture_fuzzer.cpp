// TGA and BMP pictures: whatever the look before loading lets through, Irrlicht's reader
// decodes without crashing. The first byte picks the format (even: TGA, odd: BMP).
#include "resources/image/picture_check.h"

#include <irrlicht.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
irr::IrrlichtDevice* device = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!std::freopen("/dev/null", "w", stdout)) std::abort();
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_NULL;
  parameters.LoggingLevel = irr::ELL_NONE;
  device = irr::createDeviceEx(parameters);
  if (!device) std::abort();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const char* name = data[0] % 2 == 0 ? "fuzz.tga" : "fuzz.bmp";
  if (!gv::gvPictureRefusal(name, data + 1, size - 1).empty()) return 0;
  irr::io::IReadFile* file = device->getFileSystem()->createMemoryReadFile(
      const_cast<std::uint8_t*>(data + 1), static_cast<irr::s32>(size - 1), name, false);
  if (irr::video::IImage* image = device->getVideoDriver()->createImageFromFile(file)) image->drop();
  file->drop();
  return 0;
}
