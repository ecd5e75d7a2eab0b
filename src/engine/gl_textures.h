#pragma once
// Cube, volume and float textures. Irrlicht 1.8 knows only flat textures of 8-bit formats, so the
// engine makes these as GL objects of its own behind Irrlicht's texture interface: the rest of the engine holds
// them like any texture, material layers bind them on their GL target, and the driver
// extension locks their levels and cube faces. Irrlicht's own texture slots never see them.
#include <irrlicht.h>

#include "engine/dds_volume.h"

namespace gv {

// Texture types: what a sampler must be to read the texture.
enum EGvTextureType : irr::u32 { EGVTT_2D = 0, EGVTT_VOLUME = 1, EGVTT_CUBE = 2 };

// The type of any texture: the engine's own report theirs, Irrlicht's are flat.
irr::u32 gvTextureType(const irr::video::ITexture* texture);

namespace engine {

class CGvGLTexture;

// The engine texture behind `texture`, or null for Irrlicht's and for none.
CGvGLTexture* engineTexture(const irr::video::ITexture* texture);

// What Irrlicht may bind in its four slots: its own textures; null for the engine's.
irr::video::ITexture* irrlichtSlotTexture(irr::video::ITexture* texture);

// Faces in GL's order: +X, -X, +Y, -Y, +Z, -Z.
constexpr irr::u32 kCubeFaceCount = 6;

class CGvGLTexture final : public irr::video::ITexture {
 public:
  // A cube from six square images of one size (any colour format Irrlicht converts to
  // A8R8G8B8), with a full mip chain when mipMaps. Null when the images do not fit or GL fails.
  static CGvGLTexture* createCube(const irr::io::path& name, irr::video::IImage* const faces[kCubeFaceCount],
                                  bool mipMaps);
  // An empty cube (type EGVTT_CUBE, square `size`) or flat texture (EGVTT_2D), every mip level
  // allocated when mipMaps, to be filled by hand.
  static CGvGLTexture* createEmpty(const irr::io::path& name, irr::u32 type, irr::core::dimension2d<irr::u32> size,
                                   irr::video::ECOLOR_FORMAT format, bool mipMaps);
  // A flat texture without mip maps from tightly packed texels, in any format the raw GL code
  // handles (Irrlicht's own textures take no float formats).
  static CGvGLTexture* create2D(const irr::io::path& name, irr::core::dimension2d<irr::u32> size,
                                irr::video::ECOLOR_FORMAT format, const void* texels);
  // A volume from its texels, without mip maps.
  static CGvGLTexture* createVolume(const irr::io::path& name, const SGvVolumeImage& volume);

  ~CGvGLTexture() override;

  irr::u32 type() const { return type_; }
  unsigned glName() const { return name_; }
  // GL_TEXTURE_2D, GL_TEXTURE_CUBE_MAP or GL_TEXTURE_3D.
  unsigned glTarget() const;
  irr::u32 depth() const { return depth_; }
  irr::u32 mipLevelCount() const { return levels_; }

  // ITexture. CPU access goes through the driver extension's locks; Irrlicht's lock has none.
  void* lock(irr::video::E_TEXTURE_LOCK_MODE, irr::u32) override { return nullptr; }
  void unlock() override {}
  const irr::core::dimension2d<irr::u32>& getOriginalSize() const override { return size_; }
  const irr::core::dimension2d<irr::u32>& getSize() const override { return size_; }
  // Not Irrlicht's OpenGL type: the driver must not take these for its own.
  irr::video::E_DRIVER_TYPE getDriverType() const override { return irr::video::EDT_NULL; }
  irr::video::ECOLOR_FORMAT getColorFormat() const override { return format_; }
  irr::u32 getPitch() const override;
  bool hasMipMaps() const override { return levels_ > 1; }
  void regenerateMipMapLevels(void* mipmapData = nullptr) override;

 private:
  CGvGLTexture(const irr::io::path& name, irr::u32 type, irr::core::dimension2d<irr::u32> size,
               irr::u32 depth, irr::video::ECOLOR_FORMAT format);

  irr::u32 type_;
  unsigned name_ = 0;
  irr::core::dimension2d<irr::u32> size_;
  irr::u32 depth_;
  irr::video::ECOLOR_FORMAT format_;
  irr::u32 levels_ = 1;
};

}  // namespace engine
}  // namespace gv
