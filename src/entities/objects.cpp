#include "entities/objects.h"

#include "context/engine.h"
#include "core/log.h"
#include "effects/defs/pass_interpretation.h"
#include "entities/camera.h"
#include "entities/effects.h"
#include "resources/files/files.h"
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

constexpr u32 kVertexTextureWidth = 1024;

// What the object table holds under a number.
struct SGvObjectRecord {
  ISceneNode* node = nullptr;  // owned by its parent in the scene graph
};

IdTable& objectTable() { return *gvEngine().tables[EGV_OBJECTS]; }

// Irrlicht's .obj reader takes face indices on trust and reads past its vertex lists for
// indices that name no vertex read so far. This counts the lists the way it reads them (by
// the first two characters of a line) and refuses a face index outside them, or a position
// index of 0 (which it turns into -1).
class ObjIndexCheck {
 public:
  explicit ObjIndexCheck(std::string folder) : folder_(std::move(folder)) {}

  bool line(const char* at, const char* end) {
    const char* word = at;
    while (word < end && blank(*word)) ++word;
    if (word < end && *word == 'm') return materialLibrary(word, end);
    if (end - at >= 2 && at[0] == 'v') {
      if (at[1] == ' ') ++counts_[0];
      if (at[1] == 't') ++counts_[1];
      if (at[1] == 'n') ++counts_[2];
      return true;
    }
    while (at < end && blank(*at)) ++at;
    if (at == end || *at != 'f') return true;
    while (at < end && !blank(*at)) ++at;  // the line's first word
    int corners = 0;
    while (at < end) {
      while (at < end && blank(*at)) ++at;
      const char* wordEnd = at;
      while (wordEnd < end && !blank(*wordEnd)) ++wordEnd;
      if (at < wordEnd && !element(at, wordEnd)) return false;
      if (at < wordEnd) ++corners;
      at = wordEnd;
    }
    return corners > 0;  // the reader's triangle loop runs away on a face without corners
  }

 private:
  // The reader opens the word after any line starting with 'm' as a material file, and tries
  // to read a folder so named whole (an allocation of 2^63 bytes): only "mtllib NAME" on one
  // line, naming a file or nothing, passes.
  bool materialLibrary(const char* at, const char* end) const {
    const char* first = at;
    while (at < end && !blank(*at)) ++at;
    if (std::string(first, at) != "mtllib") return false;
    while (at < end && blank(*at)) ++at;
    const char* name = at;
    while (at < end && !blank(*at)) ++at;
    if (name == at) return false;
    const std::string file(name, at);
    // Where the name is not found, the reader tries its last part (empty: the current folder).
    const std::string last = file.substr(file.find_last_of("/\\") == std::string::npos ? 0 : file.find_last_of("/\\") + 1);
    return !last.empty() && notAFolder(file) && notAFolder(folder_ + file) && notAFolder(last) && notAFolder(folder_ + last);
  }
  static bool notAFolder(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
  }

  // What the reader splits words at.
  static bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
  // "v", "v/t", "v//n", "v/t/n".
  bool element(const char* at, const char* end) {
    for (int kind = 0; kind < 3 && at <= end; ++kind) {
      const char* partEnd = std::find(at, end, '/');
      if (partEnd != at || kind == 0) {
        // The reader keeps only the digits and minus signs of a number, in 15 characters.
        std::string number;
        for (const char* c = at; c < partEnd; ++c)
          if (std::isdigit(static_cast<unsigned char>(*c)) || *c == '-') number += *c;
        if (number.size() > kMaxIndexCharacters) return false;
        const long long value = std::strtoll(number.c_str(), nullptr, 10);
        const long long count = counts_[kind];
        if (kind == 0 && value == 0) return false;
        if (value > count || -value > count) return false;
      }
      if (partEnd == end) return true;
      at = partEnd + 1;
    }
    return false;  // more than three parts
  }

  static constexpr std::size_t kMaxIndexCharacters = 15;
  std::string folder_;
  long long counts_[3] = {0, 0, 0};
};

bool objIndicesInRange(const std::string& path) {
  std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(path);
  if (!bytes) return true;  // the mesh loader reports what it cannot read
  const char* at = reinterpret_cast<const char*>(bytes->data());
  const char* end = at + bytes->size();
  // A text file holds no NUL; where there is one, the reader and this count part ways.
  if (std::find(at, end, '\0') != end) return false;
  ObjIndexCheck check(path.substr(0, path.find_last_of('/') + 1));
  while (at < end) {
    // Lines end at '\n' alone, as the reader reads them: a '\r' inside a line starts nothing.
    const char* lineEnd = std::find(at, end, '\n');
    if (!check.line(at, lineEnd)) return false;
    at = lineEnd + 1;
  }
  return true;
}

bool hasExtension(const std::string& path, const char* extension) {
  const std::size_t dot = path.find_last_of('.');
  if (dot == std::string::npos) return false;
  std::string found = path.substr(dot);
  for (char& c : found) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return found == extension;
}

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
  if (hasExtension(path, ".obj") && !objIndicesInRange(path)) return nullptr;
  irr::scene::IAnimatedMesh* mesh = scene->getMesh(path.c_str());
  if (!mesh) return nullptr;
  if (!hasVertices(mesh->getMesh(0))) {
    // What a loader made of a damaged file: nothing to show, and nothing to keep cached.
    scene->getMeshCache()->removeMesh(mesh);
    return nullptr;
  }
  if (mesh->getFrameCount() <= 1) {
    irr::scene::IMesh* frame = mesh->getMesh(0);
    frame->setHardwareMappingHint(irr::scene::EHM_STATIC);
    return scene->addMeshSceneNode(frame, nullptr, -1);
  }
  return scene->addAnimatedMeshSceneNode(mesh, nullptr, -1);
}

irr::scene::IMesh* nodeMesh(ISceneNode* node) {
  if (node->getType() == ESNT_MESH) return static_cast<IMeshSceneNode*>(node)->getMesh();
  if (node->getType() == ESNT_ANIMATED_MESH) return static_cast<IAnimatedMeshSceneNode*>(node)->getMesh();
  return nullptr;
}

void warnAboutIndexLimit(ISceneNode* node, std::int32_t id, const std::string& file) {
  irr::scene::IMesh* mesh = nodeMesh(node);
  if (!mesh) return;
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    if (buffer->getIndexType() != irr::video::EIT_16BIT || buffer->getVertexCount() <= kGvMaxVertices16) continue;
    gvLog(GVLOG_WARN | GVLOG_BOX,
          "Object %d '%s' has too much points on surface %d ;\n%d points > maximum 65535.\nRender artifacts will occur.",
          id, file.c_str(), static_cast<int>(i), static_cast<int>(buffer->getVertexCount()));
  }
}

// One LightWave surface per material, read from the material the mesh came with.
void giveSurfaces(ISceneNode* node) {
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
  auto* record = new SGvObjectRecord;
  if (objectTable().add(id, record) == 0) return record;
  gvLogErrorId(argument, "invalid Object ID %d : %s", id, idTableLastError());
  delete record;
  return nullptr;
}

void dropRecord(std::int32_t id, SGvObjectRecord* record) {
  objectTable().remove(id);
  delete record;
}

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
  IGvSurface* found = surface >= 0 ? extension->getMaterialSurface(static_cast<u32>(surface)) : nullptr;
  if (!found || found->getType() != EGVST_LIGHTWAVE) {
    gvLogErrorId(2, "Object ID %d has no surface %d", id, surface);
    return nullptr;
  }
  return static_cast<IGvSurfaceLightwave*>(found);
}

// The surface behind a named parameter; the name is checked before anything else.
IGvSurfaceLightwave* namedSurfaceParameter(std::int32_t id, std::int32_t surface, const char* name, s32& parameter) {
  parameter = objectSurfaceParameter(name);
  if (parameter < 0) {
    gvLogErrorId(3, "the parameter does not exist");
    return nullptr;
  }
  return objectSurface(id, surface);
}

bool isMorphOrPointCache(ISceneNode* node) {
  return node->getType() == kGvMorphNodeType || node->getType() == kGvMDDNodeType;
}

int notAvailable(const char* what) {
  gvLogErrorId(-1, "%s are not available in this build", what);
  return -1;
}

}  // namespace

int loadObject(const std::string& file, std::int32_t id) {
  SGvObjectRecord* record = addRecord(id, 2);
  if (!record) return -1;
  const std::string path = absolutePath(file);
  if (hasExtension(path, ".gmorph")) {
    dropRecord(id, record);
    return notAvailable("Morph objects");
  }
  record->node = addMeshNode(path);
  if (!record->node) {
    gvLogErrorId(1, "Failed to load mesh '%s'", path.c_str());
    dropRecord(id, record);
    return -1;
  }
  warnAboutIndexLimit(record->node, id, file);
  giveSurfaces(record->node);
  return 0;
}

int loadObjectAsMDD(const std::string&, std::int32_t, const std::string&) { return notAvailable("Point-cache objects"); }

int loadObjectAsPointCloud(const std::string&, std::int32_t, std::int32_t) {
  return notAvailable("Point-cloud objects");
}

int cloneObject(std::int32_t id, std::int32_t source) {
  // The source is taken before the new number is: when both are the same, the new empty
  // record must not pass for the source.
  const auto* original = objectTable().getAs<SGvObjectRecord>(source);
  SGvObjectRecord* record = addRecord(id, 1);
  if (!record) return -1;
  if (!original) {
    gvLogErrorId(2, "Object ID %d does not exist", source);
    dropRecord(id, record);
    return -1;
  }
  record->node = gvManager()->getSceneManager()->cloneNode(original->node);
  if (record->node) return 0;
  gvLogErrorId(-1, "Failed to create the cloned object");
  dropRecord(id, record);
  return -1;
}

int deleteObject(std::int32_t id) {
  auto* record = objectTable().getAs<SGvObjectRecord>(id);
  if (!record) return -1;
  if (irr::scene::ITriangleSelector* selector = record->node->getTriangleSelector())
    cameraCollisionSelector()->removeTriangleSelector(selector);
  record->node->remove();
  dropRecord(id, record);
  return 0;
}

bool objectExists(std::int32_t id) { return objectTable().get(id) != nullptr; }

irr::scene::IMesh* objectMesh(std::int32_t id) {
  auto* record = objectTable().getAs<SGvObjectRecord>(id);
  return record ? nodeMesh(record->node) : nullptr;
}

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
  node->setScale({x / 100.f, y / 100.f, z / 100.f});
  return 0;
}

int totalObjectFrames(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != ESNT_ANIMATED_MESH) return 1;
  irr::scene::IAnimatedMesh* mesh = static_cast<IAnimatedMeshSceneNode*>(node)->getMesh();
  return mesh ? static_cast<int>(mesh->getFrameCount()) : 1;
}

int setObjectFrame(std::int32_t id, f32 frame) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != ESNT_ANIMATED_MESH) return 0;
  auto* animated = static_cast<IAnimatedMeshSceneNode*>(node);
  animated->setCurrentFrame(static_cast<f32>(animated->getStartFrame()) + frame);
  return 0;
}

int lockObject(std::int32_t id, bool locked) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  ISceneNode* parent = locked ? static_cast<ISceneNode*>(gvEngine().camera) : gvEngine().sceneManager->getRootSceneNode();
  node->setParent(parent);
  return 0;
}

int setObjectMorph(std::int32_t id, const std::int32_t*, int morphCount, const f32*, int weightCount) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (morphCount != weightCount) {
    gvLogErrorId(3, "the number of morphs(%d) is not equals to the number of weights(%d)", morphCount, weightCount);
    return -1;
  }
  return isMorphOrPointCache(node) ? notAvailable("Morph objects") : 0;
}

int getObjectMorphCount(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  return isMorphOrPointCache(node) ? notAvailable("Morph objects") : 0;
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
  return mesh->getBoundingBox().getExtent().getLength() / 2.f;
}

int setObjectCollision(std::int32_t id) {
  ISceneNode* node = existingObject(id);
  if (!node) return -1;
  if (node->getType() != ESNT_MESH) return 0;
  irr::scene::ITriangleSelector* selector = node->getTriangleSelector();
  if (!selector) {
    irr::scene::IMesh* mesh = static_cast<IMeshSceneNode*>(node)->getMesh();
    if (!mesh) return 0;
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

int setObjectCubeMap(std::int32_t id, std::int32_t) {
  if (!existingObject(id)) return -1;
  return notAvailable("Cube maps");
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
  if (!namedSurfaceParameter(id, surface, name, parameter)) return -1;
  gvLogErrorId(4, "Image %d does not exist", image);
  return -1;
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

constexpr u32 kSceneMacroRoom = 100;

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
    irr::video::ITexture* texture = !textures ? nullptr
                                    : p == EGVLW_REFLECTION_IMAGE && gvEngine().reflectionFiltering
                                        ? textures->getTextureFiltered(file)
                                        : textures->getTexture2D(file, param.mipMaps);
    if (!texture)
      gvLog(GVLOG_ERROR | GVLOG_BOX, "Object ID %d, Surf %d, Param %d: texture '%s' not found", id, index,
            static_cast<int>(p), file);
    surface->setChannelTexture(p, texture);
    surface->setChannelTextureFlags(p, param.textureFlag == 1 ? 1 : 0);
  }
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
  const bool ownFile = record.hasEffect && !record.effect.file.empty();
  const std::string name = ownFile ? record.effect.file : std::string(rendererFile.c_str());
  if (name.empty()) return true;
  irr::core::array<SShaderMacro> macros;
  for (u32 i = 0; i < surfaceCount && surfaceMacros[i].Name; ++i)
    macros.push_back({surfaceMacros[i].Name, surfaceMacros[i].Definition ? surfaceMacros[i].Definition : ""});
  for (u32 i = 0; i < rendererCount; ++i) macros.push_back(rendererMacros[i]);
  if (record.hasEffect) parseMacros(record.effect.macros.c_str(), macros);
  const CGvMacroList list(macros);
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
  if (!effect || !record.hasEffect) return true;
  if (applyEffectParameters(effect, record.effect, withTextures)) return true;
  gvLogErrorId(3,
               withTextures ? "Object ID %d Surface %d: failed to set textures of shader '%s'"
                            : "Object ID %d Surface %d: failed to set parameters of shader '%s'",
               id, index, record.effect.file.c_str());
  return false;
}

}  // namespace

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
      allApplied = buildSurfaceEffect(surface, extension, records[i], id, i) && allApplied;
    }
    allApplied = applyRecordEffect(extension, records[i], id, i, withTextures) && allApplied;
  }
  return allApplied ? 0 : -1;
}

int createObjectTable() { return 0; }

void destroyObjectTable() {
  IdTable* table = gvEngine().tables[EGV_OBJECTS].get();
  if (!table) return;
  for (std::int32_t id = 0; id <= table->highestId(); ++id) {
    auto* record = table->getAs<SGvObjectRecord>(id);
    if (!record) continue;
    table->remove(id);
    delete record;
  }
}

}  // namespace gv
