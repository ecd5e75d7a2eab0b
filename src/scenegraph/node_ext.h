#pragma once
// Node extensions: the engine's own data on ordinary Irrlicht scene nodes, carried as an
// animator that never animates. A node extension (type 4321) holds, per material of a mesh
// node, the effect with its technique and pass and the surface that feeds the effect's
// textures and macros, and keeps the node's materials in step with them; it also carries the
// cube-map box, the cast-shadow flag and the selection mask. A light extension (type 4322)
// carries the light's renderer parameters.
#include <irrlicht.h>

#include <vector>

#include "effects/binds/bind_sources.h"
#include "effects/binds/material_extension.h"
#include "engine/material_layers.h"
#include "scenegraph/cube_map.h"
#include "scenegraph/surface.h"

namespace gv {

class IGvEffect;

constexpr irr::scene::ESCENE_NODE_ANIMATOR_TYPE kGvNodeExtType =
    static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(4321);
constexpr irr::scene::ESCENE_NODE_ANIMATOR_TYPE kGvLightNodeExtType =
    static_cast<irr::scene::ESCENE_NODE_ANIMATOR_TYPE>(4322);

enum EGvTangentMode : s32 { EGVTM_AUTOMATIC = 0, EGVTM_NEVER = 1, EGVTM_ALWAYS = 2 };

// The box position a disabled cube-map box falls back to, and the box scale's start.
constexpr f32 kGvCubeMapBoxFar = 1000000.f;

// One saved effect assignment of a material (saveMaterialEffects); the effect is grabbed.
struct SGvNodeExtSavedEffect {
  IGvEffect* Effect = nullptr;
  s32 Technique = 0;
  s32 Pass = 0;
};

// Drops the effects of a saved list and empties it.
void gvReleaseSavedEffects(std::vector<SGvNodeExtSavedEffect>& saved);

class IGvSceneNodeExt : public irr::scene::ISceneNodeAnimator, public IGvBindNodeExtension {
 public:
  virtual irr::scene::ISceneNode* getNode() const = 0;
  virtual void setCastShadow(u8 cast) = 0;
  virtual u8 getCastShadow() const = 0;

  virtual u32 getMaterialCount() const = 0;
  virtual IGvEffect* getMaterialEffect(u32 material) const = 0;
  virtual void setMaterialEffect(u32 material, IGvEffect* effect, s32 technique, s32 pass) = 0;
  virtual void setMaterialTechniquePass(u32 material, s32 technique, s32 pass) = 0;
  virtual void setMaterialTechnique(u32 material, s32 technique) = 0;
  virtual void setMaterialPass(u32 material, s32 pass) = 0;
  virtual void removeMaterialEffect(u32 material) = 0;
  virtual void removeAllMaterialEffects() = 0;
  virtual IGvSurface* getMaterialSurface(u32 material) const = 0;
  virtual void setMaterialSurface(u32 material, IGvSurface* surface) = 0;
  virtual void removeMaterialSurface(u32 material) = 0;
  virtual void removeAllMaterialSurfaces() = 0;
  // The record the effect callback reads while material `material` is drawn, or null.
  virtual const SGvMaterialExtension* getMaterialExtension(u32 material) const = 0;
  // The first material whose surface is `surface`, or -1.
  virtual s32 findMaterialOfSurface(const IGvSurface* surface) const = 0;

  virtual bool usesSecondUVSet() const = 0;
  virtual bool getMeshBufferUVInfo(u32 buffer, u32& descriptor, u32& mask) const = 0;
  virtual void setTangentMode(s32 mode) = 0;
  virtual bool needTangents() const = 0;
  // False when a tangent conversion the materials need failed (the materials are untouched).
  virtual bool applyMaterials() = 0;
  virtual s32 getMaterialTechniqueForLookup(u32 material, s32 lookup) const = 0;
  virtual void saveMaterialEffects(std::vector<SGvNodeExtSavedEffect>& out) const = 0;
  virtual void restoreMaterialEffects(const std::vector<SGvNodeExtSavedEffect>& saved) = 0;

  // The texture effects bind for the node's own cube map; null while the engine has no cube maps.
  // The node's cube map (grabbed; null: none) and its texture.
  virtual void setCubeMap(IGvCubeMap* cubeMap) = 0;
  virtual IGvCubeMap* getCubeMap() const = 0;
  virtual irr::video::ITexture* getCubeMapTexture() const = 0;
  virtual void setCubeMapAABBEnabled(bool enabled) = 0;
  virtual void setCubeMapAABB(const irr::core::vector3df& position, const irr::core::vector3df& scale) = 0;
  virtual bool isCubeMapAABBEnabled() const = 0;
  virtual u32 getSelectionMask() const = 0;
  // Returns the previous mask.
  virtual u32 setSelectionMask(u32 mask) = 0;
};

// The light's renderer parameters (light pre-pass, volumetric shafts, shadows): plain data.
struct SGvLightExtData {
  f32 Intensity = 1.f;
  f32 Color[4] = {1, 1, 1, 1};
  irr::video::ITexture* ProjectionImage = nullptr;
  f32 ShadowColor[4] = {0, 0, 0, 1};
  s32 ShadowMapSize = 512;
  f32 ShadowEpsilon = 5.f;
  f32 ShadowFuzz = 0;
  u32 VolumetricOn = 0;
  f32 VolumetricPower = 1.f;
  u32 VolumetricColorOn = 0;
  f32 VolumetricColor[4] = {1, 1, 1, 1};
  f32 VolumetricConeBase = 0;
  u32 IntensityClampOn = 0;
  f32 IntensityClamp = 1.f;
  s32 VolumetricQuality = 0;
};

class IGvLightSceneNodeExt : public irr::scene::ISceneNodeAnimator {
 public:
  virtual irr::scene::ISceneNode* getNode() const = 0;
  virtual const SGvLightExtData& getData() const = 0;
  virtual SGvLightExtData& getData() = 0;
};

// A new node extension for the node's current materials; the caller holds its reference.
IGvSceneNodeExt* gvCreateNodeExt(irr::scene::ISceneNode* node);
IGvLightSceneNodeExt* gvCreateLightNodeExt(irr::scene::ISceneNode* node);

// The first animator of the node with the extension's type, or null.
IGvSceneNodeExt* gvFindNodeExt(irr::scene::ISceneNode* node);
IGvLightSceneNodeExt* gvFindLightNodeExt(irr::scene::ISceneNode* node);

}  // namespace gv
