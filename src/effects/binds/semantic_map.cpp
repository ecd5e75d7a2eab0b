/*
 * A named store of float values that effect constants bind to by semantic. Values are registered
 * with a kind, filled through setFloat or setData, and matched by getBind, which hands the writer
 * a pointer to the stored value. The writer reads that pointer on every draw, so later sets take
 * effect without rebinding.
 */
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <string>

#include "effects/binds/bind_writes.h"
#include "effects/binds/families.h"
#include "effects/defs/effect_def.h"

namespace gv {
namespace {

using namespace binds;

s32 floatCountOfKind(s32 kind) {
  switch (kind) {
    case EGVSK_FLOAT2: return 2;
    case EGVSK_FLOAT3: return 3;
    case EGVSK_FLOAT4: return 4;
    // A 4x4 matrix counts 16 floats; unknown kinds count 1.
    case EGVSK_FLOAT4X4: return 16;
    default: return 1;
  }
}

void writeSemanticValue(IGvEffectBind*, IMaterialRendererServices* services,
                        const SGvFxConstBind& constant, const SGvFxBindUserData& userData) {
  const auto* value = static_cast<const SGvSemanticValue*>(userData.Pointer);
  // A negative register means the constant is set by name, with the kind's float count.
  if (constant.Register < 0) {
    writeByName(services, constant.Stage, constant.Name, value->Data, value->Count);
    return;
  }
  // The value's 16 floats as they are, in at most the four registers they fill.
  const s32 registers = std::min(constant.RegisterCount, 4);
  if (registers > 0)
    writeByRegister(services, constant.Stage, value->Data, constant.Register, registers);
}

class CGvEffectBindSemanticMap final : public IGvEffectBindSemanticMap {
 public:
  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension*, s32) override {
    return true;
  }

  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData& userData) override {
    // Only program-stage constants whose type lies in the EPT_FLOAT to EPT_FLOAT4X4 range of the
    // enum bind here.
    if (!isProgramStage(constant.Stage) || constant.Type < EPT_FLOAT ||
        constant.Type > EPT_FLOAT4X4)
      return {};
    SGvSemanticValue* value = find(constant.Semantic);
    if (!value) return {};
    userData.Pointer = value;
    return handledBy(writeSemanticValue);
  }

  const char* getFamilyName() const override { return "CGvEffectBindSemanticMap"; }

  bool registerSemantic(const char* name, s32 kind) override {
    // Null, empty and already registered names are refused, so a name keeps its first kind.
    if (!name || !*name || find(name)) return false;
    auto value = std::make_unique<SGvSemanticValue>();
    value->Kind = kind;
    value->Count = floatCountOfKind(kind);
    values_.emplace(name, std::move(value));
    return true;
  }

  bool setFloat(const char* name, f32 number) override {
    SGvSemanticValue* value = find(name);
    if (!value) return false;
    // Only the first float changes; the rest of the value stays as it was.
    value->Data[0] = number;
    return true;
  }

  bool setData(const char* name, const void* bytes, irr::u32 length) override {
    SGvSemanticValue* value = find(name);
    // At most the whole Data array may be written; a shorter length leaves the remaining bytes
    // unchanged.
    if (!value || length > sizeof(value->Data) || (length > 0 && !bytes)) return false;
    std::memcpy(value->Data, bytes, length);
    return true;
  }

 private:
  SGvSemanticValue* find(const char* name) {
    if (!name) return nullptr;
    const auto found = values_.find(std::string_view(name));
    return found == values_.end() ? nullptr : found->second.get();
  }

  // Values keep their address while the map lives: constant binds point at them.
  std::map<std::string, std::unique_ptr<SGvSemanticValue>, std::less<>> values_;
};

}  // namespace

IGvEffectBindSemanticMap* createEffectBindSemanticMap() { return new CGvEffectBindSemanticMap(); }

}  // namespace gv
