#pragma once
// The engine's cube maps: textures made through the texture manager and the driver, faces
// rendered through the render services, filtered levels through the reflection-map filter.
#include <irrlicht.h>

#include "engine/video_driver_ext.h"
#include "renderer/render_services.h"
#include "renderer/texture_manager.h"
#include "scenegraph/cube_map.h"

namespace gv {

// What a cube map works with; none of it is counted.
struct SGvCubeMapServices {
  irr::video::IVideoDriver* Driver = nullptr;
  IGvTextureManager* Textures = nullptr;
  IGvRenderServices* Render = nullptr;
  IGvVideoDriverExt* DriverExt = nullptr;
};

class CGvCubeMap final : public IGvCubeMap {
 public:
  explicit CGvCubeMap(const SGvCubeMapServices& services);
  ~CGvCubeMap() override;
  CGvCubeMap(const CGvCubeMap&) = delete;
  CGvCubeMap& operator=(const CGvCubeMap&) = delete;

  bool init(irr::u32 edge, irr::video::ECOLOR_FORMAT format, bool filtered, bool latLong) override;
  bool render(IGvRenderer* renderer, const irr::core::vector3df& position, bool standalone) override;
  void clear() override;
  irr::video::ITexture* getTexture() const override { return latLong_ ? latLongTexture_ : cubeTexture_; }
  bool isRendered() const override { return rendered_; }
  const irr::core::vector3df& getPosition() const override { return position_; }

  irr::video::ITexture* getCubeTexture() const { return cubeTexture_; }
  irr::video::ITexture* getLatLongTexture() const { return latLongTexture_; }

 private:
  irr::video::ITexture* createCube() const;
  irr::video::ITexture* createLatLongTarget() const;
  irr::video::ITexture* scratchTarget() const;
  bool renderRaw(IGvRenderer* renderer, bool standalone);
  bool renderFiltered(IGvRenderer* renderer, bool standalone);
  void release(irr::video::ITexture*& texture, const char* warning);

  SGvCubeMapServices services_;
  irr::video::ITexture* cubeTexture_ = nullptr;     // ours (raw) or the texture manager's (filtered)
  irr::video::ITexture* latLongTexture_ = nullptr;  // the driver's (raw) or the texture manager's
  irr::core::vector3df position_;
  irr::core::dimension2du cubeSize_;
  irr::core::dimension2du latLongSize_;
  irr::video::ECOLOR_FORMAT format_ = irr::video::ECF_A16B16G16R16F;
  irr::u32 number_;  // names the map's textures apart
  bool rendered_ = false;
  bool filtered_ = false;
  bool latLong_ = false;
};

// A cube map after a successful init, or null (the half-made map is dropped).
IGvCubeMap* gvCreateCubeMap(const SGvCubeMapServices& services, irr::u32 edge, irr::video::ECOLOR_FORMAT format,
                            bool filtered, bool latLong);

}  // namespace gv
