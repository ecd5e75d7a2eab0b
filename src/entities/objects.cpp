/*
 * Manages scene objects by number: each number in the engine's object table holds a record
 * pointing at an Irrlicht scene node, built from a mesh file, from morph targets, from an MDD
 * point cache or as a point cloud. Loading takes the number first, builds the node, then gives
 * each material a LightWave surface; when the node cannot be built, the record is dropped and the
 * number is free again. Later operations find the node through existingObject or objectExtension,
 * which record the error against an argument, and then act on the node, its extension or its
 * surfaces. applySceneSurfaces pushes recorded values, textures and effects onto those surfaces,
 * and destroyObjectTable frees the records but leaves the nodes to the scene graph.
 */
#include "entities/objects.h"

#include "context/engine.h"
#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "entities/camera.h"
#include "entities/cube_maps.h"
#include "entities/effects.h"
#include "entities/images.h"
#include "entities/mesh_file_check.h"
#include "resources/files/files.h"
#include "scenegraph/mdd_mesh.h"
#include "scenegraph/morph_mesh.h"
#include "scenegraph/point_cloud_node.h"
#include "scenegraph/surface.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace gv {
namespace {

using irr::scene::ESNT_ANIMATED_MESH;
using irr::scene::ESNT_MESH;
using irr::scene::IAnimatedMeshSceneNode;
using irr::scene::IMeshSceneNode;
using irr::scene::ISceneNode;

// Width in texels of the vertex texture that setObjectVertexTexture asks the texture manager to
// create.
constexpr u32 kVertexTextureWidth = 1024;

// What the object table holds under a number.
struct SGvObjectRecord {
  ISceneNode* node = nullptr;  // owned by its parent in the scene graph
};

// Dereferenced unchecked, so the engine must have made its object table before any object
// operation runs; createObjectTable does nothing.
IdTable& objectTable() { return *gvEngine().tables[EGV_OBJECTS]; }

// A mesh whose buffers are all empty counts as having no vertices, as does a null mesh.
bool hasVertices(irr::scene::IMesh* mesh) {
  if (!mesh) return false;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i)
    if (mesh->getMeshBuffer(i)->getVertexCount() > 0) return true;
  return false;
}

// The mesh node for a loaded mesh: meshes of one frame as mesh nodes kept on the graphics
// card, the others (skinned and frame-animated) as animated mesh nodes.
ISceneNode* addMeshNode(const std::string& path) {
  irr::scene::ISceneManager* scene = gvEngine().sceneManager;
  // Checked before getMesh, because getMesh hands the file to Irrlicht's reader, and a damaged
  // .obj or .x file must never reach it.
  if (!meshFileIsSafeToRead(path)) return nullptr;
  irr::scene::IAnimatedMesh* mesh = scene->getMesh(path.c_str());
  if (!mesh) return nullptr;
  if (!hasVertices(mesh->getMesh(0))) {
    // What a loader made of a damaged file: nothing to show, and nothing to keep cached.
    scene->getMeshCache()->removeMesh(mesh);
    return nullptr;
  }
  // With one frame nothing animates, so that frame is marked EHM_STATIC and shown by a plain mesh
  // node; more frames need the animated node to choose among them.
  if (mesh->getFrameCount() <= 1) {
    irr::scene::IMesh* frame = mesh->getMesh(0);
    frame->setHardwareMappingHint(irr::scene::EHM_STATIC);
    return scene->addMeshSceneNode(frame, nullptr, -1);
  }
  return scene->addAnimatedMeshSceneNode(mesh, nullptr, -1);
}

irr::scene::IMesh* nodeMesh(ISceneNode* node) {
  // Only the two Irrlicht mesh node types yield a mesh; morph, MDD and point cloud nodes give null
  // here, and callers treat that as having no mesh.
  if (node->getType() == ESNT_MESH) return static_cast<IMeshSceneNode*>(node)->getMesh();
  if (node->getType() == ESNT_ANIMATED_MESH) return static_cast<IAnimatedMeshSceneNode*>(node)->getMesh();
  return nullptr;
}

void warnAboutIndexLimit(ISceneNode* node, std::int32_t id, const std::string& file) {
  irr::scene::IMesh* mesh = nodeMesh(node);
  if (!mesh) return;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    // Only 16-bit indexed buffers are limited: past kGvMaxVertices16 vertices their indices cannot
    // reach every vertex. The object still loads, but a boxed warning is logged for each such
    // buffer.
    if (buffer->getIndexType() != irr::video::EIT_16BIT || buffer->getVertexCount() <= kGvMaxVertices16) continue;
    gvLog(GVLOG_WARN | GVLOG_BOX,
          "Object %d '%s' has too much points on surface %d ;\n%d points > maximum 65535.\nRender artifacts will occur.",
          id, file.c_str(), static_cast<int>(i), static_cast<int>(buffer->getVertexCount()));
  }
}

// One LightWave surface per material, read from the material the mesh came with.
void giveSurfaces(ISceneNode* node) {
  // Material i gets surface i; when createSurface fails, that material keeps no surface, and later
  // surface calls on it report it as missing. drop releases the creation reference once the
  // surface has been handed to the extension.
  IGvSceneNodeExt* extension = gvManager()->getSceneManager()->getNodeExt(node);
  IGvSurfaceManager* surfaces = gvManager()->getSurfaceManager();
  for (u32 i = 0; i < node->getMaterialCount(); ++i) {
    IGvSurface* surface = surfaces->createSurface(EGVST_LIGHTWAVE);
    if (!surface) continue;
    surface->setFromMaterial(node->getMaterial(i));
    extension->setMaterialSurface(i, surface);
    surface->drop();
  }
}

// Adds an empty record under the number, or null with the invalid-ID message.
SGvObjectRecord* addRecord(std::int32_t id, std::int32_t argument) {
  // add fails for a number in use or outside the table; the record is freed right here, so the
  // number is left untouched.
  auto* record = new SGvObjectRecord;
  if (objectTable().add(id, record) == 0) return record;
  gvLogErrorId(argument, "invalid Object ID %d : %s", id, idTableLastError());
  delete record;
  return nullptr;
}

// The number is removed before the record is freed, so the table never points at freed memory.
void dropRecord(std::int32_t id, SGvObjectRecord* record) {
  objectTable().remove(id);
  delete record;
}

// The out-parameter is filled whenever the object exists, even when the extension then turns out
// to be missing.
IGvSceneNodeExt* objectExtension(std::int32_t id, ISceneNode** node = nullptr) {
  ISceneNode* found = existingObject(id);
  if (!found) return nullptr;
  if (node) *node = found;
  IGvSceneNodeExt* extension = gvFindNodeExt(found);
  if (!extension) gvLogErrorId(1, "Object ID %d unexpected format (no node extension)", id);
  return extension;
}

// The LightWave surface of material `surface`, or null with the message recorded.
IGvSurfaceLightwave* objectSurface(std::int32_t id, std::int32_t surface) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return nullptr;
  // Negative numbers are turned away before the cast to u32, which would otherwise make them huge
  // indices.
  IGvSurface* found = surface >= 0 ? extension->getMaterialSurface(static_cast<u32>(surface)) : nullptr;
  // A material whose surface is not a LightWave one fails like a missing one, because the cast
  // below is valid only for LightWave surfaces.
  if (!found || found->getType() != EGVST_LIGHTWAVE) {
    gvLogErrorId(2, "Object ID %d has no surface %d", id, surface);
    return nullptr;
  }
  return static_cast<IGvSurfaceLightwave*>(found);
}

// The surface behind a named parameter; the name is checked before anything else.
IGvSurfaceLightwave* namedSurfaceParameter(std::int32_t id, std::int32_t surface, const char* name, s32& parameter) {
  // The name is looked up first, so an unknown parameter is reported against argument 3 even when
  // the object or the surface is wrong too.
  parameter = objectSurfaceParameter(name);
  if (parameter < 0) {
    gvLogErrorId(3, "the parameter does not exist");
    return nullptr;
  }
  return objectSurface(id, surface);
}

// Renderers drawing node lists in passes of their own tell our nodes which pass it is.
IGvRenderPassSource* renderPasses() { return dynamic_cast<IGvRenderPassSource*>(gvManager()->getSceneManager()); }

// A morph object when morph targets lie beside the mesh file, else the plain mesh node.
ISceneNode* addObjectNode(const std::string& path) {
  if (!hasMorphData(path)) return addMeshNode(path);
  return addMorphMeshSceneNode(gvEngine().sceneManager, path, nullptr, -1, renderPasses());
}

// A node made by one of the object factories under a new number, with its surfaces;
// "Failed to load mesh '%s'<how>" (argument 1) when the factory made none.
template <typename Factory>
int loadObjectWith(const std::string& file, std::int32_t id, const char* how, Factory factory) {
  // Argument 2 is the number in these calls, so a number in use is reported there, while a factory
  // that builds nothing is reported against argument 1, the file.
  SGvObjectRecord* record = addRecord(id, 2);
  if (!record) return -1;
  // The factory and the error message both get this same absolute path.
  const std::string path = absolutePath(file);
  record->node = factory(path);
  if (!record->node) {
    gvLogErrorId(1, "Failed to load mesh '%s'%s", path.c_str(), how);
    dropRecord(id, record);
    return -1;
  }
  giveSurfaces(record->node);
  return 0;
}

}  // namespace

// The same steps as loadObjectWith, with the morph-or-mesh choice as the factory, plus the 16-bit
// index warning before the surfaces are given.
int loadObject(const std::string& file, std::int32_t id) {
  SGvObjectRecord* record = addRecord(id, 2);
  if (!record) return -1;
  const std::string path = absolutePath(file);
  record->node = addObjectNode(path);
  if (!record->node) {
    gvLogErrorId(1, "Failed to load mesh '%s'", path.c_str());
    dropRecord(id, record);
    return -1;
  }
  // The warning names the file as the caller gave it, not the absolute path that was loaded.
  warnAboutIndexLimit(record->node, id, file);
  giveSurfaces(record->node);
  return 0;
}

int loadObjectAsMDD(const std::string& file, std::int32_t id, const std::string& pointCacheFile) {
  const std::string cache = absolutePath(pointCacheFile);
  // The cache path is made absolute once, outside the factory, and captured by reference;
  // loadObjectWith runs the factory before returning, so the reference is still valid when it is
  // used.
  return loadObjectWith(file, id, " as MDD", [&cache](const std::string& path) -> ISceneNode* {
    return addMDDMeshSceneNode(gvEngine().sceneManager, path, cache, nullptr, -1, renderPasses());
  });
}

int loadObjectAsPointCloud(const std::string& file, std::int32_t id, std::int32_t pointCount) {
  return loadObjectWith(file, id, " as point cloud", [pointCount](const std::string& path) -> ISceneNode* {
    // A count of zero or less builds nothing, so it fails with the same "as point cloud" load
    // error as a bad file.
    if (pointCount <= 0) return nullptr;
    return addPointCloudSceneNode(gvEngine().sceneManager, path, static_cast<u32>(pointCount), nullptr, -1,
                                  renderPasses());
  });
}

int cloneObject(std::int32_t id, std::int32_t source) {
  // The source is taken before the new number is: when both are the same, the new empty
  // record must not pass for the source.
  const auto* original = objectTable().getAs<SGvObjectRecord>(source);
  // For the rest of the call, an error about the new number is reported against argument 1 and a
  // missing source against argument 2.
  SGvObjectRecord* record = addRecord(id, 1);
  if (!record) return -1;
  if (!original) {
    gvLogErrorId(2, "Object ID %d does not exist", source);
    dropRecord(id, record);
    return -1;
  }
  // Unlike the loaders, no surfaces are given here; the clone has whatever the scene manager's
  // cloneNode gives it.
  record->node = gvManager()->getSceneManager()->cloneNode(original->node);
  if (record->node) return 0;
  gvLogErrorId(-1, "Failed to create the cloned object");
  dropRecord(id, record);
  return -1;
}

int deleteObject(std::int32_t id) {
  auto* record = objectTable().getAs<SGvObjectRecord>(id);
  if (!record) return -1;
  // The node's selector leaves the camera's collision set first, so the set holds no triangles of
  // a node that is about to go.
  if (irr::scene::ITriangleSelector* selector = record->node->getTriangleSelector())
    cameraCollisionSelector()->removeTriangleSelector(selector);
  // remove detaches the node from its parent, which owns it; the record holds only a pointer, so
  // dropRecord frees the record alone.
  record->node->remove();
  dropRecord(id, record);
  return 0;
}

bool objectExists(std::int32_t id) { return objectTable().get(id) != nullptr; }

irr::scene::IMesh* objectMesh(std::int32_t id) {
  auto* record = objectTable().getAs<SGvObjectRecord>(id);
  return record ? nodeMesh(record->node) : nullptr;
}

// The error argument defaults to the object's usual place in the call; loadEffectForObjectSurface
// passes 3 because there the object number is the third argument.
ISceneNode* existingObject(std::int32_t id, std::int32_t argument) {
  auto* record = objectTable().getAs<SGvObjectRecord>(id);
  if (record) return record->node;
  gvLogErrorId(argument, "Object ID %d does not exist. %s", id, idTableLastError());
  return nullptr;
}

int objectVisible(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  return node ? (node->isVisible() ? 1 : 0) : -1;
}

int showObject(std::int32_t id, bool visible) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  node->setVisible(visible);
  return 0;
}

int positionObject(std::int32_t id, f32 x, f32 y, f32 z) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  node->setPosition({x, y, z});
  return 0;
}

int rotateObject(std::int32_t id, f32 x, f32 y, f32 z) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  node->setRotation({x, y, z});
  return 0;
}

int scaleObject(std::int32_t id, f32 x, f32 y, f32 z) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Scale is given in percent: 100 keeps the mesh's own size, and 50 halves it along that axis.
  node->setScale({x / 100.f, y / 100.f, z / 100.f});
  return 0;
}

int totalObjectFrames(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Morph and MDD nodes report their own frame counts; every other type except an animated mesh
  // counts as one frame.
  if (node->getType() == kGvMorphNodeType)
    return static_cast<int>(static_cast<CGvMorphMeshSceneNode*>(node)->getMesh()->getFrameCount());
  if (node->getType() == kGvMDDNodeType)
    return static_cast<int>(static_cast<CGvMDDMeshSceneNode*>(node)->getMesh()->getFrameCount());
  if (node->getType() != ESNT_ANIMATED_MESH) return 1;
  irr::scene::IAnimatedMesh* mesh = static_cast<IAnimatedMeshSceneNode*>(node)->getMesh();
  return mesh ? static_cast<int>(mesh->getFrameCount()) : 1;
}

int setObjectFrame(std::int32_t id, f32 frame) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Morph frames count from the morph's start frame: with start 10, frame 2.5 becomes 12.5. MDD
  // frames are set as given. Neither type is an animated mesh, so both return 0 at the check
  // below.
  if (node->getType() == kGvMorphNodeType) {
    auto* morph = static_cast<CGvMorphMeshSceneNode*>(node);
    morph->setCurrentFrame(static_cast<f32>(morph->getStartFrame()) + frame);
  }
  if (node->getType() == kGvMDDNodeType) static_cast<CGvMDDMeshSceneNode*>(node)->setCurrentFrame(frame);
  if (node->getType() != ESNT_ANIMATED_MESH) return 0;
  auto* animated = static_cast<IAnimatedMeshSceneNode*>(node);
  animated->setCurrentFrame(static_cast<f32>(animated->getStartFrame()) + frame);
  return 0;
}

f32 objectCacheFrameTime(std::int32_t id, std::uint32_t frame) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Only MDD nodes have a point cache, so any other object reads time 0, while a missing object
  // reads -1.
  if (node->getType() != kGvMDDNodeType) return 0;
  return static_cast<CGvMDDMeshSceneNode*>(node)->getMesh()->getFrameTime(frame);
}

int setObjectCacheWrap(std::int32_t id, bool wrap) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() == kGvMDDNodeType) static_cast<CGvMDDMeshSceneNode*>(node)->setPostBehavior(wrap);
  return 0;
}

int lockObject(std::int32_t id, bool locked) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Locking makes the camera the parent, so the object moves with it; unlocking hands the object
  // back to the scene root. The object's relative position stays as it was, now measured from the
  // new parent.
  ISceneNode* parent = locked ? static_cast<ISceneNode*>(gvEngine().camera) : gvEngine().sceneManager->getRootSceneNode();
  node->setParent(parent);
  return 0;
}

int setObjectMorph(std::int32_t id, const std::int32_t* morphs, int morphCount, const f32* weights, int weightCount) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (morphCount != weightCount) {
    gvLogErrorId(3, "the number of morphs(%d) is not equals to the number of weights(%d)", morphCount, weightCount);
    return -1;
  }
  // Counts that do not match fail for any node type, but a node that is not a morph node, or an
  // empty list, then succeeds without any effect.
  if (node->getType() != kGvMorphNodeType || morphCount <= 0) return 0;
  // Identifiers below 1 name no morph: 0 is skipped like them.
  std::vector<u32> identifiers(static_cast<std::size_t>(morphCount));
  // Example: morphs {3, -1, 0} become identifiers {3, 0, 0}, and the weights are passed on
  // unchanged.
  for (int i = 0; i < morphCount; ++i) identifiers[i] = morphs[i] > 0 ? static_cast<u32>(morphs[i]) : 0;
  static_cast<CGvMorphMeshSceneNode*>(node)->setMorphs(static_cast<u32>(morphCount), identifiers.data(), weights);
  return 0;
}

int getObjectMorphCount(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != kGvMorphNodeType) return 0;
  return static_cast<int>(static_cast<CGvMorphMeshSceneNode*>(node)->getMesh()->getMorphCount());
}

f32 getObjectRadius(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != ESNT_MESH && node->getType() != ESNT_ANIMATED_MESH) {
    gvLogErrorId(1, "Object ID %d is not of supported type", id);
    return -1;
  }
  irr::scene::IMesh* mesh = nodeMesh(node);
  if (!mesh) {
    gvLogErrorId(1, "Object ID %d has no mesh", id);
    return -1;
  }
  // Half the diagonal of the bounding box: a box of 2 by 2 by 1 has a diagonal of 3, so the radius
  // is 1.5.
  return mesh->getBoundingBox().getExtent().getLength() / 2.f;
}

int setObjectCollision(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  // Only plain mesh nodes get collision; other types return success without any effect.
  if (node->getType() != ESNT_MESH) return 0;
  irr::scene::ITriangleSelector* selector = node->getTriangleSelector();
  if (!selector) {
    irr::scene::IMesh* mesh = static_cast<IMeshSceneNode*>(node)->getMesh();
    if (!mesh) return 0;
    // The selector is made once and kept on the node; setTriangleSelector takes its own reference,
    // so drop gives back the one from creation.
    selector = gvEngine().sceneManager->createTriangleSelector(mesh, node);
    node->setTriangleSelector(selector);
    selector->drop();
  }
  // Switching on twice must not count the triangles twice.
  cameraCollisionSelector()->removeTriangleSelector(selector);
  cameraCollisionSelector()->addTriangleSelector(selector);
  return 0;
}

int checkObject(std::int32_t id) { return existingObject(id) ? 0 : -1; }

int setObjectCastShadow(std::int32_t id, bool cast) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  extension->setCastShadow(cast ? 1 : 0);
  return 0;
}

int setObjectSelectionMask(std::int32_t id, irr::u32 mask) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  extension->setSelectionMask(mask);
  return 0;
}

int setObjectCubeMapBoxEnabled(std::int32_t id, bool enabled) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  extension->setCubeMapAABBEnabled(enabled);
  return 0;
}

int setObjectCubeMapBox(std::int32_t id, const irr::core::vector3df& position, const irr::core::vector3df& scale) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  extension->setCubeMapAABB(position, scale);
  return 0;
}

// Surfaces without a reflection image of their own reflect the node's cube map.
int setObjectCubeMap(std::int32_t id, std::int32_t cubeMap) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  IGvCubeMap* map = getCubeMap(cubeMap);
  if (!map) {
    gvLogErrorId(2, "CubeMap ID %d does not exist. %s", cubeMap, idTableLastError());
    return -1;
  }
  // The old cube map texture tells a reflection that the previous cube map supplied apart from one
  // a surface set itself; only empty slots and the old map's slots are replaced.
  irr::video::ITexture* previous = extension->getCubeMapTexture();
  extension->setCubeMap(map);
  for (u32 i = 0; i < extension->getMaterialCount(); ++i) {
    IGvSurface* found = extension->getMaterialSurface(i);
    if (!found || found->getType() != EGVST_LIGHTWAVE) continue;
    auto* surface = static_cast<IGvSurfaceLightwave*>(found);
    irr::video::ITexture* own = surface->getData().Channels[EGVLW_REFLECTION_IMAGE].Texture;
    if (!own || own == previous) surface->setChannelTexture(EGVLW_REFLECTION_IMAGE, map->getTexture());
  }
  return 0;
}

int setObjectVertexTexture(std::int32_t id, const char* name, std::int32_t flags) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != ESNT_MESH && node->getType() != ESNT_ANIMATED_MESH) {
    gvLogErrorId(-1, "Object ID %d unsupported mesh type", id);
    return -1;
  }
  irr::scene::IMesh* mesh = nodeMesh(node);
  if (!mesh) {
    gvLogErrorId(-1, "Object ID %d does not have a mesh", id);
    return -1;
  }
  gvManager()->getSceneManager()->writeVertexIds(mesh);
  // The vertex ids are always written into the mesh first. Flag 1 reuses a texture the driver
  // already knows by that name, and flags 2 and 4 are passed on to the creation only when a new
  // texture is made.
  irr::video::ITexture* texture = (flags & 1) ? gvEngine().driver->findTexture(name) : nullptr;
  if (!texture)
    texture = gvManager()->getTextureManager()->createMeshVertexTexture(mesh, name, (flags & 2) != 0,
                                                                       kVertexTextureWidth, (flags & 4) != 0);
  if (texture) return 0;
  gvLogErrorId(-1, "Object ID %d failed to create vertex texture", id);
  return -1;
}

s32 objectSurfaceParameter(const char* name) { return gvLightwaveChannelIndex(name); }

int setObjectSurfaceParamTexture(std::int32_t id, std::int32_t surface, const char* name, const char* file) {
  s32 parameter = -1;
  IGvSurfaceLightwave* target = namedSurfaceParameter(id, surface, name, parameter);
  if (!target) return -1;
  IGvTextureManager* textures = gvManager()->getTextureManager();
  // Reflection images go through the filtered loader only while the engine's reflectionFiltering
  // is on; every other channel gets a 2D texture.
  irr::video::ITexture* texture = parameter == EGVLW_REFLECTION_IMAGE && gvEngine().reflectionFiltering
                                      ? textures->getTextureFiltered(file)
                                      : textures->getTexture2D(file, true);
  if (!texture) {
    gvLogErrorId(4, "Texture does not exist '%s'", file);
    return -1;
  }
  target->setChannelTexture(static_cast<u32>(parameter), texture);
  return 0;
}

// Numbered images have no textures in this build: no number holds an image.
int setObjectSurfaceParamImage(std::int32_t id, std::int32_t surface, const char* name, std::int32_t image) {
  s32 parameter = -1;
  IGvSurfaceLightwave* target = namedSurfaceParameter(id, surface, name, parameter);
  if (!target) return -1;
  irr::video::ITexture* texture = imageTexture(image);
  if (!texture) {
    gvLogErrorId(4, "Image %d does not exist", image);
    return -1;
  }
  target->setChannelTexture(static_cast<u32>(parameter), texture);
  return 0;
}

int setObjectSurfaceParamInt(std::int32_t id, std::int32_t surface, const char* name, std::int32_t value) {
  s32 parameter = -1;
  IGvSurfaceLightwave* target = namedSurfaceParameter(id, surface, name, parameter);
  if (!target) return -1;
  target->setChannelInt(static_cast<u32>(parameter), value);
  return 0;
}

int setObjectSurfaceParamFloat(std::int32_t id, std::int32_t surface, const char* name, f32 value) {
  s32 parameter = -1;
  IGvSurfaceLightwave* target = namedSurfaceParameter(id, surface, name, parameter);
  if (!target) return -1;
  target->setChannelFloat(static_cast<u32>(parameter), value);
  return 0;
}

int setObjectSurfaceParamFloat3(std::int32_t id, std::int32_t surface, const char* name, f32 x, f32 y, f32 z) {
  s32 parameter = -1;
  IGvSurfaceLightwave* target = namedSurfaceParameter(id, surface, name, parameter);
  if (!target) return -1;
  target->setChannelColor(static_cast<u32>(parameter), {x, y, z});
  return 0;
}

int setObjectSurfaceEffect(std::int32_t id, std::int32_t surface, std::int32_t effect) {
  // The effect number is checked first and reported against argument 3, before the object is
  // looked at.
  IGvEffect* found = existingEffect(effect, 3);
  if (!found) return -1;
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  if (surface < 0 || !extension->getMaterialSurface(static_cast<u32>(surface))) {
    gvLogErrorId(2, "Object ID %d has no surface %d", id, surface);
    return -1;
  }
  extension->setMaterialEffect(static_cast<u32>(surface), found, 0, 0);
  return 0;
}

int setObjectSurfaceEffectTechnique(std::int32_t id, std::int32_t surface, std::int32_t technique) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  // A negative surface is ignored but still returns 0; other indices go to the extension without a
  // check.
  if (surface >= 0) extension->setMaterialTechnique(static_cast<u32>(surface), technique);
  return 0;
}

int updateObjectFromSurfaces(std::int32_t id) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  extension->applyMaterials();
  return 0;
}

int loadEffectForObjectSurface(const std::string& file, std::int32_t effectId, std::int32_t id, std::int32_t surface) {
  // The effect number is cleared before the object is checked, so an old effect under that number
  // is gone even when this call then fails.
  deleteEffect(effectId);
  ISceneNode* node = existingObject(id, 3);
  if (!node) return -1;
  IGvSceneNodeExt* extension = gvFindNodeExt(node);
  if (!extension) {
    gvLogErrorId(3, "Object ID %d does not have node extension", id);
    return -1;
  }
  IGvSurface* found = surface >= 0 ? extension->getMaterialSurface(static_cast<u32>(surface)) : nullptr;
  if (!found) {
    gvLogErrorId(4, "Invalid surface ID %d for the Object ID %d", surface, id);
    return -1;
  }
  return loadEffectForSurface(file, effectId, *found, node);
}

namespace {

// Room for the macros from the surface and from the renderer; the surface array gets one extra
// slot, left zeroed, so the walk that stops at a null Name always finds an end.
constexpr u32 kSceneMacroRoom = 100;

// Each channel is set according to the kind the record gives it; a channel of any other kind keeps
// its current value.
void copyValues(IGvSurfaceLightwave* surface, const SGvObjectSurfaceRecord& record) {
  for (u32 p = 0; p < kGvLightwaveChannelCount; ++p) {
    const SGvObjectSurfaceParam& param = record.params[p];
    if (param.kind == EGVEPK_FLOAT3) surface->setChannelColor(p, {param.value[0], param.value[1], param.value[2]});
    if (param.kind == EGVEPK_FLOAT) surface->setChannelFloat(p, param.value[0]);
    if (param.kind == EGVEPK_INTEGER) surface->setChannelInt(p, param.integer);
  }
}

void loadTextures(IGvSurfaceLightwave* surface, IGvSceneNodeExt* extension, const SGvObjectSurfaceRecord& record,
                  std::int32_t id, std::int32_t index) {
  IGvTextureManager* textures = gvManager()->getTextureManager();
  for (u32 p = 0; p < kGvLightwaveChannelCount; ++p) {
    const SGvObjectSurfaceParam& param = record.params[p];
    if (param.texture.empty()) continue;
    const char* file = param.texture.c_str();
    // Without a texture manager, every texture the record lists is reported as not found and its
    // slot is cleared.
    irr::video::ITexture* texture = !textures ? nullptr
                                    : p == EGVLW_REFLECTION_IMAGE && gvEngine().reflectionFiltering
                                        ? textures->getTextureFiltered(file)
                                        : textures->getTexture2D(file, param.mipMaps);
    if (!texture)
      gvLog(GVLOG_ERROR | GVLOG_BOX, "Object ID %d, Surf %d, Param %d: texture '%s' not found", id, index,
            static_cast<int>(p), file);
    surface->setChannelTexture(p, texture);
    // Only a flag of exactly 1 is kept; any other value becomes 0.
    surface->setChannelTextureFlags(p, param.textureFlag == 1 ? 1 : 0);
  }
  // The node's cube map fills the reflection slot only when the record's own reflection image left
  // it empty, so a loaded image always wins.
  if (!surface->getData().Channels[EGVLW_REFLECTION_IMAGE].Texture && extension->getCubeMapTexture()) {
    surface->setChannelTexture(EGVLW_REFLECTION_IMAGE, extension->getCubeMapTexture());
    surface->setChannelTextureFlags(EGVLW_REFLECTION_IMAGE, 0);
  }
}

// The effect of the record (or of the renderer) built for the surface's variant and set on
// material `index`. True when nothing failed (no file at all is no failure).
bool buildSurfaceEffect(IGvSurface* surface, IGvSceneNodeExt* extension, const SGvObjectSurfaceRecord& record,
                        std::int32_t id, std::int32_t index) {
  ISceneNode* node = extension->getNode();
  s32 materialType = irr::video::EMT_SOLID;
  CGvMacro surfaceMacros[kSceneMacroRoom + 1] = {};
  u32 surfaceCount = kSceneMacroRoom;
  // The surface reports the material type and macros for its variant; surfaceCount goes in as the
  // room available and is read back as the number filled.
  if (!surface->getEffectCompileParameters(materialType, surfaceMacros, surfaceCount, node)) {
    gvLogErrorId(3, "Object ID %d, Surf %d : Failed to get the effect compile parameters", id, index);
    return false;
  }
  irr::core::stringc rendererFile;
  SShaderMacro rendererMacros[kSceneMacroRoom];
  u32 rendererCount = kSceneMacroRoom;
  const IGvRenderer* renderer = gvEngine().currentRenderer;
  if (!renderer || !renderer->getMaterialEffect(rendererFile, rendererMacros, rendererCount, materialType)) {
    gvLogErrorId(3, "Object ID %d, Surf %d : Failed to get the renderer effect", id, index);
    return false;
  }
  // The record's own effect file wins over the renderer's; when there is neither, there is no
  // effect to build, and that counts as success.
  const bool ownFile = record.hasEffect && !record.effect.file.empty();
  const std::string name = ownFile ? record.effect.file : std::string(rendererFile.c_str());
  if (name.empty()) return true;
  irr::core::array<SShaderMacro> macros;
  // Surface macros stop at the first one without a name, and a null definition becomes an empty
  // string. Renderer macros follow, and the record's own macro text is parsed last.
  for (u32 i = 0; i < surfaceCount && surfaceMacros[i].Name; ++i)
    macros.push_back({surfaceMacros[i].Name, surfaceMacros[i].Definition ? surfaceMacros[i].Definition : ""});
  for (u32 i = 0; i < rendererCount; ++i) macros.push_back(rendererMacros[i]);
  if (record.hasEffect) parseMacros(record.effect.macros.c_str(), macros);
  const CGvMacroList list(macros);
  // The name is resolved through findDataFile before compiling, and the failure message shows that
  // resolved path.
  const std::string file = findDataFile(name);
  IGvEffect* effect = gvManager()->getEffectManager()->createEffect(file.c_str(), materialType, list.get(), nullptr);
  if (!effect) {
    gvLogErrorIdBox(3, "Object ID %d, Surf %d : Failed to compile effect %s", id, index, file.c_str());
    return false;
  }
  extension->setMaterialEffect(static_cast<u32>(index), effect, 0, 0);
  effect->drop();
  return true;
}

bool applyRecordEffect(IGvSceneNodeExt* extension, const SGvObjectSurfaceRecord& record, std::int32_t id,
                       std::int32_t index, bool withTextures) {
  IGvEffect* effect = extension->getMaterialEffect(static_cast<u32>(index));
  // A material without an effect, or a record without effect data, has nothing to apply and counts
  // as success.
  if (!effect || !record.hasEffect) return true;
  if (applyEffectParameters(effect, record.effect, withTextures)) return true;
  gvLogErrorId(3,
               withTextures ? "Object ID %d Surface %d: failed to set textures of shader '%s'"
                            : "Object ID %d Surface %d: failed to set parameters of shader '%s'",
               id, index, record.effect.file.c_str());
  return false;
}

}  // namespace

// records holds count entries, one per material in order. A missing or non-LightWave surface stops
// at once with -1 and leaves the earlier surfaces changed; any other failure is logged, the loop
// goes on, and -1 comes at the end.
int applySceneSurfaces(std::int32_t id, const SGvObjectSurfaceRecord* records, std::int32_t count, bool withTextures) {
  IGvSceneNodeExt* extension = objectExtension(id);
  if (!extension) return -1;
  bool allApplied = true;
  for (std::int32_t i = 0; i < count; ++i) {
    IGvSurface* found = extension->getMaterialSurface(static_cast<u32>(i));
    if (!found || found->getType() != EGVST_LIGHTWAVE) {
      gvLogErrorId(1, "Object ID %d has no surface %d, cannot SetSurfaces", id, i);
      return -1;
    }
    auto* surface = static_cast<IGvSurfaceLightwave*>(found);
    copyValues(surface, records[i]);
    if (withTextures) {
      loadTextures(surface, extension, records[i], id, i);
      // The call comes before && allApplied, so an earlier failure never skips this step. With
      // textures, the steps run as textures, then effect, then effect parameters; without
      // textures, only values and parameters are set.
      allApplied = buildSurfaceEffect(surface, extension, records[i], id, i) && allApplied;
    }
    allApplied = applyRecordEffect(extension, records[i], id, i, withTextures) && allApplied;
  }
  return allApplied ? 0 : -1;
}

// The engine owns the object table, so there is nothing to create here.
int createObjectTable() { return 0; }

void destroyObjectTable() {
  IdTable* table = gvEngine().tables[EGV_OBJECTS].get();
  if (!table) return;
  // Records are removed and freed, but their nodes stay in the scene graph, which owns them.
  for (std::int32_t id = 0; id <= table->highestId(); ++id) {
    auto* record = table->getAs<SGvObjectRecord>(id);
    if (!record) continue;
    table->remove(id);
    delete record;
  }
}

}  // namespace gv
