#pragma once
// Twelve texture layers per material, each with an sRGB flag. Irrlicht 1.8 keeps four layers in
// SMaterial (its slot count is baked into the library); the engine keeps all twelve beside the
// material: layers 0-3 mirror SMaterial::TextureLayer, which Irrlicht binds on units 0-3, and
// the shader materials bind layers 4-11 on units 4-11 themselves.
//
// Which layers a drawn material has is found through a lookup that the effects runtime
// registers: it reads the material's second type parameter.
#include <irrlicht.h>

namespace gv::engine {

constexpr irr::u32 kMaterialLayerCount = 12;
constexpr irr::u32 kIrrlichtLayerCount = irr::video::MATERIAL_MAX_TEXTURES;

// The settings of one layer, as Irrlicht's SMaterialLayer has them, plus the sRGB flag.
struct SGvTextureLayer {
  irr::video::ITexture* Texture = nullptr;  // not grabbed: the owner of the layers keeps it
  irr::u8 TextureWrapU = irr::video::ETC_REPEAT;
  irr::u8 TextureWrapV = irr::video::ETC_REPEAT;
  bool BilinearFilter = true;
  bool TrilinearFilter = false;
  irr::u8 AnisotropicFilter = 0;
  irr::s8 LODBias = 0;
  bool SRGB = false;

  bool operator==(const SGvTextureLayer& other) const;
  bool operator!=(const SGvTextureLayer& other) const { return !(*this == other); }
};

struct SGvMaterialLayers {
  SGvTextureLayer Layers[kMaterialLayerCount];
};

// Copies texture, wraps and filters (the sRGB flag has no place in Irrlicht's layer); the
// engine's cube and volume textures stay out of Irrlicht's layer.
void copyLayerSettings(const SGvTextureLayer& from, irr::video::SMaterialLayer& to);
// Layers 0-3 of `layers` into the material's own layers.
void copyIrrlichtLayers(const SGvMaterialLayers& layers, irr::video::SMaterial& material);

// The layers of a material about to be drawn, or null when it has none beyond Irrlicht's.
using MaterialLayersLookup = const SGvMaterialLayers* (*)(const irr::video::SMaterial& material);
// One lookup per process (null: none). Returns the previous one.
MaterialLayersLookup setMaterialLayersLookup(MaterialLayersLookup lookup);
const SGvMaterialLayers* lookUpMaterialLayers(const irr::video::SMaterial& material);

// Binds the textures of layers 4-11 on units 4-11 with their wraps and filters (sampler
// objects, so the textures' own states, which Irrlicht caches, stay untouched), and the engine's
// cube and volume textures of any layer on their GL target (Irrlicht binds only flat textures in
// its four slots). Empty layers unbind their unit. The active texture unit is restored.
// Needs the OpenGL driver's context to be current.
void bindUpperLayers(const SGvMaterialLayers* layers);
// Takes the engine's textures and sampler objects off units 0-3 so that Irrlicht's own
// materials find those units as Irrlicht left them; shader materials call it when unset.
void releaseIrrlichtUnits();

}  // namespace gv::engine
