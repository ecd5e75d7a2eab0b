#include "renderer/light_renderers.h"

#include <algorithm>
#include <cmath>

#include "core/log.h"
#include "effects/runtime/effect.h"

namespace gv {

using irr::core::matrix4;
using irr::core::vector3df;
using irr::scene::ILightSceneNode;
using irr::scene::ISceneNode;
using irr::video::ITexture;
using irr::video::SLight;

namespace {

// Light volumes are drawn a little larger than the light's reach so that their flat facets
// never cut into the lit region.
constexpr f32 kVolumeMargin = 1.15f;
constexpr f32 kConeWidening = 1.1f;
// A point light seen whole is drawn over a flat polygon around its reach: fewer and larger
// triangles than a sphere mesh, reaching only a sliver (against rounding) beyond the light.
constexpr u32 kDiscSides = 8;
constexpr f32 kReachMargin = 1.01f;
constexpr f32 kNearMargin = 1.01f;
constexpr f32 kLargestConeDegrees = 89.f;
constexpr f32 kSmallestRadius = 1e-3f;
constexpr f32 kShadowEpsilonScale = 0.00001f;
constexpr f32 kVolumetricRadiusCap = 1000.f;
constexpr f32 kNoIntensityClamp = 1000000.f;

const char* const kShadowFilters[7] = {"USE_SH0", "USE_SH1", "USE_SH2", "USE_SH4", "USE_SH8", "USE_SH16", "USE_SH32"};
const char* const kQualities[4] = {"QUALITY_1", "QUALITY_2", "QUALITY_3", "QUALITY_4"};

bool isBlack(const irr::video::SColorf& colour) { return colour.r == 0 && colour.g == 0 && colour.b == 0; }

const SGvLightExtData& lightData(ISceneNode* node) {
  static const SGvLightExtData kDefaults;
  const IGvLightSceneNodeExt* ext = gvFindLightNodeExt(node);
  return ext ? ext->getData() : kDefaults;
}

bool usedByVolumetric(const SGvShadowMapEntry& entry) {
  return entry.User && lightData(entry.User).VolumetricOn != 0;
}

f32 radiusOf(const SLight& light) { return std::max(light.Radius, kSmallestRadius); }

// The cone volume of a spot light: length along the light and base radius.
void coneOf(const SLight& light, f32 radius, f32& length, f32& base) {
  length = radius * kVolumeMargin;
  const f32 degrees = std::min(light.OuterCone * kConeWidening, kLargestConeDegrees);
  base = std::tan(std::max(degrees, 0.f) * irr::core::DEGTORAD) * length;
}

// Translation to the light, its rotation (+Z along the light) and the cone's scale.
matrix4 coneWorld(const SLight& light, f32 length, f32 base) {
  matrix4 translation, rotation, scale;
  translation.setTranslation(light.Position);
  rotation.setRotationDegrees(light.Direction.getHorizontalAngle());
  scale.setScale(vector3df(std::max(base, kSmallestRadius), std::max(base, kSmallestRadius), length));
  return translation * rotation * scale;
}

matrix4 sphereWorld(const vector3df& centre, f32 radius) {
  matrix4 world;
  world.setScale(vector3df(radius));
  world.setTranslation(centre);
  return world;
}

// Corner k of the unit disc: a regular polygon whose sides touch the unit circle.
vector3df discCorner(u32 k) {
  const f32 angle = 2.f * irr::core::PI * (static_cast<f32>(k) + 0.5f) / kDiscSides;
  const f32 reach = 1.f / std::cos(irr::core::PI / kDiscSides);
  return vector3df(std::cos(angle) * reach, std::sin(angle) * reach, 0);
}

void setEffect(IGvEffect*& slot, IGvEffect* effect) {
  if (effect) effect->grab();
  if (slot) slot->drop();
  slot = effect;
}

IGvEffect* loadEffect(IGvEffectManager* effects, const char* file, std::initializer_list<const char*> macroNames) {
  std::vector<CGvMacro> macros;
  for (const char* name : macroNames) macros.push_back({name, ""});
  macros.push_back({nullptr, nullptr});
  return effects->createEffect(file, -1, macros.data(), nullptr);
}

}  // namespace

s32 gvShadowFilterVariant(f32 fuzz) {
  const f32 limits[6] = {1, 2, 4, 8, 16, 32};
  for (s32 i = 0; i < 6; ++i)
    if (fuzz < limits[i]) return i + 1;
  return 7;
}

s32 gvLightEffectSlot(s32 lightType, bool shadowed, f32 fuzz) {
  if (lightType < irr::video::ELT_POINT || lightType > irr::video::ELT_DIRECTIONAL) return -1;
  // Table order: directional, point, spot.
  const s32 kind = lightType == irr::video::ELT_DIRECTIONAL ? 0 : lightType == irr::video::ELT_POINT ? 1 : 2;
  const bool withShadow = shadowed && lightType == irr::video::ELT_SPOT;
  return kind * 8 + (withShadow ? gvShadowFilterVariant(fuzz) : 0);
}

s32 gvChooseShadowMap(const std::vector<SGvShadowMapEntry>& maps, s32 size) {
  const s32 count = static_cast<s32>(maps.size());
  for (bool skipVolumetric : {true, false}) {
    for (s32 i = 0; i < count; ++i) {
      if (skipVolumetric && usedByVolumetric(maps[i])) continue;
      const ITexture* map = maps[i].Target;
      const bool fits = i == count - 1 || (map && static_cast<s32>(map->getSize().Height) == size) ||
                        (maps[i + 1].Target && static_cast<s32>(maps[i + 1].Target->getSize().Width) > size);
      if (fits) return i;
    }
  }
  return -1;
}

s32 gvVolumetricSpotVariant(bool shadowMap, bool projectionImage, s32 quality) {
  if (!shadowMap && !projectionImage) return -1;
  const s32 q = std::clamp(quality - 1, 0, 3);
  const s32 k = shadowMap && projectionImage ? 2 : shadowMap ? 1 : 0;
  return 3 * q + k;
}

bool gvPointLightDisc(const vector3df& eye, const vector3df& centre, f32 reach, const matrix4& view, f32 near,
                      matrix4& world) {
  vector3df axis = centre - eye;
  const f32 distance = axis.getLength();
  if (!(distance > reach)) return false;
  axis /= distance;
  // The disc lies where the sphere is nearest to the eye, across the cone of rays that touch
  // the sphere (the sine of its half angle is reach / distance).
  const f32 front = distance - reach;
  const f32 radius = front * reach / std::sqrt(distance * distance - reach * reach);
  // Turned with the camera, so that the disc's sides run along the screen's rows and columns
  // when it faces the camera squarely.
  const vector3df cameraUp(view[1], view[5], view[9]), cameraRight(view[0], view[4], view[8]);
  const vector3df helper = std::abs(cameraUp.dotProduct(axis)) < 0.9f ? cameraUp : cameraRight;
  const vector3df side = helper.crossProduct(axis).normalize() * radius;
  const vector3df up = axis.crossProduct(side);
  const vector3df middle = eye + axis * front;
  world.makeIdentity();
  const vector3df rows[4] = {side, up, axis, middle};
  for (u32 row = 0; row < 4; ++row) {
    world[row * 4] = rows[row].X;
    world[row * 4 + 1] = rows[row].Y;
    world[row * 4 + 2] = rows[row].Z;
  }
  const matrix4 worldView = view * world;
  for (u32 k = 0; k < kDiscSides; ++k) {
    vector3df corner = discCorner(k);
    worldView.transformVect(corner);
    if (corner.Z < near * kNearMargin) return false;
  }
  return true;
}

SLight gvWorldLight(ILightSceneNode* node) {
  SLight light = node->getLightData();
  light.Position = node->getAbsolutePosition();
  vector3df direction(0, 0, 1);
  node->getAbsoluteTransformation().rotateVect(direction);
  light.Direction = direction.normalize();
  return light;
}

SGvLightCamera gvLightCamera(ILightSceneNode* node) {
  const SLight light = gvWorldLight(node);
  SGvLightCamera camera;
  if (light.Type == irr::video::ELT_SPOT && light.Radius < camera.Far) camera.Far = radiusOf(light);
  vector3df eye = light.Position;
  const vector3df target = eye + light.Direction;
  if (light.Type == irr::video::ELT_DIRECTIONAL) {
    eye -= light.Direction;
    camera.Projection.buildProjectionMatrixOrthoLH(30.f, 30.f, camera.Near, camera.Far);
  } else {
    const f32 fov = std::clamp(2.f * light.OuterCone, 1.f, 2.f * kLargestConeDegrees) * irr::core::DEGTORAD;
    camera.Projection.buildProjectionMatrixPerspectiveFovLH(fov, 1.f, camera.Near, camera.Far);
  }
  // Looking straight up or down, the usual up vector would be parallel to the view.
  const vector3df away = eye - target;
  const vector3df up = std::abs(away.X) + std::abs(away.Z) < 1e-6f ? vector3df(0, 0, 1) : vector3df(0, 1, 0);
  camera.View.buildCameraLookAtMatrixLH(eye, target, up);
  if (light.Type == irr::video::ELT_DIRECTIONAL) camera.Far = 1.f;
  return camera;
}

bool CGvLightShadowMatrices::getShadowMatrices(ILightSceneNode* light, irr::core::matrix4& view,
                                               irr::core::matrix4& projection) const {
  if (!light) return false;
  const SGvLightCamera camera = gvLightCamera(light);
  view = camera.View;
  projection = camera.Projection;
  return true;
}

// ---------------------------------------------------------------------------------------------

CGvLightVolumes::~CGvLightVolumes() {
  if (sphere_) sphere_->drop();
  if (cone_) cone_->drop();
}

bool CGvLightVolumes::create(irr::scene::ISceneManager* scene, const char*& failed) {
  const irr::scene::IGeometryCreator* geometry = scene->getGeometryCreator();
  if (!sphere_) sphere_ = geometry->createSphereMesh(1.f, 8, 8);
  if (!sphere_) {
    failed = "LightSphereMesh";
    return false;
  }
  if (!cone_) {
    cone_ = geometry->createConeMesh(1.f, 1.f, 4);
    if (cone_) {
      // Irrlicht's cone stands on its base along +Y: turned to open along +Z from its apex.
      matrix4 turn;
      turn.setRotationDegrees(vector3df(-90.f, 0, 0));
      turn.setTranslation(vector3df(0, 0, 1));
      scene->getMeshManipulator()->transform(cone_, turn);
    }
  }
  if (!cone_) {
    failed = "LightConeMesh";
    return false;
  }
  if (disc_.getVertexCount() == 0) {
    for (u32 k = 0; k < kDiscSides; ++k) {
      irr::video::S3DVertex vertex;
      vertex.Pos = discCorner(k);
      vertex.Normal.set(0, 0, -1);
      vertex.Color.set(0xFFFFFFFF);
      disc_.Vertices.push_back(vertex);
    }
    // Four corners cut off a square, which two triangles fill: shorter inner edges than a fan.
    const irr::u16 kTriangles[6][3] = {{0, 1, 2}, {2, 3, 4}, {4, 5, 6}, {6, 7, 0}, {0, 2, 4}, {4, 6, 0}};
    for (const auto& triangle : kTriangles)
      for (irr::u16 corner : triangle) disc_.Indices.push_back(corner);
    disc_.recalculateBoundingBox();
  }
  return true;
}

void CGvLightVolumes::draw(irr::video::IVideoDriver* driver, IGvEffect* effect, EShape shape, const matrix4& world,
                           const matrix4& viewProjection, irr::video::E_COMPARISON_FUNC depth, bool cullFront) {
  effect->setMatrixByName("WorldViewProjection",
                          shape == EShape::Screen ? irr::core::IdentityMatrix : viewProjection * world);
  irr::video::SMaterial material;
  engine::SGvMaterialLayers layers;
  if (!effect->copyPassMaterial(0, 0, material, true, &layers)) return;
  material.ZBuffer = depth;
  material.ZWriteEnable = false;
  // The disc is drawn from whichever side it turns to the camera.
  material.BackfaceCulling = !cullFront && shape != EShape::Disc;
  material.FrontfaceCulling = cullFront;
  material.Lighting = false;
  // The driver turns blending off for a material without a blend operation whenever it resets
  // the basic states, as when the next light is of another kind: without it each light would
  // replace the ones before instead of adding to them.
  material.BlendOperation = irr::video::EBO_ADD;
  SGvMaterialExtension header;
  header.Effect = effect;
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&header, &layers);
  if (shape == EShape::Screen) {
    quad_.getMaterial() = material;
    quad_.render(driver);
  } else {
    driver->setMaterial(material);
    driver->setTransform(irr::video::ETS_WORLD, world);
    driver->drawMeshBuffer(meshBuffer(shape));
  }
  gvUnregisterMaterialExtension(&header);
}

const irr::scene::IMeshBuffer* CGvLightVolumes::meshBuffer(EShape shape) const {
  return shape == EShape::Disc ? &disc_ : (shape == EShape::Sphere ? sphere_ : cone_)->getMeshBuffer(0);
}

void CGvLightVolumes::drawWireframe(irr::video::IVideoDriver* driver, EShape shape, const matrix4& world) {
  if (shape == EShape::Screen) return;
  irr::video::SMaterial material;
  material.Wireframe = true;
  material.Lighting = false;
  material.ZWriteEnable = false;
  material.BackfaceCulling = shape != EShape::Disc;
  driver->setMaterial(material);
  driver->setTransform(irr::video::ETS_WORLD, world);
  driver->drawMeshBuffer(meshBuffer(shape));
}

// ---------------------------------------------------------------------------------------------

CGvRenderLightBuffer::CGvRenderLightBuffer(irr::IrrlichtDevice* device, const SGvRendererSettings* settings)
    : device_(device), driver_(device->getVideoDriver()), settings_(settings) {}

CGvRenderLightBuffer::~CGvRenderLightBuffer() { dropEffects(); }

void CGvRenderLightBuffer::dropEffects() {
  for (IGvEffect*& effect : effects_) setEffect(effect, nullptr);
}

bool CGvRenderLightBuffer::init(IGvEffectManager* effects, const char* lightPassFile) {
  const char* failed = nullptr;
  if (!volumes_.create(device_->getSceneManager(), failed)) {
    gvLog(GVLOG_ERROR, "CGvRenderLightBuffer: failed to create %s", failed);
    return false;
  }
  struct SSlot {
    u32 Slot;
    const char* Kind;
    const char* Filter;
  };
  std::vector<SSlot> slots = {{0, "USE_DISTANT", nullptr}, {8, "USE_POINT", nullptr}, {16, "USE_SPOTLIGHT", nullptr}};
  for (u32 i = 0; i < 7; ++i) slots.push_back({17 + i, "USE_SPOTLIGHT", kShadowFilters[i]});
  for (const SSlot& slot : slots) {
    IGvEffect* effect = slot.Filter ? loadEffect(effects, lightPassFile, {slot.Kind, "USE_SHADOW", slot.Filter})
                                    : loadEffect(effects, lightPassFile, {slot.Kind});
    if (!effect) {
      gvLog(GVLOG_ERROR, "CGvRenderLightBuffer: failed to load %s", lightPassFile);
      dropEffects();
      return false;
    }
    effects_[slot.Slot] = effect;
  }
  return true;
}

void CGvRenderLightBuffer::beginFrame(irr::scene::ICameraSceneNode* camera) {
  view_ = driver_->getTransform(irr::video::ETS_VIEW);
  view_.getInverse(inverseView_);
  viewProjection_ = driver_->getTransform(irr::video::ETS_PROJECTION) * view_;
  cameraPosition_ = camera ? camera->getAbsolutePosition() : inverseView_.getTranslation();
  cameraNear_ = camera ? camera->getNearValue() : 0.1f;
  targetSet_ = false;
}

void CGvRenderLightBuffer::setShadowParameters(IGvEffect* effect, const SGvLightExtData& data, ITexture* shadowMap,
                                               const matrix4& shadowViewProjection, f32 shadowFar) {
  effect->setMatrixByName("ShadowWorldViewProj", shadowViewProjection * inverseView_);
  effect->setFloatByName("ShadowMaxD", shadowFar);
  const f32 shadowColour[3] = {data.ShadowColor[0] * data.Intensity, data.ShadowColor[1] * data.Intensity,
                               data.ShadowColor[2] * data.Intensity};
  effect->setFloatsByName("ShadowColor", shadowColour, 3);
  const f32 size[2] = {static_cast<f32>(shadowMap->getSize().Width), static_cast<f32>(shadowMap->getSize().Height)};
  effect->setFloatsByName("ShadowMapSize", size, 2);
  if (!effect->setTextureByName("ShadowMap", shadowMap, false))
    gvLog(GVLOG_ERROR, "CGvRenderLightBuffer: no shader texture parameter ShadowMap");
  const f32 epsilon = settings_ && settings_->ShadowsOn ? settings_->ShadowEpsilon : data.ShadowEpsilon;
  effect->setFloatByName("ShadowEpsilon", epsilon * kShadowEpsilonScale);
}

void CGvRenderLightBuffer::renderLight(ITexture* target, ILightSceneNode* node, ITexture* shadowMap,
                                       const matrix4& shadowViewProjection, f32, f32 shadowFar) {
  const SLight light = gvWorldLight(node);
  if (isBlack(light.DiffuseColor)) return;
  const bool shadowed = shadowMap && light.Type == irr::video::ELT_SPOT;
  const SGvLightExtData& data = lightData(node);
  const s32 slot = gvLightEffectSlot(light.Type, shadowed, data.ShadowFuzz);
  if (slot < 0) {
    gvLog(GVLOG_ERROR, "CGvRenderLightBuffer: wrong light type");
    return;
  }
  IGvEffect* effect = effects_[slot];
  if (!effect) return;

  const f32 radius = radiusOf(light);
  const f32 distance = cameraPosition_.getDistanceFrom(light.Position) - cameraNear_;
  CGvLightVolumes::EShape shape = CGvLightVolumes::EShape::Screen;
  matrix4 world;
  vector3df direction = light.Direction;
  view_.rotateVect(direction);
  direction.normalize();
  if (light.Type == irr::video::ELT_DIRECTIONAL) {
    effect->setFloatsByName("LightDirection", &direction.X, 3);
    ++statistics_.Directional;
  } else {
    vector3df position = light.Position;
    view_.transformVect(position);
    effect->setFloatsByName("LightPosition", &position.X, 3);
    effect->setFloatByName("InvLightRadiusSqr", 1.f / (radius * radius));
    if (light.Type == irr::video::ELT_SPOT) {
      effect->setFloatsByName("LightDirection", &direction.X, 3);
      const f32 angles[2] = {std::cos(light.InnerCone * irr::core::DEGTORAD),
                             std::cos(light.OuterCone * irr::core::DEGTORAD)};
      effect->setFloatsByName("SpotlightAngles", angles, 2);
      f32 length = 0, base = 0;
      coneOf(light, radius, length, base);
      if (std::sqrt(base * base + length * length) < distance) {
        shape = CGvLightVolumes::EShape::Cone;
        world = coneWorld(light, length, base);
      }
      ++statistics_.Spot;
    } else {
      if (radius * kVolumeMargin < distance) {
        shape = CGvLightVolumes::EShape::Disc;
        if (!gvPointLightDisc(cameraPosition_, light.Position, radius * kReachMargin, view_, cameraNear_, world)) {
          shape = CGvLightVolumes::EShape::Sphere;
          world = sphereWorld(light.Position, radius * kVolumeMargin);
        }
      }
      ++statistics_.Point;
    }
  }
  const f32 colour[3] = {light.DiffuseColor.r, light.DiffuseColor.g, light.DiffuseColor.b};
  effect->setFloatsByName("LightColor", colour, 3);
  if (shadowed) {
    setShadowParameters(effect, data, shadowMap, shadowViewProjection, shadowFar);
    ++statistics_.Shadowed;
  }
  if (!targetSet_ || target != target_) {
    driver_->setRenderTarget(target, false, false);
    target_ = target;
    targetSet_ = true;
  }
  if (shape == CGvLightVolumes::EShape::Screen) ++statistics_.FullScreen;
  volumes_.draw(driver_, effect, shape, world, viewProjection_,
                shape == CGvLightVolumes::EShape::Screen ? irr::video::ECFN_ALWAYS : irr::video::ECFN_LESSEQUAL,
                false);
  if (debug_) volumes_.drawWireframe(driver_, shape, world);
}

// ---------------------------------------------------------------------------------------------

CGvRenderLightShadowMap::CGvRenderLightShadowMap(irr::IrrlichtDevice* device, IGvRenderServices* services)
    : device_(device), driver_(device->getVideoDriver()), services_(services) {}

CGvRenderLightShadowMap::~CGvRenderLightShadowMap() { setEffect(nullptr); }

bool CGvRenderLightShadowMap::init(IGvEffectManager* effects, const char* shadowDepthFile) {
  IGvEffect* effect = effects->createEffect(shadowDepthFile, -1, nullptr, nullptr);
  if (!effect) {
    gvLog(GVLOG_ERROR, "CGvRenderLightShadowMap failed to load %s", shadowDepthFile);
    return false;
  }
  setEffect(effect);
  effect->drop();
  return true;
}

void CGvRenderLightShadowMap::setEffect(IGvEffect* effect) { gv::setEffect(effect_, effect); }

bool CGvRenderLightShadowMap::render(ITexture* map, ILightSceneNode* light, const std::vector<ISceneNode*>& casters,
                                     matrix4& outViewProjection, f32& outNear, f32& outFar) {
  if (!map || !light || !effect_) return false;
  const SGvLightCamera camera = gvLightCamera(light);
  irr::scene::SViewFrustum frustum;
  frustum.setFrom(camera.Projection * camera.View);
  frustum.cameraPosition = gvWorldLight(light).Position;
  frustum.recalculateBoundingBox();
  const irr::core::aabbox3df seen = frustum.getBoundingBox();
  bool any = false;
  for (ISceneNode* caster : casters) {
    const IGvSceneNodeExt* ext = gvFindNodeExt(caster);
    if (ext && ext->getCastShadow() && seen.intersectsWithBox(caster->getTransformedBoundingBox())) any = true;
  }
  if (!any) return false;

  const matrix4 savedView = driver_->getTransform(irr::video::ETS_VIEW);
  const matrix4 savedProjection = driver_->getTransform(irr::video::ETS_PROJECTION);
  const irr::video::SOverrideMaterial savedOverride = driver_->getOverrideMaterial();
  driver_->setTransform(irr::video::ETS_VIEW, camera.View);
  driver_->setTransform(irr::video::ETS_PROJECTION, camera.Projection);
  irr::video::SOverrideMaterial depthOnly;
  depthOnly.Material.Lighting = false;
  depthOnly.Material.ZBuffer = irr::video::ECFN_LESSEQUAL;
  depthOnly.Material.ZWriteEnable = true;
  depthOnly.EnableFlags = irr::video::EMF_LIGHTING | irr::video::EMF_ZBUFFER | irr::video::EMF_ZWRITE_ENABLE;
  depthOnly.EnablePasses = irr::scene::ESNRP_SOLID;
  driver_->setRenderTarget(map, true, true, irr::video::SColor(0xFFFFFFFF));
  effect_->setFloatByName("ShadowMaxD", camera.Far);
  std::vector<ISceneNode*> one(1);
  for (ISceneNode* caster : casters) {
    IGvSceneNodeExt* ext = gvFindNodeExt(caster);
    if (!ext || !ext->getCastShadow()) continue;
    ext->saveMaterialEffects(saved_);
    for (u32 i = 0; i < ext->getMaterialCount(); ++i) {
      const s32 own = ext->getMaterialTechniqueForLookup(i, 1);
      if (own >= 0)
        ext->setMaterialTechnique(i, own);
      else
        ext->setMaterialEffect(i, effect_, 0, 0);
    }
    one[0] = caster;
    u32 drawn = 0;
    services_->renderNodeList(one, irr::scene::ESNRP_SOLID, nullptr, &depthOnly, 0, 0, 1, drawn);
    ext->restoreMaterialEffects(saved_);
    gvReleaseSavedEffects(saved_);
  }
  driver_->getOverrideMaterial() = savedOverride;
  driver_->setTransform(irr::video::ETS_VIEW, savedView);
  driver_->setTransform(irr::video::ETS_PROJECTION, savedProjection);
  outViewProjection = camera.Projection * camera.View;
  outNear = camera.Near;
  outFar = camera.Far;
  return true;
}

// ---------------------------------------------------------------------------------------------

CGvRenderLightPass::CGvRenderLightPass(irr::IrrlichtDevice* device, IGvRenderServices* services)
    : device_(device), services_(services) {}

bool CGvRenderLightPass::init(CGvRenderLightBuffer* lightBuffer, CGvRenderLightShadowMap* shadowMaps) {
  lightBuffer_ = lightBuffer;
  shadowMaps_ = shadowMaps;
  return lightBuffer_ && shadowMaps_;
}

bool CGvRenderLightPass::render(ITexture* target, const std::vector<ISceneNode*>& lights,
                                const std::vector<ISceneNode*>& casters, std::vector<SGvShadowMapEntry>& shadowMaps) {
  if (!lightBuffer_) return false;
  irr::video::IVideoDriver* driver = device_->getVideoDriver();
  if (!driver->setRenderTarget(target, true, false, irr::video::SColor(0)) && target) return false;
  lightBuffer_->beginFrame(device_->getSceneManager()->getActiveCamera());
  lightBuffer_->statistics() = {};
  for (ISceneNode* node : lights)
    if (node && node->getType() == irr::scene::ESNT_LIGHT) {
      auto* light = static_cast<ILightSceneNode*>(node);
      renderOne(light, casters, shadowMaps);
      lightBuffer_->renderLight(target, light, current_.Map, current_.ViewProjection, current_.Near, current_.Far);
    }
  return true;
}

void CGvRenderLightPass::renderOne(ILightSceneNode* light, const std::vector<ISceneNode*>& casters,
                                   std::vector<SGvShadowMapEntry>& shadowMaps) {
  current_ = SShadow();
  const SLight& data = light->getLightData();
  if (isBlack(data.DiffuseColor)) return;
  if (!data.CastShadows || data.Type != irr::video::ELT_SPOT || !shadowMaps_) return;
  const s32 chosen = gvChooseShadowMap(shadowMaps, lightData(light).ShadowMapSize);
  if (chosen < 0) return;
  SGvShadowMapEntry& entry = shadowMaps[static_cast<size_t>(chosen)];
  if (!shadowMaps_->render(entry.Target, light, casters, current_.ViewProjection, current_.Near, current_.Far)) {
    current_ = SShadow();
    return;
  }
  entry.User = light;
  current_.Map = entry.Target;
}

// ---------------------------------------------------------------------------------------------

CGvRenderLightVolumetric::CGvRenderLightVolumetric(irr::IrrlichtDevice* device, IGvRenderServices* services)
    : device_(device), driver_(device->getVideoDriver()), services_(services) {}

CGvRenderLightVolumetric::~CGvRenderLightVolumetric() { dropEffects(); }

void CGvRenderLightVolumetric::dropEffects() {
  setEffect(point_, nullptr);
  setEffect(spot_, nullptr);
  for (IGvEffect*& effect : spotVariants_) setEffect(effect, nullptr);
}

bool CGvRenderLightVolumetric::init(IGvEffectManager* effects, const char* spotFile, const char* pointFile) {
  const char* failed = nullptr;
  if (!volumes_.create(device_->getSceneManager(), failed)) {
    gvLog(GVLOG_ERROR, "CGvRenderLightVolumetric: failed to create %s", failed);
    return false;
  }
  point_ = loadEffect(effects, pointFile, {});
  if (!point_) {
    gvLog(GVLOG_ERROR, "CGvRenderLightVolumetric failed to load %s", pointFile);
    return false;
  }
  spot_ = loadEffect(effects, spotFile, {});
  if (!spot_) {
    gvLog(GVLOG_ERROR, "CGvRenderLightVolumetric failed to load %s (standard)", spotFile);
    dropEffects();
    return false;
  }
  for (u32 q = 0; q < 4; ++q) {
    spotVariants_[3 * q] = loadEffect(effects, spotFile, {kQualities[q], "USE_PROJIMAGE"});
    spotVariants_[3 * q + 1] = loadEffect(effects, spotFile, {kQualities[q], "USE_SHADOW"});
    spotVariants_[3 * q + 2] = loadEffect(effects, spotFile, {kQualities[q], "USE_SHADOW", "USE_PROJIMAGE"});
    const char* which = !spotVariants_[3 * q]       ? "proj img"
                        : !spotVariants_[3 * q + 1] ? "shadow"
                        : !spotVariants_[3 * q + 2] ? "shadow and proj img"
                                                    : nullptr;
    if (which) {
      gvLog(GVLOG_ERROR, "CGvRenderLightVolumetric failed to load %s (%s)", spotFile, which);
      dropEffects();
      return false;
    }
  }
  return true;
}

bool CGvRenderLightVolumetric::render(ITexture* target, const std::vector<ISceneNode*>& lights,
                                      const std::vector<SGvShadowMapEntry>& shadowMaps) {
  if (!point_) return false;
  if (!driver_->setRenderTarget(target, false, false) && target) return false;
  for (ISceneNode* node : lights)
    if (node && node->getType() == irr::scene::ESNT_LIGHT && lightData(node).VolumetricOn)
      renderOne(static_cast<ILightSceneNode*>(node), shadowMaps);
  return true;
}

void CGvRenderLightVolumetric::renderOne(ILightSceneNode* node, const std::vector<SGvShadowMapEntry>& shadowMaps) {
  const SLight light = gvWorldLight(node);
  if (isBlack(light.DiffuseColor)) return;
  const SGvLightExtData& data = lightData(node);
  if (light.Type == irr::video::ELT_POINT) {
    renderPoint(light, data);
  } else if (light.Type == irr::video::ELT_SPOT) {
    ITexture* map = nullptr;
    if (data.VolumetricQuality >= 1)
      for (const SGvShadowMapEntry& entry : shadowMaps)
        if (entry.User == node) map = entry.Target;
    renderSpot(node, light, data, map);
  }
}

void CGvRenderLightVolumetric::setCommon(IGvEffect* effect, const SLight& light, const SGvLightExtData& data,
                                         f32 radius) {
  effect->setFloatsByName("LightPosition", &light.Position.X, 3);
  f32 colour[3] = {light.DiffuseColor.r, light.DiffuseColor.g, light.DiffuseColor.b};
  if (data.VolumetricColorOn)
    for (u32 i = 0; i < 3; ++i) colour[i] *= data.VolumetricColor[i];
  effect->setFloatsByName("LightColor", colour, 3);
  effect->setFloatByName("LightRadius", radius);
  effect->setFloatByName("LightPower", data.VolumetricPower);
  effect->setFloatByName("IntensityClamp", data.IntensityClampOn ? data.IntensityClamp : kNoIntensityClamp);
}

void CGvRenderLightVolumetric::renderPoint(const SLight& light, const SGvLightExtData& data) {
  irr::scene::ICameraSceneNode* camera = device_->getSceneManager()->getActiveCamera();
  const f32 radius = std::min(radiusOf(light), kVolumetricRadiusCap);
  setCommon(point_, light, data, radius);
  const matrix4 viewProjection =
      driver_->getTransform(irr::video::ETS_PROJECTION) * driver_->getTransform(irr::video::ETS_VIEW);
  const bool sphere = camera && camera->getFarValue() > 2.f * radius;
  volumes_.draw(driver_, point_, sphere ? CGvLightVolumes::EShape::Sphere : CGvLightVolumes::EShape::Screen,
                sphereWorld(light.Position, radius * kVolumeMargin), viewProjection, irr::video::ECFN_ALWAYS, sphere);
}

void CGvRenderLightVolumetric::renderSpot(ILightSceneNode* node, const SLight& light, const SGvLightExtData& data,
                                          ITexture* shadowMap) {
  ITexture* image = data.VolumetricQuality >= 1 ? data.ProjectionImage : nullptr;
  IGvEffect* effect = spotEffect(gvVolumetricSpotVariant(shadowMap != nullptr, image != nullptr, data.VolumetricQuality));
  if (!effect) return;
  irr::scene::ICameraSceneNode* camera = device_->getSceneManager()->getActiveCamera();
  const f32 radius = std::min(radiusOf(light), kVolumetricRadiusCap);
  setCommon(effect, light, data, radius);
  const f32 tanTheta = std::tan(std::min(light.OuterCone, kLargestConeDegrees) * irr::core::DEGTORAD);
  effect->setFloatByName("LightTanThetaSqr", tanTheta * tanTheta);
  effect->setFloatByName("LightConeBase", data.VolumetricConeBase);
  effect->setFloatByName("SoftEdgeRatio",
                         light.OuterCone > 0 ? std::clamp((light.OuterCone - light.InnerCone) / light.OuterCone, 0.f, 1.f)
                                             : 0.f);
  f32 length = 0, base = 0;
  coneOf(light, radius, length, base);
  const matrix4 world = coneWorld(light, length, base);
  matrix4 inverse;
  world.getInverse(inverse);
  effect->setMatrixByName("invConeTransform", inverse);
  if (shadowMap || image) {
    const SGvLightCamera lightCamera = gvLightCamera(node);
    effect->setMatrixByName("LightWorldViewProj", lightCamera.Projection * lightCamera.View);
    effect->setFloatByName("ShadowMaxD", lightCamera.Far);
    if (shadowMap) effect->setTextureByName("ShadowMap", shadowMap, false);
    if (image) effect->setTextureByName("ProjectionImage", image, true);
  }
  const matrix4 viewProjection =
      driver_->getTransform(irr::video::ETS_PROJECTION) * driver_->getTransform(irr::video::ETS_VIEW);
  const f32 distance = camera ? camera->getAbsolutePosition().getDistanceFrom(light.Position) - camera->getNearValue() : 0;
  const bool cone = camera && camera->getFarValue() > 2.f * radius && std::sqrt(base * base + length * length) < distance;
  volumes_.draw(driver_, effect, cone ? CGvLightVolumes::EShape::Cone : CGvLightVolumes::EShape::Screen, world,
                viewProjection, irr::video::ECFN_ALWAYS, cone);
}

}  // namespace gv
