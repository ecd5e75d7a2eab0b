#pragma once
// Built effects: a definition together with the current parameter values and, per technique
// and pass, an Irrlicht material with the constants and textures fed on every draw. Parts that
// draw copy a pass material (copyPassMaterial), register their material extension record in
// the copy, and the shared constant callback feeds the pass's constants while it is drawn.
#include <irrlicht.h>

#include <vector>

#include "effects/binds/effect_bind.h"
#include "effects/defs/effect_def.h"
#include "effects/runtime/texture_resolver.h"
#include "effects/shaders/gpu_programming_services.h"
#include "engine/material_layers.h"

namespace gv {

class CGvEffectTechLookup;

// The current value of one effect parameter: bool in the first word (0 or 1), int in the
// first word, float to float4x4 in order; a sampler parameter's texture and sampler settings
// in Layer (its texture is grabbed).
struct SGvFxParameter {
  f32 Data[16] = {};
  engine::SGvTextureLayer Layer;
};

// A texture a program samples: the effect parameter that gives it and the sampler unit.
struct SGvFxTextureBind {
  s32 Stage = 0;
  s32 Type = 0;
  const char* Name = nullptr;  // the program's sampler name; null for a texture-unit state
  s32 ParameterIndex = -1;
  s32 Sampler = -1;
};

struct SGvFxShader {
  s32 Stage = 0;
  std::vector<SGvFxConstBind> ConstBinds;
  std::vector<SGvFxTextureBind> TextureBinds;
};

struct SGvFxPass {
  irr::video::SMaterial Material;    // layers 0-3 mirror Layers
  engine::SGvMaterialLayers Layers;  // 0-7 the pixel program's samplers, 8-11 the vertex one's
  s32 StateFlags = 0;                // EPassStateFlag bits
  bool PointSprites = false;
  std::vector<SGvFxShader> Shaders;
  std::vector<IGvEffectBind*> Binds;  // distinct families of the constants, in first use
};

struct SGvFxTechnique {
  std::vector<SGvFxPass> Passes;
};

// A built effect. Reads through the definition's interface; the value readers read the current
// values. Setters take a parameter of this effect's definition or an existing name.
class IGvEffect : public IGvEffectDef {
 public:
  virtual bool setFloatByName(const char* name, f32 value) = 0;
  virtual bool setFloat(const SParameter* parameter, f32 value) = 0;
  virtual bool setFloatsByName(const char* name, const f32* data, u32 count) = 0;
  virtual bool setFloats(const SParameter* parameter, const f32* data, u32 count) = 0;
  virtual bool setBoolByName(const char* name, bool value) = 0;
  virtual bool setBool(const SParameter* parameter, bool value) = 0;
  virtual bool setIntByName(const char* name, s32 value) = 0;
  virtual bool setInt(const SParameter* parameter, s32 value) = 0;
  virtual bool setIntsByName(const char* name, const s32* data, u32 count) = 0;
  virtual bool setInts(const SParameter* parameter, const s32* data, u32 count) = 0;
  virtual bool setMatrixByName(const char* name, const irr::core::matrix4& value) = 0;
  virtual bool setMatrix(const SParameter* parameter, const irr::core::matrix4& value) = 0;
  virtual bool setTextureByName(const char* name, irr::video::ITexture* texture, bool sRGB) = 0;
  virtual bool setTexture(const SParameter* parameter, irr::video::ITexture* texture, bool sRGB) = 0;
  // The parameter's texture, and every pass layer it feeds. Its sRGB flag is the parameter's
  // "SRGB" annotation when there is one ("true" or not), else the argument.
  virtual bool setTextureByIndex(s32 index, irr::video::ITexture* texture, bool sRGB) = 0;
  // Copies the pass material's type, parameters, layers, depth and point-sprite settings into
  // `material` (and the twelve layers into `layers` when given). ignoreDepth: a pass that sets
  // no depth state then draws without depth test and depth writes. False for bad indexes.
  virtual bool copyPassMaterial(s32 technique, s32 pass, irr::video::SMaterial& material,
                                bool ignoreDepth, engine::SGvMaterialLayers* layers = nullptr) = 0;
  // As setTexture, for one pass, into the given layers (and the material's layers 0-3); the
  // effect's own value stays.
  virtual bool applyTexture(s32 technique, s32 pass, const SParameter* parameter,
                            irr::video::SMaterial& material, engine::SGvMaterialLayers* layers,
                            irr::video::ITexture* texture, bool sRGB) = 0;
  // Feeds the constants of the extension's pass for one draw.
  virtual void onSetShaderConstants(irr::video::IMaterialRendererServices* services, s32 userData,
                                    const irr::video::SMaterial& material,
                                    const SGvMaterialExtension& extension) = 0;
  // A new effect with copies of the values and tables, sharing the definition; its technique
  // numbers are empty.
  virtual IGvEffect* clone() = 0;
  virtual s32 getPassStateFlags(s32 technique, s32 pass) const = 0;
  // This effect's technique of a technique number (CGvEffectTechLookup), or -1.
  virtual s32 getTechniqueById(s32 number) const = 0;
  // The twelve layers of a pass material, or null for bad indexes.
  virtual const engine::SGvMaterialLayers* getPassLayers(s32 technique, s32 pass) const = 0;
};

// What an effect is built with: the effect manager's shared parts.
struct SGvEffectBuildParts {
  IGvGPUProgrammingServices* Services = nullptr;
  irr::io::IFileSystem* FileSystem = nullptr;
  std::vector<IGvEffectBind*> Binds;                   // in the order they are asked
  std::vector<IGvEffectTextureResolver*> Resolvers;  // likewise
  Array<stringc> ShaderDirectories;
  Array<stringc> TextureDirectories;
  CGvEffectTechLookup* TechniqueLookup = nullptr;
  irr::video::IShaderConstantSetCallBack* Callback = nullptr;
};

class CGvEffect final : public IGvEffect {
 public:
  // Builds at once; ok() and error() tell how it went.
  CGvEffect(const SGvEffectBuildParts& parts, IGvEffectDef* definition, s32 defaultBaseMaterial,
            const CGvMacro* macros);
  ~CGvEffect() override;
  CGvEffect(const CGvEffect&) = delete;
  CGvEffect& operator=(const CGvEffect&) = delete;

  bool ok() const { return ok_; }
  const stringc& error() const { return error_; }
  IGvEffectDef* definition() const { return definition_; }
  const std::vector<SGvFxTechnique>& techniques() const { return techniques_; }
  const std::vector<SGvFxParameter>& values() const { return values_; }

  // IGvEffectDef, forwarded to the definition (the value readers excepted).
  stringc getFileName() const override { return definition_->getFileName(); }
  bool getInfo(SEffectInfo& info) const override { return definition_->getInfo(info); }
  s32 findTechnique(const char* name) const override { return definition_->findTechnique(name); }
  const STechnique* getTechnique(u32 index) const override { return definition_->getTechnique(index); }
  bool getTechniqueInfo(const STechnique* t, STechniqueInfo& info) const override {
    return definition_->getTechniqueInfo(t, info);
  }
  const SPass* getPass(const STechnique* t, u32 index) const override { return definition_->getPass(t, index); }
  bool getPassInfo(const SPass* pass, SPassInfo& info) const override { return definition_->getPassInfo(pass, info); }
  const SState* getState(const SPass* pass, u32 index) const override { return definition_->getState(pass, index); }
  const SState* findState(const SPass* pass, const char* name) const override {
    return definition_->findState(pass, name);
  }
  const SEvaluate* getEvaluate(const SPass* pass, u32 index) const override {
    return definition_->getEvaluate(pass, index);
  }
  const SParameter* getParameter(const SRecord* owner, u32 index) const override {
    return definition_->getParameter(owner, index);
  }
  const SParameter* findParameterBySemantic(const SRecord* owner, const char* semantic) const override {
    return definition_->findParameterBySemantic(owner, semantic);
  }
  const SParameter* findParameterByName(const SRecord* owner, const char* name) const override {
    return definition_->findParameterByName(owner, name);
  }
  s32 getParameterIndex(const SParameter* parameter) const override {
    return definition_->getParameterIndex(parameter);
  }
  void getParametersBySemantic(const SRecord* owner, const char* semantic,
                               Array<const SParameter*>& out) const override {
    definition_->getParametersBySemantic(owner, semantic, out);
  }
  s32 findSamplerIndex(const SRecord* owner, const char* semantic) const override {
    return definition_->findSamplerIndex(owner, semantic);
  }
  const SShader* getShader(const SPass* pass, u32 index) const override { return definition_->getShader(pass, index); }
  bool getShaderInfo(const SShader* shader, SShaderInfo& info) const override {
    return definition_->getShaderInfo(shader, info);
  }
  bool getShaderMacro(const SShader* shader, u32 index, const char** line) const override {
    return definition_->getShaderMacro(shader, index, line);
  }
  const SParameter* getShaderParameter(const SShader* shader, u32 index) const override {
    return definition_->getShaderParameter(shader, index);
  }
  const SParameter* resolveParameterReference(const SParameter* reference) const override {
    return definition_->resolveParameterReference(reference);
  }
  bool getParameterInfo(const SParameter* parameter, SParameterInfo& info) const override {
    return definition_->getParameterInfo(parameter, info);
  }
  const SParameter* getAnnotation(const SRecord* owner, u32 index) const override {
    return definition_->getAnnotation(owner, index);
  }
  const SParameter* findAnnotation(const SRecord* owner, const char* name) const override {
    return definition_->findAnnotation(owner, name);
  }
  bool getFloat(const SParameter* record, f32& value) const override;
  bool getFloats(const SParameter* record, f32* values, u32 count) const override;
  bool getBool(const SParameter* record, bool& value) const override;
  bool getInt(const SParameter* record, s32& value) const override;
  bool getInts(const SParameter* record, s32* values, u32 count) const override;
  bool getMatrix(const SParameter* record, irr::core::matrix4& value) const override;
  bool getNameText(const SParameter* record, const char** text) const override {
    return definition_->getNameText(record, text);
  }
  bool getValueText(const SParameter* record, const char** text) const override {
    return definition_->getValueText(record, text);
  }
  bool getSamplerInfo(const SParameter* parameter, SSamplerInfo& info) const override {
    return definition_->getSamplerInfo(parameter, info);
  }
  bool getStateInfo(const SState* state, SStateInfo& info) const override {
    return definition_->getStateInfo(state, info);
  }
  const SParameter* findStateParameter(const SState* state) const override {
    return definition_->findStateParameter(state);
  }
  bool getEvaluateInfo(const SEvaluate* evaluate, SEvaluateInfo& info) const override {
    return definition_->getEvaluateInfo(evaluate, info);
  }
  const SParameter* findEvaluateParameter(const SEvaluate* evaluate) const override {
    return definition_->findEvaluateParameter(evaluate);
  }
  bool needsTangents() const override { return definition_->needsTangents(); }

  // IGvEffect
  bool setFloatByName(const char* name, f32 value) override;
  bool setFloat(const SParameter* parameter, f32 value) override;
  bool setFloatsByName(const char* name, const f32* data, u32 count) override;
  bool setFloats(const SParameter* parameter, const f32* data, u32 count) override;
  bool setBoolByName(const char* name, bool value) override;
  bool setBool(const SParameter* parameter, bool value) override;
  bool setIntByName(const char* name, s32 value) override;
  bool setInt(const SParameter* parameter, s32 value) override;
  bool setIntsByName(const char* name, const s32* data, u32 count) override;
  bool setInts(const SParameter* parameter, const s32* data, u32 count) override;
  bool setMatrixByName(const char* name, const irr::core::matrix4& value) override;
  bool setMatrix(const SParameter* parameter, const irr::core::matrix4& value) override;
  bool setTextureByName(const char* name, irr::video::ITexture* texture, bool sRGB) override;
  bool setTexture(const SParameter* parameter, irr::video::ITexture* texture, bool sRGB) override;
  bool setTextureByIndex(s32 index, irr::video::ITexture* texture, bool sRGB) override;
  bool copyPassMaterial(s32 technique, s32 pass, irr::video::SMaterial& material, bool ignoreDepth,
                        engine::SGvMaterialLayers* layers = nullptr) override;
  bool applyTexture(s32 technique, s32 pass, const SParameter* parameter, irr::video::SMaterial& material,
                    engine::SGvMaterialLayers* layers, irr::video::ITexture* texture, bool sRGB) override;
  void onSetShaderConstants(irr::video::IMaterialRendererServices* services, s32 userData,
                            const irr::video::SMaterial& material,
                            const SGvMaterialExtension& extension) override;
  IGvEffect* clone() override;
  s32 getPassStateFlags(s32 technique, s32 pass) const override;
  s32 getTechniqueById(s32 number) const override;
  const engine::SGvMaterialLayers* getPassLayers(s32 technique, s32 pass) const override;

 private:
  struct SCloneTag {};
  CGvEffect(const CGvEffect& source, SCloneTag);
  SGvFxParameter* value(const SParameter* parameter);
  const SGvFxParameter* value(const SParameter* parameter) const;
  const SGvFxPass* findPass(s32 technique, s32 pass) const;
  SGvFxPass* findPass(s32 technique, s32 pass);
  bool sRGBFor(s32 index, bool sRGB) const;
  void collectBinds();
  void numberTechniques(CGvEffectTechLookup& lookup);
  void pointConstantsAt(const SGvFxParameter* oldValues);

  IGvEffectDef* definition_;
  std::vector<SGvFxParameter> values_;  // never resized after the build: binds point into it
  std::vector<SGvFxTechnique> techniques_;
  std::vector<IGvEffectBind*> binds_;   // grabbed
  std::vector<s32> techniqueById_;
  bool ok_ = false;
  stringc error_;
};

// The constant callback given to the shader services for every pass material: finds the
// effect through the drawn material's extension record and lets it feed the constants.
class CGvEffectCallback final : public irr::video::IShaderConstantSetCallBack {
 public:
  void OnSetMaterial(const irr::video::SMaterial& material) override { material_ = &material; }
  void OnSetConstants(irr::video::IMaterialRendererServices* services, s32 userData) override;

 private:
  const irr::video::SMaterial* material_ = nullptr;
};

// Irrlicht 1.8 keeps a material's second type parameter as a float, too small for a pointer:
// a record is registered once and the material carries its number. The record must stay
// registered while materials carrying its number are drawn. layers: the drawn material's own
// twelve layers (copyPassMaterial, applyTexture), or null to draw with the pass's; they must
// live as long as the registration. Registering a record again replaces its layers.
f32 gvRegisterMaterialExtension(SGvMaterialExtension* extension,
                                const engine::SGvMaterialLayers* layers = nullptr);
void gvUnregisterMaterialExtension(SGvMaterialExtension* extension);
// The record a material carries, or null (none, unregistered or without the tag).
SGvMaterialExtension* gvMaterialExtensionOf(const irr::video::SMaterial& material);
// The layers a material draws with: those registered with its record, else its pass's; null
// when it belongs to no effect.
const engine::SGvMaterialLayers* gvMaterialLayersOf(const irr::video::SMaterial& material);

// Lets the engine's shader materials find the layers above Irrlicht's four of a drawn
// material: those of the pass its extension record names. Installed by the effect manager.
void gvInstallEffectMaterialLayers();

// The layer textures the material bind family reads: layers 0-3 from the drawn material, the
// others from the pass its extension names.
class CGvEffectMaterialLayers final : public IGvMaterialLayerSource {
 public:
  irr::video::ITexture* getLayerTexture(const irr::video::SMaterial& material,
                                        const SGvMaterialExtension* extension,
                                        irr::u32 layer) const override;
};

}  // namespace gv
