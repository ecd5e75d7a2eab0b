// TGA and BMP pictures: whatever the look before loading lets through, Irrlicht's TGA or BMP
// reader decodes without crashing. The first byte picks the format (even: TGA, odd: BMP). The
// reader is called directly: Irrlicht's other readers, which it also offers a file that its
// own reader refused, are not covered by the check.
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
  irr::video::IVideoDriver* driver = device->getVideoDriver();
  for (irr::u32 i = 0; i < driver->getImageLoaderCount(); ++i) {
    irr::video::IImageLoader* reader = driver->getImageLoader(i);
    if (!reader->isALoadableFileExtension(name)) continue;
    file->seek(0);
    if (irr::video::IImage* image = reader->loadImage(file)) image->drop();
    break;
  }
  file->drop();
  return 0;
}
