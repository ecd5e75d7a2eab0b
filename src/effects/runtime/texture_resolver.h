#pragma once
// Turns the texture parameter of an effect into a texture: by its semantic, through the named
// textures of the texture manager, or by its image file, found next to the effect file or in
// the texture directories.
#include <irrlicht.h>

#include "effects/defs/effect_def.h"

namespace gv {

class IGvEffectTextureResolver : public irr::IReferenceCounted {
 public:
  // type: the parameter's type code. A texture, or null; `error` is raised when the parameter
  // names a texture that cannot be had (the effect build then fails).
  virtual irr::video::ITexture* resolveTexture(s32 type, const char* semantic, const char* source,
                                               const stringc& definitionDirectory,
                                               const Array<stringc>& textureDirectories,
                                               bool& error) = 0;
};

// What the resolver needs of the texture manager, which implements it.
class IGvNamedTextures {
 public:
  virtual ~IGvNamedTextures() = default;
  // A loaded or generated texture of that name, or null.
  virtual irr::video::ITexture* findTexture(const char* name) = 0;
  // The texture of an image file of the given type code (sampler1D, 2D, 3D, cube), or null.
  virtual irr::video::ITexture* getTexture(const char* path, s32 type) = 0;
};

class CGvEffectTextureResolver final : public IGvEffectTextureResolver {
 public:
  // namedTextures: the texture manager, or null while the engine has none; images then load
  // through the device's video driver.
  CGvEffectTextureResolver(irr::IrrlichtDevice* device, IGvNamedTextures* namedTextures);
  irr::video::ITexture* resolveTexture(s32 type, const char* semantic, const char* source,
                                       const stringc& definitionDirectory,
                                       const Array<stringc>& textureDirectories,
                                       bool& error) override;

 private:
  stringc locate(const stringc& fileName, const stringc& definitionDirectory,
                 const Array<stringc>& textureDirectories) const;
  irr::video::ITexture* loadImage(const stringc& path, s32 type, bool& error);

  irr::IrrlichtDevice* device_;
  IGvNamedTextures* namedTextures_;
};

}  // namespace gv
