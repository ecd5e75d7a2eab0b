#pragma once
// Effects by number: compiled effects kept in the engine's effect table, their constants and
// textures set by name, and the effect parameter records that scene loading applies. Main
// thread only.
//
// Each operation on a number that holds no effect records "Effect ID %d does not exist. %s"
// against argument 1 and returns -1, except deleteEffect and effectExists.
#include <irrlicht.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/shader_macro.h"
#include "effects/runtime/effect.h"
#include "scenegraph/surface.h"

namespace gv {

// What the effect table holds under a number.
struct SGvEffectRecord {
  std::int32_t id = -1;
  IGvEffect* effect = nullptr;  // one reference
};

// Builds the effect from the file (as given) under the number, replacing nothing: callers
// delete a used number first. techniqueFlags: the default base material, -1 for none;
// macros: CGvMacro pairs ending with a null Name, or null. While it builds, the log shows
// ERROR lines even when a script has silenced it, so compile errors reach the user.
// 0, or -1 with "invalid effect ID %d : %s" (argument 2) or "Failed to load effect '%s' : %s"
// (argument 1) recorded and nothing left under the number.
int loadEffect(const std::string& file, std::int32_t id, std::int32_t techniqueFlags, const CGvMacro* macros);
// Deletes the number first when used, then loadEffect(file, id, -1, no macros).
int replaceEffect(const std::string& file, std::int32_t id);
// Drops the effect and frees the number; silent when nothing is there.
int deleteEffect(std::int32_t id);
bool effectExists(std::int32_t id);
// The effect under the number (borrowed), or null with the does-not-exist message recorded
// against `argument`.
IGvEffect* existingEffect(std::int32_t id, std::int32_t argument = 1);

// Constants by name: "Unknown constant '%s'" or "failed to set value for constant '%s'"
// (argument 2) when they fail.
int setEffectConstantBoolean(std::int32_t id, const char* name, bool value);
int setEffectConstantInteger(std::int32_t id, const char* name, std::int32_t value);
int setEffectConstantFloat(std::int32_t id, const char* name, f32 value);
// At most kMaxEffectConstantFloats values.
constexpr int kMaxEffectConstantFloats = 16;
int setEffectConstantFloats(std::int32_t id, const char* name, const f32* values, int count);
// A texture parameter from an image file, loaded with the parameter's sampler type. A file
// that does not load empties the parameter ("failed to load texture '%s' ", argument 3).
int setEffectTexture(std::int32_t id, const char* name, const char* file);
// A texture parameter from a numbered image's texture; a missing image empties the
// parameter ("Image %d does not exist", argument 3).
int setEffectTextureImage(std::int32_t id, const char* name, std::int32_t image);

// The effect file built under `effectId` with the compile macros of the surface (drawn on
// `node`) and of the current renderer: "Failed to get the effect compile parameters" or
// "Failed to get the renderer effect" (argument -1), else as loadEffect. Objects' surfaces
// and emitters' sprites use it (entities/objects.h, entities/emitters.h).
int loadEffectForSurface(const std::string& file, std::int32_t effectId, const IGvSurface& surface,
                         irr::scene::ISceneNode* node);

// Splits "NAME=VALUE OTHER ..." at spaces (at most 1024 tokens) and each token at '=' into a
// name and a value (none when the token has no '='), appended to the list.
void parseMacros(const char* text, irr::core::array<SShaderMacro>& macros);

// An effect parameter record: what scene loading knows of an effect, its file, macro text
// and parameter values.
enum EGvEffectParameterKind : std::int32_t {
  EGVEPK_FLOAT3 = 0,
  EGVEPK_FLOAT = 1,
  EGVEPK_INTEGER = 2,
  EGVEPK_TEXTURE = 3,
};
struct SGvEffectParameterValue {
  std::string name;
  std::int32_t kind = EGVEPK_FLOAT;
  f32 floats[3] = {0, 0, 0};  // EGVEPK_FLOAT uses the first
  std::int32_t integer = 0;
  std::string textureFile;    // EGVEPK_TEXTURE; empty: left alone
  bool findLoaded = false;    // the texture is one already loaded under that name
  bool sRGB = false;          // the texture's colours are sRGB
};
struct SGvEffectParameters {
  std::string file;
  std::string macros;
  std::vector<SGvEffectParameterValue> parameters;
};

// Sets every value of the record in the effect, and with `withTextures` its textures too.
// Each failure is recorded (argument -1) and the others still apply; true when all applied.
bool applyEffectParameters(IGvEffect* effect, const SGvEffectParameters& record, bool withTextures);
// Applies a record to effect number `id`: "Effect ID %d: failed to set parameters of shader
// '%s'" or "... failed to set textures of shader '%s'" (argument 2) when any failed.
int applyEffectRecord(std::int32_t id, const SGvEffectParameters& record, bool withTextures);
// Under `id` (replacing what was there): the record's file found among the data files, built
// with the record's macro text, then the record applied with its textures.
int loadEffectFromRecord(const SGvEffectParameters& record, std::int32_t id);

// The engine's start and stop: a stop drops every effect still in the table.
int createEffectTable();
void destroyEffectTable();

// The texture an effect parameter of the sampler type takes from an image file, or null: the
// texture manager's flat, volume (slices or DDS) or cube (six face files) texture.
irr::video::ITexture* loadEffectTexture(const char* path, s32 samplerType);

}  // namespace gv
