#pragma once
// Parameter binding by semantic. Every shader constant of a built effect is fed by a bind
// family: an object that recognises a family of semantics (transforms, time, screen, camera,
// lights, the drawn object, its surface, ...) and supplies the function that writes the
// constant's current value on each draw. The builder asks the families in order and the first
// that accepts a constant wins; the last family, the type fallback, accepts every constant by
// its type and uploads the parameter's own value. At draw time the runtime lets every family of
// a pass look at the drawn material (onSetMaterial), then calls every constant's function.
//
// Matrices are Irrlicht's matrix4 (row by row, translation in elements 12 to 14). A plain
// matrix semantic is written by name in that order and by register transposed; a semantic
// ending in "Transpose" the other way round.
#include <IReferenceCounted.h>
#include <irrTypes.h>

#include <vector>

#include "effects/binds/bind_sources.h"
#include "effects/binds/material_extension.h"

namespace irr::video {
class IMaterialRendererServices;
struct SMaterial;
}  // namespace irr::video

namespace gv {

class IGvEffectBind;
struct SGvFxConstBind;

// Per-constant data a family fills when it accepts a constant: two numbers (an index, the two
// factors of a screen row) and a pointer (a semantic map's value record).
struct SGvFxBindUserData {
  irr::s32 Value[2] = {0, 0};
  void* Pointer = nullptr;
};

// Writes one constant's current value through the draw's services: the vertex program's
// constant for Stage 2, the pixel program's for Stage 4, nothing for another stage.
using GvFxBindFunction = void (*)(IGvEffectBind* bind,
                                  irr::video::IMaterialRendererServices* services,
                                  const SGvFxConstBind& constant,
                                  const SGvFxBindUserData& userData);

// One shader constant of a built pass. The builder creates and owns it.
struct SGvFxConstBind {
  irr::s32 Stage = 0;                // 2 vertex program, 4 pixel program
  irr::s32 Type = 0;                 // parameter type code (EParameterType)
  const char* Name = nullptr;        // the constant's name in the program
  const char* Semantic = "";         // the parameter's semantic; "" when none
  const irr::f32* Data = nullptr;    // the parameter's current value, 16 floats
  irr::s32 Count = 0;                // floats of the type (gvFxTypeFloatCount)
  irr::s32 Register = -1;            // first register, or -1 when set by name
  irr::s32 RegisterCount = 0;
  IGvEffectBind* Bind = nullptr;     // the family that accepted it
  GvFxBindFunction Function = nullptr;
  irr::s32 Reserved = 0;             // the bind result's two words, kept as returned
  irr::s32 Update = 0;
  irr::s32 Status = -1;              // 0 handled, -1 not handled
  SGvFxBindUserData UserData;
};

// What getBind answers: a function when the family accepts the constant.
struct SGvFxBindResult {
  GvFxBindFunction Function = nullptr;
  irr::s32 Reserved = 0;
  irr::s32 Update = 0;   // 4 when handled
  irr::s32 Status = -1;  // 0 when handled
  bool handled() const { return Function != nullptr; }
};

// Floats of a type code: bool, int, float 1; float2 2; float3 3; float4 4; float4x4 16;
// others 0.
irr::s32 gvFxTypeFloatCount(irr::s32 type);

class IGvEffectBind : public virtual irr::IReferenceCounted {
 public:
  // Called once per draw, before any bind function of the pass, for every family the pass
  // uses. False (logged at ERROR) makes the runtime skip the constants of that draw.
  // `extension` may be null for materials drawn without one.
  virtual bool onSetMaterial(const irr::video::SMaterial& material,
                             const SGvMaterialExtension* extension, irr::s32 userData) = 0;
  // Accepts the constant (fills `userData`, returns the function) or declines it.
  virtual SGvFxBindResult getBind(const SGvFxConstBind& constant,
                                  SGvFxBindUserData& userData) = 0;
  // The family's class name, as tools show it ("CGvEffectBindTransform").
  virtual const char* getFamilyName() const = 0;
};

// Semantic map value kinds.
enum EGvSemanticKind : irr::s32 {
  EGVSK_FLOAT = 2,
  EGVSK_FLOAT2 = 3,
  EGVSK_FLOAT3 = 4,
  EGVSK_FLOAT4 = 5,
  EGVSK_FLOAT4X4 = 6,
};

// One named value of a semantic map.
struct SGvSemanticValue {
  irr::s32 Kind = 0;
  irr::s32 Count = 1;  // 1, 2, 3, 4, 16 for the kinds above; 1 for any other
  irr::f32 Data[16] = {};
};

// A family whose semantics are named at run time; its owners set the values every frame.
class IGvEffectBindSemanticMap : public IGvEffectBind {
 public:
  // Adds a zeroed value of `kind` under `name`; false, adding nothing, when the name exists.
  virtual bool registerSemantic(const char* name, irr::s32 kind) = 0;
  // The value's first float; false for an unknown name.
  virtual bool setFloat(const char* name, irr::f32 value) = 0;
  // Copies `length` bytes into the value's data; false for an unknown name or more than the
  // 64 bytes a value holds.
  virtual bool setData(const char* name, const void* bytes, irr::u32 length) = 0;
};

// The built-in families in the order the builder asks them, the type fallback last; each
// carries one reference for the caller. Semantic maps go before them, the newest first.
std::vector<IGvEffectBind*> createBuiltInEffectBinds(const SGvEffectBindSources& sources);

IGvEffectBindSemanticMap* createEffectBindSemanticMap();

}  // namespace gv
