#include "renderer/cube_map.h"

#include "core/log.h"
#include "engine/gl_textures.h"

namespace gv {

using irr::video::ITexture;

namespace {

irr::u32 nextNumber = 0;

irr::io::path textureName(irr::u32 number, const char* kind) {
  return irr::io::path("cubemap") + irr::io::path(number) + "." + kind;
}

}  // namespace

CGvCubeMap::CGvCubeMap(const SGvCubeMapServices& services) : services_(services), number_(nextNumber++) {}

CGvCubeMap::~CGvCubeMap() {
  release(cubeTexture_, "Cannot remove texture of cubemap still references %d on it!\n");
  release(latLongTexture_, "Cannot remove texture of cubemap latlong still references %d on it!\n");
}

// A raw cube is ours alone; the other textures live in the driver's or the texture manager's
// cache, which holds one reference: they are removed when nobody else holds them.
void CGvCubeMap::release(ITexture*& texture, const char* warning) {
  if (!texture) return;
  const bool ours = texture == cubeTexture_ && !filtered_;
  const irr::s32 others = texture->getReferenceCount() - 1;
  if (others > 0) gvLog(GVLOG_WARN, warning, texture->getReferenceCount());
  if (ours)
    texture->drop();
  else if (others == 0)
    services_.Textures->removeTexture(texture);
  texture = nullptr;
}

ITexture* CGvCubeMap::createCube() const {
  return engine::CGvGLTexture::createEmpty(textureName(number_, "rt"), EGVTT_CUBE, cubeSize_, format_, false);
}

ITexture* CGvCubeMap::createLatLongTarget() const {
  return services_.Driver->addRenderTargetTexture(latLongSize_, textureName(number_, "rt"), format_);
}

ITexture* CGvCubeMap::scratchTarget() const { return services_.Textures->getRenderTarget(cubeSize_, format_); }

bool CGvCubeMap::init(irr::u32 edge, irr::video::ECOLOR_FORMAT format, bool filtered, bool latLong) {
  if (cubeTexture_ || latLongTexture_) {
    gvLog(GVLOG_ERROR, "cubemap texture already created");
    return false;
  }
  cubeSize_ = irr::core::dimension2du(edge, edge);
  latLongSize_ = gvCubeMapLatLongSize(edge);
  format_ = format;
  filtered_ = filtered;
  latLong_ = latLong;
  if (!filtered) {
    cubeTexture_ = createCube();
    if (!cubeTexture_) {
      gvLog(GVLOG_ERROR, "failed to create cubemap texture");
      return false;
    }
    if (latLong && !(latLongTexture_ = createLatLongTarget())) {
      gvLog(GVLOG_ERROR, "failed to create cubemap latlong texture");
      return false;
    }
  } else if (!latLong) {
    cubeTexture_ = services_.Textures->createTextureCubeManualMipMap(edge, format, textureName(number_, "tex").c_str());
    if (!cubeTexture_) {
      gvLog(GVLOG_ERROR, "failed to create cubemap texture");
      return false;
    }
  } else {
    latLongTexture_ =
        services_.Textures->createTexture2dManualMipMap(latLongSize_, format, textureName(number_, "tex").c_str());
    if (!latLongTexture_) {
      gvLog(GVLOG_ERROR, "failed to create cubemap latlong texture");
      return false;
    }
  }
  // The shared scratch target exists before the first render.
  scratchTarget();
  return true;
}

bool CGvCubeMap::render(IGvRenderer* renderer, const irr::core::vector3df& position, bool standalone) {
  if (!cubeTexture_ && !latLongTexture_) return false;
  position_ = position;
  const bool done = filtered_ ? renderFiltered(renderer, standalone) : renderRaw(renderer, standalone);
  if (done) rendered_ = true;
  return done;
}

bool CGvCubeMap::renderRaw(IGvRenderer* renderer, bool standalone) {
  ITexture* face = scratchTarget();
  if (standalone && !services_.DriverExt->beginScene()) return false;
  services_.Render->renderCubeMap(cubeTexture_, face, position_, renderer);
  if (latLong_) services_.Render->copyCubeMapToLatLong(latLongTexture_, cubeTexture_);
  return !standalone || services_.DriverExt->endScene();
}

bool CGvCubeMap::renderFiltered(IGvRenderer* renderer, bool standalone) {
  if (!standalone) {
    gvLog(GVLOG_ERROR, "CGvCubeMap::render can only render filtered cubemap when renderStandalone=true");
    return false;
  }
  ITexture* face = scratchTarget();
  ITexture* cube = createCube();
  if (!cube) return false;
  bool ok = services_.DriverExt->beginScene();
  if (!ok) gvLog(GVLOG_ERROR, "CGvCubeMap::render: beginScene failed");
  ok = ok && services_.Render->renderCubeMap(cube, face, position_, renderer);
  if (ok && !services_.DriverExt->endScene()) {
    gvLog(GVLOG_ERROR, "CGvCubeMap::render: endScene failed");
    ok = false;
  }
  if (ok && latLong_) {
    ITexture* flat = createLatLongTarget();
    ok = flat && services_.Render->copyCubeMapToLatLong(flat, cube) &&
         services_.Render->renderReflectionMapFilteredLatLong(latLongTexture_, flat, true);
    if (flat) services_.Driver->removeTexture(flat);
  } else if (ok) {
    ok = services_.Render->renderReflectionMapFilteredCube(cubeTexture_, cube, true);
  }
  cube->drop();
  return ok;
}

void CGvCubeMap::clear() {
  if (filtered_) {
    if (cubeTexture_) services_.Textures->clearTexture(cubeTexture_);
    if (latLongTexture_) services_.Textures->clearTexture(latLongTexture_);
  } else {
    services_.Render->clearCubeMap(cubeTexture_);
    if (latLongTexture_) {
      services_.Driver->setRenderTarget(latLongTexture_, true, false, irr::video::SColor(0));
      services_.Driver->setRenderTarget(nullptr, false, false);
    }
  }
  rendered_ = false;
}

IGvCubeMap* gvCreateCubeMap(const SGvCubeMapServices& services, irr::u32 edge, irr::video::ECOLOR_FORMAT format,
                            bool filtered, bool latLong) {
  auto* map = new CGvCubeMap(services);
  if (map->init(edge, format, filtered, latLong)) return map;
  map->drop();
  return nullptr;
}

}  // namespace gv
