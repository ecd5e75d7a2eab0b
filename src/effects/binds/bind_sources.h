#pragma once
// Where the bind families read values that live above the effects: the scene time, the
// renderer's lights and last frame, the node extensions with their surfaces and cube maps,
// the light renderer's shadow matrices, the driver extension's blend factor and the material
// layers beyond Irrlicht's four. Each is a small interface that its owner implements; a family
// whose source is not given declines its semantics, so they reach the type fallback and the
// builder's warning.
#include <irrTypes.h>
#include <matrix4.h>
#include <vector3d.h>
// After the vector and colour headers, which it uses without including them.
#include <SColor.h>
#include <SLight.h>
#include <ISceneManager.h>

#include <vector>

#include "effects/binds/material_extension.h"

namespace irr {
class IrrlichtDevice;
namespace scene {
class ILightSceneNode;
}
namespace video {
class ITexture;
struct SMaterial;
}  // namespace video
}  // namespace irr

namespace gv {

// Scene time of the scene manager extension, in milliseconds.
class IGvSceneTimeSource {
 public:
  virtual ~IGvSceneTimeSource() = default;
  virtual irr::s32 getSceneTime() const = 0;
};

// The render services' lights of the current frame, in their order.
class IGvLightListSource {
 public:
  virtual ~IGvLightListSource() = default;
  virtual irr::u32 getLightCount() const = 0;
  // Type, diffuse colour, absolute position, direction, radius and cone angles (degrees) of
  // light `index`; false when there is none.
  virtual bool getLight(irr::u32 index, irr::video::SLight& light) const = 0;
};

// What the previous frame used.
class IGvLastFrameSource {
 public:
  virtual ~IGvLastFrameSource() = default;
  virtual const irr::core::matrix4& getView() const = 0;
  virtual const irr::core::matrix4& getProjection() const = 0;
  // Frames per second averaged over the last up to 30 frames.
  virtual irr::f32 getFps() const = 0;
};

// Surface kinds, four-character codes with the first character in the lowest byte.
enum EGvSurfaceType : irr::u32 {
  EGVST_LIGHTWAVE = 'l' | ('w' << 8) | ('s' << 16) | (static_cast<irr::u32>('r') << 24),
  EGVST_LIGHTWAVEHV = 'l' | ('w' << 8) | ('h' << 16) | (static_cast<irr::u32>('v') << 24),
};

// Number of LightWave surface channels (BaseColor to VertexNormal).
constexpr irr::u32 kGvLightwaveChannelCount = 39;

// The values the HyperVoxel binds write, as the surface computes them for the draw.
struct SGvHyperVoxelBindValues {
  irr::f32 Color[4] = {};
  irr::f32 Size = 0;
  irr::f32 Rotation = 0;
  irr::f32 ColorNumKeys = 0;
  irr::f32 ColorKeyParams[8] = {};
  irr::f32 ColorKeyValues[36] = {};
  irr::f32 SizeNumKeys = 0;
  irr::f32 SizeKeyParams[8] = {};
  irr::f32 SizeKeyValues[9] = {};
  // Alpha of the blend factor colour in transparent passes, before clamping to 0..1.
  irr::f32 BlendAlpha = 0;
};

// One surface of a node extension, as the binds read it.
class IGvBindSurface {
 public:
  virtual ~IGvBindSurface() = default;
  virtual irr::u32 getSurfaceType() const = 0;  // EGvSurfaceType
  // LightWave surfaces: the channel's three values; integer-valued channels keep an s32 in the
  // first. Channel below kGvLightwaveChannelCount.
  virtual const irr::f32* getChannelValue(irr::u32 channel) const = 0;
  virtual irr::video::ITexture* getChannelTexture(irr::u32 channel) const = 0;
  // HyperVoxel surfaces: false for other kinds.
  virtual bool getHyperVoxelValues(SGvHyperVoxelBindValues& values) const = 0;
};

// The extension of one scene node: its surfaces and its cube map.
class IGvBindNodeExtension {
 public:
  virtual ~IGvBindNodeExtension() = default;
  virtual IGvBindSurface* getBindSurface(irr::s32 index) = 0;  // null when there is none
  // The cube map's position; false when the node has no cube map.
  virtual bool getCubeMapPosition(irr::core::vector3df& position) const = 0;
  virtual irr::core::vector3df getCubeMapAABBPosition() const = 0;
  virtual irr::core::vector3df getCubeMapAABBScale() const = 0;
};

// The scene render pass being drawn: the scene manager extension's while it draws a list of
// nodes itself, else Irrlicht's.
class IGvRenderPassSource {
 public:
  virtual ~IGvRenderPassSource() = default;
  virtual irr::scene::E_SCENE_NODE_RENDER_PASS getRenderPass() const = 0;
};

// Finds the extension attached to a scene node.
class IGvNodeExtensionSource {
 public:
  virtual ~IGvNodeExtensionSource() = default;
  virtual IGvBindNodeExtension* findNodeExtension(irr::scene::ISceneNode* node) = 0;
};

// The light renderer's shadow matrices of a light; false when it has none.
class IGvShadowMatrixSource {
 public:
  virtual ~IGvShadowMatrixSource() = default;
  virtual bool getShadowMatrices(irr::scene::ILightSceneNode* light, irr::core::matrix4& view,
                                 irr::core::matrix4& projection) const = 0;
};

// The video driver extension's blend factor colour.
class IGvBlendFactorTarget {
 public:
  virtual ~IGvBlendFactorTarget() = default;
  virtual void setBlendFactor(irr::video::SColor colour) = 0;
};

// Material layers 4 to 11, which Irrlicht's material does not hold.
class IGvMaterialLayerSource {
 public:
  virtual ~IGvMaterialLayerSource() = default;
  virtual irr::video::ITexture* getLayerTexture(const irr::video::SMaterial& material,
                                                const SGvMaterialExtension* extension,
                                                irr::u32 layer) const = 0;
};

// What the built-in families read from. The device is required; every other source may be
// absent, and the families that need it decline their semantics meanwhile. Sources are not
// owned and must outlive the families.
struct SGvEffectBindSources {
  irr::IrrlichtDevice* Device = nullptr;
  IGvSceneTimeSource* SceneTime = nullptr;
  IGvLightListSource* Lights = nullptr;
  IGvLastFrameSource* LastFrame = nullptr;
  IGvNodeExtensionSource* NodeExtensions = nullptr;
  IGvRenderPassSource* RenderPass = nullptr;  // absent: Irrlicht's scene manager says
  IGvShadowMatrixSource* ShadowMatrices = nullptr;
  IGvBlendFactorTarget* BlendFactor = nullptr;
  IGvMaterialLayerSource* MaterialLayers = nullptr;
  // Scene node types counted as objects besides Irrlicht's mesh and animated mesh nodes (the
  // point-cache and morph mesh nodes).
  std::vector<irr::s32> ObjectNodeTypes;
};

}  // namespace gv
