#include "entities/scenes.h"

#include "context/engine.h"
#include "core/config.h"
#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "entities/camera.h"
#include "entities/camera_effects.h"
#include "entities/effects.h"
#include "entities/lights.h"
#include "entities/objects.h"
#include "entities/scene_slot.h"
#include "renderer/renderer_manager.h"
#include "resources/files/files.h"
#include "scene/scene_desc.h"
#include "scenegraph/scene_manager_ext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <strings.h>
#include <vector>

namespace gvscene {

using irr::core::vector3df;

// Rotation channels give radians; the entity operations take degrees.
constexpr float kDegreesPerRadian = 57.2957763671875f;
constexpr float kUnlimitedRange = 10000000.0f;
constexpr float kParkedDepth = -1000000.0f;
constexpr std::size_t kMaxDirectory = 256;
constexpr float kNoInfluence = -10000000.0f;

SGvSceneSlot slots[kGvSceneSlots];
GvSceneLoadCallback loadCallback = nullptr;
void* loadCallbackData = nullptr;
bool objectReporting = false;

SGvSceneSlot* loadedSlot(std::int32_t scene) {
  if (scene < 0 || scene >= kGvSceneSlots || !slots[scene].inUse) return nullptr;
  return &slots[scene];
}

bool objectReportingOn() { return objectReporting; }

bool abandonedAt(int percent) { return loadCallback && loadCallback(percent, loadCallbackData) != 0; }

SGvSceneClock sceneClock(const SGvSceneSlot& slot, std::int32_t timeMs) {
  const SGvSceneDesc& desc = *slot.desc;
  const float fps = desc.framesPerSecond;
  const float frameStep = desc.frameStep > 0 ? static_cast<float>(desc.frameStep) : 1.0f;
  return {slot.frameStart + static_cast<float>(timeMs) * fps / 1000.0f,
          (static_cast<float>(timeMs) / 1000.0f) * fps / frameStep};
}

vector3df vectorAt(const GFNode* channel, float frame) {
  const GFVec3 v = GF_FP3_Lerp(channel, frame);
  return {v.x, v.y, v.z};
}
vector3df degreesAt(const GFRotationChannel& channel, float frame) {
  const GFVec3 v = channel.read(frame);
  return vector3df(v.x, v.y, v.z) * kDegreesPerRadian;
}

// NaN reads as 0.
std::uint32_t channelByte(float value) {
  const float scaled = value * 255.0f;
  return !(scaled > 0.0f) ? 0u : scaled >= 255.0f ? 255u : static_cast<std::uint32_t>(scaled);
}

// A float as an int32, saturating; NaN gives 0.
std::int32_t saturatedInt(double value) {
  if (!(value == value)) return 0;
  return static_cast<std::int32_t>(std::clamp(value, -2147483648.0, 2147483647.0));
}
std::uint32_t rgb(float r, float g, float b) { return channelByte(r) << 16 | channelByte(g) << 8 | channelByte(b); }
std::uint32_t rgb(const GFVec3& c) { return rgb(c.x, c.y, c.z); }

bool sameText(const char* a, const char* b) { return std::strcmp(a ? a : "", b ? b : "") == 0; }
bool sameTextNoCase(const char* a, const char* b) { return strcasecmp(a ? a : "", b ? b : "") == 0; }

// Files a scene names are looked for beside the scene (and in its data folders) first, then
// as the engine finds data files.
std::string sceneFileIn(const std::string& directory, const char* name) {
  if (!name || !*name) return std::string();
  if (name[0] == '/' || directory.empty()) return name;
  const std::string beside = directory + "/" + name;
  if (gv::fileExists(beside)) return beside;
  for (const char* folder : gv::config::kDataDirectories) {
    const std::string candidate = directory + "/" + folder + "/" + name;
    if (gv::fileExists(candidate)) return candidate;
  }
  return name;
}

std::string sceneFile(const SGvSceneSlot& slot, const char* name) { return sceneFileIn(slot.directory, name); }

// ---- effect parameter records ----

// With `withFiles` the effect and texture files are looked up; animation frames apply values
// only and skip the lookups.
gv::SGvEffectParameters effectRecord(const SGvSceneSlot& slot, const SGvEffectDesc& effect, float frame,
                                     bool withFiles) {
  gv::SGvEffectParameters record;
  record.file = withFiles ? sceneFile(slot, effect.filename) : std::string(effect.filename ? effect.filename : "");
  record.macros = effect.cflags ? effect.cflags : "";
  SGvEffectParamValues values;
  gvEvalEffectParams(effect, frame, values);
  record.parameters.resize(static_cast<std::size_t>(values.count));
  for (int p = 0; p < values.count; ++p) {
    const SGvParamValue& value = values.params[p];
    gv::SGvEffectParameterValue& out = record.parameters[static_cast<std::size_t>(p)];
    out.name = value.name ? value.name : "";
    std::copy(value.value, value.value + 3, out.floats);
    out.integer = value.integer;
    switch (value.kind) {
      case EGVPK_FLOAT3: out.kind = gv::EGVEPK_FLOAT3; break;
      case EGVPK_INTEGER: out.kind = gv::EGVEPK_INTEGER; break;
      case EGVPK_TEXT:
        out.kind = gv::EGVEPK_TEXTURE;
        out.findLoaded = effect.params[static_cast<std::size_t>(p)].imgReference != 0;
        out.textureFile = out.findLoaded || !withFiles ? (value.text ? value.text : "") : sceneFile(slot, value.text);
        out.sRGB = effect.params[static_cast<std::size_t>(p)].imgColorSpace != 0;
        break;
      default: out.kind = gv::EGVEPK_FLOAT; break;
    }
  }
  return record;
}

// ---- lights ----

void colourLight(std::int32_t n, const SGvLightDesc& light, float frame) {
  const float intensity = GF_FP_Lerp(light.intensity, frame);
  const GFVec3 c = GF_FP3_Lerp(light.rawColor, frame);
  gv::colorLight(n, rgb(intensity * c.x, intensity * c.y, intensity * c.z));
  gv::setLightRawColor(n, c.x, c.y, c.z);
  gv::setLightIntensity(n, intensity);
}

void setUpLight(const SGvSceneSlot& slot, std::int32_t n, const SGvLightDesc& light) {
  if (light.type == 0) {
    gv::setDirectionalLight(n, 0, 0, 1);
  } else if (light.type == 2) {
    const GFVec2 cone = GF_FP2_Lerp(light.coneAngles, 0);
    gv::setSpotLight(n, cone.x, cone.y);
  } else {
    gv::setPointLight(n, 0, 0, 1);
  }
  gv::setLightRange(n, light.falloff ? GF_FP_Lerp(light.range, 0) : kUnlimitedRange);
  colourLight(n, light, 0);
  gv::setLightShadow(n, light.shadowType == 2);
  if (light.shadowType) {
    gv::colorLightShadow(n, rgb(light.shadowColor));
    gv::setShadowMapSize(n, light.shadMapSize);
    gv::setShadowMapFuzz(n, light.shadMapFuzz);
  }
  gv::setLightProjectionImage(n, light.projImage ? sceneFile(slot, light.projImage).c_str() : nullptr);
  const bool volumetric = (light.flags & 0x20) != 0;
  gv::setLightVolumetric(n, volumetric);
  if (!volumetric) return;
  const GFNode* flags = light.volumetric.flags;
  const bool hasFlags = flags && flags->kind == GF_VALUE && flags->type == GF_I4;
  const bool colourOn = hasFlags && flags->count > 4 && flags->value().ints()[4] != 0;
  const GFVec3 colour = colourOn ? GF_FP3_Lerp(light.volumetric.color, 0) : GFVec3{1, 1, 1};
  gv::setLightVolumetricColor(n, colourOn, colour.x, colour.y, colour.z);
  if (hasFlags && flags->count > 1) gv::setLightVolumetricQuality(n, flags->value().ints()[1]);
}

std::int32_t lightNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstLight + static_cast<std::int32_t>(i);
}
bool hasLight(const SGvSceneSlot& slot, std::size_t i) {
  return i < slot.ownLights.size() && slot.ownLights[i] && gv::lightExists(lightNumber(slot, i));
}

void createLights(SGvSceneSlot& slot) {
  if (slot.overlay) return;
  const auto& lights = slot.desc->lights;
  slot.ownLights.assign(lights.size(), false);
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const std::int32_t n = lightNumber(slot, i);
    slot.ownLights[i] = gv::makeLight(n) == 0;
    if (slot.ownLights[i]) setUpLight(slot, n, lights[i]);
  }
}

void deleteLights(SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.ownLights.size(); ++i)
    if (slot.ownLights[i]) gv::deleteLight(lightNumber(slot, i));
  slot.ownLights.clear();
}

void animateLights(const SGvSceneSlot& slot, float frame) {
  if (slot.overlay) return;
  const auto& lights = slot.desc->lights;
  for (std::size_t i = 0; i < lights.size(); ++i) {
    const SGvLightDesc& light = lights[i];
    const std::int32_t n = lightNumber(slot, i);
    if (!hasLight(slot, i)) continue;
    const vector3df position = vectorAt(light.position, frame);
    const vector3df rotation = degreesAt(light.rotationKeys, frame);
    gv::positionLight(n, position.X, position.Y, position.Z);
    gv::rotateLight(n, rotation.X, rotation.Y, rotation.Z);
    colourLight(n, light, frame);
    if (light.type == 2 && light.coneAngles) {
      const GFVec2 cone = GF_FP2_Lerp(light.coneAngles, frame);
      gv::setSpotLight(n, (cone.x - cone.y) * kDegreesPerRadian, cone.x * kDegreesPerRadian);
    }
    if (light.falloff) gv::setLightRange(n, GF_FP_Lerp(light.range, frame));
    if (light.flags & 0x20) {
      gv::setLightVolumetricPower(n, GF_FP_Lerp(light.volumetric.density, frame));
      gv::setLightVolumetricConeBase(n, GF_FP_Lerp(light.volumetric.base, frame));
    }
  }
}

// ---- objects ----

std::int32_t objectNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstObject + static_cast<std::int32_t>(i);
}
bool hasObject(const SGvSceneSlot& slot, std::size_t i) {
  return i < slot.ownObjects.size() && slot.ownObjects[i] && gv::objectExists(objectNumber(slot, i));
}

// A loaded object of any scene made from the same mesh file, to share its mesh.
std::int32_t sharedMeshObject(const char* xfilename, std::int32_t n) {
  if (!xfilename || !*xfilename) return -1;
  for (const SGvSceneSlot& other : slots) {
    if (!other.inUse || !other.desc) continue;
    for (std::size_t i = 0; i < other.desc->objects.size(); ++i) {
      const std::int32_t candidate = objectNumber(other, i);
      if (candidate != n && sameTextNoCase(other.desc->objects[i].xfilename, xfilename) && hasObject(other, i))
        return candidate;
    }
  }
  return -1;
}

// The cube-map use an object starts with: the first valid one with a reflection box, else
// the first valid one.
const SGvCubeMapUseDesc* preferredCubeMapUse(const SGvObjectDesc& object) {
  const SGvCubeMapUseDesc* first = nullptr;
  for (const SGvCubeMapUseDesc& use : object.cubeMapUses) {
    if (use.cubeMap < 0) continue;
    if (use.aabbPosition && use.aabbScale) return &use;
    if (!first) first = &use;
  }
  return first;
}

void attachCubeMapUse(const SGvSceneSlot& slot, std::int32_t n, const SGvCubeMapUseDesc& use, float frame) {
  attachSceneCubeMap(n, slot.numbers.firstCubeMap + use.cubeMap);
  const bool box = use.aabbPosition && use.aabbScale;
  gv::setObjectCubeMapBoxEnabled(n, box);
  if (box) gv::setObjectCubeMapBox(n, vectorAt(use.aabbPosition, frame), vectorAt(use.aabbScale, frame));
}

void setUpObject(const SGvSceneSlot& slot, std::int32_t n, const SGvObjectDesc& object) {
  gv::setObjectCastShadow(n, (object.shadowOpts & 2) != 0);
  gv::setObjectSelectionMask(n, static_cast<irr::u32>(object.selectionMask));
  if (object.vertexTextureName && *object.vertexTextureName) {
    const std::int32_t flags =
        (slot.reloaded ? 1 : 0) | (object.vertexTextureFormat ? 2 : 0) | (object.vertexTextureContent ? 4 : 0);
    gv::setObjectVertexTexture(n, object.vertexTextureName, flags);
  }
  if (object.mdd.node) gv::setObjectCacheWrap(n, object.mdd.postBehavior != 0);
}

// True when the object was made under n.
bool loadSceneObject(const SGvSceneSlot& slot, std::int32_t n, const SGvObjectDesc& object, bool instance) {
  // Instances and clones are copies in this build, so the flag changes nothing yet.
  (void)instance;
  const std::int32_t shared = sharedMeshObject(object.xfilename, n);
  const std::string mesh = sceneFile(slot, object.xfilename);
  int result = -1;
  if (shared >= 0) {
    result = gv::cloneObject(n, shared);
  } else if (!gv::fileExists(mesh)) {
    // A missing file is named once, with the object that asked for it, whatever the
    // reporting switch says; the rest of the scene loads.
    gvLog(GVLOG_ERROR | (objectReporting ? std::uint32_t{GVLOG_BOX} : 0u), "The object id=%d '%s' cannot be loaded", n,
          object.xfilename ? object.xfilename : "");
    return false;
  } else if (object.mdd.node && object.mdd.filename) {
    result = gv::loadObjectAsMDD(mesh, n, sceneFile(slot, object.mdd.filename));
  } else if (object.pointCloudCount > 0) {
    result = gv::loadObjectAsPointCloud(mesh, n, object.pointCloudCount);
  } else {
    result = gv::loadObject(mesh, n);
  }
  if (result == 0) {
    if (const SGvCubeMapUseDesc* use = preferredCubeMapUse(object)) attachCubeMapUse(slot, n, *use, 0);
  } else if (objectReporting) {
    gvLogError("The object id=%d '%s' cannot be loaded", n, object.xfilename ? object.xfilename : "");
  }
  return result == 0;
}

void loadObjectAt(SGvSceneSlot& slot, std::size_t i, bool instance) {
  const std::int32_t n = objectNumber(slot, i);
  const SGvObjectDesc& object = slot.desc->objects[i];
  if (slot.ownObjects.size() < slot.desc->objects.size()) slot.ownObjects.resize(slot.desc->objects.size(), false);
  slot.ownObjects[i] = loadSceneObject(slot, n, object, instance);
  if (!slot.ownObjects[i]) return;
  setUpObject(slot, n, object);
  if (slot.overlay) gv::lockObject(n, true);
  gv::showObject(n, false);
}

void deleteObject(SGvSceneSlot& slot, std::size_t i) {
  if (i >= slot.ownObjects.size() || !slot.ownObjects[i]) return;
  gv::deleteObject(objectNumber(slot, i));
  slot.ownObjects[i] = false;
}

void deleteObjects(SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.ownObjects.size(); ++i) deleteObject(slot, i);
}

// Surface values for the object records, kept between frames so that their texts keep their
// room.
std::vector<SGvSurfaceValues>& surfaceValues() {
  static std::vector<SGvSurfaceValues> values;
  return values;
}
std::vector<gv::SGvObjectSurfaceRecord>& surfaceRecords() {
  static std::vector<gv::SGvObjectSurfaceRecord> records;
  return records;
}

void fillSurfaceRecord(const SGvSceneSlot& slot, const SGvSurfaceValues& values, gv::SGvObjectSurfaceRecord& record,
                       float frame, bool withTextures) {
  for (int p = 0; p < kGvSurfaceParamCount; ++p) {
    const SGvSurfaceValues::Param& in = values.params[p];
    gv::SGvObjectSurfaceParam& out = record.params[p];
    out.kind = in.value.kind == EGVPK_FLOAT3 ? gv::EGVEPK_FLOAT3
               : in.value.kind == EGVPK_FLOAT ? gv::EGVEPK_FLOAT
               : in.value.kind == EGVPK_INTEGER ? gv::EGVEPK_INTEGER
                                                : -1;
    std::copy(in.value.value, in.value.value + 3, out.value);
    out.integer = in.value.integer;
    if (withTextures) out.texture = sceneFile(slot, in.imgFilename);
    out.mipMaps = in.imgMipmap != 0;
    out.textureFlag = in.imgColorSpace;
  }
  record.hasEffect = values.effect != nullptr;
  if (values.effect) record.effect = effectRecord(slot, *values.effect, frame, withTextures);
}

void applySurfaces(const SGvSceneSlot& slot, std::size_t i, float frame, bool firstApplication) {
  const SGvObjectDesc& object = slot.desc->objects[i];
  const std::int32_t n = objectNumber(slot, i);
  if (object.surfaceSet < 0 || !hasObject(slot, i)) return;
  const SGvSurfaceSetDesc& set = slot.desc->surfaceSets[static_cast<std::size_t>(object.surfaceSet)];
  if (firstApplication && set.surfaces.size() > static_cast<std::size_t>(kGvMaxSurfaces))
    gvLogError("The object id=%d '%s' numSurfaces=%d > NOF_SURFACE_MAX=%d. Will result in corruption", n,
               object.xfilename ? object.xfilename : "", static_cast<int>(set.surfaces.size()), kGvMaxSurfaces);
  std::vector<SGvSurfaceValues>& values = surfaceValues();
  const int count = gvEvalSurfaceSet(set, frame, values);
  std::vector<gv::SGvObjectSurfaceRecord>& records = surfaceRecords();
  if (records.size() < static_cast<std::size_t>(count)) records.resize(static_cast<std::size_t>(count));
  for (int s = 0; s < count; ++s)
    fillSurfaceRecord(slot, values[static_cast<std::size_t>(s)], records[static_cast<std::size_t>(s)], frame,
                      firstApplication);
  gv::applySceneSurfaces(n, records.data(), count, firstApplication);
  if (firstApplication) gv::updateObjectFromSurfaces(n);
}

void animateObject(const SGvSceneSlot& slot, std::size_t i, const SGvSceneClock& clock, const vector3df& cameraAt) {
  const SGvObjectDesc& object = slot.desc->objects[i];
  const std::int32_t n = objectNumber(slot, i);
  if (!hasObject(slot, i)) return;
  vector3df position = vectorAt(object.position, clock.frame);
  if (slot.overlay) position -= cameraAt;
  const vector3df rotation = degreesAt(object.rotationKeys, clock.frame);
  // A mesh without a scale channel keeps its size.
  const vector3df scale = object.scale ? vectorAt(object.scale, clock.frame) * 100.0f : vector3df(100, 100, 100);
  gv::positionObject(n, position.X, position.Y, position.Z);
  gv::rotateObject(n, rotation.X, rotation.Y, rotation.Z);
  gv::scaleObject(n, scale.X, scale.Y, scale.Z);
  const SGvMddDesc& mdd = object.mdd;
  if (mdd.node && mdd.applyCacheTo) {
    gv::positionObject(n, 0, 0, 0);
    gv::rotateObject(n, 0, 0, 0);
    gv::scaleObject(n, 100, 100, 100);
  }
  const int frames = gv::totalObjectFrames(n);
  if (mdd.node && mdd.mddTotalTime > 0) {
    const float g = gvSceneMddTime(GF_FP_Lerp(mdd.times, clock.frame), mdd.mddTotalTime, mdd.endBehavior);
    // The cache's own time of its last frame maps the clock onto its frames.
    const float lastFrame = static_cast<float>(frames - 1);
    const float lastTime = frames > 1 ? gv::objectCacheFrameTime(n, static_cast<std::uint32_t>(frames - 1)) : 0.0f;
    gv::setObjectFrame(n, lastTime > 0 ? lastFrame * g / lastTime : 0.0f);
  } else if (frames >= 2) {
    gv::setObjectFrame(n, std::clamp(clock.step, 0.0f, static_cast<float>(frames)));
  }
  if (!object.morphs.empty() && gv::getObjectMorphCount(n) > 0) {
    std::int32_t indices[gv::kGvMaxObjectMorphs];
    float weights[gv::kGvMaxObjectMorphs];
    int count = 0;
    for (std::size_t m = 0; m < object.morphs.size() && count < gv::kGvMaxObjectMorphs; ++m) {
      const float weight = GF_FP_Lerp(object.morphs[m].value, clock.frame);
      if (weight == 0.0f) continue;
      indices[count] = static_cast<std::int32_t>(m) + 1;
      weights[count++] = weight;
    }
    gv::setObjectMorph(n, indices, count, weights, count);
  }
  const SGvCubeMapUseDesc* strongest = nullptr;
  float influence = kNoInfluence;
  for (const SGvCubeMapUseDesc& use : object.cubeMapUses) {
    if (use.cubeMap < 0) continue;
    const float value = GF_FP_Lerp(use.influence, clock.frame);
    if (value > influence) {
      influence = value;
      strongest = &use;
    }
  }
  if (strongest) attachCubeMapUse(slot, n, *strongest, clock.frame);
  applySurfaces(slot, i, clock.frame, false);
}

// ---- post-processing passes ----

std::int32_t passNumber(const SGvSceneSlot& slot, std::size_t i) {
  return slot.numbers.firstCameraShader + static_cast<std::int32_t>(i);
}

void makePass(SGvSceneSlot& slot, std::size_t i) {
  const SGvPostProcDesc& pass = slot.desc->postProcs[i];
  if (i >= static_cast<std::size_t>(kMaxPostPasses)) {
    gvLogErrorId(7, "Camera shader i=%d > max %d camera shaders", static_cast<int>(i), kMaxPostPasses);
    return;
  }
  slot.passActive[i] = false;
  const std::int32_t n = passNumber(slot, i);
  const gv::SGvEffectParameters record = effectRecord(slot, pass.effect, 0, true);
  irr::core::array<gv::SShaderMacro> macros;
  gv::parseMacros(record.macros.c_str(), macros);
  const gv::CGvMacroList list(macros);
  // A missing file is named once here rather than by each layer that would fail to open it.
  if (!gv::fileExists(gv::findDataFile(record.file)) || gv::makeCameraEffectFromFile(n, record.file, list.get()) != 0) {
    gvLog(GVLOG_INFO, "The camera shader id=%d file='%s' cannot be loaded", n,
          pass.effect.filename ? pass.effect.filename : "");
    return;
  }
  gv::applyCameraEffectParameters(n, record, true);
}

void makePasses(SGvSceneSlot& slot) {
  if (slot.overlay) return;
  for (std::size_t i = 0; i < slot.desc->postProcs.size(); ++i) makePass(slot, i);
}

void deletePasses(SGvSceneSlot& slot) {
  for (std::size_t i = 0; i < slot.desc->postProcs.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
    gv::deleteCameraEffect(passNumber(slot, i));
    slot.passActive[i] = false;
  }
}

void animatePasses(SGvSceneSlot& slot, const SGvSceneClock& clock) {
  const auto& passes = slot.desc->postProcs;
  for (std::size_t i = 0; i < passes.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
    const SGvPostProcDesc& pass = passes[i];
    const std::int32_t n = passNumber(slot, i);
    if (!gv::cameraEffectExists(n)) continue;
    const bool active = !pass.useframe || (static_cast<float>(pass.startframe) <= clock.step &&
                                           clock.step < static_cast<float>(pass.endframe));
    if (active != slot.passActive[i]) {
      if (active) gv::showCameraEffect(n);
      else gv::hideCameraEffect(n);
      slot.passActive[i] = active;
    }
    if (active) gv::applyCameraEffectParameters(n, effectRecord(slot, pass.effect, clock.frame, false), false);
  }
}

// ---- camera and render settings ----

// The active camera's position at the frame; drives the engine camera unless an overlay.
vector3df animateCamera(SGvSceneSlot& slot, float frame, bool apply) {
  const SGvSceneDesc& desc = *slot.desc;
  if (desc.cameras.empty()) return {};
  const std::int32_t index =
      gvSceneCameraIndex(GF_FP_Lerp(desc.renderCamera, frame), static_cast<std::int32_t>(desc.cameras.size()));
  const SGvCameraDesc& camera = desc.cameras[static_cast<std::size_t>(index)];
  const vector3df position = vectorAt(camera.position, frame);
  if (!apply || slot.overlay) return position;
  const float zoom = GF_FP_Lerp(camera.zoomFactor, frame);
  const float aspect = static_cast<float>(camera.resolution[1]) / static_cast<float>(camera.resolution[0]);
  if (zoom > 0) gv::setCameraFOV(2.0f * std::atan(1.0f / (zoom * aspect)) * kDegreesPerRadian);
  const std::int32_t dof = camera.flags & 8;
  if (dof != slot.cache.dof || dof)
    gv::setCameraDOF(dof, GF_FP_Lerp(camera.focalDistance, frame), GF_FP_Lerp(camera.fStop, frame));
  slot.cache.dof = dof;
  const SGvRenderSettingsDesc& settings = desc.renderSettings;
  const std::int32_t advanced = settings.dofAdvancedEnable;
  if (advanced != slot.cache.advancedDof || advanced)
    gv::setCameraAdvancedDOF(advanced, GF_FP_Lerp(settings.dofMinFocusDist, frame),
                             GF_FP_Lerp(settings.dofMaxFocusDist, frame), GF_FP_Lerp(settings.dofFocusedDist, frame),
                             GF_FP_Lerp(settings.dofRadiusScale, frame));
  slot.cache.advancedDof = advanced;
  if (camera.flags & 1)
    gv::setCameraStereo(1, GF_FP_Lerp(camera.separation, frame), camera.usingConvergencePoint,
                        GF_FP_Lerp(camera.convergencePoint, frame));
  else
    gv::setCameraStereo(0, 0, 0, 0);
  const vector3df rotation = degreesAt(camera.rotationKeys, frame);
  gv::positionCamera(position.X, position.Y, position.Z);
  gv::rotateCamera(rotation.X, rotation.Y, rotation.Z);
  return position;
}

// Sends a switch when it changed or is on; true when its values are to be sent.
bool switchChanged(std::int32_t on, std::int32_t& cached, std::int32_t& target) {
  const bool send = on != cached || on;
  cached = on;
  if (send) target = on;
  return send && on;
}

void animateRenderSettings(SGvSceneSlot& slot, float frame) {
  if (slot.overlay) return;
  const SGvSceneDesc& desc = *slot.desc;
  const SGvRenderSettingsDesc& in = desc.renderSettings;
  SGvRenderSettings& out = gvEngine().renderSettings;
  SGvSettingsCache& cache = slot.cache;
  const std::int32_t glow = in.glowEnableSet ? (in.glowEnable ? 1 : 0) : desc.glowEffect;
  if (switchChanged(glow, cache.glow, out.glow.on)) {
    if (in.glowEnableSet) {
      out.glow.intensity = GF_FP_Lerp(in.glowIntensity, frame);
      out.glow.radius = GF_FP_Lerp(in.glowRadius, frame);
      out.glow.surfaceIntensity = GF_FP_Lerp(in.glowSurfaceIntensity, frame);
    } else {
      out.glow.intensity = GF_FP_Lerp(desc.glowIntensity, frame);
      out.glow.radius = GF_FP_Lerp(desc.glowRadius, frame);
      out.glow.surfaceIntensity = 1.0f;
    }
  }
  if (switchChanged(in.bloomEnable, cache.bloom, out.bloom.on)) {
    out.bloom.threshold = GF_FP_Lerp(in.bloomThreshold, frame);
    out.bloom.intensity = GF_FP_Lerp(in.bloomIntensity, frame);
  }
  if (switchChanged(in.streakEnable, cache.streak, out.lightStreaks.on)) {
    const GFVec3 tint = GF_FP3_Lerp(in.streakTint, frame);
    out.lightStreaks.threshold = GF_FP_Lerp(in.streakThreshold, frame);
    out.lightStreaks.intensity = GF_FP_Lerp(in.streakIntensity, frame);
    out.lightStreaks.tintRed = tint.x;
    out.lightStreaks.tintGreen = tint.y;
    out.lightStreaks.tintBlue = tint.z;
    out.lightStreaks.attenuation = GF_FP_Lerp(in.streakAttenuation, frame);
    out.lightStreaks.angleDegrees = GF_FP_Lerp(in.streakAngle, frame) * kDegreesPerRadian;
  }
  if (switchChanged(in.ssaoEnable, cache.ambientOcclusion, out.ambientOcclusion.on)) {
    out.ambientOcclusion.distanceReach = GF_FP_Lerp(in.ssaoDistanceReach, frame);
    out.ambientOcclusion.maxDepthDecline = GF_FP_Lerp(in.ssaoMaxDepthDecline, frame);
    out.ambientOcclusion.depthAliasingEpsilon = GF_FP_Lerp(in.ssaoDepthAliasingEpsilon, frame);
    out.ambientOcclusion.outputMultiplier = GF_FP_Lerp(in.ssaoOutputMultiplier, frame);
  }
  if (switchChanged(in.shadowEnable, cache.shadows, out.shadows.on))
    out.shadows.epsilon = GF_FP_Lerp(in.shadowEpsilon, frame);
  const std::int32_t aa[6] = {in.aaJitter, in.aaLocation, in.aaMode, in.aaBlending, in.aaBlendingWeight,
                              in.aaVLimitEnable};
  if (!std::equal(aa, aa + 6, cache.antiAliasing) || in.aaVLimitVal != cache.velocityLimit) {
    std::copy(aa, aa + 6, cache.antiAliasing);
    cache.velocityLimit = in.aaVLimitVal;
    out.antiAliasing = {aa[0], aa[1], aa[2], aa[3], aa[4], aa[5], in.aaVLimitVal};
  }
}

void applyViewSettings(const SGvSceneDesc& desc) {
  SGvEngine& engine = gvEngine();
  const GFVec3& zenith = desc.backdropZenith;
  engine.backdrop = irr::video::SColor(0xFF000000u | rgb(zenith));
  engine.renderSettings.gamma = desc.colorSpaceViewer;
  if (desc.renderSettings.cameraRangeEnable)
    gv::setCameraRange(desc.renderSettings.cameraRangeMin, desc.renderSettings.cameraRangeMax);
}

void animateAll(SGvSceneSlot& slot, std::int32_t timeMs) {
  const SGvSceneClock clock = sceneClock(slot, timeMs);
  if (CGvManager* manager = gvManager()) manager->getSceneManager()->setTime(static_cast<irr::u32>(timeMs));
  animateSceneRendererEffects(slot, clock.frame);
  animateRenderSettings(slot, clock.frame);
  const vector3df cameraAt = animateCamera(slot, clock.frame, true);
  const GFVec3 ambient = GF_FP3_Lerp(slot.desc->ambient, clock.frame);
  gvEngine().sceneManager->setAmbientLight(irr::video::SColorf(irr::video::SColor(0xFF000000u | rgb(ambient))));
  animateLights(slot, clock.frame);
  animateSceneEmitters(slot, clock.frame);
  if (timeMs <= 0 && timeMs != slot.lastTime) resetSceneEmitters(slot);
  for (std::size_t i = 0; i < slot.desc->objects.size(); ++i) animateObject(slot, i, clock, cameraAt);
  animatePasses(slot, clock);
  slot.lastTime = timeMs;
}

void forgetSettings(SGvSceneSlot& slot) { slot.cache = SGvSettingsCache{}; }

void freeSlot(SGvSceneSlot& slot) {
  gvSceneDescFree(slot.desc);
  slot = SGvSceneSlot{};
}

std::string sceneDirectory(const char* path, const char* directory) {
  std::string folder = directory && *directory ? directory : path;
  if (!(directory && *directory)) {
    const std::size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? std::string() : folder.substr(0, slash);
  }
  if (folder.size() > kMaxDirectory) folder.resize(kMaxDirectory);
  return folder;
}

bool reportInvalidSlot(std::int32_t scene) {
  if (scene < 0 || scene >= kGvSceneSlots) {
    gvLogErrorId(2, "Invalid Scene ID %d", scene);
    return true;
  }
  if (slots[scene].inUse) {
    gvLogErrorId(2, "Scene ID %d is already in use", scene);
    return true;
  }
  return false;
}

// ---- reload ----

bool sameMeshIdentity(const SGvSceneDesc& oldDesc, const SGvObjectDesc& a, const SGvSceneDesc& newDesc,
                      const SGvObjectDesc& b) {
  if (!sameText(a.xfilename, b.xfilename) || a.pointCloudCount != b.pointCloudCount ||
      !sameText(a.mdd.filename, b.mdd.filename) || a.cubeMapUses.size() != b.cubeMapUses.size())
    return false;
  const bool aHas = a.surfaceSet >= 0, bHas = b.surfaceSet >= 0;
  if (aHas != bHas) return false;
  if (!aHas) return true;
  const auto& sa = oldDesc.surfaceSets[static_cast<std::size_t>(a.surfaceSet)].surfaces;
  const auto& sb = newDesc.surfaceSets[static_cast<std::size_t>(b.surfaceSet)].surfaces;
  if (sa.size() != sb.size()) return false;
  for (std::size_t s = 0; s < sa.size(); ++s) {
    if (sa[s].hasEffect != sb[s].hasEffect || !sameText(sa[s].effect.filename, sb[s].effect.filename) ||
        !sameText(sa[s].effect.cflags, sb[s].effect.cflags) || sa[s].applyToSurface != sb[s].applyToSurface)
      return false;
    for (int p = 0; p < kGvSurfaceParamCount; ++p)
      if (!sameText(sa[s].params[p].imgFilename, sb[s].params[p].imgFilename)) return false;
  }
  return true;
}

void reloadLights(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  if (slot.overlay) return;
  const auto& lights = slot.desc->lights;
  if (lights.size() != oldDesc.lights.size()) {
    deleteLights(slot);
    createLights(slot);
    return;
  }
  // Setting a light up again keeps its node: cheap, and nothing is lost.
  for (std::size_t i = 0; i < lights.size(); ++i)
    if (hasLight(slot, i)) setUpLight(slot, lightNumber(slot, i), lights[i]);
}

void reloadObjects(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  const SGvSceneDesc& desc = *slot.desc;
  bool all = desc.colorSpace8BitFiles != oldDesc.colorSpace8BitFiles || desc.objects.size() != oldDesc.objects.size();
  for (std::size_t i = 0; !all && i < desc.objects.size(); ++i)
    all = !sameText(desc.objects[i].xfilename, oldDesc.objects[i].xfilename);
  for (std::size_t i = 0; i < desc.objects.size(); ++i) {
    const std::int32_t n = objectNumber(slot, i);
    const bool reload = all || !hasObject(slot, i) ||
                        !sameMeshIdentity(oldDesc, oldDesc.objects[i], desc, desc.objects[i]);
    if (reload) {
      deleteObject(slot, i);
      loadObjectAt(slot, i, false);
    } else {
      setUpObject(slot, n, desc.objects[i]);
    }
    applySurfaces(slot, i, 0, true);
  }
  for (std::size_t i = desc.objects.size(); i < oldDesc.objects.size(); ++i) deleteObject(slot, i);
  slot.ownObjects.resize(desc.objects.size());
}

void reloadPasses(SGvSceneSlot& slot, const SGvSceneDesc& oldDesc) {
  if (slot.overlay) return;
  const auto& passes = slot.desc->postProcs;
  bool all = passes.size() != oldDesc.postProcs.size();
  for (std::size_t i = 0; !all && i < passes.size(); ++i)
    all = !sameText(passes[i].effect.filename, oldDesc.postProcs[i].effect.filename);
  if (all) {
    for (std::size_t i = 0; i < oldDesc.postProcs.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
      gv::deleteCameraEffect(passNumber(slot, i));
      slot.passActive[i] = false;
    }
    makePasses(slot);
    return;
  }
  for (std::size_t i = 0; i < passes.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
    if (!sameText(passes[i].effect.cflags, oldDesc.postProcs[i].effect.cflags)) makePass(slot, i);
    else gv::applyCameraEffectParameters(passNumber(slot, i), effectRecord(slot, passes[i].effect, 0, true), true);
  }
}

}  // namespace gvscene

using namespace gvscene;

std::int32_t gvSceneCameraIndex(float channelValue, std::int32_t count) {
  if (count <= 0) return 0;
  const float truncated = std::trunc(channelValue);
  if (!(truncated > 0)) return 0;  // NaN too
  return truncated >= static_cast<float>(count - 1) ? count - 1 : static_cast<std::int32_t>(truncated);
}

float gvSceneMddTime(float g, float length, std::int32_t endBehavior) {
  if (!(length > 0)) return 0;
  switch (endBehavior) {
    case 1: return std::fmod(std::fmod(g, length) + length, length);
    case 2: return g < 0 || g > length ? 0 : g;
    case 3: {
      const float r = std::fmod(std::fmod(g, 2 * length) + 2 * length, 2 * length);
      return r > length ? 2 * length - r : r;
    }
    default: return std::clamp(g, 0.0f, length);
  }
}

int gvSceneLoad(const char* path, std::int32_t scene, const SGvSceneNumbers& numbers, bool instance,
                const char* directory, bool overlay) {
  if (!path) path = "";
  if (abandonedAt(0)) return 1;
  if (reportInvalidSlot(scene)) return -1;
  if (!gvEngineReady()) {
    gvLogErrorId(1, "Scene ID %d: scenes need a running engine", scene);
    return -1;
  }
  SGvSceneSlot& slot = slots[scene];
  slot = SGvSceneSlot{};
  slot.overlay = overlay;
  slot.desc = gvSceneDescLoad(path);
  if (!slot.desc) {
    gvLogErrorId(1, "Failed to load scene file '%s', error: %s", path, gvSceneDescError());
    slot = SGvSceneSlot{};
    return -1;
  }
  slot.directory = sceneDirectory(path, directory);
  slot.inUse = true;
  SGvSceneDesc& desc = *slot.desc;
  if (desc.cameras.empty()) gvLog(GVLOG_WARN | GVLOG_BOX, "There is no camera in the scene");
  slot.numbers = numbers;
  slot.frameStart = static_cast<float>(desc.frameStart);

  createLights(slot);
  createSceneCubeMaps(slot);
  const std::size_t objectCount = desc.objects.size();
  for (std::size_t i = 0; i < objectCount; ++i) {
    if (loadCallback && abandonedAt(static_cast<int>(100 * i / objectCount))) return 1;
    loadObjectAt(slot, i, instance);
  }
  if (!overlay) {
    createSceneRenderer(slot);
    activateSceneRenderer(slot, true);
  }
  for (std::size_t i = 0; i < objectCount; ++i) applySurfaces(slot, i, 0, true);
  createSceneEmitters(slot);
  makePasses(slot);
  gvSceneHide(scene);
  return 0;
}

int gvSceneReload(const char* path, std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return -1;
  if (!path) path = "";
  slot->reloaded = true;
  SGvSceneDesc* fresh = gvSceneDescLoad(path);
  if (!fresh) {
    gvLogErrorId(1, "Failed to load scene file '%s', error: %s", path, gvSceneDescError());
    return -1;
  }
  SGvSceneDesc* old = slot->desc;
  slot->desc = fresh;
  if (!slot->overlay) applyViewSettings(*fresh);
  reloadLights(*slot, *old);
  const bool cubeMapsRemade = reloadSceneCubeMaps(*slot, *old);
  reloadObjects(*slot, *old);
  if (!slot->overlay) reloadSceneRenderer(*slot, *old);
  reloadSceneEmitters(*slot, *old);
  reloadPasses(*slot, *old);
  gvSceneDescFree(old);
  slot->frameStart = static_cast<float>(fresh->frameStart);
  forgetSettings(*slot);
  const bool animated = gvSceneAnimated(scene);
  if (cubeMapsRemade || animated) bakeSceneCubeMaps(*slot, animated);
  return 0;
}

void gvSceneFree(std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return;
  if (gvEngineReady()) {
    deleteSceneCubeMaps(*slot);
    deleteObjects(*slot);
    deleteLights(*slot);
    deleteSceneEmitters(*slot);
    deletePasses(*slot);
    deleteSceneRenderer(*slot);
  }
  freeSlot(*slot);
}

void gvSceneShow(std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return;
  for (std::size_t i = 0; i < slot->desc->objects.size(); ++i)
    if (hasObject(*slot, i)) gv::showObject(objectNumber(*slot, i), true);
  if (!slot->overlay) {
    for (std::size_t i = 0; i < slot->desc->lights.size(); ++i)
      if (hasLight(*slot, i)) gv::setLightVisible(lightNumber(*slot, i), true);
    applyViewSettings(*slot->desc);
  }
  slot->shown = true;
  showSceneEmitters(*slot, true);
  activateSceneRenderer(*slot, true);
  if (CGvManager* manager = gvManager())
    if (gv::IGvRendererManager* renderers = manager->getRendererManager())
      if (gv::IGvLastFrameInfo* lastFrame = renderers->getLastFrameInfo()) lastFrame->setRestart();
}

void gvSceneHide(std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return;
  for (std::size_t i = 0; i < slot->desc->objects.size(); ++i)
    if (hasObject(*slot, i)) gv::showObject(objectNumber(*slot, i), false);
  for (std::size_t i = 0; i < slot->desc->lights.size(); ++i)
    if (hasLight(*slot, i)) gv::setLightVisible(lightNumber(*slot, i), false);
  slot->shown = false;
  showSceneEmitters(*slot, false);
  for (std::size_t i = 0; i < slot->desc->postProcs.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
    if (gv::cameraEffectExists(passNumber(*slot, i))) gv::hideCameraEffect(passNumber(*slot, i));
    slot->passActive[i] = false;
  }
  activateSceneRenderer(*slot, false);
  forgetSettings(*slot);
}

void gvSceneReset(std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return;
  for (std::size_t i = 0; i < slot->desc->objects.size(); ++i)
    if (hasObject(*slot, i)) gv::positionObject(objectNumber(*slot, i), 0, 0, kParkedDepth);
  showSceneEmitters(*slot, false);
  for (std::size_t i = 0; i < slot->desc->postProcs.size() && i < static_cast<std::size_t>(kMaxPostPasses); ++i) {
    if (gv::cameraEffectExists(passNumber(*slot, i))) gv::hideCameraEffect(passNumber(*slot, i));
    slot->passActive[i] = false;
  }
}

void gvSceneShowEmitters(std::int32_t scene) {
  if (const SGvSceneSlot* slot = loadedSlot(scene)) showSceneEmitters(*slot, true);
}

void gvSceneAnimate(std::int32_t scene, std::int32_t timeMs) {
  if (SGvSceneSlot* slot = loadedSlot(scene)) animateAll(*slot, timeMs);
}

int gvSceneAnimateObject(std::int32_t scene, std::int32_t timeMs, std::int32_t object) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) {
    gvLogErrorId(1, "Invalid Scene ID %d", scene);
    return -1;
  }
  const std::int32_t index = object - slot->numbers.firstObject;
  if (index < 0 || index >= static_cast<std::int32_t>(slot->desc->objects.size())) {
    gvLogErrorId(3, "Invalid Object ID %d", object);
    return -1;
  }
  const SGvSceneClock clock = sceneClock(*slot, timeMs);
  const vector3df cameraAt = animateCamera(*slot, clock.frame, false);
  animateObject(*slot, static_cast<std::size_t>(index), clock, cameraAt);
  return 0;
}

int gvSceneAnimateProcessing(std::int32_t scene, std::int32_t timeMs) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) {
    gvLogErrorId(1, "Invalid Scene ID %d", scene);
    return -1;
  }
  animateRenderSettings(*slot, sceneClock(*slot, timeMs).frame);
  return 0;
}

int gvSceneAnimateCameraShaders(std::int32_t scene, std::int32_t timeMs) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) {
    gvLogErrorId(1, "Invalid Scene ID %d", scene);
    return -1;
  }
  animatePasses(*slot, sceneClock(*slot, timeMs));
  return 0;
}

void gvSceneAnimateCubeMaps(std::int32_t scene, std::int32_t timeMs) {
  if (SGvSceneSlot* slot = loadedSlot(scene)) renderLiveSceneCubeMaps(*slot, timeMs);
}

void gvScenePrepareRender(std::int32_t scene) {
  SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return;
  gvSceneShow(scene);
  animateAll(*slot, 0);
  if (gvEngine().dummyRenderTarget) gvRenderToTexture(gvEngine().dummyRenderTarget, true);
  bakeSceneCubeMaps(*slot, true);
  gvSceneHide(scene);
  forgetSettings(*slot);
}

void gvSceneSetLoadCallback(GvSceneLoadCallback callback, void* data) {
  loadCallback = callback;
  loadCallbackData = data;
}

void gvSceneSetObjectReporting(bool on) { objectReporting = on; }

bool gvSceneExists(std::int32_t scene) { return loadedSlot(scene) != nullptr; }

namespace {
template <typename List>
std::int32_t countOf(std::int32_t scene, List SGvSceneDesc::*list) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot ? static_cast<std::int32_t>((slot->desc->*list).size()) : -1;
}
}  // namespace

std::int32_t gvSceneObjectCount(std::int32_t scene) { return countOf(scene, &SGvSceneDesc::objects); }
std::int32_t gvSceneLightCount(std::int32_t scene) { return countOf(scene, &SGvSceneDesc::lights); }
std::int32_t gvSceneEmitterCount(std::int32_t scene) { return countOf(scene, &SGvSceneDesc::emitters); }
std::int32_t gvSceneCubeMapCount(std::int32_t scene) { return countOf(scene, &SGvSceneDesc::cubeMaps); }
std::int32_t gvSceneCameraShaderCount(std::int32_t scene) { return countOf(scene, &SGvSceneDesc::postProcs); }
std::int32_t gvSceneEffectCount(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return -1;
  return slot->desc->hasRenderer ? static_cast<std::int32_t>(slot->desc->effects.size()) : 0;
}
std::int32_t gvSceneHasRenderer(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot ? (slot->desc->hasRenderer ? 1 : 0) : -1;
}

std::int32_t gvSceneDurationMs(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot) return 0;
  const std::int32_t fps = saturatedInt(slot->desc->framesPerSecond);
  if (fps == 0) return 0;
  const std::int64_t frames = static_cast<std::int64_t>(slot->desc->frameEnd) - slot->desc->frameStart;
  return saturatedInt(static_cast<double>(frames * 1000 / fps));
}

std::int32_t gvSceneFps(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot ? saturatedInt(slot->desc->framesPerSecond) : 0;
}

float gvSceneFrameStart(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot ? slot->frameStart : 0.0f;
}

std::string gvSceneAudioFile(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot || !slot->desc->loadAudio || !*slot->desc->loadAudio) return std::string();
  return sceneFile(*slot, slot->desc->loadAudio);
}

std::optional<std::vector<std::string>> gvSceneMissingFiles(const char* path, const char* directory) {
  SGvSceneDesc* desc = gvSceneDescLoad(path);
  if (!desc) {
    gvLogError("The scene '%s' does not read: %s", path, gvSceneDescError());
    return std::nullopt;
  }
  const std::string folder = sceneDirectory(path, directory);
  std::vector<std::string> missing;
  for (const std::string& name : gvSceneDescNamedFiles(*desc)) {
    // What is not beside the scene is searched for as a data file when it loads.
    const std::string found = sceneFileIn(folder, name.c_str());
    if (!gv::fileExists(found) && !gv::fileExists(gv::findDataFile(found))) missing.push_back(name);
  }
  gvSceneDescFree(desc);
  return missing;
}

std::int32_t gvSceneAudioOffsetMs(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  if (!slot || slot->desc->framesPerSecond == 0) return 0;
  const SGvSceneDesc& desc = *slot->desc;
  return saturatedInt((static_cast<double>(slot->frameStart) / desc.framesPerSecond - desc.audioStartTime) * 1000.0);
}

bool gvSceneAnimated(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot && slot->desc->frameEnd - slot->desc->frameStart > 2;
}

int gvSceneCreateSlots() { return 0; }

void gvSceneDestroySlots() {
  for (std::int32_t scene = 0; scene < kGvSceneSlots; ++scene) gvSceneFree(scene);
}

const SGvSceneDesc* gvSceneDescription(std::int32_t scene) {
  const SGvSceneSlot* slot = loadedSlot(scene);
  return slot ? slot->desc : nullptr;
}
