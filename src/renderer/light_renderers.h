#pragma once
// Light rendering for the light pre-pass: the light buffer draws one light's screen-space
// volume into the light target, the shadow-map renderer draws a spot light's casters into a
// depth map, the light pass walks the frame's lights and pairs them with shadow maps, and the
// volumetric renderer draws light shafts. Per-light settings come from the light's extension.
#include <irrlicht.h>

#include <memory>
#include <vector>

#include "effects/runtime/effect.h"
#include "effects/runtime/effect_manager.h"
#include "renderer/render_services.h"
#include "renderer/renderer_settings.h"
#include "scenegraph/node_ext.h"

namespace gv {

// One shadow-map target and the light that uses it this frame (none: free).
struct SGvShadowMapEntry {
  irr::video::ITexture* Target = nullptr;
  irr::scene::ISceneNode* User = nullptr;
};

// The light buffer's effect table: 8 slots per light kind (directional, point, spot); slot 0
// of a kind draws without shadow, 1 to 7 with the shadow filter of a fuzz range.
constexpr u32 kLightEffectSlots = 24;
// 1 to 7: the shadow filter variant for a fuzz (softness) value.
s32 gvShadowFilterVariant(f32 fuzz);
// The table slot for a light kind (Irrlicht's E_LIGHT_TYPE value), or -1 for an unknown kind.
// Only spot lights are drawn shadowed.
s32 gvLightEffectSlot(s32 lightType, bool shadowed, f32 fuzz);
// The shadow map for a requested size: entries in use by a volumetric light are passed over
// first; -1 for an empty list.
s32 gvChooseShadowMap(const std::vector<SGvShadowMapEntry>& maps, s32 size);
// The volumetric spot effect: -1 the standard one, else variant 3q + k.
s32 gvVolumetricSpotVariant(bool shadowMap, bool projectionImage, s32 quality);

// How a light sees the scene: its view and projection and the near and far values reported to
// shaders (1 as far for directional lights, whose projection is orthographic).
struct SGvLightCamera {
  irr::core::matrix4 View;
  irr::core::matrix4 Projection;
  f32 Near = 0.01f;
  f32 Far = 5000.f;
};
// A point light's reach (a sphere) as the camera sees it: a disc facing the camera from the
// plane that touches the sphere's nearest point, wide enough to cover the sphere's outline, as
// a world matrix for the light volumes' unit disc. Everything inside the sphere lies behind the
// disc along each view ray, so the disc may be depth tested. False when the camera is inside the
// sphere or the disc would reach the near plane (view: the camera's view matrix).
bool gvPointLightDisc(const irr::core::vector3df& eye, const irr::core::vector3df& centre, f32 reach,
                      const irr::core::matrix4& view, f32 near, irr::core::matrix4& world);
// Position and direction of a light node in world space, in its light record.
irr::video::SLight gvWorldLight(irr::scene::ILightSceneNode* light);
SGvLightCamera gvLightCamera(irr::scene::ILightSceneNode* light);

// The light camera of any light for the effects that look through it (a shadow map, a
// projection image): the very matrices the shadow-map pass draws with, so a lookup lands on the
// texel the caster wrote. Declines only a null light.
class CGvLightShadowMatrices final : public IGvShadowMatrixSource {
 public:
  bool getShadowMatrices(irr::scene::ILightSceneNode* light, irr::core::matrix4& view,
                         irr::core::matrix4& projection) const override;
};

// Draws effects over the screen, or over a light volume mesh: the unit sphere, the unit cone
// opening along +Z from its apex, and a flat disc (a regular polygon around the unit circle in
// the XY plane) that a point light's reach is drawn with when the camera sees it whole.
class CGvLightVolumes {
 public:
  CGvLightVolumes() = default;
  ~CGvLightVolumes();
  CGvLightVolumes(const CGvLightVolumes&) = delete;
  CGvLightVolumes& operator=(const CGvLightVolumes&) = delete;

  // The meshes; false names which failed in `failed` ("LightSphereMesh", "LightConeMesh").
  bool create(irr::scene::ISceneManager* scene, const char*& failed);
  enum class EShape { Screen, Sphere, Cone, Disc };
  // Pass 0 of technique 0 over the shape with `world`; viewProjection: the camera's. The
  // effect's "WorldViewProjection" is set for the draw (identity for the screen).
  void draw(irr::video::IVideoDriver* driver, IGvEffect* effect, EShape shape, const irr::core::matrix4& world,
            const irr::core::matrix4& viewProjection, irr::video::E_COMPARISON_FUNC depth, bool cullFront);
  void drawWireframe(irr::video::IVideoDriver* driver, EShape shape, const irr::core::matrix4& world);

 private:
  const irr::scene::IMeshBuffer* meshBuffer(EShape shape) const;

  irr::scene::IMesh* sphere_ = nullptr;
  irr::scene::IMesh* cone_ = nullptr;
  irr::scene::SMeshBuffer disc_;
  CGvScreenQuad quad_;
};

class CGvRenderLightBuffer {
 public:
  // Per-frame counts of the lights drawn.
  struct SStatistics {
    u32 Spot = 0, Point = 0, Directional = 0, Shadowed = 0, FullScreen = 0;
  };
  CGvRenderLightBuffer(irr::IrrlichtDevice* device, const SGvRendererSettings* settings);
  virtual ~CGvRenderLightBuffer();
  CGvRenderLightBuffer(const CGvRenderLightBuffer&) = delete;
  CGvRenderLightBuffer& operator=(const CGvRenderLightBuffer&) = delete;

  virtual bool init(IGvEffectManager* effects, const char* lightPassFile);
  virtual void beginFrame(irr::scene::ICameraSceneNode* camera);
  // Adds one light to `target` (null: the frame buffer); nothing is cleared.
  virtual void renderLight(irr::video::ITexture* target, irr::scene::ILightSceneNode* light, irr::video::ITexture* shadowMap,
                           const irr::core::matrix4& shadowViewProjection, f32 shadowNear, f32 shadowFar);
  virtual void setDebug(bool debug) { debug_ = debug; }

  SStatistics& statistics() { return statistics_; }
  IGvEffect* effect(u32 slot) const { return slot < kLightEffectSlots ? effects_[slot] : nullptr; }

 private:
  void dropEffects();
  void setShadowParameters(IGvEffect* effect, const SGvLightExtData& data, irr::video::ITexture* shadowMap,
                           const irr::core::matrix4& shadowViewProjection, f32 shadowFar);

  irr::IrrlichtDevice* device_;
  irr::video::IVideoDriver* driver_;
  const SGvRendererSettings* settings_;
  irr::video::ITexture* target_ = nullptr;
  bool targetSet_ = false;
  CGvLightVolumes volumes_;
  IGvEffect* effects_[kLightEffectSlots] = {};
  irr::core::matrix4 view_, inverseView_, normalMatrix_, viewProjection_;
  irr::core::vector3df cameraPosition_;
  f32 cameraNear_ = 0.1f;
  SStatistics statistics_;
  bool debug_ = false;
};

class CGvRenderLightShadowMap {
 public:
  CGvRenderLightShadowMap(irr::IrrlichtDevice* device, IGvRenderServices* services);
  virtual ~CGvRenderLightShadowMap();
  CGvRenderLightShadowMap(const CGvRenderLightShadowMap&) = delete;
  CGvRenderLightShadowMap& operator=(const CGvRenderLightShadowMap&) = delete;

  virtual bool init(IGvEffectManager* effects, const char* shadowDepthFile);
  virtual void setEffect(IGvEffect* effect);
  // Draws the casters seen by the light into `map`. False, drawing nothing, when no caster is
  // in the light's view.
  virtual bool render(irr::video::ITexture* map, irr::scene::ILightSceneNode* light,
                      const std::vector<irr::scene::ISceneNode*>& casters, irr::core::matrix4& outViewProjection,
                      f32& outNear, f32& outFar);

 private:
  void drawCaster(irr::scene::ISceneNode* caster, f32 far);

  irr::IrrlichtDevice* device_;
  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  IGvEffect* effect_ = nullptr;
  std::vector<SGvNodeExtSavedEffect> saved_;
};

class CGvRenderLightPass {
 public:
  CGvRenderLightPass(irr::IrrlichtDevice* device, IGvRenderServices* services);
  virtual ~CGvRenderLightPass() = default;
  CGvRenderLightPass(const CGvRenderLightPass&) = delete;
  CGvRenderLightPass& operator=(const CGvRenderLightPass&) = delete;

  virtual bool init(CGvRenderLightBuffer* lightBuffer, CGvRenderLightShadowMap* shadowMaps);
  // Clears `target` (colour only) and adds every light of the list to it; shadow maps chosen
  // for spot lights record their user.
  virtual bool render(irr::video::ITexture* target, const std::vector<irr::scene::ISceneNode*>& lights,
                      const std::vector<irr::scene::ISceneNode*>& casters, std::vector<SGvShadowMapEntry>& shadowMaps);

 protected:
  // Prepares the light's shadow map when it has one.
  virtual void renderOne(irr::scene::ILightSceneNode* light, const std::vector<irr::scene::ISceneNode*>& casters,
                         std::vector<SGvShadowMapEntry>& shadowMaps);

 private:
  // The shadow of the light being drawn: its map (none: unshadowed) and how the light saw it.
  struct SShadow {
    irr::video::ITexture* Map = nullptr;
    irr::core::matrix4 ViewProjection;
    f32 Near = 0.1f;
    f32 Far = 100.f;
  };
  irr::IrrlichtDevice* device_;
  IGvRenderServices* services_;
  SShadow current_;
  CGvRenderLightBuffer* lightBuffer_ = nullptr;
  CGvRenderLightShadowMap* shadowMaps_ = nullptr;
};

class CGvRenderLightVolumetric {
 public:
  // Spot variants: four qualities times (projection image, shadow, both).
  static constexpr u32 kSpotVariants = 12;
  CGvRenderLightVolumetric(irr::IrrlichtDevice* device, IGvRenderServices* services);
  virtual ~CGvRenderLightVolumetric();
  CGvRenderLightVolumetric(const CGvRenderLightVolumetric&) = delete;
  CGvRenderLightVolumetric& operator=(const CGvRenderLightVolumetric&) = delete;

  virtual bool init(IGvEffectManager* effects, const char* spotFile, const char* pointFile);
  // Adds the shafts of the volumetric lights to `target` (nothing is cleared).
  virtual bool render(irr::video::ITexture* target, const std::vector<irr::scene::ISceneNode*>& lights,
                      const std::vector<SGvShadowMapEntry>& shadowMaps);

  IGvEffect* pointEffect() const { return point_; }
  IGvEffect* spotEffect(s32 variant) const {
    return variant < 0 ? spot_ : variant < static_cast<s32>(kSpotVariants) ? spotVariants_[variant] : nullptr;
  }

 protected:
  virtual void renderOne(irr::scene::ILightSceneNode* light, const std::vector<SGvShadowMapEntry>& shadowMaps);
  virtual void renderPoint(const irr::video::SLight& light, const SGvLightExtData& data);
  virtual void renderSpot(irr::scene::ILightSceneNode* node, const irr::video::SLight& light,
                          const SGvLightExtData& data, irr::video::ITexture* shadowMap);

 private:
  void setCommon(IGvEffect* effect, const irr::video::SLight& light, const SGvLightExtData& data, f32 radius);
  void dropEffects();

  irr::IrrlichtDevice* device_;
  irr::video::IVideoDriver* driver_;
  IGvRenderServices* services_;
  CGvLightVolumes volumes_;
  IGvEffect* point_ = nullptr;
  IGvEffect* spot_ = nullptr;
  IGvEffect* spotVariants_[kSpotVariants] = {};
};

}  // namespace gv
