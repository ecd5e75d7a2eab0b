#include "entities/lights.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"

namespace gv {
namespace {

using irr::scene::ILightSceneNode;

// Range of a new light: far enough that nothing is out of reach.
constexpr f32 kNewLightRange = 10000000.f;
// What Irrlicht makes the node with; its attenuation follows from this radius and stays.
constexpr f32 kNodeCreationRadius = 100.f;

// The table's payload. The node belongs to the scene manager; the cell holds no reference.
struct SGvLightCell {
  ILightSceneNode* node = nullptr;
};

IdTable& lightTable() { return *gvEngine().tables[EGV_LIGHTS]; }

ILightSceneNode* existing(std::int32_t id) {
  auto* cell = lightTable().getAs<SGvLightCell>(id);
  if (!cell) gvLogErrorId(1, "Light ID %d does not exist. %s", id, idTableLastError());
  return cell ? cell->node : nullptr;
}

SGvLightExtData* existingData(std::int32_t id) {
  ILightSceneNode* node = existing(id);
  return node ? &gvManager()->getSceneManager()->getLightNodeExt(node)->getData() : nullptr;
}

void toFloats(std::uint32_t colour, f32 out[4]) {
  const irr::video::SColorf c{irr::video::SColor(colour)};
  out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
}

// Diffuse = base colour × intensity, opaque.
void applyIntensity(ILightSceneNode* node, const SGvLightExtData& data) {
  const f32 i = data.Intensity;
  node->getLightData().DiffuseColor = irr::video::SColorf(data.Color[0] * i, data.Color[1] * i, data.Color[2] * i, 1.f);
}

}  // namespace

int makeLight(std::int32_t id) {
  auto* cell = new SGvLightCell;
  if (lightTable().add(id, cell) != 0) {
    gvLogErrorId(1, "invalid Light ID %d : %s", id, idTableLastError());
    delete cell;
    return -1;
  }
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  cell->node = scene->addLightSceneNode(scene->getRootSceneNode(), irr::core::vector3df(0, 0, 0),
                                        irr::video::SColorf(1, 1, 1, 1), kNodeCreationRadius, -1);
  if (!cell->node) {
    gvLogErrorId(-1, "failed to create light");
    lightTable().remove(id);
    delete cell;
    return -1;
  }
  gvManager()->getSceneManager()->getLightNodeExt(cell->node);
  cell->node->getLightData().Radius = kNewLightRange;
  return 0;
}

bool lightExists(std::int32_t id) { return lightTable().get(id) != nullptr; }

int deleteLight(std::int32_t id) {
  auto* cell = lightTable().getAs<SGvLightCell>(id);
  if (!cell) return -1;
  cell->node->remove();
  lightTable().remove(id);
  delete cell;
  return 0;
}

ILightSceneNode* findLight(std::int32_t id) {
  auto* cell = lightTable().getAs<SGvLightCell>(id);
  return cell ? cell->node : nullptr;
}

SGvLightExtData* findLightData(std::int32_t id) {
  ILightSceneNode* node = findLight(id);
  IGvLightSceneNodeExt* extension = node ? gvFindLightNodeExt(node) : nullptr;
  return extension ? &extension->getData() : nullptr;
}

int setDirectionalLight(std::int32_t id, f32 x, f32 y, f32 z) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setLightType(irr::video::ELT_DIRECTIONAL);
  node->setRotation({x, y, z});
  return 0;
}

int setPointLight(std::int32_t id, f32 x, f32 y, f32 z) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setLightType(irr::video::ELT_POINT);
  node->setPosition({x, y, z});
  return 0;
}

int setSpotLight(std::int32_t id, f32 innerDegrees, f32 outerDegrees) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setLightType(irr::video::ELT_SPOT);
  node->getLightData().InnerCone = innerDegrees;
  node->getLightData().OuterCone = outerDegrees;
  return 0;
}

int setLightRange(std::int32_t id, f32 range) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->getLightData().Radius = range;
  return 0;
}

int colorLight(std::int32_t id, std::uint32_t colour) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  toFloats(colour, data->Color);
  data->Intensity = 1.f;
  findLight(id)->getLightData().DiffuseColor =
      irr::video::SColorf(data->Color[0], data->Color[1], data->Color[2], data->Color[3]);
  return 0;
}

int setLightRawColor(std::int32_t id, f32 r, f32 g, f32 b) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->Color[0] = r, data->Color[1] = g, data->Color[2] = b, data->Color[3] = 1.f;
  applyIntensity(findLight(id), *data);
  return 0;
}

int setLightIntensity(std::int32_t id, f32 intensity) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->Intensity = intensity;
  applyIntensity(findLight(id), *data);
  return 0;
}

int setLightVisible(std::int32_t id, bool visible) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setVisible(visible);
  return 0;
}

int lightVisible(std::int32_t id, bool& visible) {
  ILightSceneNode* node = existing(id);
  visible = node && node->isVisible();
  return node ? 0 : -1;
}

int positionLight(std::int32_t id, f32 x, f32 y, f32 z) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setPosition({x, y, z});
  return 0;
}

int rotateLight(std::int32_t id, f32 x, f32 y, f32 z) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->setRotation({x, y, z});
  return 0;
}

int setLightShadow(std::int32_t id, bool on) {
  ILightSceneNode* node = existing(id);
  if (!node) return -1;
  node->enableCastShadow(on);
  return 0;
}

int colorLightShadow(std::int32_t id, std::uint32_t colour) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  toFloats(colour, data->ShadowColor);
  return 0;
}

int setShadowMapSize(std::int32_t id, s32 size) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->ShadowMapSize = size;
  return 0;
}

int setShadowMapFuzz(std::int32_t id, f32 fuzz) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->ShadowFuzz = fuzz;
  return 0;
}

int setLightProjectionImage(std::int32_t id, const char* file) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  if (!file || !*file) {
    data->ProjectionImage = nullptr;
    return 0;
  }
  irr::video::IVideoDriver* driver = gvEngine().driver;
  const bool mipMaps = driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  irr::video::ITexture* image = driver->getTexture(file);
  driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
  if (!image) {
    gvLogErrorId(2, "Light ID %d failed to load projection image %s", id, file);
    return -1;
  }
  data->ProjectionImage = image;
  return 0;
}

int setLightVolumetric(std::int32_t id, bool on) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->VolumetricOn = on ? 1 : 0;
  return 0;
}

int setLightVolumetricPower(std::int32_t id, f32 power) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->VolumetricPower = power;
  return 0;
}

int setLightVolumetricColor(std::int32_t id, bool on, f32 r, f32 g, f32 b) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->VolumetricColorOn = on ? 1 : 0;
  data->VolumetricColor[0] = r, data->VolumetricColor[1] = g, data->VolumetricColor[2] = b;
  data->VolumetricColor[3] = 1.f;
  return 0;
}

int setLightVolumetricConeBase(std::int32_t id, f32 coneBase) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->VolumetricConeBase = coneBase;
  return 0;
}

int setLightIntensityClamp(std::int32_t id, bool on, f32 clamp) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->IntensityClampOn = on ? 1 : 0;
  data->IntensityClamp = clamp;
  return 0;
}

int setLightVolumetricQuality(std::int32_t id, s32 quality) {
  SGvLightExtData* data = existingData(id);
  if (!data) return -1;
  data->VolumetricQuality = quality;
  return 0;
}

int createLightTable() { return 0; }

void destroyLightTable() {
  IdTable* table = gvEngine().tables[EGV_LIGHTS].get();
  if (!table) return;
  for (std::int32_t id = 0; id <= table->highestId(); ++id) {
    auto* cell = table->getAs<SGvLightCell>(id);
    if (!cell) continue;
    table->remove(id);
    delete cell;
  }
}

}  // namespace gv
