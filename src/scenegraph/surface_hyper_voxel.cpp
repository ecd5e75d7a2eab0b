#include <algorithm>

#include "core/log.h"
#include "effects/runtime/effect.h"
#include "scenegraph/surface_kinds.h"

namespace gv {
namespace {

using irr::video::SMaterial;

constexpr const char* kClipSampler = "LWHV_Tex_Clip";

irr::video::E_MATERIAL_TYPE materialTypeOf(s32 blendMode) {
  switch (blendMode) {
    case EGVHV_BLEND_ALPHA: return irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    case EGVHV_BLEND_ADD: return irr::video::EMT_TRANSPARENT_ADD_COLOR;
    case EGVHV_BLEND_SUB: return irr::video::EMT_ONETEXTURE_BLEND;
    default: return irr::video::EMT_SOLID;
  }
}

const char* blendMacroOf(s32 blendMode) {
  switch (blendMode) {
    case EGVHV_BLEND_ALPHA: return "USE_BLEND_ALPHA";
    case EGVHV_BLEND_ADD: return "USE_BLEND_ADD";
    case EGVHV_BLEND_SUB: return "USE_BLEND_SUB";
    default: return nullptr;
  }
}

// Key positions, and values with the last key repeated once past the end so that a shader
// interpolating between key k and k + 1 never reads outside the array.
void gradientValues(const SGvHyperVoxelGradient& gradient, f32& keyCount, f32* positions, f32* values,
                    u32 valueSize) {
  const s32 keys = std::clamp<s32>(gradient.KeyCount, 0, kGvHyperVoxelMaxKeys);
  keyCount = static_cast<f32>(keys);
  for (s32 k = 0; k < keys; ++k) {
    positions[k] = gradient.Keys[k].Position;
    std::copy_n(gradient.Keys[k].Value, valueSize, values + k * valueSize);
  }
  if (keys > 0) std::copy_n(gradient.Keys[keys - 1].Value, valueSize, values + keys * valueSize);
}

class CGvSurfaceLightwaveHV final : public IGvSurfaceLightwaveHV {
 public:
  u32 getType() const override { return EGVST_LIGHTWAVEHV; }
  SGvHyperVoxelData& getData() override { return data_; }
  void setData(const SGvHyperVoxelData& data) override { data_ = data; }

  const f32* getChannelValue(u32) const override {
    static const f32 kNone[3] = {};
    return kNone;
  }
  irr::video::ITexture* getChannelTexture(u32) const override { return nullptr; }
  bool getHyperVoxelValues(SGvHyperVoxelBindValues& values) const override {
    values = SGvHyperVoxelBindValues();
    std::copy_n(data_.Color, 4, values.Color);
    values.Size = data_.ParticleSize;
    values.Rotation = data_.Rotation;
    gradientValues(data_.ColorGradient, values.ColorNumKeys, values.ColorKeyParams, values.ColorKeyValues, 4);
    gradientValues(data_.SizeGradient, values.SizeNumKeys, values.SizeKeyParams, values.SizeKeyValues, 1);
    values.BlendAlpha = data_.Color[3];
    return true;
  }

  void setFromMaterial(const SMaterial& material) override {
    data_.UseTextureColor = 1;
    data_.ClipTexture = material.TextureLayer[0].Texture;
    switch (material.MaterialType) {
      case irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL: data_.BlendMode = EGVHV_BLEND_ALPHA; break;
      case irr::video::EMT_ONETEXTURE_BLEND: data_.BlendMode = EGVHV_BLEND_SUB; break;
      default: data_.BlendMode = EGVHV_BLEND_ADD; break;
    }
  }
  void applyToMaterial(SMaterial& material) const override {
    material.TextureLayer[0].Texture = data_.ClipTexture;
    material.MaterialType = materialTypeOf(data_.BlendMode);
    material.ZWriteEnable = false;
    // Irrlicht's OpenGL driver switches blending by the material's blend operation once shader
    // materials set their render states; the blend factors come with the material type.
    material.BlendOperation = data_.BlendMode == EGVHV_BLEND_SUB ? irr::video::EBO_REVSUBTRACT
                              : data_.BlendMode == EGVHV_BLEND_ALPHA || data_.BlendMode == EGVHV_BLEND_ADD
                                  ? irr::video::EBO_ADD
                                  : irr::video::EBO_NONE;
  }
  bool needTangents() const override { return false; }

  bool getEffectCompileParameters(s32& materialType, CGvMacro* macros, u32& count,
                                  irr::scene::ISceneNode*) const override {
    materialType = materialTypeOf(data_.BlendMode);
    if (count == 0) return true;
    const struct {
      const char* Name;
      bool Set;
    } features[] = {{"USE_TEX_COLOR", data_.UseTextureColor != 0},
                    {"USE_COLOR_GRADIENT", data_.ColorGradient.KeyCount != 0},
                    {"USE_SIZE_GRADIENT", data_.SizeGradient.KeyCount != 0},
                    {"USE_ROTATION", data_.Rotation != 0}};
    const u32 capacity = count;
    count = 0;
    for (const auto& feature : features) {
      if (feature.Set) macros[count++] = {feature.Name, nullptr};
      if (count >= capacity) return shortOfSpace();
    }
    if (count + 1 >= capacity) return shortOfSpace();
    if (const char* blend = blendMacroOf(data_.BlendMode)) macros[count++] = {blend, nullptr};
    macros[count] = {nullptr, nullptr};
    return true;
  }

  bool setEffectTextures(IGvEffect* effect) const override {
    const std::vector<const SParameter*> samplers = gvSurfaceSamplers(*effect, kClipSampler);
    if (samplers.empty()) return true;
    if (effect->setTexture(samplers.front(), data_.ClipTexture, false)) return true;
    gvLog(GVLOG_ERROR, "CGvSurfaceLightwaveHV::setEffectTextures setSamplerTexture failed for %s", kClipSampler);
    return false;
  }
  bool setEffectTextureOnMaterial(SMaterial& material, engine::SGvMaterialLayers& layers, IGvEffect* effect,
                                  s32 technique, s32 pass) const override {
    const std::vector<const SParameter*> samplers = gvSurfaceSamplers(*effect, kClipSampler);
    if (!samplers.empty()) {
      if (!effect->applyTexture(technique, pass, samplers.front(), material, &layers, data_.ClipTexture, false)) {
        gvLog(GVLOG_ERROR,
              "CGvSurfaceLightwaveHV::setEffectTextureOnMaterial setSamplerTextureOnMaterial failed for %s",
              kClipSampler);
        return false;
      }
    }
    gvFillEmptyFirstLayer(material, layers, data_.ClipTexture, 0);
    return true;
  }
  IGvSurface* clone() const override {
    auto* copy = new CGvSurfaceLightwaveHV;
    copy->data_ = data_;
    return copy;
  }

 private:
  static bool shortOfSpace() {
    gvLog(GVLOG_ERROR, "CGvSurfaceLightwaveHV::getEffectCompileParameters Not enough space for macros");
    return false;
  }

  SGvHyperVoxelData data_;
};

}  // namespace

IGvSurfaceLightwaveHV* gvCreateSurfaceLightwaveHV() { return new CGvSurfaceLightwaveHV; }

}  // namespace gv
