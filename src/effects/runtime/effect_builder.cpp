/*
 * Fills an effect's values and techniques vectors, passed in by reference, from its definition.
 * The constructor runs four steps in order and stops at the first failure. Parameters get their
 * start values first. Each pass is then compiled through the GPU services, its constants are tied
 * to bind families and its samplers to units. After that, textures load only for sampler
 * parameters some pass binds. Last, each pass's twelve layers are filled and mirrored into its
 * material. Constant binds point into values_ Data, so values_ is sized once in initParameters and
 * must not be resized afterwards.
 */
#include "effects/runtime/effect_builder.h"

#include <cstring>
#include <string>

#include "core/log.h"
#include "effects/defs/pass_interpretation.h"

namespace gv {
namespace {

// Pixel sampler units must lie in 0-7; a unit of 8 makes setMaterialLayers fail.
constexpr s32 kPixelLayers = 8;   // layers 0-7 take the pixel program's samplers
constexpr s32 kVertexLayers = 4;  // layers 8-11 the vertex program's
// Vertex unit s lands in layer 8 + s, so unit 2 goes to layer 10.
constexpr s32 kFirstVertexLayer = 8;

// Pass states with these names each become a pixel texture bind in initTextureStates.
bool isTextureState(const char* name) {
  return std::strcmp(name, "texture1D") == 0 || std::strcmp(name, "texture2D") == 0 ||
         std::strcmp(name, "texture3D") == 0 || std::strcmp(name, "textureCUBE") == 0;
}

// A type counts as a constant when it lies in the closed enum range EPT_BOOL..EPT_INT; samplers
// are told apart by isSamplerType instead.
bool isConstantType(s32 type) { return type >= EPT_BOOL && type <= EPT_INT; }

// Used only in error text: both null and empty print "<null>".
const char* orNull(const char* text) { return text && *text ? text : "<null>"; }

// Only the first shader of a stage receives texture-state binds and is placed into layers by
// setMaterialLayers.
SGvFxShader* firstShaderOfStage(SGvFxPass& pass, s32 stage) {
  for (SGvFxShader& shader : pass.Shaders)
    if (shader.Stage == stage) return &shader;
  return nullptr;
}

}  // namespace

CGvEffectBuilder::CGvEffectBuilder(const SGvEffectBuildParts& parts, const IGvEffectDef& definition,
                                   s32 defaultBaseMaterial, const CGvMacro* macros,
                                   std::vector<SGvFxParameter>& values,
                                   std::vector<SGvFxTechnique>& techniques)
    : parts_(parts),
      def_(definition),
      defaultBaseMaterial_(defaultBaseMaterial),
      macros_(macros),
      values_(values),
      techniques_(techniques) {
  // A step returns false on failure; unknownError is used only when the step left error_ empty.
  struct SStep {
    bool (CGvEffectBuilder::*run)();
    const char* unknownError;
  };
  static constexpr SStep kSteps[] = {
      {&CGvEffectBuilder::initParameters, "Unknown error init parameters"},
      {&CGvEffectBuilder::initTechniques, "Unknown error init techniques"},
      {&CGvEffectBuilder::loadTextures, "Unknown error load textures"},
      {&CGvEffectBuilder::setMaterialLayers, "Unknown error set Material Layers"},
  };
  // Each later step reads what earlier ones filled: loadTextures needs the pass TextureBinds, and
  // setMaterialLayers needs the loaded textures. A failure returns at once, leaving ok_ false.
  for (const SStep& step : kSteps) {
    if ((this->*step.run)()) continue;
    if (error_.empty()) error_ = step.unknownError;
    return;
  }
  ok_ = true;
}

// Always returns false so a step can write return fail(...); an empty message becomes "Unknown
// error", so error_ is never empty after it.
bool CGvEffectBuilder::fail(const stringc& message) {
  error_ = message.empty() ? stringc("Unknown error") : message;
  return false;
}

// Entry i of values_ is definition parameter i; later steps index values_ with getParameterIndex
// on that basis.
bool CGvEffectBuilder::initParameters() {
  SEffectInfo info;
  if (!def_.getInfo(info)) return fail("Failed to get effect description");
  values_.assign(info.ParameterCount, SGvFxParameter());
  for (u32 i = 0; i < info.ParameterCount; ++i) {
    const SParameter* parameter = def_.getParameter(nullptr, i);
    SParameterInfo parameterInfo;
    if (!parameter || !def_.getParameterInfo(parameter, parameterInfo))
      return fail("Failed to get parameter from description");
    SGvFxParameter& value = values_[i];
    switch (parameterInfo.Type) {
      // The bool is stored as the int word 0 or 1 in Data[0]; memcpy copies the int's bits into
      // the float array.
      case EPT_BOOL: {
        bool flag = false;
        def_.getBool(parameter, flag);
        const s32 word = flag ? 1 : 0;
        std::memcpy(value.Data, &word, sizeof word);
        break;
      }
      case EPT_INT: {
        s32 word = 0;
        def_.getInt(parameter, word);
        std::memcpy(value.Data, &word, sizeof word);
        break;
      }
      case EPT_FLOAT:
      case EPT_FLOAT2:
      case EPT_FLOAT3:
      case EPT_FLOAT4:
      case EPT_FLOAT4X4:
        // Reads gvFxTypeFloatCount floats, e.g. 3 for a float3, or all 16 for a float4x4.
        def_.getFloats(parameter, value.Data, static_cast<u32>(gvFxTypeFloatCount(parameterInfo.Type)));
        break;
      // Types that are neither constants nor samplers keep zero data; a sampler takes its wrap,
      // filter and sRGB settings here, while its texture is loaded in loadTextures.
      default:
        if (!isSamplerType(parameterInfo.Type)) break;
        SSamplerInfo sampler;
        if (!def_.getSamplerInfo(parameter, sampler)) return fail("Failed to get sampler info for parameter");
        value.Layer.TextureWrapU = static_cast<irr::u8>(wrapModeFromWord(sampler.WrapS));
        value.Layer.TextureWrapV = static_cast<irr::u8>(wrapModeFromWord(sampler.WrapT));
        const SFilterSettings filters = filtersFromWords(sampler.MinFilter, sampler.MagFilter, sampler.MipFilter);
        value.Layer.BilinearFilter = filters.Bilinear;
        value.Layer.TrilinearFilter = filters.Trilinear;
        value.Layer.AnisotropicFilter = filters.Anisotropy;
        const SParameter* srgb = def_.findAnnotation(parameter, "SRGB");
        // sRGB only when the annotation's value is exactly "true"; any other value, or no
        // annotation, leaves it off.
        value.Layer.SRGB = srgb && srgb->Value == "true";
        break;
    }
  }
  return true;
}

bool CGvEffectBuilder::initTechniques() {
  SEffectInfo info;
  if (!def_.getInfo(info)) return fail("Failed to get effect description");
  // Techniques and passes keep the definition's order, so technique t, pass p here is t, p there.
  techniques_.assign(info.TechniqueCount, SGvFxTechnique());
  for (u32 t = 0; t < info.TechniqueCount; ++t) {
    const STechnique* technique = def_.getTechnique(t);
    STechniqueInfo techniqueInfo;
    if (!technique || !def_.getTechniqueInfo(technique, techniqueInfo))
      return fail("Failed to get technique description");
    techniques_[t].Passes.resize(techniqueInfo.PassCount);
    for (u32 p = 0; p < techniqueInfo.PassCount; ++p) {
      const SPass* pass = def_.getPass(technique, p);
      SPassInfo passInfo;
      if (!pass || !def_.getPassInfo(pass, passInfo)) return fail("Failed to get pass description");
      // passInfo is read only to check that the pass is readable.
      if (!initPass(pass, techniques_[t].Passes[p])) return false;
    }
  }
  return true;
}

bool CGvEffectBuilder::initPass(const SPass* pass, SGvFxPass& fxPass) {
  SPassMaterialPlan plan;
  stringc error;
  // The plan gives the program files, entries, targets, base material, macros and material
  // parameter used below.
  if (!planPassMaterial(def_, pass, parts_.ShaderDirectories, defaultBaseMaterial_, macros_, plan, error))
    return fail(error);
  if (!parts_.Services) return fail("No GPU programming services to compile the pass");
  std::string compileError;
  const SPassPrograms& programs = plan.Programs;
  const s32 materialType = parts_.Services->addShaderMaterialFromFiles(
      programs.VertexFile.c_str(), programs.VertexEntry.c_str(), programs.VertexTarget,
      programs.PixelFile.c_str(), programs.PixelEntry.c_str(), programs.PixelTarget, parts_.Callback,
      static_cast<irr::video::E_MATERIAL_TYPE>(plan.BaseMaterial), 0, plan.Macros.get(), &compileError);
  // A negative material type means compilation failed; its message becomes error_, or "Unknown
  // error" when empty.
  if (materialType < 0) return fail(compileError.c_str());

  SPassInfo info;
  def_.getPassInfo(pass, info);
  // initShader needs the compiled material type to ask the program for constant registers and
  // sampler units.
  fxPass.Shaders.resize(info.ShaderCount);
  for (u32 s = 0; s < info.ShaderCount; ++s)
    if (!initShader(def_.getShader(pass, s), materialType, fxPass.Shaders[s])) return false;
  // Texture states run after the shaders, so their binds follow the program's samplers in the
  // first pixel shader.
  if (!initTextureStates(pass, fxPass)) return false;

  // Gathers the distinct bind families in first use: constants bound by A, B, A give Binds {A, B}.
  for (const SGvFxShader& shader : fxPass.Shaders)
    for (const SGvFxConstBind& constant : shader.ConstBinds) {
      bool known = false;
      for (IGvEffectBind* bind : fxPass.Binds) known = known || bind == constant.Bind;
      if (!known) fxPass.Binds.push_back(constant.Bind);
    }

  // MaterialTypeParam2 stays 0 on the pass material; copies made for drawing get their own
  // extension number.
  fxPass.Material.MaterialType = static_cast<irr::video::E_MATERIAL_TYPE>(materialType);
  fxPass.Material.MaterialTypeParam = plan.MaterialParam;
  fxPass.Material.MaterialTypeParam2 = 0;
  SPassStates states;
  // applyPassStates writes the pass's render states into the material and reports the state flags
  // and point-sprite use.
  if (!applyPassStates(def_, pass, fxPass.Material, states, error)) return fail(error);
  fxPass.StateFlags = states.Flags;
  fxPass.PointSprites = states.PointSprites;
  return true;
}

bool CGvEffectBuilder::initShader(const SShader* shader, s32 materialType, SGvFxShader& fxShader) {
  SShaderInfo info;
  if (!def_.getShaderInfo(shader, info)) return fail("Failed to get Shader Desc");
  fxShader.Stage = info.Stage;
  for (u32 r = 0; r < info.ParameterCount; ++r) {
    const SParameter* reference = def_.getShaderParameter(shader, r);
    const char* name = nullptr;
    if (!reference || !def_.getNameText(reference, &name) || !name) return fail("Failed to get Bind name");
    const SParameter* parameter = def_.resolveParameterReference(reference);
    if (!parameter)
      return fail(stringc("failed to get Param '") + (reference->Value.empty() ? "??" : reference->Value.c_str()) +
                  "' for the Bind '" + name + "'");
    SParameterInfo parameterInfo;
    if (!def_.getParameterInfo(parameter, parameterInfo)) return fail("Failed to get Parameter Desc");
    const s32 index = def_.getParameterIndex(parameter);
    // Shader parameters that are neither constants nor samplers are skipped without error.
    if (isConstantType(parameterInfo.Type)) {
      if (!initConstantBind(*reference, *parameter, parameterInfo, materialType, fxShader)) return false;
    } else if (isSamplerType(parameterInfo.Type)) {
      if (!initTextureBind(*reference, index, parameterInfo, materialType, fxShader)) return false;
    }
  }
  // Samplers the program does not place take the units in reference order.
  s32 nextUnit = 0;
  // Example: samplers -1, 2, -1 become 0, 2, 1.
  for (SGvFxTextureBind& texture : fxShader.TextureBinds)
    if (texture.Sampler == -1) texture.Sampler = nextUnit++;
  return true;
}

bool CGvEffectBuilder::initConstantBind(const SParameter& reference, const SParameter& parameter,
                                        const SParameterInfo& info, s32 materialType, SGvFxShader& fxShader) {
  SGvFxConstBind constant;
  constant.Stage = fxShader.Stage;
  constant.Type = info.Type;
  constant.Name = reference.Name.c_str();
  constant.Semantic = info.Semantic ? info.Semantic : "";
  // Data points into values_, so setters that write values_ reach the constants without
  // re-binding.
  constant.Data = values_[static_cast<u32>(def_.getParameterIndex(&parameter))].Data;
  // The float count of the type, e.g. 16 for a float4x4, is the amount fed per draw.
  constant.Count = gvFxTypeFloatCount(info.Type);
  bool used = false;
  if (constant.Stage == ESS_VERTEX)
    used = parts_.Services->getVertexShaderConstant(materialType, constant.Name, constant.Register,
                                                    constant.RegisterCount);
  else if (constant.Stage == ESS_PIXEL)
    used = parts_.Services->getPixelShaderConstant(materialType, constant.Name, constant.Register,
                                                   constant.RegisterCount);
  else
    return fail("initConstantBind: Unsupported shader stage");
  // A constant the compiled program does not report gets no bind and raises no error.
  if (!used) return true;

  // Families are asked in parts_.Binds order, and the first that handles the constant takes it.
  for (std::size_t i = 0; i < parts_.Binds.size(); ++i) {
    IGvEffectBind* family = parts_.Binds[i];
    SGvFxBindUserData userData;
    const SGvFxBindResult result = family->getBind(constant, userData);
    if (!result.handled()) continue;
    constant.Bind = family;
    constant.Function = result.Function;
    constant.Reserved = result.Reserved;
    constant.Update = result.Update;
    constant.Status = result.Status;
    constant.UserData = userData;
    // The warning fires only when the last family is the one that handled it and the constant has
    // a semantic.
    if (i + 1 == parts_.Binds.size() && *constant.Semantic)
      gvLog(GVLOG_WARN, "Warning: %s: the Semantic '%s' has no corresponding binding",
            def_.getFileName().c_str(), constant.Semantic);
    fxShader.ConstBinds.push_back(constant);
    return true;
  }
  // No family handled a used constant, so the build fails.
  return fail(stringc("failed to get a bind function for ") + constant.Name);
}

bool CGvEffectBuilder::initTextureBind(const SParameter& reference, s32 parameterIndex,
                                       const SParameterInfo& info, s32 materialType, SGvFxShader& fxShader) {
  SGvFxTextureBind texture;
  texture.Stage = fxShader.Stage;
  texture.Type = info.Type;
  texture.Name = reference.Name.c_str();
  texture.ParameterIndex = parameterIndex;
  bool used = false;
  if (texture.Stage == ESS_VERTEX)
    used = parts_.Services->getVertexShaderSampler(materialType, texture.Name, texture.Sampler);
  else if (texture.Stage == ESS_PIXEL)
    used = parts_.Services->getPixelShaderSampler(materialType, texture.Name, texture.Sampler);
  else
    return fail("initTextureBind: Unsupported shader stage");
  // A sampler the program does not report is dropped.
  if (used) fxShader.TextureBinds.push_back(texture);
  return true;
}

bool CGvEffectBuilder::initTextureStates(const SPass* pass, SGvFxPass& fxPass) {
  SGvFxShader* pixel = firstShaderOfStage(fxPass, ESS_PIXEL);
  // A pass without a pixel shader ignores its texture states.
  if (!pixel) return true;
  SPassInfo info;
  def_.getPassInfo(pass, info);
  for (u32 i = 0; i < info.StateCount; ++i) {
    SStateInfo state;
    if (!def_.getStateInfo(def_.getState(pass, i), state) || !isTextureState(state.Name)) continue;
    // The state's parameter is found by name among top-level parameters, and state.Index is used
    // as the unit as it stands.
    const SParameter* parameter = def_.findParameterByName(nullptr, state.Param);
    SParameterInfo parameterInfo;
    if (!parameter || !def_.getParameterInfo(parameter, parameterInfo))
      return fail(stringc("failed to get Param '") + state.Param + "' for the texture state'" + state.Name + "'");
    SGvFxTextureBind texture;
    texture.Stage = ESS_PIXEL;
    texture.Type = parameterInfo.Type;
    texture.ParameterIndex = def_.getParameterIndex(parameter);
    texture.Sampler = state.Index;
    pixel->TextureBinds.push_back(texture);
  }
  return true;
}

bool CGvEffectBuilder::loadTextures() {
  for (u32 i = 0; i < values_.size(); ++i) {
    const SParameter* parameter = def_.getParameter(nullptr, i);
    SParameterInfo info;
    if (!parameter || !def_.getParameterInfo(parameter, info) || !isSamplerType(info.Type)) continue;
    bool bound = false;
    // Searches every technique, pass and shader; a texture bound anywhere is loaded once into
    // values_ and shared by all passes.
    for (const SGvFxTechnique& technique : techniques_)
      for (const SGvFxPass& pass : technique.Passes)
        for (const SGvFxShader& shader : pass.Shaders)
          for (const SGvFxTextureBind& texture : shader.TextureBinds)
            bound = bound || texture.ParameterIndex == static_cast<s32>(i);
    if (!bound) {
      gvLog(GVLOG_DEBUG,
            "CGvEffectBuilder::loadTextures : The Texture Parameter '%s' is not bound to any shader "
            "sampler, do not load texture.",
            info.Name);
      continue;
    }
    if (!loadParameterTexture(i)) return false;
  }
  return true;
}

bool CGvEffectBuilder::loadParameterTexture(u32 index) {
  const SParameter* parameter = def_.getParameter(nullptr, index);
  SParameterInfo info;
  def_.getParameterInfo(parameter, info);
  SSamplerInfo sampler;
  if (!def_.getSamplerInfo(parameter, sampler)) return fail("Failed to get sampler info for parameter");
  const bool hasSemantic = info.Semantic && *info.Semantic;
  const bool hasSource = sampler.Source && *sampler.Source;
  // A sampler with neither semantic nor source gets no texture, and that is not an error.
  if (!hasSemantic && !hasSource) return true;
  // Relative sources resolve from the effect file's directory, or "." when there is no file
  // system.
  const stringc directory =
      parts_.FileSystem ? stringc(parts_.FileSystem->getFileDir(def_.getFileName()).c_str()) : stringc(".");
  // Resolvers are asked in order: an error from any one stops the build, the first texture wins,
  // and when all return null the parameter stays without a texture.
  for (IGvEffectTextureResolver* resolver : parts_.Resolvers) {
    bool error = false;
    irr::video::ITexture* texture = resolver->resolveTexture(info.Type, info.Semantic, sampler.Source, directory,
                                                             parts_.TextureDirectories, error);
    if (error)
      return fail(stringc("Failed to get Texture [ Semantic=") + orNull(info.Semantic) +
                  " ImageUrl=" + orNull(sampler.Source) + " ] of parameter " +
                  (info.Name && *info.Name ? info.Name : "<Unknown!>"));
    if (!texture) continue;
    // The value keeps its own reference to the texture.
    texture->grab();
    values_[index].Layer.Texture = texture;
    gvLog(GVLOG_DEBUG, "CGvEffectBuilder::loadParameterTexture : loaded Semantic='%s' Url='%s'", info.Semantic,
          sampler.Source);
    return true;
  }
  return true;
}

bool CGvEffectBuilder::setMaterialLayers() {
  for (SGvFxTechnique& technique : techniques_)
    for (SGvFxPass& pass : technique.Passes) {
      if (SGvFxShader* pixel = firstShaderOfStage(pass, ESS_PIXEL))
        for (const SGvFxTextureBind& texture : pixel->TextureBinds) {
          // A pixel unit outside 0-7, e.g. 8, fails the whole build.
          if (texture.Sampler < 0 || texture.Sampler >= kPixelLayers)
            return fail("Sampler illegal index > MATERIAL_MAX_TEXTURES");
          // Two binds on the same unit: the later one's layer overwrites the earlier.
          pass.Layers.Layers[texture.Sampler] = values_[static_cast<u32>(texture.ParameterIndex)].Layer;
        }
      if (SGvFxShader* vertex = firstShaderOfStage(pass, ESS_VERTEX))
        for (const SGvFxTextureBind& texture : vertex->TextureBinds) {
          if (texture.Sampler < 0 || texture.Sampler >= kVertexLayers)
            return fail("Sampler illegal index > MATERIAL_MAX_TEXTURES_VERTEX");
          pass.Layers.Layers[kFirstVertexLayer + texture.Sampler] =
              values_[static_cast<u32>(texture.ParameterIndex)].Layer;
        }
      // Irrlicht's material holds four layers; this mirrors layers 0-3 into it.
      engine::copyIrrlichtLayers(pass.Layers, pass.Material);
    }
  return true;
}

}  // namespace gv
