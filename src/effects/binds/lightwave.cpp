/*
 * Two bind families feed shader constants from the drawn node's surface: one reads Lightwave
 * surface channels and values derived from them, the other reads HyperVoxel sprite values. Their
 * shared base works in onSetMaterial. It looks up the node extension named by the material
 * extension and picks the surface at its index. It then checks the surface type, lets the subclass
 * take what its writers need, and sets the blend factor in transparent passes. getBind stores a
 * channel or table index in the user data, and the static writers read it back at draw time, doing
 * nothing while no surface was found.
 */
#include <ISceneManager.h>
#include <ITexture.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/log.h"
#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"
#include "effects/defs/effect_def.h"
#include "effects/defs/gavo_vocabulary.h"

namespace gv::binds {
namespace {

// Surface channel indices this file reads directly: glossiness feeds the roughness value, glow
// value feeds the blend alpha, and the reflection image feeds the mip count.
constexpr irr::u32 kGlossinessChannel = 9;
constexpr irr::u32 kGlowValueChannel = 25;
constexpr irr::u32 kReflectionImageChannel = 35;

// What the two surface families share: the drawn node's surface of their kind, found in
// onSetMaterial, and the blend factor they set in transparent passes. They decline every
// semantic while no node extensions are given.
class CGvEffectBindSurfaceFamily : public CGvEffectBindFamily {
 public:
  CGvEffectBindSurfaceFamily(const char* name, const char* kindName, irr::u32 kind,
                             const SGvEffectBindSources& sources)
      : CGvEffectBindFamily(name),
        kindName_(kindName),
        kind_(kind),
        scene_(sources.Device->getSceneManager()),
        extensions_(sources.NodeExtensions),
        renderPass_(sources.RenderPass),
        blendFactor_(sources.BlendFactor) {}

  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension* extension,
                     s32) override {
    // Cleared first so that any failed lookup below leaves the writers, which test surface(),
    // writing nothing for this draw.
    surface_ = nullptr;
    // A missing node extension source is not an error: the material is accepted, and since getBind
    // then declines every semantic, no writer reads the surface.
    if (!extensions_) return true;
    if (!extension || !extension->Node) return fail("Missing matExt->Node");
    IGvBindNodeExtension* node = extensions_->findNodeExtension(extension->Node);
    if (!node) return fail("Missing IGvSceneNodeExt");
    IGvBindSurface* surface = node->getBindSurface(extension->Surface);
    if (!surface) return fail("Missing Surface at index %d", extension->Surface);
    // The || stops early, so takeSurface is only asked of a surface of this family's kind; a false
    // from it fails the material just as a wrong type does.
    if (surface->getSurfaceType() != kind_ || !takeSurface(*surface))
      return fail((std::string("Unexpected Surface type != ") + kindName_ + " at index %d").c_str(),
                  extension->Surface);
    // Set before the blend step because the Lightwave blendAlpha reads its channel through
    // surface().
    surface_ = surface;
    if (blendFactor_ && inTransparentPass()) {
      // The clamped alpha is scaled into the alpha byte with the colour bytes zero; the cast
      // truncates, so 0.5 gives 127 and 1.2 gives 255.
      const f32 alpha = std::clamp(blendAlpha(), 0.0f, 1.0f);
      blendFactor_->setBlendFactor(irr::video::SColor(static_cast<irr::u32>(alpha * 255), 0, 0, 0));
    }
    return true;
  }

 protected:
  bool hasSources() const { return extensions_ != nullptr; }
  const IGvBindSurface* surface() const { return surface_; }
  // Keeps what the bind functions of the draw read; false when the surface cannot give it.
  virtual bool takeSurface(const IGvBindSurface& surface) = 0;
  // The blend factor's alpha, before clamping to 0..1.
  virtual f32 blendAlpha() const = 0;

 private:
  // The logged format is the family name, the method and what; index fills a %d in what and goes
  // unused when what has none.
  bool fail(const char* what, s32 index = 0) const {
    const std::string format = std::string(getFamilyName()) + "::onSetMaterial : " + what;
    gvLog(GVLOG_ERROR, format.c_str(), index);
    return false;
  }
  bool inTransparentPass() const {
    // A render pass source, when given, wins over the scene manager's current pass.
    const irr::scene::E_SCENE_NODE_RENDER_PASS pass =
        renderPass_ ? renderPass_->getRenderPass() : scene_->getSceneNodeRenderPass();
    return pass == irr::scene::ESNRP_TRANSPARENT || pass == irr::scene::ESNRP_TRANSPARENT_EFFECT;
  }

  const char* kindName_;
  irr::u32 kind_;
  irr::scene::ISceneManager* scene_;
  IGvNodeExtensionSource* extensions_;
  IGvRenderPassSource* renderPass_;
  IGvBlendFactorTarget* blendFactor_;
  // Non-null only after a successful onSetMaterial, and only until the next call resets it.
  const IGvBindSurface* surface_ = nullptr;
};

// "LW_" and a surface channel name, "LW_Roughness" and "LW_ReflectionMaxMip".
class CGvEffectBindLightwave final : public CGvEffectBindSurfaceFamily {
 public:
  explicit CGvEffectBindLightwave(const SGvEffectBindSources& sources)
      : CGvEffectBindSurfaceFamily("CGvEffectBindLightwave", "EGVST_LIGHTWAVE", EGVST_LIGHTWAVE,
                                   sources) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    const std::string_view semantic = semanticOf(constant);
    // Anything without the LW_ prefix, and every semantic when no node extensions are given, is
    // left to other families.
    if (!hasSources() || semantic.substr(0, 3) != "LW_") return {};
    if (semantic == "LW_Roughness") return handledBy(writeRoughness);
    if (semantic == "LW_ReflectionMaxMip") return handledBy(writeReflectionMaxMip);
    // Any other LW_ name is matched by its suffix against the vocabulary's channel names, and the
    // matching channel index goes into Value[0] for the writer; the suffix naming channel 9 stores
    // 9.
    for (irr::u32 channel = 0; channel < kGvLightwaveChannelCount; ++channel) {
      if (semantic.substr(3) != gavo::surfaceChannelName(channel)) continue;
      userData.Value[0] = static_cast<s32>(channel);
      // The constant's type picks the writer: one float, three floats as a colour, or the integer
      // writer for both bool and int; any other type declines.
      switch (constant.Type) {
        case EPT_FLOAT: return handledBy(writeChannelFloat);
        case EPT_FLOAT3: return handledBy(writeChannelColor);
        case EPT_BOOL:
        case EPT_INT: return handledBy(writeChannelInt);
        default: return {};
      }
    }
    return {};
  }

 private:
  bool takeSurface(const IGvBindSurface&) override { return true; }
  // The blend alpha is the first float of the glow value channel.
  f32 blendAlpha() const override { return channel(kGlowValueChannel)[0]; }

  const f32* channel(irr::u32 index) const { return surface()->getChannelValue(index); }
  static const CGvEffectBindLightwave* self(IGvEffectBind* bind) {
    return static_cast<const CGvEffectBindLightwave*>(bind);
  }

  static void writeChannelFloat(IGvEffectBind* bind, IMaterialRendererServices* services,
                                const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    if (!self(bind)->surface()) return;
    writeFloats(services, constant, self(bind)->channel(userData.Value[0]), 1);
  }
  static void writeChannelColor(IGvEffectBind* bind, IMaterialRendererServices* services,
                                const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    if (!self(bind)->surface()) return;
    writeFloats(services, constant, self(bind)->channel(userData.Value[0]), 3);
  }
  static void writeChannelInt(IGvEffectBind* bind, IMaterialRendererServices* services,
                              const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    if (!self(bind)->surface()) return;
    s32 number;
    // The channel's first four bytes are read as an s32 rather than converted from float, and that
    // integer is written as one float, so bits holding 3 write 3.0.
    std::memcpy(&number, self(bind)->channel(userData.Value[0]), sizeof number);
    const f32 value = static_cast<f32>(number);
    writeFloats(services, constant, &value, 1);
  }
  static void writeRoughness(IGvEffectBind* bind, IMaterialRendererServices* services,
                             const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    if (!self(bind)->surface()) return;
    // Maps glossiness g to 2^(10g + 2): 0 gives 4, 0.5 gives 128 and 1 gives 4096.
    const f32 roughness = std::pow(2.0f, 10 * self(bind)->channel(kGlossinessChannel)[0] + 2);
    writeFloats(services, constant, &roughness, 1);
  }
  static void writeReflectionMaxMip(IGvEffectBind* bind, IMaterialRendererServices* services,
                                    const SGvFxConstBind& constant, const SGvFxBindUserData&) {
    if (!self(bind)->surface()) return;
    const irr::video::ITexture* image =
        self(bind)->surface()->getChannelTexture(kReflectionImageChannel);
    // This is the highest mip index of the reflection image, kept at least 1: with no image, or
    // one whose mip count is 1 or 2, the value written is 1.
    const s32 highest =
        image ? mipLevelCount(image->getSize().Width, image->getSize().Height) - 1 : 1;
    const f32 value = static_cast<f32>(std::max(highest, 1));
    writeFloats(services, constant, &value, 1);
  }
};

enum EHyperVoxelValue : s32 {
  EHV_COLOR,
  EHV_SIZE,
  EHV_ROTATION,
  EHV_COLOR_NUM_KEYS,
  EHV_COLOR_KEY_PARAMS,
  EHV_COLOR_KEY_VALUES,
  EHV_SIZE_NUM_KEYS,
  EHV_SIZE_KEY_PARAMS,
  EHV_SIZE_KEY_VALUES,
};
// Values as vectors: key parameters and size keys are arrays of floats, colour keys arrays of
// float4.
struct SHyperVoxelSemantic {
  const char* Name;
  EHyperVoxelValue Value;
  s32 ElementSize, ElementCount;
};
// Order matters, because getBind stores a row's position in this array and write indexes it back.
// ElementSize is floats per element and ElementCount is elements, so LWHV_ColorKeyValues writes 9
// float4, 36 floats.
const SHyperVoxelSemantic kHyperVoxelSemantics[] = {
    {"LWHV_Color", EHV_COLOR, 4, 1},
    {"LWHV_Size", EHV_SIZE, 1, 1},
    {"LWHV_Rotation", EHV_ROTATION, 1, 1},
    {"LWHV_ColorNumKeys", EHV_COLOR_NUM_KEYS, 1, 1},
    {"LWHV_ColorKeyParams", EHV_COLOR_KEY_PARAMS, 1, 8},
    {"LWHV_ColorKeyValues", EHV_COLOR_KEY_VALUES, 4, 9},
    {"LWHV_SizeNumKeys", EHV_SIZE_NUM_KEYS, 1, 1},
    {"LWHV_SizeKeyParams", EHV_SIZE_KEY_PARAMS, 1, 8},
    {"LWHV_SizeKeyValues", EHV_SIZE_KEY_VALUES, 1, 9},
};

// Returns the first float of the value's field in the copied values; every value past
// EHV_SIZE_KEY_PARAMS lands on the size key values.
const f32* hyperVoxelField(const SGvHyperVoxelBindValues& values, s32 value) {
  switch (value) {
    case EHV_COLOR: return values.Color;
    case EHV_SIZE: return &values.Size;
    case EHV_ROTATION: return &values.Rotation;
    case EHV_COLOR_NUM_KEYS: return &values.ColorNumKeys;
    case EHV_COLOR_KEY_PARAMS: return values.ColorKeyParams;
    case EHV_COLOR_KEY_VALUES: return values.ColorKeyValues;
    case EHV_SIZE_NUM_KEYS: return &values.SizeNumKeys;
    case EHV_SIZE_KEY_PARAMS: return values.SizeKeyParams;
    default: return values.SizeKeyValues;
  }
}

// The HyperVoxel sprite values of the drawn node's surface.
class CGvEffectBindLightwaveHV final : public CGvEffectBindSurfaceFamily {
 public:
  explicit CGvEffectBindLightwaveHV(const SGvEffectBindSources& sources)
      : CGvEffectBindSurfaceFamily("CGvEffectBindLightwaveHV", "EGVST_LIGHTWAVEHV",
                                   EGVST_LIGHTWAVEHV, sources) {}

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    if (!hasSources()) return {};
    for (const SHyperVoxelSemantic& known : kHyperVoxelSemantics) {
      if (semanticOf(constant) != known.Name) continue;
      // The row's index in the table, by pointer difference: LWHV_Color is 0, LWHV_SizeKeyValues
      // 8.
      userData.Value[0] = static_cast<s32>(&known - kHyperVoxelSemantics);
      return handledBy(write);
    }
    return {};
  }

 private:
  bool takeSurface(const IGvBindSurface& surface) override {
    // Copies the sprite values into values_ during onSetMaterial, before the blend factor is set
    // from them and before any writer of the draw reads them.
    return surface.getHyperVoxelValues(values_);
  }
  f32 blendAlpha() const override { return values_.BlendAlpha; }

  static void write(IGvEffectBind* bind, IMaterialRendererServices* services,
                    const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const auto* self = static_cast<const CGvEffectBindLightwaveHV*>(bind);
    if (!self->surface()) return;
    const SHyperVoxelSemantic& known = kHyperVoxelSemantics[userData.Value[0]];
    writeVectors(services, constant, hyperVoxelField(self->values_, known.Value), known.ElementSize,
                 known.ElementCount);
  }

  // Holds the last copied values; they are only meaningful while surface() is non-null.
  SGvHyperVoxelBindValues values_;
};

}  // namespace

IGvEffectBind* createEffectBindLightwave(const SGvEffectBindSources& sources) {
  return new CGvEffectBindLightwave(sources);
}

IGvEffectBind* createEffectBindLightwaveHV(const SGvEffectBindSources& sources) {
  return new CGvEffectBindLightwaveHV(sources);
}

}  // namespace gv::binds
