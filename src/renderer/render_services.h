#pragma once
// The render services every renderer draws through: full-screen quads with an effect pass,
// texture copies, several render targets at once, node lists drawn with one technique and a
// selection of objects, the frame's node lists and lights, the six faces of a cube map seen
// from a point, and reflection maps filtered level by level.
//
// Cube faces are filled through the driver extension's locks: a face is rendered into a flat
// texture of the face's size and copied into the cube on the CPU side of the driver, so the
// engine's cube textures never need to be framebuffer attachments.
#include <irrlicht.h>

#include <vector>

#include "effects/binds/bind_sources.h"
#include "effects/runtime/effect.h"
#include "effects/runtime/resource_manager.h"
#include "effects/runtime/technique_lookup.h"
#include "engine/material_layers.h"
#include "engine/video_driver_ext.h"
#include "renderer/renderer.h"
#include "scenegraph/scene_manager_ext.h"

namespace gv {

// Two triangles covering clip space and the material they are drawn with. The texture
// coordinate v runs down the screen (0 at the top), or up it (0 at the bottom) when `vUp`.
class CGvScreenQuad {
 public:
  explicit CGvScreenQuad(bool vUp = false);
  irr::video::SMaterial& getMaterial() { return material_; }
  void render(irr::video::IVideoDriver* driver);

 private:
  irr::video::S3DVertex vertices_[6];
  irr::video::SMaterial material_;
};

class IGvRenderServices : public IGvResourceEffectUser {
 public:
  // Count 0 or a null first texture: the frame buffer. Nothing is cleared.
  virtual bool setRenderTargets(irr::video::ITexture* const* textures, u32 count) = 0;
  virtual bool drawQuad(IGvEffect* effect, s32 technique, s32 pass, irr::video::ITexture* texture) = 0;
  // Texture i (when not null) goes into layer i of the quad (up to twelve).
  virtual bool drawQuadTextures(IGvEffect* effect, s32 technique, s32 pass, irr::video::ITexture* const* textures,
                                u32 count) = 0;
  // As drawQuadTextures with v running up the target. Render targets hold their bottom row
  // first, so a pass written for Direct3D, which reads its input at the interpolated
  // coordinates, keeps the picture upright from target to target this way.
  virtual bool drawQuadTexturesUpright(IGvEffect* effect, s32 technique, s32 pass,
                                       irr::video::ITexture* const* textures, u32 count) = 0;
  // Stretches the texture over the whole current target.
  virtual void copyTexture(irr::video::ITexture* texture) = 0;
  // pass: Irrlicht's render pass. hideMask and showMask select nodes by their extension's
  // selection mask; separateAlpha 0 automatic, 1 none, 2 or 3 a separate alpha mode.
  virtual bool renderNodeList(const std::vector<irr::scene::ISceneNode*>& nodes,
                              irr::scene::E_SCENE_NODE_RENDER_PASS pass, const char* techniqueName,
                              const irr::video::SOverrideMaterial* overrideMaterial, u32 hideMask, u32 showMask,
                              s32 separateAlpha, u32& outCount) = 0;
  // faceTexture: a flat render target of the cube's edge and format that the renderer draws
  // each face into.
  virtual bool renderCubeMap(irr::video::ITexture* cubeTexture, irr::video::ITexture* faceTexture,
                             const irr::core::vector3df& position, IGvRenderer* renderer) = 0;
  virtual bool clearCubeMap(irr::video::ITexture* cubeTexture) = 0;
  virtual bool copyCubeMapToLatLong(irr::video::ITexture* latLongTarget, irr::video::ITexture* cubeTexture) = 0;
  virtual bool renderReflectionMapFiltered(irr::video::ITexture* destination, irr::video::ITexture* source,
                                           bool bracket) = 0;
  virtual bool renderReflectionMapFilteredLatLong(irr::video::ITexture* destination, irr::video::ITexture* source,
                                                  bool bracket) = 0;
  virtual bool renderReflectionMapFilteredCube(irr::video::ITexture* destination, irr::video::ITexture* source,
                                               bool bracket) = 0;
  virtual bool renderReflectionMapSeamlessCube(irr::video::ITexture* destination, irr::video::ITexture* source,
                                               bool bracket) = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getLightList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getSolidList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getTransparentList() const = 0;
  virtual const std::vector<irr::scene::ISceneNode*>& getTransparentEffectList() const = 0;
  virtual void getAllVisibleObjects(std::vector<irr::scene::ISceneNode*>& out) = 0;
  virtual void getShadowCastersFromGraph(std::vector<irr::scene::ISceneNode*>& out) = 0;
  virtual void getShadowCasters(std::vector<irr::scene::ISceneNode*>& out,
                                const std::vector<irr::scene::ISceneNode*>& nodes) = 0;
  virtual bool copyTextureCubeToMip(irr::video::ITexture* destination, irr::video::ITexture* source,
                                    u32 mipLevel) = 0;
  virtual bool renderReflectionMapSeamlessCubeMip(irr::video::ITexture* destination, irr::video::ITexture* source,
                                                  u32 mipLevel, bool bracket) = 0;
  virtual void drawBox(const irr::core::aabbox3df& box) = 0;
  virtual void drawLightBox(irr::scene::ILightSceneNode* light) = 0;
};

class CGvRenderServices final : public IGvRenderServices, public IGvLightListSource {
 public:
  // techniqueLookup is grabbed; the rest are borrowed. ok is false when the services cannot work.
  CGvRenderServices(irr::IrrlichtDevice* device, IGvVideoDriverExt* driverExt,
                    CGvEffectTechLookup* techniqueLookup, IGvSceneManager* sceneManager, bool& ok);
  ~CGvRenderServices() override;
  CGvRenderServices(const CGvRenderServices&) = delete;
  CGvRenderServices& operator=(const CGvRenderServices&) = delete;

  bool setRenderTargets(irr::video::ITexture* const* textures, u32 count) override;
  bool drawQuad(IGvEffect* effect, s32 technique, s32 pass, irr::video::ITexture* texture) override;
  bool drawQuadTextures(IGvEffect* effect, s32 technique, s32 pass, irr::video::ITexture* const* textures,
                        u32 count) override;
  bool drawQuadTexturesUpright(IGvEffect* effect, s32 technique, s32 pass, irr::video::ITexture* const* textures,
                               u32 count) override;
  void copyTexture(irr::video::ITexture* texture) override;
  bool renderNodeList(const std::vector<irr::scene::ISceneNode*>& nodes, irr::scene::E_SCENE_NODE_RENDER_PASS pass,
                      const char* techniqueName, const irr::video::SOverrideMaterial* overrideMaterial, u32 hideMask,
                      u32 showMask, s32 separateAlpha, u32& outCount) override;
  bool renderCubeMap(irr::video::ITexture* cubeTexture, irr::video::ITexture* faceTexture,
                     const irr::core::vector3df& position, IGvRenderer* renderer) override;
  bool clearCubeMap(irr::video::ITexture* cubeTexture) override;
  bool copyCubeMapToLatLong(irr::video::ITexture* latLongTarget, irr::video::ITexture* cubeTexture) override;
  bool renderReflectionMapFiltered(irr::video::ITexture* destination, irr::video::ITexture* source,
                                   bool bracket) override;
  bool renderReflectionMapFilteredLatLong(irr::video::ITexture* destination, irr::video::ITexture* source,
                                          bool bracket) override;
  bool renderReflectionMapFilteredCube(irr::video::ITexture* destination, irr::video::ITexture* source,
                                       bool bracket) override;
  bool renderReflectionMapSeamlessCube(irr::video::ITexture* destination, irr::video::ITexture* source,
                                       bool bracket) override;
  const std::vector<irr::scene::ISceneNode*>& getLightList() const override { return scene_->getLightList(); }
  const std::vector<irr::scene::ISceneNode*>& getSolidList() const override { return scene_->getSolidList(); }
  const std::vector<irr::scene::ISceneNode*>& getTransparentList() const override {
    return scene_->getTransparentList();
  }
  const std::vector<irr::scene::ISceneNode*>& getTransparentEffectList() const override {
    return scene_->getTransparentEffectList();
  }
  void getAllVisibleObjects(std::vector<irr::scene::ISceneNode*>& out) override;
  void getShadowCastersFromGraph(std::vector<irr::scene::ISceneNode*>& out) override;
  void getShadowCasters(std::vector<irr::scene::ISceneNode*>& out,
                        const std::vector<irr::scene::ISceneNode*>& nodes) override;
  bool copyTextureCubeToMip(irr::video::ITexture* destination, irr::video::ITexture* source, u32 mipLevel) override;
  bool renderReflectionMapSeamlessCubeMip(irr::video::ITexture* destination, irr::video::ITexture* source,
                                          u32 mipLevel, bool bracket) override;
  void drawBox(const irr::core::aabbox3df& box) override;
  void drawLightBox(irr::scene::ILightSceneNode* light) override;
  void setEffectCubeMapToLatLong(IGvEffect* effect) override;
  void setReflectionMapFilterEffects(IGvEffect* latLong, IGvEffect* cube, IGvEffect* seamless) override;

  // IGvLightListSource: the frame's lights.
  u32 getLightCount() const override { return static_cast<u32>(scene_->getLightList().size()); }
  bool getLight(u32 index, irr::video::SLight& light) const override;

 private:
  // What one filtered level or face is drawn with.
  struct SFilterDraw {
    const char* Operation;
    IGvEffect* Effect;
    irr::video::ITexture* Source;
    f32 MipLevel;
    f32 Face;  // < 0: the effect has no face parameter
    bool Bracket;
  };
  // What these services bound last; binds made on the driver directly are not seen here.
  enum class EBound { BackBuffer, Texture, List };
  bool isLastList(irr::video::ITexture* const* textures, u32 count) const;
  bool enableSeparateAlphaBlend(s32 mode);
  irr::video::ITexture* scratchTarget(irr::core::dimension2du size, irr::video::ECOLOR_FORMAT format);
  bool copyFaceFromTarget(irr::video::ITexture* cube, u32 face, irr::video::ITexture* target);
  bool lightOf(irr::scene::ISceneNode* node, irr::video::SLight& light) const;
  bool drawQuadLayers(CGvScreenQuad& quad, IGvEffect* effect, s32 technique, s32 pass,
                      engine::SGvMaterialLayers& layers, irr::video::ITexture* const* textures, u32 count);
  // Renders one filter draw into a scratch target of the locked level's size and copies it in.
  bool renderFilteredLevel(const SFilterDraw& draw, irr::video::ITexture* destination, SGvLockRecord& level);
  bool visitSelected(const IGvSceneNodeExt* ext, u32 hideMask, u32 showMask) const;
  void gatherVisible(irr::scene::ISceneNode* node, bool castersOnly, std::vector<irr::scene::ISceneNode*>& out);

  irr::IrrlichtDevice* device_;
  irr::video::IVideoDriver* driver_;
  IGvVideoDriverExt* driverExt_;
  CGvEffectTechLookup* techniqueLookup_;
  IGvSceneManager* scene_;
  CGvScreenQuad quad_;
  CGvScreenQuad uprightQuad_{true};
  irr::core::array<irr::video::IRenderTarget> targets_;  // the last list handed to Irrlicht
  irr::core::array<irr::video::IRenderTarget> backBufferList_;
  EBound bound_ = EBound::BackBuffer;
  std::vector<SGvNodeExtSavedEffect> savedEffects_;
  std::vector<irr::video::E_MATERIAL_TYPE> savedTypes_;
  irr::scene::ICameraSceneNode* cubeCamera_ = nullptr;
  std::vector<irr::video::ITexture*> scratch_;  // filter targets, the driver's
  IGvEffect* cubeToLatLong_ = nullptr;
  IGvEffect* filterLatLong_ = nullptr;
  IGvEffect* filterCube_ = nullptr;
  IGvEffect* seamlessCubeMip_ = nullptr;
};

}  // namespace gv
