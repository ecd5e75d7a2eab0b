#pragma once
// Cube maps: environment textures the engine renders itself, the scene drawn six times from a
// point into the faces of a cube, offered to materials as the cube or as a latitude-longitude
// map, raw or filtered into a reflection map. Node extensions hold the cube map of their node;
// the renderer floor makes and renders them.
#include <irrlicht.h>

namespace gv {

class IGvRenderer;

class IGvCubeMap : public virtual irr::IReferenceCounted {
 public:
  // Makes the textures; false (and unusable) on failure, also when called a second time.
  virtual bool init(irr::u32 edge, irr::video::ECOLOR_FORMAT format, bool filtered, bool latLong) = 0;
  // Renders the map at `position` with the renderer. standalone: outside a frame (the map
  // opens and closes its own scene); filtered maps render only standalone.
  virtual bool render(IGvRenderer* renderer, const irr::core::vector3df& position, bool standalone) = 0;
  // Blanks the textures; the map counts as not rendered.
  virtual void clear() = 0;
  // The latitude-longitude texture when the map has one, else the cube.
  virtual irr::video::ITexture* getTexture() const = 0;
  virtual bool isRendered() const = 0;
  virtual const irr::core::vector3df& getPosition() const = 0;
};

// The latitude-longitude size for a cube edge: 2h x h, h = sqrt(edge^2 / 2) rounded down to a
// multiple of 32, or 1 when that is 0.
irr::core::dimension2du gvCubeMapLatLongSize(irr::u32 edge);

}  // namespace gv
