#pragma once
// Objects by number: meshes loaded through Irrlicht's mesh cache into scene nodes that carry a
// node extension with one LightWave surface per material, placed, shown, given effects and
// surface values. Scripts and scene loading share these operations. Main thread only.
//
// Each operation on a number that holds no object records "Object ID %d does not exist. %s"
// against argument 1 and returns -1, except deleteObject and objectExists. The scene graph
// owns the nodes; the table holds a small cell per object.
#include <irrlicht.h>

#include <cstdint>
#include <string>

#include "entities/effects.h"
#include "scenegraph/deforming_mesh.h"  // kGvMorphNodeType, kGvMDDNodeType

namespace gv {

using irr::f32;
using irr::s32;

// More vertices than this in a buffer with 16-bit indices draw wrongly.
constexpr irr::u32 kGvMaxVertices16 = 65535;
// Room for morph targets in one SetObjectMorph.
constexpr int kGvMaxObjectMorphs = 60;

// Loads the mesh file (made absolute) into a new object under `id`, replacing nothing: callers
// delete a used number first. "invalid Object ID %d : %s" (argument 2) or "Failed to load mesh
// '%s'" (argument 1); nothing is left under the number then. A buffer with too many vertices
// for its 16-bit indices is a warning, not a failure.
int loadObject(const std::string& file, std::int32_t id);
// A point-cache object: the mesh with its vertices moved by the GMDD cache `pointCacheFile`
// through the ".gpnts" lookup beside the mesh; "Failed to load mesh '%s' as MDD" (argument 1).
// A point-cloud object: `pointCount` points on the mesh's surface; "Failed to load mesh '%s' as
// point cloud" (argument 1). Both take a free number ("invalid Object ID %d : %s", argument 2).
int loadObjectAsMDD(const std::string& file, std::int32_t id, const std::string& pointCacheFile);
int loadObjectAsPointCloud(const std::string& file, std::int32_t id, std::int32_t pointCount);
// A copy of object `source` under `id` (which must be free): "invalid Object ID %d : %s"
// (argument 1), "Object ID %d does not exist" (argument 2), "Failed to create the cloned object".
int cloneObject(std::int32_t id, std::int32_t source);
// Takes the node out of the scene (and the camera's collision); silent when nothing is there.
int deleteObject(std::int32_t id);
bool objectExists(std::int32_t id);
// The object's node (borrowed), or null with the does-not-exist message against `argument`.
irr::scene::ISceneNode* existingObject(std::int32_t id, std::int32_t argument = 1);
// The mesh of a mesh or animated-mesh object (its first frame's source), without reporting;
// null for a free number or another kind of object.
irr::scene::IMesh* objectMesh(std::int32_t id);

// 1 visible, 0 hidden, -1 missing.
int objectVisible(std::int32_t id);
int showObject(std::int32_t id, bool visible);
int positionObject(std::int32_t id, f32 x, f32 y, f32 z);
int rotateObject(std::int32_t id, f32 x, f32 y, f32 z);  // degrees
int scaleObject(std::int32_t id, f32 x, f32 y, f32 z);   // percent
// Animated, morph and point-cache meshes: their frame count (animated and morph frames counted
// from their start frame); other kinds have one frame. -1 when missing.
int totalObjectFrames(std::int32_t id);
int setObjectFrame(std::int32_t id, f32 frame);
// Point-cache objects (scene loading maps its clock onto the cache's times): the cache's time
// of a frame (of the last frame from F - 1 on), 0 for other kinds and -1 when missing; and
// whether frames past the last blend back into frame 0 (other kinds ignore it).
f32 objectCacheFrameTime(std::int32_t id, std::uint32_t frame);
int setObjectCacheWrap(std::int32_t id, bool wrap);
// The camera carries a locked object with it; unlocking hangs it back on the scene root.
int lockObject(std::int32_t id, bool locked);
// Morph weights (identifiers from 1): a morph/weight count mismatch is reported against
// argument 3. Only morph objects have morph targets: others ignore the weights.
int setObjectMorph(std::int32_t id, const std::int32_t* morphs, int morphCount, const f32* weights, int weightCount);
// 0 for every kind but morph objects; -1 when missing.
int getObjectMorphCount(std::int32_t id);
// Half the diagonal of the mesh's bounding box, in the mesh's own units; -1 on failure.
f32 getObjectRadius(std::int32_t id);
// Static mesh objects join the camera's collision triangles; other kinds are left alone.
int setObjectCollision(std::int32_t id);
// Checks the object exists (GhostObjectOn, SetAlphaMappingOn have no other effect).
int checkObject(std::int32_t id);

// The node extension's own settings.
int setObjectCastShadow(std::int32_t id, bool cast);
int setObjectSelectionMask(std::int32_t id, irr::u32 mask);
int setObjectCubeMapBoxEnabled(std::int32_t id, bool enabled);
int setObjectCubeMapBox(std::int32_t id, const irr::core::vector3df& position, const irr::core::vector3df& scale);
// Cube maps are not available in this build (argument -1).
int setObjectCubeMap(std::int32_t id, std::int32_t cubeMap);
// Running vertex numbers in the vertex colours and the texture of the vertices under `name`
// (flags bit 0: use a loaded texture of that name when there is one; bits 1 and 2: full float
// texels, with normals).
int setObjectVertexTexture(std::int32_t id, const char* name, std::int32_t flags);

// The surface parameter of a name ("BaseColor" ... "VertexNormal", exact), or -1.
s32 objectSurfaceParameter(const char* name);
// Surface values by parameter name: "the parameter does not exist" (argument 3), "Object ID
// %d unexpected format (no node extension)" (1), "Object ID %d has no surface %d" (2).
int setObjectSurfaceParamTexture(std::int32_t id, std::int32_t surface, const char* name, const char* file);
int setObjectSurfaceParamImage(std::int32_t id, std::int32_t surface, const char* name, std::int32_t image);
int setObjectSurfaceParamInt(std::int32_t id, std::int32_t surface, const char* name, std::int32_t value);
int setObjectSurfaceParamFloat(std::int32_t id, std::int32_t surface, const char* name, f32 value);
int setObjectSurfaceParamFloat3(std::int32_t id, std::int32_t surface, const char* name, f32 x, f32 y, f32 z);
// Effect `effect` draws material `surface` (technique 0, pass 0).
int setObjectSurfaceEffect(std::int32_t id, std::int32_t surface, std::int32_t effect);
int setObjectSurfaceEffectTechnique(std::int32_t id, std::int32_t surface, std::int32_t technique);
// Writes the surfaces and effects into the node's materials.
int updateObjectFromSurfaces(std::int32_t id);
// The effect file and compile macros the current renderer draws the object's surface with,
// built under `effectId` (replacing what was there) and set on the surface.
int loadEffectForObjectSurface(const std::string& file, std::int32_t effectId, std::int32_t id, std::int32_t surface);

// What scene loading knows of one surface of an object: its 39 parameter values, the textures
// they name and the effect that draws it.
struct SGvObjectSurfaceParam {
  std::int32_t kind = -1;        // EGVEPK_FLOAT3, EGVEPK_FLOAT or EGVEPK_INTEGER; -1 none
  f32 value[3] = {0, 0, 0};      // a colour, or a float in value[0]
  std::int32_t integer = 0;
  std::string texture;           // empty: no texture
  bool mipMaps = true;           // the texture is loaded with mip maps
  std::int32_t textureFlag = 0;  // 1: the texture holds sRGB colours
};
struct SGvObjectSurfaceRecord {
  SGvObjectSurfaceParam params[39];
  bool hasEffect = false;  // the record names an effect (its file may be empty: the renderer's)
  SGvEffectParameters effect;
};
// Copies records 0 to count - 1 into the object's surfaces; with `withTextures` also loads
// their textures and builds the effect that draws each surface (the record's file, else the
// current renderer's, with the surface's and the record's macros) and applies the record's
// effect values. Surfaces the object lacks stop it ("Object ID %d has no surface %d, cannot
// SetSurfaces", argument 1); other failures are reported (argument 3) and the rest still apply.
int applySceneSurfaces(std::int32_t id, const SGvObjectSurfaceRecord* records, std::int32_t count, bool withTextures);

// The engine's start and stop: a stop frees every object cell (the nodes go with the scene).
int createObjectTable();
void destroyObjectTable();

}  // namespace gv
