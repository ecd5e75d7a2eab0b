#pragma once
// Builds the run-time tables of one effect from its definition: a current value per parameter,
// and per technique and pass a compiled material with the constants and textures to feed.
// Runs inside the effect's construction.
#include "effects/runtime/effect.h"

namespace gv {

class CGvEffectBuilder {
 public:
  // Builds at once into `values` and `techniques`.
  CGvEffectBuilder(const SGvEffectBuildParts& parts, const IGvEffectDef& definition,
                   s32 defaultBaseMaterial, const CGvMacro* macros,
                   std::vector<SGvFxParameter>& values, std::vector<SGvFxTechnique>& techniques);
  bool ok() const { return ok_; }
  // The reason of a failed build.
  const stringc& error() const { return error_; }

 private:
  bool initParameters();
  bool initTechniques();
  bool initPass(const SPass* pass, SGvFxPass& fxPass);
  bool initShader(const SShader* shader, s32 materialType, SGvFxShader& fxShader);
  bool initConstantBind(const SParameter& reference, const SParameter& parameter,
                        const SParameterInfo& info, s32 materialType, SGvFxShader& fxShader);
  bool initTextureBind(const SParameter& reference, s32 parameterIndex, const SParameterInfo& info,
                       s32 materialType, SGvFxShader& fxShader);
  bool initTextureStates(const SPass* pass, SGvFxPass& fxPass);
  bool loadTextures();
  bool loadParameterTexture(u32 index);
  bool setMaterialLayers();
  bool fail(const stringc& message);

  const SGvEffectBuildParts& parts_;
  const IGvEffectDef& def_;
  s32 defaultBaseMaterial_;
  const CGvMacro* macros_;
  std::vector<SGvFxParameter>& values_;
  std::vector<SGvFxTechnique>& techniques_;
  bool ok_ = false;
  stringc error_;
};

}  // namespace gv
