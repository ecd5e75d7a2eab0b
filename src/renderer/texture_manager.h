#pragma once
// The texture manager finds or creates every texture that is not one of the renderer's shared
// targets: flat textures by name with or without mip maps, cube textures from six face files
// (name00.ext to name05.ext) or empty, volume textures from DDS files or from images holding a
// row of slices, single-channel float textures, shared scratch render targets by size and
// format, the generated noise textures (with the particles' curl-noise field as a volume), and
// textures that carry a mesh's vertices.
//
// Textures belong to the video driver (Irrlicht's) or to the manager (the engine's own cube,
// volume and float textures); callers borrow them.
#include <irrlicht.h>

#include <map>
#include <vector>

#include "effects/runtime/texture_resolver.h"
#include "engine/dds_volume.h"
#include "engine/video_driver_ext.h"

namespace gv {

class IGvTextureManager : public IGvNamedTextures {
 public:
  virtual irr::video::ITexture* getTexture2D(const char* name, bool mipMaps) = 0;
  // samplerType: an effect parameter type code; volume and cube samplers get those textures.
  irr::video::ITexture* getTexture(const char* name, s32 samplerType) override = 0;
  virtual irr::video::ITexture* getTextureCube(const char* name, bool mipMaps) = 0;
  // The cube when the six face files of the name exist, otherwise the flat texture.
  virtual irr::video::ITexture* getTextureAuto(const char* name, bool mipMaps) = 0;
  virtual irr::video::ITexture* getTextureFiltered(const char* name) = 0;
  virtual irr::video::ITexture* getTextureR32F(const char* name) = 0;
  virtual irr::video::ITexture* getTexture3D(const char* name) = 0;
  virtual irr::video::ITexture* createTextureCubeManualMipMap(u32 size, irr::video::ECOLOR_FORMAT format,
                                                              const char* name) = 0;
  virtual irr::video::ITexture* createTexture2dManualMipMap(irr::core::dimension2d<u32> size,
                                                            irr::video::ECOLOR_FORMAT format,
                                                            const char* name) = 0;
  virtual void clearTexture(irr::video::ITexture* texture) = 0;
  virtual irr::video::ITexture* getRandRotTexture() = 0;
  virtual irr::video::ITexture* getRandVecTexture() = 0;
  virtual irr::video::ITexture* getCurlNoiseTexture() = 0;
  irr::video::ITexture* findTexture(const char* name) override = 0;
  // One target per size and format for the whole run, shared by every caller.
  virtual irr::video::ITexture* getRenderTarget(irr::core::dimension2d<u32> size,
                                                irr::video::ECOLOR_FORMAT format) = 0;
  virtual irr::video::ITexture* createMeshVertexTexture(irr::scene::IMesh* mesh, const char* name, bool fullFloat,
                                                        u32 width, bool withNormals) = 0;
  virtual irr::video::ITexture* createFilteredTexture(irr::video::ITexture* source, const char* name) = 0;
  virtual bool clearTexture2D(irr::video::ITexture* texture) = 0;
  virtual bool clearTextureCube(irr::video::ITexture* texture) = 0;
  // Removes a texture of the manager's or the driver's.
  virtual void removeTexture(irr::video::ITexture* texture) = 0;
};

// Where a mesh's vertices go in its vertex texture: vertex k at row k / VerticesPerRow, texel
// (k mod VerticesPerRow) × TexelsPerVertex.
struct SGvVertexTextureLayout {
  u32 VerticesPerRow = 0;
  u32 TexelsPerVertex = 1;  // 2 with normals: position, then normal
  u32 Rows = 0;
};
// False when the width leaves no room for a vertex.
bool gvVertexTextureLayout(u32 vertexCount, u32 width, bool withNormals, SGvVertexTextureLayout& layout);
// The texels of a mesh's vertex texture, width × Rows of four floats each (x, y, z, 0); unused
// texels are zero.
std::vector<f32> gvMeshVertexTexels(irr::scene::IMesh* mesh, u32 width, bool withNormals,
                                    const SGvVertexTextureLayout& layout);

struct SGvCurlNoiseField;
// The curl-noise field as a volume of edge N in A8R8G8B8: red, green and blue hold the curl's
// x, y and z plus 128, alpha is 255. False for a field that was never loaded or built (the
// single zero cell).
bool gvCurlNoiseVolume(const SGvCurlNoiseField& field, engine::SGvVolumeImage& volume);

class IGvRenderServices;

class CGvTextureManager final : public IGvTextureManager {
 public:
  // driverExt: the engine manager's, used for locks. Not owned.
  CGvTextureManager(irr::IrrlichtDevice* device, IGvVideoDriverExt* driverExt);
  ~CGvTextureManager() override;
  CGvTextureManager(const CGvTextureManager&) = delete;
  CGvTextureManager& operator=(const CGvTextureManager&) = delete;

  irr::video::ITexture* getTexture2D(const char* name, bool mipMaps) override;
  irr::video::ITexture* getTexture(const char* name, s32 samplerType) override;
  irr::video::ITexture* getTextureCube(const char* name, bool mipMaps) override;
  irr::video::ITexture* getTextureAuto(const char* name, bool mipMaps) override;
  irr::video::ITexture* getTextureFiltered(const char* name) override;
  irr::video::ITexture* getTextureR32F(const char* name) override;
  irr::video::ITexture* getTexture3D(const char* name) override;
  irr::video::ITexture* createTextureCubeManualMipMap(u32 size, irr::video::ECOLOR_FORMAT format,
                                                      const char* name) override;
  irr::video::ITexture* createTexture2dManualMipMap(irr::core::dimension2d<u32> size,
                                                    irr::video::ECOLOR_FORMAT format, const char* name) override;
  void clearTexture(irr::video::ITexture* texture) override;
  irr::video::ITexture* getRandRotTexture() override;
  irr::video::ITexture* getRandVecTexture() override;
  irr::video::ITexture* getCurlNoiseTexture() override;
  irr::video::ITexture* findTexture(const char* name) override;
  irr::video::ITexture* getRenderTarget(irr::core::dimension2d<u32> size, irr::video::ECOLOR_FORMAT format) override;
  irr::video::ITexture* createMeshVertexTexture(irr::scene::IMesh* mesh, const char* name, bool fullFloat, u32 width,
                                                bool withNormals) override;
  irr::video::ITexture* createFilteredTexture(irr::video::ITexture* source, const char* name) override;
  bool clearTexture2D(irr::video::ITexture* texture) override;
  bool clearTextureCube(irr::video::ITexture* texture) override;
  void removeTexture(irr::video::ITexture* texture) override;

  // What fills filtered reflection maps; null: filtering fails. Not owned.
  void setRenderServices(IGvRenderServices* services) { services_ = services; }

  // The names of the six face files of a cube name, or false when the name has no face
  // number (two characters before the extension, one of them '0').
  static bool cubeFaceFiles(const stringc& name, stringc faces[6]);

 private:
  struct SRenderTarget {
    u32 Width, Height;
    irr::video::ECOLOR_FORMAT Format;
    irr::video::ITexture* Texture;
  };

  // Radiance files as half-float textures of our own, kept under their name.
  irr::video::ITexture* getTextureHDR(const char* name);
  irr::video::ITexture* loaded(const stringc& name) const;
  irr::video::ITexture* own(const stringc& name) const;
  irr::video::ITexture* keep(irr::video::ITexture* texture);
  irr::video::ITexture* addNoiseTexture(const char* name, irr::video::IImage* image);
  irr::video::ITexture* noiseVolume();
  bool facesExist(const stringc& name, stringc faces[6]) const;
  bool canMakeOwnTextures(const char* operation) const;
  void warnMipMode(irr::video::ITexture* texture, bool mipMaps, const char* name) const;

  irr::IrrlichtDevice* device_;
  irr::video::IVideoDriver* driver_;
  IGvVideoDriverExt* driverExt_;
  IGvRenderServices* services_ = nullptr;
  std::map<stringc, irr::video::ITexture*> own_;  // the engine's textures by name, one reference each
  std::vector<SRenderTarget> renderTargets_;      // sorted by width, height, format
};

}  // namespace gv
