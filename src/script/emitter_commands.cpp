// FX emitter commands: particle emitters by number, their motion and their sprites.
#include "entities/emitters.h"
#include "script/command.h"

namespace gv::script {
namespace {

// The make commands replace what the number held.
int MakeFxEmitterBox(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* image = luaL_checkstring(L, 2);
  const f32 x = checkFloat(L, 3);
  const f32 y = checkFloat(L, 4);
  const f32 z = checkFloat(L, 5);
  // Every argument is checked before the delete, so a bad argument leaves an existing emitter on
  // this number untouched.
  deleteFxEmitter(id);
  // The box variant sets no nozzle, so it keeps whatever makeFxEmitter gives.
  makeFxEmitter(id, image, x, y, z);
  return finishCommand(L, 0);
}

int MakeFxEmitterSphere(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* image = luaL_checkstring(L, 2);
  const f32 x = checkFloat(L, 3);
  const f32 y = checkFloat(L, 4);
  const f32 z = checkFloat(L, 5);
  deleteFxEmitter(id);
  // The sphere nozzle is set only when makeFxEmitter returns 0, so a failed make triggers no
  // second call against a missing emitter.
  if (makeFxEmitter(id, image, x, y, z) == 0) setFxEmitterNozzle(id, EGVNZ_SPHERE);
  return finishCommand(L, 0);
}

// One body serves each mesh nozzle. The table instantiates it with EGVNZ_MESH_VERTICES and
// EGVNZ_MESH_NORMALS.
template <s32 Nozzle>
int makeOnMesh(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* image = luaL_checkstring(L, 2);
  const std::int32_t object = checkInt(L, 3);
  deleteFxEmitter(id);
  makeFxEmitterMeshNozzle(id, image, object, Nozzle);
  return finishCommand(L, 0);
}

int MakeFxEmitterMeshStatic(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const char* image = luaL_checkstring(L, 2);
  const std::int32_t object = checkInt(L, 3);
  deleteFxEmitter(id);
  // A static mesh emitter has its own maker rather than a nozzle constant.
  makeFxEmitterMeshStatic(id, image, object);
  return finishCommand(L, 0);
}

int FxEmitterExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, fxEmitterExists(checkInt(L, 1)));
  return 1;
}

int DeleteFxEmitter(lua_State* L) {
  requireSetup(L);
  deleteFxEmitter(checkInt(L, 1));
  return 0;
}

int SetFxEmitterLifeTime(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const f32 life = checkFloat(L, 2);
  // The range is optional: absent or nil gives 0. For example, SetFxEmitterLifeTime(3, 2.0) passes
  // life 2.0 and range 0.
  const f32 range = lua_isnoneornil(L, 3) ? 0.f : checkFloat(L, 3);
  setFxEmitterLifeTime(id, life, range);
  return finishCommand(L, 0);
}

int SetFxEmitterEffectFromFile(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  setFxEmitterEffectFromFile(id, luaL_checkstring(L, 2));
  return finishCommand(L, 0);
}

// The curl-noise field's strength and (optionally) the scale it is sampled at: what scenes set
// from channels, open to scripts too.
int SetFxEmitterCurlNoise(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const f32 power = checkFloat(L, 2);
  const bool withFrequency = !lua_isnoneornil(L, 3);
  // The frequency is checked before any back-end call, so a bad argument 3 raises before the power
  // changes.
  const f32 frequency = withFrequency ? checkFloat(L, 3) : 0.f;
  // The frequency is applied only when it was given and setting the power returned 0.
  if (setFxEmitterCurlNoisePower(id, power) == 0 && withFrequency) setFxEmitterCurlNoiseFrequency(id, frequency);
  return finishCommand(L, 0);
}

// luaL_checkunsigned reads the number as lua_Unsigned, and the cast keeps its low 32 bits.
std::uint32_t checkColour(lua_State* L, int arg) { return static_cast<std::uint32_t>(luaL_checkunsigned(L, arg)); }

// These fix the boolean of showFxEmitter and lockFxEmitter, so each fits the one-argument shape
// that onId binds.
int showFxEmitterOn(std::int32_t id) { return showFxEmitter(id, true); }
int hideFxEmitter(std::int32_t id) { return showFxEmitter(id, false); }
int lockFxEmitterOn(std::int32_t id) { return lockFxEmitter(id, true); }
int lockFxEmitterOff(std::int32_t id) { return lockFxEmitter(id, false); }

}  // namespace

// The onId, onIdValue and onIdVector templates generate most bindings. The Check function matches
// the value type: checkFloat for f32, checkInt for integers and checkColour for colours.
const luaL_Reg kEmitterCommands[] = {
    {"MakeFxEmitterBox", MakeFxEmitterBox},
    {"MakeFxEmitterSphere", MakeFxEmitterSphere},
    {"MakeFxEmitterMeshVertices", makeOnMesh<EGVNZ_MESH_VERTICES>},
    {"MakeFxEmitterMeshNormal", makeOnMesh<EGVNZ_MESH_NORMALS>},
    {"MakeFxEmitterMeshStatic", MakeFxEmitterMeshStatic},
    {"FxEmitterExist", FxEmitterExist},
    {"ShowFxEmitter", onId<showFxEmitterOn>},
    {"HideFxEmitter", onId<hideFxEmitter>},
    {"DeleteFxEmitter", DeleteFxEmitter},
    {"PositionFxEmitter", onIdVector<positionFxEmitter>},
    {"RotateFxEmitter", onIdVector<rotateFxEmitter>},
    {"LockFxEmitterOn", onId<lockFxEmitterOn>},
    {"LockFxEmitterOff", onId<lockFxEmitterOff>},
    {"SetFxEmitterParticleSize", onIdValue<f32, setFxEmitterParticleSize, checkFloat>},
    {"SetFxEmitterVelocity", onIdVector<setFxEmitterVelocity>},
    {"SetFxEmitterParentMotion", onIdValue<f32, setFxEmitterParentMotion, checkFloat>},
    {"SetFxEmitterGravity", onIdVector<setFxEmitterGravity>},
    {"SetFxEmitterBirthRate", onIdValue<f32, setFxEmitterBirthRate, checkFloat>},
    {"SetFxEmitterLifeTime", SetFxEmitterLifeTime},
    {"SetFxEmitterExplosion", onIdValue<f32, setFxEmitterExplosion, checkFloat>},
    {"SetFxEmitterWeight", onIdValue<f32, setFxEmitterWeight, checkFloat>},
    {"SetFxEmitterResistance", onIdValue<f32, setFxEmitterResistance, checkFloat>},
    {"SetFxEmitterVibration", onIdValue<f32, setFxEmitterVibration, checkFloat>},
    {"SetFxEmitterParticleLimit", onIdValue<std::int32_t, setFxEmitterParticleLimit, checkInt>},
    {"SetFxEmitterBlendMode", onIdValue<std::int32_t, setFxEmitterBlendMode, checkInt>},
    {"SetFxEmitterColor", onIdValue<std::uint32_t, setFxEmitterColor, checkColour>},
    {"SetFxEmitterUseImageColor", onId<setFxEmitterUseImageColor>},
    {"SetFxEmitterRotation", onIdValue<f32, setFxEmitterRotation, checkFloat>},
    {"SetFxEmitterEffect", onIdValue<std::int32_t, setFxEmitterEffect, checkInt>},
    {"SetFxEmitterEffectFromFile", SetFxEmitterEffectFromFile},
    {"SetFxEmitterDefaultEffect", onId<setFxEmitterDefaultEffect>},
    {"SetFxEmitterEffectTechnique", onIdValue<std::int32_t, setFxEmitterEffectTechnique, checkInt>},
    {"SetFxEmitterCurlNoise", SetFxEmitterCurlNoise},
    {"SetFxEmitterRandomVelocity", onIdValue<f32, setFxEmitterRandomVelocity, checkFloat>},
    {"FxResetEmitter", onId<resetFxEmitter>},
    {"FxResetEmitterEmittedCount", onId<resetFxEmitterEmittedCount>},
    {nullptr, nullptr},
};

}  // namespace gv::script
