/*
 * Runs an effect built from a definition: the builder fills per-parameter values and per-technique
 * passes, and the class keeps them. It answers value reads and writes, places textures into pass
 * layers, copies pass state into Irrlicht materials and uploads a pass's constants when Irrlicht
 * asks. Materials find their effect through a process-wide registry: gvRegisterMaterialExtension
 * hands out a number that the material carries in MaterialTypeParam2, and gvMaterialExtensionOf
 * and gvMaterialLayersOf turn that number back into the record. References are held on the
 * definition, every bound texture and each distinct bind, and the destructor releases them.
 */
#include "effects/runtime/effect.h"

#include <cstring>
#include <unordered_map>

#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "effects/runtime/effect_builder.h"
#include "effects/runtime/technique_lookup.h"
#include "engine/gl_textures.h"

namespace gv {
namespace {

constexpr s32 kFirstVertexLayer = 8;
// The depth states a pass may set itself; copyPassMaterial's ignoreDepth acts only on passes that
// set none of them.
constexpr s32 kDepthStates = EPSF_DEPTH_FUNC | EPSF_DEPTH_MASK | EPSF_DEPTH_TEST_ENABLE;

// The layer a texture bind fills: a pixel program's sampler its own number, a vertex
// program's 8 on; -1 outside the twelve.
s32 layerOf(const SGvFxTextureBind& texture) {
  if (texture.Stage == ESS_PIXEL && texture.Sampler >= 0 && texture.Sampler < kFirstVertexLayer)
    return texture.Sampler;
  // Vertex sampler 2, for example, goes to layer 10; vertex samplers from 4 up and pixel samplers
  // from 8 up get no layer.
  if (texture.Stage == ESS_VERTEX && texture.Sampler >= 0 && texture.Sampler < 4)
    return kFirstVertexLayer + texture.Sampler;
  return -1;
}

// layers may be null, and then only the material changes. Layers at or past Irrlicht's slot count
// live only in layers and never reach the material.
void setLayerTexture(engine::SGvMaterialLayers* layers, irr::video::SMaterial& material, s32 layer,
                     irr::video::ITexture* texture, bool sRGB) {
  if (layers) {
    layers->Layers[layer].Texture = texture;
    layers->Layers[layer].SRGB = sRGB;
  }
  if (layer < static_cast<s32>(engine::kIrrlichtLayerCount)) material.TextureLayer[layer].Texture = engine::irrlichtSlotTexture(texture);
}

// A copied values_ holds the same texture pointers as its source; grabbing each one balances the
// drop that each effect's destructor makes.
void grabTextures(std::vector<SGvFxParameter>& values) {
  for (SGvFxParameter& value : values)
    if (value.Layer.Texture) value.Layer.Texture->grab();
}

}  // namespace

CGvEffect::CGvEffect(const SGvEffectBuildParts& parts, IGvEffectDef* definition, s32 defaultBaseMaterial,
                     const CGvMacro* macros)
    : definition_(definition) {
  // Grabbed before building, so the destructor's drop stays balanced when building fails and the
  // constructor returns early.
  definition_->grab();
  // The builder fills values_ and techniques_ through references; on failure, binds_ and the
  // technique numbers stay empty.
  CGvEffectBuilder builder(parts, *definition_, defaultBaseMaterial, macros, values_, techniques_);
  ok_ = builder.ok();
  error_ = builder.error();
  if (!ok_) return;
  collectBinds();
  // Technique numbers exist only when the build parts carry a lookup; without one,
  // getTechniqueById answers -1.
  if (parts.TechniqueLookup) numberTechniques(*parts.TechniqueLookup);
}

CGvEffect::CGvEffect(const CGvEffect& source, SCloneTag)
    : definition_(source.definition_),
      values_(source.values_),
      techniques_(source.techniques_),
      binds_(source.binds_),
      ok_(source.ok_),
      error_(source.error_) {
  definition_->grab();
  grabTextures(values_);
  for (IGvEffectBind* bind : binds_) bind->grab();
  // The copied constants still point into source.values_; without rebasing they would read the
  // source's values and dangle once the source is destroyed.
  pointConstantsAt(source.values_.data());
}

// Drops what the constructors grabbed: each texture in values_, each distinct bind once, and the
// definition.
CGvEffect::~CGvEffect() {
  for (SGvFxParameter& value : values_)
    if (value.Layer.Texture) value.Layer.Texture->drop();
  for (IGvEffectBind* bind : binds_) bind->drop();
  definition_->drop();
}

void CGvEffect::collectBinds() {
  for (const SGvFxTechnique& technique : techniques_)
    for (const SGvFxPass& pass : technique.Passes)
      for (IGvEffectBind* bind : pass.Binds) {
        // A bind can appear in several passes; the linear search keeps one entry per bind, so it
        // is grabbed and later dropped exactly once.
        bool known = false;
        for (IGvEffectBind* kept : binds_) known = known || kept == bind;
        if (known) continue;
        bind->grab();
        binds_.push_back(bind);
      }
}

void CGvEffect::numberTechniques(CGvEffectTechLookup& lookup) {
  // Ids 0 and 1 always have a slot, where -1 means no technique; larger ids grow the table as they
  // appear.
  techniqueById_.assign(2, -1);
  for (u32 j = 0; j < techniques_.size(); ++j) {
    STechniqueInfo info;
    // j indexes techniques_ and the definition alike. A technique without info, or whose name the
    // lookup does not know, gets no id.
    if (!definition_->getTechniqueInfo(definition_->getTechnique(j), info)) continue;
    const s32 number = lookup.getTechniqueId(info.Name);
    if (number < 0) continue;
    // An id of 5 grows the table to six entries, fills the new ones with -1 and stores j; a later
    // technique with the same id overwrites it.
    if (static_cast<std::size_t>(number) >= techniqueById_.size()) techniqueById_.resize(number + 1, -1);
    techniqueById_[number] = static_cast<s32>(j);
  }
}

// A copy's constants point at the values they were copied from: move them to this effect's.
void CGvEffect::pointConstantsAt(const SGvFxParameter* oldValues) {
  for (SGvFxTechnique& technique : techniques_)
    for (SGvFxPass& pass : technique.Passes)
      for (SGvFxShader& shader : pass.Shaders)
        for (SGvFxConstBind& constant : shader.ConstBinds) {
          // This is a byte offset from the old array's start, so each constant's Data must point
          // into oldValues to land on the matching value in values_.
          const auto offset = reinterpret_cast<const char*>(constant.Data) - reinterpret_cast<const char*>(oldValues);
          constant.Data = reinterpret_cast<const f32*>(reinterpret_cast<const char*>(values_.data()) + offset);
        }
}

SGvFxParameter* CGvEffect::value(const SParameter* parameter) {
  // A null record, a negative index or one past values_ gives null, which every reader and setter
  // turns into false.
  const s32 index = parameter ? definition_->getParameterIndex(parameter) : -1;
  return index >= 0 && static_cast<std::size_t>(index) < values_.size() ? &values_[index] : nullptr;
}

const SGvFxParameter* CGvEffect::value(const SParameter* parameter) const {
  // The const overloads reuse the non-const bodies, which only look up and never write.
  return const_cast<CGvEffect*>(this)->value(parameter);
}

const SGvFxPass* CGvEffect::findPass(s32 technique, s32 pass) const {
  return const_cast<CGvEffect*>(this)->findPass(technique, pass);
}

SGvFxPass* CGvEffect::findPass(s32 technique, s32 pass) {
  // Returns null for a technique or pass index that is negative or past the end.
  if (technique < 0 || static_cast<std::size_t>(technique) >= techniques_.size()) return nullptr;
  std::vector<SGvFxPass>& passes = techniques_[technique].Passes;
  return pass >= 0 && static_cast<std::size_t>(pass) < passes.size() ? &passes[pass] : nullptr;
}

// Value readers: the current values.
bool CGvEffect::getFloat(const SParameter* record, f32& result) const {
  const SGvFxParameter* v = value(record);
  if (v) result = v->Data[0];
  return v != nullptr;
}

bool CGvEffect::getFloats(const SParameter* record, f32* out, u32 count) const {
  const SGvFxParameter* v = value(record);
  // A count above 16 is refused and nothing is copied; a count of 0 succeeds without copying.
  if (!v || count > 16) return false;
  std::memcpy(out, v->Data, count * sizeof(f32));
  return true;
}

bool CGvEffect::getBool(const SParameter* record, bool& result) const {
  const SGvFxParameter* v = value(record);
  // Reads only the first byte of the stored value; any nonzero byte counts as true.
  if (v) result = reinterpret_cast<const unsigned char*>(v->Data)[0] != 0;
  return v != nullptr;
}

bool CGvEffect::getInt(const SParameter* record, s32& result) const {
  const SGvFxParameter* v = value(record);
  if (v) std::memcpy(&result, v->Data, sizeof result);
  return v != nullptr;
}

bool CGvEffect::getInts(const SParameter* record, s32* out, u32 count) const {
  const SGvFxParameter* v = value(record);
  if (!v || count > 16) return false;
  std::memcpy(out, v->Data, count * sizeof(s32));
  return true;
}

bool CGvEffect::getMatrix(const SParameter* record, irr::core::matrix4& result) const {
  const SGvFxParameter* v = value(record);
  // Takes sixteen floats from Data, the same count setMatrix writes.
  if (v) result.setM(v->Data);
  return v != nullptr;
}

// Setters.
bool CGvEffect::setFloatByName(const char* name, f32 v) { return setFloat(findParameterByName(nullptr, name), v); }
// The single-value setters go through the array setters and share their checks; the ByName forms
// fail the same way when the name yields a null record.
bool CGvEffect::setFloat(const SParameter* parameter, f32 v) { return setFloats(parameter, &v, 1); }

bool CGvEffect::setFloatsByName(const char* name, const f32* data, u32 count) {
  return setFloats(findParameterByName(nullptr, name), data, count);
}

bool CGvEffect::setFloats(const SParameter* parameter, const f32* data, u32 count) {
  SGvFxParameter* v = value(parameter);
  if (!v || count > 16) return false;
  std::memcpy(v->Data, data, count * sizeof(f32));
  return true;
}

bool CGvEffect::setBoolByName(const char* name, bool v) { return setBool(findParameterByName(nullptr, name), v); }
// A bool is stored as the int 1 or 0.
bool CGvEffect::setBool(const SParameter* parameter, bool v) { return setInt(parameter, v ? 1 : 0); }
bool CGvEffect::setIntByName(const char* name, s32 v) { return setInt(findParameterByName(nullptr, name), v); }
bool CGvEffect::setInt(const SParameter* parameter, s32 v) { return setInts(parameter, &v, 1); }

bool CGvEffect::setIntsByName(const char* name, const s32* data, u32 count) {
  return setInts(findParameterByName(nullptr, name), data, count);
}

bool CGvEffect::setInts(const SParameter* parameter, const s32* data, u32 count) {
  SGvFxParameter* v = value(parameter);
  if (!v || count > 16) return false;
  std::memcpy(v->Data, data, count * sizeof(s32));
  return true;
}

bool CGvEffect::setMatrixByName(const char* name, const irr::core::matrix4& m) {
  return setMatrix(findParameterByName(nullptr, name), m);
}

bool CGvEffect::setMatrix(const SParameter* parameter, const irr::core::matrix4& m) {
  return setFloats(parameter, m.pointer(), 16);
}

bool CGvEffect::setTextureByName(const char* name, irr::video::ITexture* texture, bool sRGB) {
  return setTexture(findParameterByName(nullptr, name), texture, sRGB);
}

bool CGvEffect::setTexture(const SParameter* parameter, irr::video::ITexture* texture, bool sRGB) {
  return parameter && setTextureByIndex(definition_->getParameterIndex(parameter), texture, sRGB);
}

// The parameter's "SRGB" annotation decides when it has one.
bool CGvEffect::sRGBFor(s32 index, bool sRGB) const {
  const SParameter* srgb = definition_->findAnnotation(definition_->getParameter(nullptr, static_cast<u32>(index)), "SRGB");
  // Any annotation value other than "true" turns sRGB off; with no annotation, the caller's flag
  // stands.
  return srgb ? srgb->Value == "true" : sRGB;
}

bool CGvEffect::setTextureByIndex(s32 index, irr::video::ITexture* texture, bool sRGB) {
  if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) return false;
  const bool flag = sRGBFor(index, sRGB);
  engine::SGvTextureLayer& layer = values_[index].Layer;
  // Grabbing the new texture before dropping the old one means re-setting the current texture
  // never lets its count reach zero in between.
  if (texture) texture->grab();
  if (layer.Texture) layer.Texture->drop();
  layer.Texture = texture;
  layer.SRGB = flag;
  // Updates the stored layers and material of every pass whose shaders bind this parameter to a
  // layer; succeeds even when no shader binds it.
  for (SGvFxTechnique& technique : techniques_)
    for (SGvFxPass& pass : technique.Passes)
      for (const SGvFxShader& shader : pass.Shaders)
        for (const SGvFxTextureBind& bind : shader.TextureBinds) {
          const s32 at = layerOf(bind);
          if (bind.ParameterIndex == index && at >= 0) setLayerTexture(&pass.Layers, pass.Material, at, texture, flag);
        }
  return true;
}

bool CGvEffect::copyPassMaterial(s32 technique, s32 pass, irr::video::SMaterial& material, bool ignoreDepth,
                                 engine::SGvMaterialLayers* layers) {
  const SGvFxPass* source = findPass(technique, pass);
  if (!source) return false;
  // Copies only the material type and its params, the layers, depth write, depth test and color
  // mask; all other fields of the caller's material keep their values.
  const irr::video::SMaterial& from = source->Material;
  material.MaterialType = from.MaterialType;
  material.MaterialTypeParam = from.MaterialTypeParam;
  material.MaterialTypeParam2 = from.MaterialTypeParam2;
  engine::copyIrrlichtLayers(source->Layers, material);
  if (layers) *layers = source->Layers;
  material.ZWriteEnable = from.ZWriteEnable;
  material.ZBuffer = from.ZBuffer;
  material.ColorMask = from.ColorMask;
  // Culling is copied only when the pass sets it; otherwise the caller's culling stands.
  if (source->StateFlags & EPSF_CULL) {
    material.BackfaceCulling = from.BackfaceCulling;
    material.FrontfaceCulling = from.FrontfaceCulling;
  }
  // Turns off depth writes and makes the depth test always pass, but only for passes that set no
  // depth state of their own.
  if (ignoreDepth && (source->StateFlags & kDepthStates) == 0) {
    material.ZWriteEnable = false;
    material.ZBuffer = irr::video::ECFN_ALWAYS;
  }
  return true;
}

bool CGvEffect::applyTexture(s32 technique, s32 pass, const SParameter* parameter, irr::video::SMaterial& material,
                             engine::SGvMaterialLayers* layers, irr::video::ITexture* texture, bool sRGB) {
  const SGvFxPass* source = findPass(technique, pass);
  const s32 index = parameter ? definition_->getParameterIndex(parameter) : -1;
  if (!source || index < 0) return false;
  const bool flag = sRGBFor(index, sRGB);
  // Writes only into the caller's material and layers for this one pass. It takes no reference on
  // the texture, leaves the effect's stored passes unchanged, and succeeds even when no shader
  // binds the parameter.
  for (const SGvFxShader& shader : source->Shaders)
    for (const SGvFxTextureBind& bind : shader.TextureBinds) {
      const s32 at = layerOf(bind);
      if (bind.ParameterIndex == index && at >= 0) setLayerTexture(layers, material, at, texture, flag);
    }
  return true;
}

void CGvEffect::onSetShaderConstants(irr::video::IMaterialRendererServices* services, s32 userData,
                                     const irr::video::SMaterial& material, const SGvMaterialExtension& extension) {
  // The extension record names the technique and pass; an unknown pair uploads nothing.
  const SGvFxPass* pass = findPass(extension.Technique, extension.Pass);
  if (!pass) return;
  // Every bind must accept the material before any constant is set; the first failure logs and
  // returns, leaving all of this pass's constants unset.
  for (IGvEffectBind* bind : pass->Binds)
    if (!bind->onSetMaterial(material, &extension, userData)) {
      gvLog(GVLOG_ERROR, "CGvEffect::onSetShaderConstants : onSetMaterial() failed, abort");
      return;
    }
  for (const SGvFxShader& shader : pass->Shaders)
    for (const SGvFxConstBind& constant : shader.ConstBinds)
      constant.Function(constant.Bind, services, constant, constant.UserData);
}

// The tag selects the copying constructor, which takes its own references on everything it shares
// with this effect.
IGvEffect* CGvEffect::clone() { return new CGvEffect(*this, SCloneTag{}); }

s32 CGvEffect::getPassStateFlags(s32 technique, s32 pass) const {
  const SGvFxPass* found = findPass(technique, pass);
  return found ? found->StateFlags : 0;
}

s32 CGvEffect::getTechniqueById(s32 number) const {
  // Returns -1 for a negative id, an id past the table, or one no technique took.
  return number >= 0 && static_cast<std::size_t>(number) < techniqueById_.size() ? techniqueById_[number] : -1;
}

const engine::SGvMaterialLayers* CGvEffect::getPassLayers(s32 technique, s32 pass) const {
  const SGvFxPass* found = findPass(technique, pass);
  return found ? &found->Layers : nullptr;
}

void CGvEffectCallback::OnSetConstants(irr::video::IMaterialRendererServices* services, s32 userData) {
  // Does nothing without a material, or when the material's number names no live registered
  // record.
  if (!material_) return;
  const SGvMaterialExtension* extension = gvMaterialExtensionOf(*material_);
  if (extension && extension->Effect)
    extension->Effect->onSetShaderConstants(services, userData, *material_, *extension);
}

// Registered records by number - 1, with their own layers; numbers of unregistered records
// are reused.
namespace {
// When set, Layers replace the effect's pass layers for materials carrying this record's number.
struct SRegisteredExtension {
  SGvMaterialExtension* Extension = nullptr;
  const engine::SGvMaterialLayers* Layers = nullptr;
};
// A number is either live in numbers, with records[number - 1] filled, or waiting on free, never
// both.
struct SExtensionTable {
  std::vector<SRegisteredExtension> records;
  std::vector<u32> free;
  std::unordered_map<const SGvMaterialExtension*, u32> numbers;
};
SExtensionTable& extensionTable() {
  static SExtensionTable table;
  return table;
}
// Numbers stay exact in a float up to 2^24.
constexpr u32 kMostExtensions = 1u << 24;

const SRegisteredExtension* registered(const irr::video::SMaterial& material) {
  const f32 number = material.MaterialTypeParam2;
  const SExtensionTable& table = extensionTable();
  // A value below 1, including 0 and NaN (which fails every comparison), or above the table size
  // names no record.
  if (!(number >= 1.f) || number > static_cast<f32>(table.records.size())) return nullptr;
  const u32 index = static_cast<u32>(number);
  // 2.5 truncates to 2 but fails this test, so only whole numbers match.
  if (static_cast<f32>(index) != number) return nullptr;
  const SRegisteredExtension& entry = table.records[index - 1];
  // A freed slot has a null Extension; a live one must also still carry kGvMaterialExtensionTag.
  return entry.Extension && entry.Extension->Tag == kGvMaterialExtensionTag ? &entry : nullptr;
}
}  // namespace

f32 gvRegisterMaterialExtension(SGvMaterialExtension* extension, const engine::SGvMaterialLayers* layers) {
  SExtensionTable& table = extensionTable();
  // Returns 0 for a null extension and on overflow; registered() never accepts 0, so a material
  // given 0 finds no record.
  if (!extension) return 0;
  auto known = table.numbers.find(extension);
  // Registering again keeps the number and only replaces the layers.
  if (known != table.numbers.end()) {
    table.records[known->second - 1].Layers = layers;
    return static_cast<f32>(known->second);
  }
  u32 number;
  // The last freed number is reused first; growth stops one short of 2^24, so every number stays
  // exact as a float.
  if (!table.free.empty()) {
    number = table.free.back();
    table.free.pop_back();
  } else if (table.records.size() < kMostExtensions - 1) {
    table.records.emplace_back();
    number = static_cast<u32>(table.records.size());
  } else {
    gvLog(GVLOG_ERROR, "gvRegisterMaterialExtension: too many material extension records");
    return 0;
  }
  table.records[number - 1] = {extension, layers};
  table.numbers[extension] = number;
  return static_cast<f32>(number);
}

void gvUnregisterMaterialExtension(SGvMaterialExtension* extension) {
  SExtensionTable& table = extensionTable();
  auto known = table.numbers.find(extension);
  if (known == table.numbers.end()) return;
  // Materials still carrying this number find nothing until the number is handed out again, and
  // then they find the new record.
  table.records[known->second - 1] = {};
  table.free.push_back(known->second);
  table.numbers.erase(known);
}

SGvMaterialExtension* gvMaterialExtensionOf(const irr::video::SMaterial& material) {
  const SRegisteredExtension* entry = registered(material);
  return entry ? entry->Extension : nullptr;
}

const engine::SGvMaterialLayers* gvMaterialLayersOf(const irr::video::SMaterial& material) {
  const SRegisteredExtension* entry = registered(material);
  if (!entry) return nullptr;
  // A record's own layers win; otherwise the layers of its effect's technique and pass are used.
  if (entry->Layers) return entry->Layers;
  const SGvMaterialExtension* extension = entry->Extension;
  return extension->Effect ? extension->Effect->getPassLayers(extension->Technique, extension->Pass) : nullptr;
}

// Makes the engine resolve a material's layers through this registry.
void gvInstallEffectMaterialLayers() { engine::setMaterialLayersLookup(gvMaterialLayersOf); }

irr::video::ITexture* CGvEffectMaterialLayers::getLayerTexture(const irr::video::SMaterial& material,
                                                               const SGvMaterialExtension* extension,
                                                               irr::u32 layer) const {
  if (layer >= engine::kMaterialLayerCount) return nullptr;
  // Irrlicht's slots hold its own textures; the engine's cube and volume textures live only in
  // the layers.
  if (layer < engine::kIrrlichtLayerCount && material.TextureLayer[layer].Texture)
    return material.TextureLayer[layer].Texture;
  // Otherwise the layers come from the registry, and failing that from the extension passed in,
  // for materials carrying no registered number.
  const engine::SGvMaterialLayers* layers = gvMaterialLayersOf(material);
  if (!layers && extension && extension->Effect)
    layers = extension->Effect->getPassLayers(extension->Technique, extension->Pass);
  return layers ? layers->Layers[layer].Texture : nullptr;
}

}  // namespace gv
