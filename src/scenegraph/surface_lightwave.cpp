#include <cstring>

#include "core/log.h"
#include "engine/colour.h"
#include "effects/defs/gavo_vocabulary.h"
#include "effects/runtime/effect.h"
#include "engine/gl_textures.h"
#include "scenegraph/node_ext.h"
#include "scenegraph/surface_kinds.h"

namespace gv {
namespace {

using irr::video::SColor;
using irr::video::SMaterial;

constexpr f32 kBumpToParallax = 0.035f;
constexpr irr::s8 kSurfaceLodBias = -8;
constexpr u32 kLodBiasLayers = 8;

f32 luminance(SColor colour) {
  return (0.3f * colour.getRed() + 0.59f * colour.getGreen() + 0.11f * colour.getBlue()) / 255.f;
}

SColor colourOf(f32 red, f32 green, f32 blue) { return engine::colourFromFloats(red, green, blue); }

// The channels with a sampler of their own, "LW_Tex_" + name.
const u32 kTexturedChannels[] = {EGVLW_BASE_COLOR,   EGVLW_LUMINOSITY,   EGVLW_DIFFUSE,     EGVLW_SPECULARITY,
                                 EGVLW_REFLECTIVITY, EGVLW_TRANSPARENCY, EGVLW_TRANSLUCENCY, EGVLW_IOR,
                                 EGVLW_BUMP,         EGVLW_GLOSSINESS,   EGVLW_REFLECTION_IMAGE,
                                 EGVLW_REFRACTION_IMAGE};

stringc samplerName(u32 channel) { return stringc("LW_Tex_") + gavo::surfaceChannelName(channel); }

// Macro bits in emission order; UV2 macros follow the mesh buffer's second-UV-set mask bit.
struct SMacroBit {
  u32 Bit;
  const char* Name;
};
const SMacroBit kMacros[] = {
    {0x1, "USE_TEX_COLOR"},
    {0x2, "USE_TEX_LUMINOSITY"},
    {0x4, "USE_TEX_DIFFUSE"},
    {0x8, "USE_TEX_SPECULAR"},
    {0x10, "USE_TEX_GLOSSINESS"},
    {0x20, "USE_TEX_REFLECIMG"},
    {0x40, "USE_TEX_REFLECTIVITY"},
    {0x80, "USE_TEX_TRANSPARENCY"},
    {0x100, "USE_TEX_TRANSLUCENCY"},
    {0x200, "USE_TEX_NORMAL"},
    {0x400, "USE_TRANSPARENT"},
    {0x800, "USE_TRANSLUCENCY"},
    {0x1000, "USE_TEX_REFLECCUBE"},
    {0x2000, "USE_COMPTANGENT"},
    {0x4000, "USE_UV2"},
    {0x8000, "USE_UV2INTEX2"},
    {0x10000, "USE_UV2_TEX_COLOR"},
    {0x20000, "USE_UV2_TEX_LUMINOSITY"},
    {0x40000, "USE_UV2_TEX_DIFFUSE"},
    {0x80000, "USE_UV2_TEX_SPECULAR"},
    {0x100000, "USE_UV2_TEX_GLOSSINESS"},
    {0x200000, "USE_UV2_TEX_REFLECTIVITY"},
    {0x400000, "USE_UV2_TEX_TRANSPARENCY"},
    {0x800000, "USE_UV2_TEX_TRANSLUCENCY"},
    {0x1000000, "USE_UV2_TEX_NORMAL"},
    {0x2000000, "USE_CUBEMAPAABB"},
    {0x4000000, "USE_NODECUBEMAP"},
};
// Second-UV-set mask bit -> macro bit.
const std::pair<u32, u32> kUv2Macros[] = {{0x1, 0x10000},  {0x4, 0x20000},  {0x2, 0x40000},
                                          {0x8, 0x80000},  {0x100, 0x100000}, {0x10, 0x200000},
                                          {0x20, 0x400000}, {0x80, 0x800000}, {0x40, 0x1000000}};

class CGvSurfaceLightwave final : public IGvSurfaceLightwave {
 public:
  CGvSurfaceLightwave() { setDefaults(); }

  u32 getType() const override { return EGVST_LIGHTWAVE; }

  const SGvLightwaveData& getData() const override { return data_; }
  void setData(const SGvLightwaveData& data) override { data_ = data; }

  void setChannelFloat(u32 channel, f32 value) override {
    if (channel < kGvLightwaveChannelCount) data_.Channels[channel].Value[0] = value;
  }
  void setChannelInt(u32 channel, s32 value) override {
    if (channel < kGvLightwaveChannelCount) std::memcpy(data_.Channels[channel].Value, &value, sizeof value);
  }
  void setChannelColor(u32 channel, const irr::core::vector3df& colour) override {
    if (channel >= kGvLightwaveChannelCount) return;
    f32* value = data_.Channels[channel].Value;
    value[0] = colour.X;
    value[1] = colour.Y;
    value[2] = colour.Z;
  }
  void setChannelTexture(u32 channel, irr::video::ITexture* texture) override {
    if (channel < kGvLightwaveChannelCount) data_.Channels[channel].Texture = texture;
  }
  void setChannelTextureFlags(u32 channel, u8 flags) override {
    if (channel < kGvLightwaveChannelCount) data_.Channels[channel].TextureFlags = flags;
  }
  f32 getChannelFloat(u32 channel) const override {
    return channel < kGvLightwaveChannelCount ? data_.Channels[channel].Value[0] : 0.f;
  }
  s32 getChannelInt(u32 channel) const override {
    s32 value = 0;
    if (channel < kGvLightwaveChannelCount) std::memcpy(&value, data_.Channels[channel].Value, sizeof value);
    return value;
  }
  const f32* getChannelValue(u32 channel) const override {
    static const f32 kNone[3] = {};
    return channel < kGvLightwaveChannelCount ? data_.Channels[channel].Value : kNone;
  }
  irr::video::ITexture* getChannelTexture(u32 channel) const override {
    return channel < kGvLightwaveChannelCount ? data_.Channels[channel].Texture : nullptr;
  }
  bool getHyperVoxelValues(SGvHyperVoxelBindValues&) const override { return false; }

  void setFromMaterial(const SMaterial& material) override;
  void applyToMaterial(SMaterial& material) const override;
  bool needTangents() const override { return texture(EGVLW_BUMP) != nullptr; }
  bool getEffectCompileParameters(s32& materialType, CGvMacro* macros, u32& count,
                                  irr::scene::ISceneNode* node) const override;
  bool setEffectTextures(IGvEffect* effect) const override;
  bool setEffectTextureOnMaterial(SMaterial& material, engine::SGvMaterialLayers& layers, IGvEffect* effect,
                                  s32 technique, s32 pass) const override;
  IGvSurface* clone() const override {
    auto* copy = new CGvSurfaceLightwave;
    copy->data_ = data_;
    return copy;
  }

 private:
  void setDefaults() {
    data_ = SGvLightwaveData();
    setChannelColor(EGVLW_BASE_COLOR, {0.78f, 0.78f, 0.78f});
    setChannelFloat(EGVLW_DIFFUSE, 1.f);
    setChannelFloat(EGVLW_BUMP, 1.f);
    setChannelFloat(EGVLW_GLOSSINESS, 0.4f);
    setChannelFloat(EGVLW_LINE_SIZE, 1.f);
    setChannelFloat(EGVLW_VERTEX_COLORING, 1.f);
  }
  irr::video::ITexture* texture(u32 channel) const { return data_.Channels[channel].Texture; }
  f32 value(u32 channel) const { return data_.Channels[channel].Value[0]; }
  bool reflectionImageUsed() const {
    return getChannelInt(EGVLW_REFLECTION_OPTIONS) > 1 && texture(EGVLW_REFLECTION_IMAGE);
  }
  void putTexture(SMaterial& material, u32 slot, u32 channel) const {
    material.TextureLayer[slot].Texture = texture(channel);
  }
  u32 macroBits(irr::scene::ISceneNode* node) const;

  SGvLightwaveData data_;
};

void CGvSurfaceLightwave::applyToMaterial(SMaterial& material) const {
  const bool reflection = getChannelInt(EGVLW_REFLECTION_OPTIONS) >= 2 && texture(EGVLW_REFLECTION_IMAGE) &&
                          (value(EGVLW_REFLECTIVITY) != 0 || texture(EGVLW_REFLECTIVITY));
  const bool bump = texture(EGVLW_BUMP) != nullptr;
  irr::video::E_MATERIAL_TYPE type;
  if (texture(EGVLW_TRANSPARENCY))
    type = bump ? irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA
                : reflection ? irr::video::EMT_TRANSPARENT_REFLECTION_2_LAYER : irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
  else if (value(EGVLW_TRANSPARENCY) == 0)
    type = bump ? irr::video::EMT_PARALLAX_MAP_SOLID
                : reflection ? irr::video::EMT_REFLECTION_2_LAYER : irr::video::EMT_SOLID;
  else
    type = bump ? irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA
                : reflection ? irr::video::EMT_TRANSPARENT_REFLECTION_2_LAYER : irr::video::EMT_TRANSPARENT_VERTEX_ALPHA;
  material.MaterialType = type;
  const bool parallax = type == irr::video::EMT_PARALLAX_MAP_SOLID ||
                        type == irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA;
  if (parallax) material.MaterialTypeParam = value(EGVLW_BUMP) * kBumpToParallax;
  if (type == irr::video::EMT_TRANSPARENT_VERTEX_ALPHA || type == irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA)
    material.ColorMaterial = irr::video::ECM_DIFFUSE;
  else
    material.ColorMaterial = value(EGVLW_VERTEX_COLORING) == 0 ? irr::video::ECM_AMBIENT : irr::video::ECM_DIFFUSE;

  const f32* base = data_.Channels[EGVLW_BASE_COLOR].Value;
  const f32 diffuse = value(EGVLW_DIFFUSE), luminosity = value(EGVLW_LUMINOSITY), specular = value(EGVLW_SPECULARITY);
  material.DiffuseColor = colourOf(base[0] * diffuse, base[1] * diffuse, base[2] * diffuse);
  material.EmissiveColor = colourOf(base[0] * luminosity, base[1] * luminosity, base[2] * luminosity);
  material.SpecularColor = colourOf(specular, specular, specular);
  material.Shininess = value(EGVLW_GLOSSINESS) * 128;

  if (getChannelInt(EGVLW_RENDER_OUTLINES) != 0) {
    const f32 lineSize = value(EGVLW_LINE_SIZE);
    material.Wireframe = lineSize > 0 && lineSize < 1;
    material.PointCloud = lineSize >= 1;
    if (lineSize >= 1) material.Thickness = lineSize;
  }
  material.BackfaceCulling = getChannelInt(EGVLW_SIDEDNESS) != 3;

  putTexture(material, 0, EGVLW_BASE_COLOR);
  if (type == irr::video::EMT_REFLECTION_2_LAYER || type == irr::video::EMT_TRANSPARENT_REFLECTION_2_LAYER)
    putTexture(material, 1, EGVLW_REFLECTION_IMAGE);
  if (parallax) putTexture(material, 1, EGVLW_BUMP);
  material.NormalizeNormals = true;
  for (u32 slot = 0; slot < kLodBiasLayers && slot < engine::kIrrlichtLayerCount; ++slot)
    material.TextureLayer[slot].LODBias = kSurfaceLodBias;
}

void CGvSurfaceLightwave::setFromMaterial(const SMaterial& material) {
  data_ = SGvLightwaveData();
  const SColor diffuse = material.DiffuseColor;
  setChannelColor(EGVLW_BASE_COLOR,
                  {diffuse.getRed() / 255.f, diffuse.getGreen() / 255.f, diffuse.getBlue() / 255.f});
  setChannelTexture(EGVLW_BASE_COLOR, material.TextureLayer[0].Texture);
  setChannelFloat(EGVLW_LUMINOSITY, luminance(material.EmissiveColor));
  setChannelFloat(EGVLW_DIFFUSE, 1.f);
  setChannelFloat(EGVLW_SPECULARITY, luminance(material.SpecularColor));
  setChannelFloat(EGVLW_GLOSSINESS, material.Shininess / 128.f);
  switch (material.MaterialType) {
    case irr::video::EMT_REFLECTION_2_LAYER:
      setChannelFloat(EGVLW_REFLECTIVITY, 1.f);
      setChannelInt(EGVLW_REFLECTION_OPTIONS, 2);
      setChannelTexture(EGVLW_REFLECTION_IMAGE, material.TextureLayer[1].Texture);
      break;
    case irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL:
      setChannelTexture(EGVLW_TRANSPARENCY, material.TextureLayer[0].Texture);
      break;
    case irr::video::EMT_TRANSPARENT_VERTEX_ALPHA:
    case irr::video::EMT_TRANSPARENT_REFLECTION_2_LAYER:
      setChannelFloat(EGVLW_TRANSPARENCY, 1.f);
      break;
    case irr::video::EMT_PARALLAX_MAP_TRANSPARENT_VERTEX_ALPHA:
      setChannelFloat(EGVLW_TRANSPARENCY, 1.f);
      [[fallthrough]];
    case irr::video::EMT_PARALLAX_MAP_SOLID:
      setChannelTexture(EGVLW_BUMP, material.TextureLayer[1].Texture);
      setChannelFloat(EGVLW_BUMP, material.MaterialTypeParam / kBumpToParallax);
      break;
    default: break;
  }
  setChannelInt(EGVLW_SIDEDNESS, material.BackfaceCulling ? 0 : 3);
  if (material.PointCloud) {
    setChannelInt(EGVLW_RENDER_OUTLINES, 1);
    setChannelFloat(EGVLW_LINE_SIZE, material.Thickness);
  } else if (material.Wireframe) {
    setChannelInt(EGVLW_RENDER_OUTLINES, 1);
    setChannelFloat(EGVLW_LINE_SIZE, 0.5f);
  }
  if (material.ColorMaterial == irr::video::ECM_DIFFUSE) setChannelFloat(EGVLW_VERTEX_COLORING, 1.f);
}

u32 CGvSurfaceLightwave::macroBits(irr::scene::ISceneNode* node) const {
  IGvSceneNodeExt* extension = node ? gvFindNodeExt(node) : nullptr;
  const bool secondUV = extension && extension->usesSecondUVSet();
  const bool nodeTangents = extension && extension->needTangents();
  u32 bits = 0;
  auto set = [&bits](u32 bit, bool condition) {
    if (condition) bits |= bit;
  };
  const bool reflectionImage = reflectionImageUsed();
  set(0x1, texture(EGVLW_BASE_COLOR));
  set(0x2, texture(EGVLW_LUMINOSITY));
  set(0x4, texture(EGVLW_DIFFUSE));
  set(0x8, texture(EGVLW_SPECULARITY));
  set(0x10, texture(EGVLW_GLOSSINESS));
  set(0x20, reflectionImage);
  set(0x40, reflectionImage && texture(EGVLW_REFLECTIVITY));
  set(0x80, texture(EGVLW_TRANSPARENCY));
  set(0x100, texture(EGVLW_TRANSLUCENCY));
  set(0x200, texture(EGVLW_BUMP));
  set(0x400, texture(EGVLW_TRANSPARENCY) || value(EGVLW_TRANSPARENCY) != 0);
  set(0x800, texture(EGVLW_TRANSLUCENCY) || value(EGVLW_TRANSLUCENCY) != 0);
  set(0x1000, reflectionImage && gvTextureType(texture(EGVLW_REFLECTION_IMAGE)) == EGVTT_CUBE);
  set(0x2000, needTangents() && !nodeTangents);
  set(0x4000, secondUV);
  set(0x8000, nodeTangents && secondUV);
  if (extension) {
    u32 descriptor = 0, mask = 0;
    const s32 material = extension->findMaterialOfSurface(this);
    if (material >= 0) extension->getMeshBufferUVInfo(static_cast<u32>(material), descriptor, mask);
    for (const auto& [maskBit, macroBit] : kUv2Macros) set(macroBit, (mask & maskBit) != 0);
    irr::video::ITexture* proxy = extension->getCubeMapTexture();
    const bool nodeCubeMap = reflectionImageUsed() && proxy && texture(EGVLW_REFLECTION_IMAGE) == proxy;
    set(0x2000000, nodeCubeMap && extension->isCubeMapAABBEnabled());
    set(0x4000000, nodeCubeMap);
  }
  return bits;
}

bool CGvSurfaceLightwave::getEffectCompileParameters(s32& materialType, CGvMacro* macros, u32& count,
                                                     irr::scene::ISceneNode* node) const {
  const u32 bits = macroBits(node);
  materialType = (bits & 0x400) ? irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL : irr::video::EMT_SOLID;
  if (count == 0) return true;
  const u32 capacity = count;
  count = 0;
  for (const SMacroBit& macro : kMacros) {
    if (bits & macro.Bit) macros[count++] = {macro.Name, nullptr};
    if (count >= capacity) {
      gvLog(GVLOG_ERROR, "CGvSurfaceLightwave::getEffectCompileParameters Not enough space for macros");
      return false;
    }
  }
  macros[count] = {nullptr, nullptr};
  return true;
}

bool CGvSurfaceLightwave::setEffectTextures(IGvEffect* effect) const {
  for (u32 channel : kTexturedChannels) {
    const stringc name = samplerName(channel);
    const SGvLightwaveChannel& record = data_.Channels[channel];
    for (const SParameter* sampler : gvSurfaceSamplers(*effect, name.c_str()))
      if (!effect->setTexture(sampler, record.Texture, record.TextureFlags != 0)) {
        gvLog(GVLOG_ERROR, "CGvSurfaceLightwave::setEffectTextures setSamplerTexture failed for %s", name.c_str());
        return false;
      }
  }
  return true;
}

bool CGvSurfaceLightwave::setEffectTextureOnMaterial(SMaterial& material, engine::SGvMaterialLayers& layers,
                                                     IGvEffect* effect, s32 technique, s32 pass) const {
  for (u32 channel : kTexturedChannels) {
    const stringc name = samplerName(channel);
    const SGvLightwaveChannel& record = data_.Channels[channel];
    for (const SParameter* sampler : gvSurfaceSamplers(*effect, name.c_str()))
      if (!effect->applyTexture(technique, pass, sampler, material, &layers, record.Texture,
                                record.TextureFlags != 0)) {
        gvLog(GVLOG_ERROR, "CGvSurfaceLightwave::setEffectTextureOnMaterial setSamplerTextureOnMaterial failed for %s",
              name.c_str());
        return false;
      }
  }
  gvFillEmptyFirstLayer(material, layers, data_.Channels[EGVLW_BASE_COLOR].Texture,
                        data_.Channels[EGVLW_BASE_COLOR].TextureFlags);
  return true;
}

}  // namespace

s32 gvLightwaveChannelIndex(const char* name) {
  if (!name) return -1;
  for (u32 channel = 0; channel < kGvLightwaveChannelCount; ++channel)
    if (std::strcmp(name, gavo::surfaceChannelName(channel)) == 0) return static_cast<s32>(channel);
  return -1;
}

IGvSurfaceLightwave* gvCreateSurfaceLightwave() { return new CGvSurfaceLightwave; }

void gvFillEmptyFirstLayer(SMaterial& material, engine::SGvMaterialLayers& layers, irr::video::ITexture* texture,
                           u8 flags) {
  if (layers.Layers[0].Texture) return;
  layers.Layers[0].Texture = texture;
  layers.Layers[0].SRGB = flags != 0;
  material.TextureLayer[0].Texture = texture;
}

}  // namespace gv
