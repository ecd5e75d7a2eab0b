// Camera and camera-effect commands: the engine's one camera, and the effects applied to the
// whole screen after the scene.
#include "entities/camera.h"
#include "entities/camera_effects.h"
#include "script/command.h"

namespace gv::script {
namespace {

int SetCameraRange(lua_State* L) {
  requireSetup(L);
  // Argument 1 goes into a local before argument 2 is checked, because C++ leaves the order of
  // call arguments unspecified. This way a bad first argument is always the one reported. The
  // other commands below follow the same pattern.
  const f32 nearPlane = checkFloat(L, 1);
  setCameraRange(nearPlane, checkFloat(L, 2));
  // Zero results. If the back end recorded an error, it is raised here against the argument that
  // error names.
  return finishCommand(L, 0);
}

int SetCameraFOV(lua_State* L) {
  requireSetup(L);
  setCameraFOV(checkFloat(L, 1));
  return finishCommand(L, 0);
}

int SetCameraDOF(lua_State* L) {
  requireSetup(L);
  // The on flag is read as an integer, not a boolean, and is passed on unchanged.
  const std::int32_t on = checkInt(L, 1);
  const f32 focalDistance = checkFloat(L, 2);
  setCameraDOF(on, focalDistance, checkFloat(L, 3));
  return finishCommand(L, 0);
}

int SetCameraAdvancedDOF(lua_State* L) {
  requireSetup(L);
  const std::int32_t on = checkInt(L, 1);
  const f32 rangeMin = checkFloat(L, 2);
  const f32 rangeMax = checkFloat(L, 3);
  const f32 rangeFocused = checkFloat(L, 4);
  // The five arguments are checked in script order: flag, minimum, maximum, focused range, then
  // the last value.
  setCameraAdvancedDOF(on, rangeMin, rangeMax, rangeFocused, checkFloat(L, 5));
  return finishCommand(L, 0);
}

int SetCameraStereo(lua_State* L) {
  requireSetup(L);
  const std::int32_t on = checkInt(L, 1);
  const f32 separation = checkFloat(L, 2);
  const std::int32_t convergenceOn = checkInt(L, 3);
  // The two flags are integers and the two distances are floats, read alternately as the script
  // passes them.
  setCameraStereo(on, separation, convergenceOn, checkFloat(L, 4));
  return finishCommand(L, 0);
}

// x, y and z in arguments 1 to 3.
irr::core::vector3df checkVector(lua_State* L) {
  // x and y are held in locals so the three checks run in argument order. A non-number in any of
  // them raises before the caller reaches its back end.
  const f32 x = checkFloat(L, 1);
  const f32 y = checkFloat(L, 2);
  return {x, y, checkFloat(L, 3)};
}

int PositionCamera(lua_State* L) {
  requireSetup(L);
  const irr::core::vector3df at = checkVector(L);
  positionCamera(at.X, at.Y, at.Z);
  return finishCommand(L, 0);
}

int RotateCamera(lua_State* L) {
  requireSetup(L);
  // The three values are passed to rotateCamera as degrees, per axis.
  const irr::core::vector3df degrees = checkVector(L);
  rotateCamera(degrees.X, degrees.Y, degrees.Z);
  return finishCommand(L, 0);
}

int SetCameraMode(lua_State* L) {
  requireSetup(L);
  setCameraMode(checkInt(L, 1));
  return finishCommand(L, 0);
}

int SetCameraMoveSpeed(lua_State* L) {
  requireSetup(L);
  setCameraMoveSpeed(checkFloat(L, 1));
  return finishCommand(L, 0);
}

int SetCameraJumpSpeed(lua_State* L) {
  requireSetup(L);
  setCameraJumpSpeed(checkFloat(L, 1));
  return finishCommand(L, 0);
}

int AutomaticCameraCollisionOn(lua_State* L) {
  requireSetup(L);
  // The three values from arguments 1 to 3 go to cameraCollisionOn unchanged.
  const irr::core::vector3df values = checkVector(L);
  cameraCollisionOn(values.X, values.Y, values.Z);
  return finishCommand(L, 0);
}

int AutomaticCameraCollisionOff(lua_State* L) {
  requireSetup(L);
  cameraCollisionOff();
  return finishCommand(L, 0);
}

int PositionToScreen(lua_State* L) {
  requireSetup(L);
  const irr::core::vector3df at = checkVector(L);
  // X is pushed before Y, so a script reads them as `local x, y = PositionToScreen(px, py, pz)`.
  // The count 2 tells finishCommand how many results to keep.
  const irr::core::position2di screen = positionToScreen(at.X, at.Y, at.Z);
  lua_pushinteger(L, screen.X);
  lua_pushinteger(L, screen.Y);
  return finishCommand(L, 2);
}

int MakeCameraEffect(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  makeCameraEffect(id, checkInt(L, 2));
  return finishCommand(L, 0);
}

int MakeCameraEffectFromFile(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  // The string comes from the Lua stack and stays valid for the whole call, because argument 2 is
  // not popped.
  makeCameraEffectFromFile(id, luaL_checkstring(L, 2));
  return finishCommand(L, 0);
}

int CameraEffectExist(lua_State* L) {
  requireSetup(L);
  // The boolean is pushed before finishCommand. If a back-end error is pending, the raise discards
  // it.
  lua_pushboolean(L, cameraEffectExists(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int DeleteCameraEffect(lua_State* L) {
  requireSetup(L);
  deleteCameraEffect(checkInt(L, 1));
  return finishCommand(L, 0);
}

int ShowCameraEffect(lua_State* L) {
  requireSetup(L);
  showCameraEffect(checkInt(L, 1));
  return finishCommand(L, 0);
}

int HideCameraEffect(lua_State* L) {
  requireSetup(L);
  hideCameraEffect(checkInt(L, 1));
  return finishCommand(L, 0);
}

int SetCameraEffectPriority(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  setCameraEffectPriority(id, checkInt(L, 2));
  return finishCommand(L, 0);
}

}  // namespace

// Names the script calls each command by. The closing {nullptr, nullptr} ends the list for
// registration.
const luaL_Reg kCameraCommands[] = {
    {"SetCameraRange", SetCameraRange},
    {"SetCameraFOV", SetCameraFOV},
    {"SetCameraDOF", SetCameraDOF},
    {"SetCameraAdvancedDOF", SetCameraAdvancedDOF},
    {"SetCameraStereo", SetCameraStereo},
    {"PositionCamera", PositionCamera},
    {"RotateCamera", RotateCamera},
    {"SetCameraMode", SetCameraMode},
    {"SetCameraMoveSpeed", SetCameraMoveSpeed},
    {"SetCameraJumpSpeed", SetCameraJumpSpeed},
    {"AutomaticCameraCollisionOn", AutomaticCameraCollisionOn},
    {"AutomaticCameraCollisionOff", AutomaticCameraCollisionOff},
    {"PositionToScreen", PositionToScreen},
    {"MakeCameraEffect", MakeCameraEffect},
    {"MakeCameraEffectFromFile", MakeCameraEffectFromFile},
    {"CameraEffectExist", CameraEffectExist},
    {"DeleteCameraEffect", DeleteCameraEffect},
    {"ShowCameraEffect", ShowCameraEffect},
    {"HideCameraEffect", HideCameraEffect},
    {"SetCameraEffectPriority", SetCameraEffectPriority},
    {nullptr, nullptr},
};

}  // namespace gv::script
