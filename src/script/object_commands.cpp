// Object commands: meshes by number, their placement, frames, collision, surfaces and effects.
#include "entities/objects.h"
#include "script/command.h"

namespace gv::script {
namespace {

int LoadObject(lua_State* L) {
  requireSetup(L);
  const char* file = luaL_checkstring(L, 1);
  const std::int32_t id = checkInt(L, 2);
  // The number is cleared before loading, so LoadObject replaces any object already stored under
  // it.
  deleteObject(id);
  loadObject(file, id);
  return finishCommand(L, 0);
}

// InstanceObject too: instances are copies.
int CloneObject(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t source = checkInt(L, 2);
  deleteObject(id);
  // The target number comes first and the source second; the target is deleted beforehand, so
  // cloning onto an existing number replaces it.
  cloneObject(id, source);
  return finishCommand(L, 0);
}

int ObjectExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, objectExists(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int ObjectVisible(lua_State* L) {
  requireSetup(L);
  // Only a result of exactly 1 counts as visible; any other value pushes false.
  lua_pushboolean(L, objectVisible(checkInt(L, 1)) == 1);
  return finishCommand(L, 1);
}

int ShowObject(lua_State* L) {
  requireSetup(L);
  showObject(checkInt(L, 1), true);
  return finishCommand(L, 0);
}

int HideObject(lua_State* L) {
  requireSetup(L);
  showObject(checkInt(L, 1), false);
  return finishCommand(L, 0);
}

int DeleteObject(lua_State* L) {
  requireSetup(L);
  deleteObject(checkInt(L, 1));
  return finishCommand(L, 0);
}

int TotalObjectFrames(lua_State* L) {
  requireSetup(L);
  lua_pushinteger(L, totalObjectFrames(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int SetObjectFrame(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  setObjectFrame(id, checkFloat(L, 2));
  return finishCommand(L, 0);
}

int LockObjectOn(lua_State* L) {
  requireSetup(L);
  lockObject(checkInt(L, 1), true);
  return finishCommand(L, 0);
}

int LockObjectOff(lua_State* L) {
  requireSetup(L);
  lockObject(checkInt(L, 1), false);
  return finishCommand(L, 0);
}

int SetObjectMorph(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  // Both arrays hold at most kGvMaxObjectMorphs entries; the two counts are read separately and
  // can differ, and setObjectMorph receives both.
  std::int32_t morphs[kGvMaxObjectMorphs];
  f32 weights[kGvMaxObjectMorphs];
  const int morphCount = readIntegerArray(L, 2, morphs, kGvMaxObjectMorphs);
  const int weightCount = readNumberArray(L, 3, weights, kGvMaxObjectMorphs);
  setObjectMorph(id, morphs, morphCount, weights, weightCount);
  return finishCommand(L, 0);
}

int GetObjectMorphCount(lua_State* L) {
  requireSetup(L);
  lua_pushinteger(L, getObjectMorphCount(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int GetObjectRadius(lua_State* L) {
  requireSetup(L);
  // The radius is pushed as a Lua float.
  lua_pushnumber(L, getObjectRadius(checkInt(L, 1)));
  return finishCommand(L, 1);
}

// SetObjectCollisionOff too: both switch collision on.
int SetObjectCollisionOn(lua_State* L) {
  requireSetup(L);
  setObjectCollision(checkInt(L, 1));
  return finishCommand(L, 0);
}

int GhostObjectOn(lua_State* L) {
  requireSetup(L);
  // Passes the ID to checkObject and sets nothing else.
  checkObject(checkInt(L, 1));
  return finishCommand(L, 0);
}

int SetAlphaMappingOn(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  // The second argument must be a number, but its value is not used; only the object ID goes on to
  // checkObject.
  checkFloat(L, 2);
  checkObject(id);
  return finishCommand(L, 0);
}

int SetObjectSurfaceParamTex(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  const char* name = luaL_checkstring(L, 3);
  // Surface parameters take the object ID, the surface index and the parameter name, then a value;
  // here the value is a second string.
  setObjectSurfaceParamTexture(id, surface, name, luaL_checkstring(L, 4));
  return finishCommand(L, 0);
}

int SetObjectSurfaceParamTexImg(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  const char* name = luaL_checkstring(L, 3);
  // The value here is an image number, read as an integer.
  setObjectSurfaceParamImage(id, surface, name, checkInt(L, 4));
  return finishCommand(L, 0);
}

int SetObjectSurfaceParamInt(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  const char* name = luaL_checkstring(L, 3);
  setObjectSurfaceParamInt(id, surface, name, checkInt(L, 4));
  return finishCommand(L, 0);
}

int SetObjectSurfaceParamFloat(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  const char* name = luaL_checkstring(L, 3);
  setObjectSurfaceParamFloat(id, surface, name, checkFloat(L, 4));
  return finishCommand(L, 0);
}

int SetObjectSurfaceParamFloat3(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  const char* name = luaL_checkstring(L, 3);
  // The three components are read in order 4, 5, 6 before the call.
  const f32 x = checkFloat(L, 4), y = checkFloat(L, 5), z = checkFloat(L, 6);
  setObjectSurfaceParamFloat3(id, surface, name, x, y, z);
  return finishCommand(L, 0);
}

int SetObjectSurfaceEffect(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  // The third argument is the effect number.
  setObjectSurfaceEffect(id, surface, checkInt(L, 3));
  return finishCommand(L, 0);
}

int SetObjectSurfaceEffectTechnique(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  const std::int32_t surface = checkInt(L, 2);
  // The third argument is the technique number, read as an integer.
  setObjectSurfaceEffectTechnique(id, surface, checkInt(L, 3));
  return finishCommand(L, 0);
}

int UpdateObjectFromSurfaces(lua_State* L) {
  requireSetup(L);
  updateObjectFromSurfaces(checkInt(L, 1));
  return finishCommand(L, 0);
}

}  // namespace

// InstanceObject shares CloneObject's body, and SetObjectCollisionOff shares
// SetObjectCollisionOn's.
const luaL_Reg kObjectCommands[] = {
    {"LoadObject", LoadObject},
    {"CloneObject", CloneObject},
    {"InstanceObject", CloneObject},
    {"ObjectExist", ObjectExist},
    {"ObjectVisible", ObjectVisible},
    {"ShowObject", ShowObject},
    {"HideObject", HideObject},
    {"DeleteObject", DeleteObject},
    {"PositionObject", onIdVector<positionObject>},
    {"RotateObject", onIdVector<rotateObject>},
    {"ScaleObject", onIdVector<scaleObject>},
    {"TotalObjectFrames", TotalObjectFrames},
    {"SetObjectFrame", SetObjectFrame},
    {"LockObjectOn", LockObjectOn},
    {"LockObjectOff", LockObjectOff},
    {"SetObjectMorph", SetObjectMorph},
    {"GetObjectMorphCount", GetObjectMorphCount},
    {"GetObjectRadius", GetObjectRadius},
    {"SetObjectCollisionOn", SetObjectCollisionOn},
    {"SetObjectCollisionOff", SetObjectCollisionOn},
    {"GhostObjectOn", GhostObjectOn},
    {"SetAlphaMappingOn", SetAlphaMappingOn},
    {"SetObjectSurfaceParamTex", SetObjectSurfaceParamTex},
    {"SetObjectSurfaceParamTexImg", SetObjectSurfaceParamTexImg},
    {"SetObjectSurfaceParamInt", SetObjectSurfaceParamInt},
    {"SetObjectSurfaceParamFloat", SetObjectSurfaceParamFloat},
    {"SetObjectSurfaceParamFloat3", SetObjectSurfaceParamFloat3},
    {"SetObjectSurfaceEffect", SetObjectSurfaceEffect},
    {"SetObjectSurfaceEffectTechnique", SetObjectSurfaceEffectTechnique},
    {"UpdateObjectFromSurfaces", UpdateObjectFromSurfaces},
    {nullptr, nullptr},
};

}  // namespace gv::script
