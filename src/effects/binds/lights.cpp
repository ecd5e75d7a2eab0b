/*
 * Feeds lighting constants from two sources. The LightParams family reads up to five lights from a
 * light-list source once per draw in onSetMaterial and groups them by kind in a cache. Its
 * pixel-stage writers turn that cache into per-kind counts, first indexes and packed parameters.
 * The Light family resolves indexed semantics to light scene nodes under the scene root at each
 * draw, and also serves the scene's ambient colour and a view conversion built from shadow
 * matrices. Both families share lightParamsOf and the by-name and by-register writers below it.
 */
#include <ILightSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"
#include "effects/binds/scene_nodes.h"

namespace gv::binds {
namespace {

using irr::video::SLight;

// This caps both the per-draw cache and the register buffer; lights past the fifth are dropped.
constexpr s32 kMaxLights = 5;

// One light as the lighting programs read it; the fields a kind does not use stay 0.
struct SLightParams {
  f32 Color[3] = {};
  f32 Position[3] = {};
  f32 Direction[3] = {};
  f32 InvLightRadiusSqr = 0;
  f32 SpotlightAngles[2] = {};
};
// One float4 register per member of SLightParams, with each member at the start of its own
// register.
constexpr s32 kLightParamRegisters = 5;

SLightParams lightParamsOf(const SLight& light) {
  SLightParams params;
  params.Color[0] = light.DiffuseColor.r;
  params.Color[1] = light.DiffuseColor.g;
  params.Color[2] = light.DiffuseColor.b;
  // Point lights keep a zero direction.
  if (light.Type != irr::video::ELT_POINT) putVector(params.Direction, light.Direction);
  // Directional lights stop here, leaving position, radius term and cone angles at 0.
  if (light.Type == irr::video::ELT_DIRECTIONAL) return params;
  putVector(params.Position, light.Position);
  // A radius of 0 or less leaves the term at 0 instead of dividing by zero; a radius of 4 gives 1
  // / 16 = 0.0625.
  if (light.Radius > 0) params.InvLightRadiusSqr = 1 / (light.Radius * light.Radius);
  if (light.Type == irr::video::ELT_SPOT) {
    // Cones are given in degrees and written as cosines: an inner cone of 60 degrees gives 0.5.
    params.SpotlightAngles[0] = std::cos(light.InnerCone * irr::core::DEGTORAD);
    params.SpotlightAngles[1] = std::cos(light.OuterCone * irr::core::DEGTORAD);
  }
  return params;
}

// By name the members of "LightParams[n]"; by register five registers per light, one member
// in each.
void writeLightParamsByName(IMaterialRendererServices* services, s32 stage, s32 n,
                            const SLightParams& params) {
  const struct {
    const char* Member;
    const f32* Value;
    s32 Count;
  } members[] = {{"LightColor", params.Color, 3},
                 {"LightPosition", params.Position, 3},
                 {"LightDirection", params.Direction, 3},
                 {"InvLightRadiusSqr", &params.InvLightRadiusSqr, 1},
                 {"SpotlightAngles", params.SpotlightAngles, 2}};
  char name[64];
  for (const auto& member : members) {
    // For n = 2 the first name is LightParams[2].LightColor; each member is written in its own
    // call.
    std::snprintf(name, sizeof name, "LightParams[%d].%s", n, member.Member);
    writeByName(services, stage, name, member.Value, member.Count);
  }
}
void putLightParamRegisters(const SLightParams& params, f32* registers) {
  // registers must hold 20 floats; the members land at offsets 0, 4, 8, 12 and 16, and the other
  // floats of each register are left as they were.
  std::memcpy(registers, params.Color, sizeof params.Color);
  std::memcpy(registers + 4, params.Position, sizeof params.Position);
  std::memcpy(registers + 8, params.Direction, sizeof params.Direction);
  registers[12] = params.InvLightRadiusSqr;
  std::memcpy(registers + 16, params.SpotlightAngles, sizeof params.SpotlightAngles);
}
void writeLightParamRegisters(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                              const SLightParams* lights, s32 count) {
  // 5 lights times 5 registers times 4 floats makes 100; zeroing keeps the unused components at 0.
  f32 registers[kMaxLights * kLightParamRegisters * 4] = {};
  for (s32 i = 0; i < count; ++i)
    putLightParamRegisters(lights[i], registers + 4 * kLightParamRegisters * i);
  // Five registers are written per light, so a count of 1 writes 5 registers and a count of 5
  // writes 25.
  writeVectors(services, constant, registers, 4, kLightParamRegisters * count);
}

// Three counts or first indexes: by name the three members of `semantic`, by register one
// register each.
void writeTriple(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                 const char* const members[3], const f32* values) {
  // By register, the three values go out as three one-float vectors.
  if (constant.Register >= 0) return writeVectors(services, constant, values, 1, 3);
  char name[64];
  for (int i = 0; i < 3; ++i) {
    // Names come from the semantic, not from the constant's name: LightsNum gives
    // LightsNum.LightDirsNum and so on.
    std::snprintf(name, sizeof name, "%s.%s", constant.Semantic, members[i]);
    writeByName(services, constant.Stage, name, values + i, 1);
  }
}

// Up to five lights of the render services for pixel programs: directional lights first,
// then point lights, then spot lights. The family declines while the light list is not given.
class CGvEffectBindLightParams final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindLightParams(const IGvLightListSource* lights)
      : CGvEffectBindFamily("CGvEffectBindLightParams"), lights_(lights) {}

  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension*, s32) override {
    // count_ restarts at 0 for every draw.
    count_ = 0;
    if (!lights_) return true;
    const irr::video::E_LIGHT_TYPE kinds[3] = {irr::video::ELT_DIRECTIONAL, irr::video::ELT_POINT,
                                               irr::video::ELT_SPOT};
    // There is one pass over the list per kind, so the cache holds directional lights, then point
    // lights, then spot lights. The cap is shared across passes: with 4 directional and 3 point
    // lights, all 4 directional lights and 1 point light are kept, and no spot light.
    for (int kind = 0; kind < 3; ++kind) {
      perKind_[kind] = 0;
      SLight light;
      for (irr::u32 i = 0; i < lights_->getLightCount() && count_ < kMaxLights; ++i) {
        // Lights the source fails to return, and lights of another kind, are skipped in this pass.
        if (!lights_->getLight(i, light) || light.Type != kinds[kind]) continue;
        params_[count_++] = lightParamsOf(light);
        ++perKind_[kind];
      }
    }
    return true;
  }

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData&) override {
    // Only pixel-program constants (stage 4) are accepted.
    if (!lights_ || constant.Stage != 4) return {};
    const std::string_view semantic = semanticOf(constant);
    if (semantic == "LightsNum") return handledBy(writeCounts);
    if (semantic == "LightsIni") return handledBy(writeFirstIndexes);
    if (semantic == "LightParams") return handledBy(writeParams);
    return {};
  }

 private:
  static const CGvEffectBindLightParams* self(IGvEffectBind* bind) {
    return static_cast<const CGvEffectBindLightParams*>(bind);
  }
  static void writeCounts(IGvEffectBind* bind, IMaterialRendererServices* services,
                          const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    static const char* const kMembers[3] = {"LightDirsNum", "LightPointsNum", "LightSpotsNum"};
    const s32* n = self(bind)->perKind_;
    // The counts per kind, in the order directional, point, spot, as floats.
    const f32 counts[3] = {f32(n[0]), f32(n[1]), f32(n[2])};
    writeTriple(services, constant, kMembers, counts);
  }
  static void writeFirstIndexes(IGvEffectBind* bind, IMaterialRendererServices* services,
                                const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    static const char* const kMembers[3] = {"LightDirsIni", "LightPointsIni", "LightSpotsIni"};
    const s32* n = self(bind)->perKind_;
    // Each kind's first index is the sum of the counts before it: counts {2, 1, 1} give {0, 2, 3}.
    const f32 firsts[3] = {0, f32(n[0]), f32(n[0] + n[1])};
    writeTriple(services, constant, kMembers, firsts);
  }
  static void writeParams(IGvEffectBind* bind, IMaterialRendererServices* services,
                          const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    const SLightParams* params = self(bind)->params_;
    // All five cache slots are written whatever count_ is; the counts and first indexes tell the
    // program how many to read.
    if (constant.Register >= 0)
      return writeLightParamRegisters(services, constant, params, kMaxLights);
    for (s32 n = 0; n < kMaxLights; ++n)
      writeLightParamsByName(services, constant.Stage, n, params[n]);
  }

  // Not owned; null makes the family decline everything.
  const IGvLightListSource* lights_;
  SLightParams params_[kMaxLights];
  s32 count_ = 0;
  // Lights kept per kind: [0] directional, [1] point, [2] spot. They add up to count_.
  s32 perKind_[3] = {};
};

// getBind stores this value in Value[0] and the light's number in Value[1].
enum ELightValue : s32 {
  ELV_AMBIENT,
  ELV_POSITION,
  ELV_DIRECTION,
  ELV_DIFFUSE,
  ELV_PARAMS,
  ELV_VIEW_CONVERT,
};
struct SLightSemantic {
  const char* Prefix;  // followed by the light's number
  const char* Member;  // of "Light[n]."
  ELightValue Value;
};
// A semantic matches either as prefix plus number, such as LightPos2, or as Light[n].Member, such
// as Light[2].Position. LightDiffuse has only the first form and Params only the second. The first
// matching entry wins.
const SLightSemantic kLightSemantics[] = {
    {"LightPos", "Position", ELV_POSITION},
    {"LightDir", "Direction", ELV_DIRECTION},
    {"LightDiffuse", nullptr, ELV_DIFFUSE},
    {nullptr, "Params", ELV_PARAMS},
    {"LightViewConvert", "ViewConvert", ELV_VIEW_CONVERT},
};

// The light scene nodes under the scene root, by number, and the scene's ambient light. The
// view conversion needs the light renderer's shadow matrices and is declined without them.
class CGvEffectBindLight final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindLight(const SGvEffectBindSources& sources)
      : CGvEffectBindFamily("CGvEffectBindLight"),
        scene_(sources.Device->getSceneManager()),
        shadows_(sources.ShadowMatrices) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    const std::string_view semantic = semanticOf(constant);
    if (semantic == "LightAmbient") {
      userData.Value[0] = ELV_AMBIENT;
      return handledBy(write);
    }
    // Parsed once for all entries; empty when the semantic is not of the Light[n].Member form.
    const auto member = indexedMember(semantic, "Light[");
    for (const SLightSemantic& known : kLightSemantics) {
      std::optional<s32> index;
      if (known.Prefix) index = numberAfter(semantic, known.Prefix);
      if (!index && member && known.Member && member->Member == known.Member) index = member->Index;
      // ViewConvert is declined without a shadow-matrix source, which means shadows_ is set
      // whenever write reaches that case.
      if (!index || (known.Value == ELV_VIEW_CONVERT && !shadows_)) continue;
      userData.Value[0] = known.Value;
      userData.Value[1] = *index;
      return handledBy(write);
    }
    return {};
  }

 private:
  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const auto* self = static_cast<const CGvEffectBindLight*>(bind);
    if (userData.Value[0] == ELV_AMBIENT) {
      const irr::video::SColorf& ambient = self->scene_->getAmbientLight();
      // Ambient includes alpha, unlike the light colour in SLightParams.
      const f32 value[4] = {ambient.r, ambient.g, ambient.b, ambient.a};
      return writeFloats(services, constant, value, 4);
    }
    static const std::vector<s32> kLightType = {irr::scene::ESNT_LIGHT};
    // The node is looked up again at every draw by its number among the light nodes, so adding or
    // removing lights changes which node a number names.
    auto* light = static_cast<irr::scene::ILightSceneNode*>(
        nthRootChildOfType(*self->scene_, kLightType, userData.Value[1]));
    if (!light) {
      // A missing light is logged and nothing is written for this constant.
      gvLog(GVLOG_ERROR, "CGvEffectBindLight : Light index %d not found ", userData.Value[1]);
      return;
    }
    self->writeLight(services, constant, *light, userData);
  }

  void writeLight(IMaterialRendererServices* services, const SGvFxConstBind& constant,
                  irr::scene::ILightSceneNode& light, const SGvFxBindUserData& userData) const {
    SLight data = light.getLightData();
    // The node's absolute position replaces the position stored in its light data.
    data.Position = light.getAbsolutePosition();
    f32 value[4] = {};
    switch (userData.Value[0]) {
      case ELV_POSITION:
        putVector(value, data.Position);
        // w = 1 marks a point; the direction below is written as 3 floats only.
        value[3] = 1;
        return writeFloats(services, constant, value, 4);
      case ELV_DIRECTION:
        putVector(value, data.Direction);
        return writeFloats(services, constant, value, 3);
      case ELV_DIFFUSE: {
        const f32 diffuse[4] = {data.DiffuseColor.r, data.DiffuseColor.g, data.DiffuseColor.b,
                                data.DiffuseColor.a};
        return writeFloats(services, constant, diffuse, 4);
      }
      case ELV_PARAMS: {
        const SLightParams params = lightParamsOf(data);
        // By register, this light alone fills five registers. By name it is written as
        // LightParams[n], with n taken from the semantic, so Light[1].Params writes
        // LightParams[1].LightColor and the rest.
        if (constant.Register >= 0) return writeLightParamRegisters(services, constant, &params, 1);
        return writeLightParamsByName(services, constant.Stage, userData.Value[1], params);
      }
      default: {
        irr::core::matrix4 view, projection;
        // When the shadow source gives no matrices for this light, nothing is written.
        if (!shadows_->getShadowMatrices(&light, view, projection)) return;
        const irr::core::matrix4& cameraView =
            scene_->getVideoDriver()->getTransform(irr::video::ETS_VIEW);
        // Takes a point from camera view space back to world space, then into the light's clip
        // space.
        return writeMatrix(services, constant, projection * view * inverseOrSame(cameraView),
                           false);
      }
    }
  }

  // Not owned; it comes from the device given at construction.
  irr::scene::ISceneManager* scene_;
  const IGvShadowMatrixSource* shadows_;
};

}  // namespace

IGvEffectBind* createEffectBindLightParams(const SGvEffectBindSources& sources) {
  return new CGvEffectBindLightParams(sources.Lights);
}

IGvEffectBind* createEffectBindLight(const SGvEffectBindSources& sources) {
  return new CGvEffectBindLight(sources);
}

}  // namespace gv::binds
