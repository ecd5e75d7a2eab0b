#pragma once
// Radiance RGBE images (".hdr", ".rgbe") as textures of half-float texels. Irrlicht 1.8 makes
// no images in float formats, so this is not one of its image loaders: the texture manager
// hands it every texture name with these extensions, and it makes an RGBA16F texture of the
// engine's own from the file.
#include <irrlicht.h>

namespace gv {

class CGvImageLoaderHDR {
 public:
  // "hdr" and "rgbe", in any case.
  static bool isALoadableFileExtension(const irr::io::path& name);
  // The file starts with "#?RADIANCE" (its read position is put back).
  static bool isALoadableFileFormat(irr::io::IReadFile* file);
  // The texture of the whole file, named by the file; null after a WARN that names the file.
  static irr::video::ITexture* loadTexture(irr::io::IReadFile* file);
};

}  // namespace gv
