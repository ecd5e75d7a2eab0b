/*
 * Binds texture size and mip count constants to the texture layers of the material being drawn.
 * onSetMaterial only records the material and its extension. getBind maps a Texture[n] semantic
 * and the constant's stage to a layer number kept in Value[0]. The writers fetch that layer's
 * texture at draw time, from the Irrlicht material for low layers and from the layer source above
 * them.
 */
#include <ITexture.h>
#include <SMaterial.h>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"

namespace gv::binds {
namespace {

using irr::video::ITexture;

// Pixel programs read layers 0 to 7, vertex programs layers 8 to 11.
constexpr s32 kPixelLayers = 8;
constexpr s32 kVertexLayerBase = 8;
constexpr s32 kVertexLayers = 4;

// "Texture[n].Size" and "Texture[n].NumMips" of the drawn material. Irrlicht's material holds
// the first layers itself; the further layers come from the material layer source, and without
// it their semantics are declined.
class CGvEffectBindMaterial final : public CGvEffectBindFamily {
 public:
  explicit CGvEffectBindMaterial(const IGvMaterialLayerSource* layers)
      : CGvEffectBindFamily("CGvEffectBindMaterial"), layers_(layers) {}

  bool onSetMaterial(const irr::video::SMaterial& material, const SGvMaterialExtension* extension,
                     s32) override {
    // Only pointers are kept; the writers read them during the draw that follows, so both must
    // outlive it.
    material_ = &material;
    extension_ = extension;
    return true;
  }

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    const auto texture = indexedMember(semanticOf(constant), "Texture[");
    if (!texture || (texture->Member != "Size" && texture->Member != "NumMips")) return {};
    s32 layer;
    // Stage 4 takes the pixel range and stage 2 the vertex range, offset by 8: Texture[2] in stage
    // 2 is layer 10, while Texture[9] in stage 4 is declined.
    if (constant.Stage == 4 && texture->Index < kPixelLayers)
      layer = texture->Index;
    else if (constant.Stage == 2 && texture->Index < kVertexLayers)
      layer = kVertexLayerBase + texture->Index;
    else
      return {};
    // Layers the Irrlicht material cannot hold need the layer source; declining here keeps
    // textureOf from reaching them through a null layers_.
    if (layer >= static_cast<s32>(irr::video::MATERIAL_MAX_TEXTURES) && !layers_) return {};
    userData.Value[0] = layer;
    return handledBy(texture->Member == "Size" ? writeSize : writeMipCount);
  }

 private:
  ITexture* textureOf(s32 layer) const {
    if (!material_) return nullptr;
    if (layer < static_cast<s32>(irr::video::MATERIAL_MAX_TEXTURES))
      return material_->TextureLayer[layer].Texture;
    return layers_->getLayerTexture(*material_, extension_, layer);
  }

  static void writeSize(IGvEffectBind* bind, IMaterialRendererServices* services,
                        const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const ITexture* texture =
        static_cast<CGvEffectBindMaterial*>(bind)->textureOf(userData.Value[0]);
    // With no texture, or before any onSetMaterial, the size written is (0, 0).
    f32 size[2] = {};
    if (texture) {
      size[0] = static_cast<f32>(texture->getSize().Width);
      size[1] = static_cast<f32>(texture->getSize().Height);
    }
    writeFloats(services, constant, size, 2);
  }

  static void writeMipCount(IGvEffectBind* bind, IMaterialRendererServices* services,
                            const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
    const ITexture* texture =
        static_cast<CGvEffectBindMaterial*>(bind)->textureOf(userData.Value[0]);
    // No texture gives 0 levels.
    const f32 levels =
        texture
            ? static_cast<f32>(mipLevelCount(texture->getSize().Width, texture->getSize().Height))
            : 0.0f;
    writeFloats(services, constant, &levels, 1);
  }

  const IGvMaterialLayerSource* layers_;
  const irr::video::SMaterial* material_ = nullptr;
  const SGvMaterialExtension* extension_ = nullptr;
};

}  // namespace

IGvEffectBind* createEffectBindMaterial(const SGvEffectBindSources& sources) {
  return new CGvEffectBindMaterial(sources.MaterialLayers);
}

}  // namespace gv::binds
