/*
 * Loads morph targets for a mesh and builds the morph meshes and scene node that apply them. The
 * morph data comes either from a ".gmorph" map beside the mesh or from a numbered set of mesh
 * files. The first file of the set is the base and each later file a target, turned into
 * per-vertex deltas by gvMorphDataFromMeshes. CGvMorphMeshMorphMapGM keeps a copy of the mesh, the
 * unskinned base records and a CGvMeshGM work buffer. Each setMorphs call resets the work from the
 * base, applies the weighted deltas, and then either skins through the source skeleton or copies
 * straight into the copy. The node marks itself dirty when its frame or weights change, and its
 * refresh hands them to the mesh.
 */
#include "scenegraph/morph_mesh.h"

#include "core/log.h"
#include "resources/files/files.h"
#include "scenegraph/file_point_match.h"
#include "scenegraph/mesh_access.h"

#include <algorithm>
#include <cmath>

namespace gv {
namespace {

// B.morphK.E for the mesh file B.E (the extension from the file name's last dot).
std::string morphSetPath(const std::string& meshPath, int k) {
  // A dot before the last slash belongs to a directory, not an extension. Example: "m/car.x" with
  // k = 2 gives "m/car.morph2.x", and "d/a.b/car" gives "d/a.b/car.morph2".
  const std::size_t dot = meshPath.find_last_of('.');
  const std::size_t slash = meshPath.find_last_of("/\\");
  const bool noExtension = dot == std::string::npos || (slash != std::string::npos && dot < slash);
  const std::string base = noExtension ? meshPath : meshPath.substr(0, dot);
  const std::string extension = noExtension ? "" : meshPath.substr(dot);
  return base + ".morph" + std::to_string(k) + extension;
}

// Movement below this squared distance is the exporter's rounding, not a morph.
constexpr float kMinMoveSquared = 1.4210855e-14f;  // 2^-46
constexpr float kMinNormalChange = 0.1f;

// The stride of 112 / 4 = 28 floats lets gvMorphApply step through the records in place, and an
// empty buffer gives null pointers. The views point into the records, so they are built again on
// each call.
std::vector<SGvMorphVertices> workVertices(CGvMeshGM& work) {
  std::vector<SGvMorphVertices> views;
  for (CGvMeshBufferGM& buffer : work.buffers()) {
    SGvVertexGM* first = buffer.vertices().data();
    views.push_back({first ? first->position : nullptr, first ? first->normal : nullptr,
                     sizeof(SGvVertexGM) / sizeof(float)});
  }
  return views;
}

// The new mesh starts with one reference, which passes to the caller on success and is dropped on
// failure.
IGvMorphMesh* morphMeshOf(irr::scene::ISceneManager* scene, irr::scene::IAnimatedMesh* source, SGvMorphData data) {
  auto* mesh = new CGvMorphMeshMorphMapGM(scene->getMeshManipulator());
  // Skinned meshes that move go through their skeleton after the morphs; the rest are copies.
  const bool skinned = source->getMeshType() == irr::scene::EAMT_SKINNED && source->getFrameCount() > 1;
  const bool made = skinned ? mesh->setupSkinned(static_cast<irr::scene::ISkinnedMesh*>(source), std::move(data))
                            : mesh->setup(source->getMesh(0), std::move(data));
  if (made) return mesh;
  mesh->drop();
  return nullptr;
}

// Whether two meshes have the same buffers with the same vertex counts.
bool sameLayout(irr::scene::IMesh* a, irr::scene::IMesh* b) {
  if (a->getMeshBufferCount() != b->getMeshBufferCount()) return false;
  for (irr::u32 i = 0; i < a->getMeshBufferCount(); ++i)
    if (a->getMeshBuffer(i)->getVertexCount() != b->getMeshBuffer(i)->getVertexCount()) return false;
  return true;
}

// The targets of a mesh-file set as morph data; the set's meshes leave the mesh cache again.
// Every mesh of the set must have the object's buffers and vertex counts: the morphs address
// its vertices by number.
bool loadMeshFileSet(irr::scene::ISceneManager* scene, const std::string& meshPath, irr::scene::IMesh* object,
                     SGvMorphData& data) {
  // The loop stops at the first missing file or at the first file that fails to load or has
  // another layout, and loaded is false in the latter case. loadMorphMap checks that the first
  // file exists before calling, so set holds at least that mesh whenever loaded stays true.
  std::vector<irr::scene::IAnimatedMesh*> set;
  bool loaded = true;
  for (int k = 1; loaded && fileExists(morphSetPath(meshPath, k)); ++k) {
    const std::string path = morphSetPath(meshPath, k);
    irr::scene::IAnimatedMesh* mesh = scene->getMesh(path.c_str());
    if (!mesh) gvLog(GVLOG_ERROR, "Failed to load morph mesh '%s'", path.c_str());
    else if (!sameLayout(mesh->getMesh(0), object))
      gvLog(GVLOG_ERROR, "Morph mesh '%s' does not have the vertices of '%s'", path.c_str(), meshPath.c_str());
    // A mesh that loaded but does not match is still kept, so it leaves the mesh cache below.
    if (mesh) set.push_back(mesh);
    loaded = mesh && sameLayout(mesh->getMesh(0), object);
  }
  if (loaded) {
    std::vector<irr::scene::IMesh*> targets;
    // set[0] is the base the deltas are taken from, and each later file is one target. Example:
    // files morph1 to morph3 give two morphs.
    for (std::size_t k = 1; k < set.size(); ++k) targets.push_back(set[k]->getMesh(0));
    data = gvMorphDataFromMeshes(set[0]->getMesh(0), targets);
  }
  // The set leaves the cache on success and on failure; data keeps only the deltas computed from
  // it.
  for (irr::scene::IAnimatedMesh* mesh : set) scene->getMeshCache()->removeMesh(mesh);
  return loaded;
}

}  // namespace

void CGvMorphMeshMorphMapGM::clear() {
  // The references are dropped and the work and data reset; box_ keeps its value.
  if (copy_) copy_->drop();
  if (skinned_) skinned_->drop();
  copy_ = nullptr;
  skinned_ = nullptr;
  base_.clear();
  work_ = CGvMeshGM();
  data_ = SGvMorphData();
}

bool CGvMorphMeshMorphMapGM::createWork(irr::scene::IMesh* from) {
  // The records are made from the given mesh without influences, one record buffer per mesh
  // buffer.
  work_.buffers().resize(from->getMeshBufferCount());
  for (irr::u32 b = 0; b < from->getMeshBufferCount(); ++b)
    if (!work_.buffers()[b].create(from->getMeshBuffer(b))) return false;
  return true;
}

bool CGvMorphMeshMorphMapGM::setup(irr::scene::IMesh* source, SGvMorphData data) {
  clear();
  copy_ = source ? manipulator_->createMeshCopy(source) : nullptr;
  if (!copy_) return false;
  // The stream hint suits vertices that are rewritten on every update.
  copy_->setHardwareMappingHint(irr::scene::EHM_STREAM, irr::scene::EBT_VERTEX);
  // base_ is read from the untouched source and the work from the copy, so reset later finds
  // matching layouts.
  if (!CGvMeshGM::createStaticCopy(source, base_)) return false;
  box_ = copy_->getBoundingBox();
  data_ = std::move(data);
  return createWork(copy_);
}

bool CGvMorphMeshMorphMapGM::setupSkinned(irr::scene::ISkinnedMesh* source, SGvMorphData data) {
  clear();
  // Switching the engine's skinning off and on puts the vertices back in the rest pose; it
  // stays on, so the engine leaves the vertices to us.
  source->setHardwareSkinning(false);
  source->setHardwareSkinning(true);
  copy_ = manipulator_->createMeshCopy(source);
  if (!copy_) return false;
  source->setHardwareSkinning(false);
  const bool based = CGvMeshGM::createStaticCopy(source, base_);
  box_ = copy_->getBoundingBox();
  data_ = std::move(data);
  source->setHardwareSkinning(true);
  // skinned_ is grabbed only when everything has succeeded, so a failed setup holds no reference
  // to the source.
  if (!based || !work_.create(source)) return false;
  skinned_ = source;
  skinned_->grab();
  return true;
}

void CGvMorphMeshMorphMapGM::setMorphs(irr::u32 count, const irr::u32* identifiers, const irr::f32* weights,
                                       irr::f32 frame) {
  // Nothing happens without a copy, or when the base and work layouts differ. frame matters only
  // for skinned meshes.
  if (!copy_ || !work_.reset(base_)) return;
  gvMorphApply(data_, count, identifiers, weights, workVertices(work_));
  if (skinned_) {
    // The engine calls come first so that the joints match frame before updateJoints reads their
    // matrices. The skinned result is written into the source mesh's own buffers, not into copy_.
    skinned_->animateMesh(frame, 1.0f);
    skinned_->skinMesh();
    work_.updateJoints(skinned_);
    work_.skinMesh(skinned_);
  } else {
    work_.copyToMesh(copy_);
  }
}

IGvMorphMesh* CGvMorphMeshMorphMapGM::createCopy() const {
  // skinned_ stays null, so the copy's setMorphs always takes the copyToMesh path. A mesh without
  // copy_ gives a copy that also lacks one, without a work buffer, and it is still returned.
  auto* copy = new CGvMorphMeshMorphMapGM(manipulator_);
  copy->copy_ = copy_ ? manipulator_->createMeshCopy(copy_) : nullptr;
  if (copy_ && !copy->copy_) {
    copy->drop();
    return nullptr;
  }
  if (copy->copy_) copy->copy_->setHardwareMappingHint(irr::scene::EHM_STREAM, irr::scene::EBT_VERTEX);
  copy->box_ = box_;
  copy->data_ = data_;
  copy->base_ = base_;
  // Without the skeleton the copy writes its rest-pose records straight into its vertices.
  if (copy->copy_ && !copy->createWork(copy->copy_)) {
    copy->drop();
    return nullptr;
  }
  return copy;
}

bool hasMorphData(const std::string& meshPath) {
  // True when either the map or the first file of a set exists beside the mesh.
  return fileExists(gvSideFilePath(meshPath, ".gmorph")) || fileExists(morphSetPath(meshPath, 1));
}

// Produces one morph per target, each with one entry list per rest buffer. Buffers and vertices
// past the shorter mesh are ignored, and each entry keeps the vertex number j.
SGvMorphData gvMorphDataFromMeshes(irr::scene::IMesh* rest, const std::vector<irr::scene::IMesh*>& targets) {
  SGvMorphData data;
  for (irr::scene::IMesh* target : targets) {
    std::vector<SGvMorphBufferEntries>& morph = data.morphs.emplace_back(rest->getMeshBufferCount());
    for (irr::u32 b = 0; b < rest->getMeshBufferCount() && b < target->getMeshBufferCount(); ++b) {
      mesh_access::VertexView from(rest->getMeshBuffer(b)), to(target->getMeshBuffer(b));
      for (irr::u32 j = 0; j < std::min(from.count(), to.count()); ++j) {
        const irr::core::vector3df dp = to[j].Pos - from[j].Pos;
        const irr::core::vector3df dn = to[j].Normal - from[j].Normal;
        const bool normalChanged = std::fabs(dn.X) >= kMinNormalChange || std::fabs(dn.Y) >= kMinNormalChange ||
                                   std::fabs(dn.Z) >= kMinNormalChange;
        // A vertex is skipped only when it barely moves and its normal changes by less than 0.1 on
        // every axis. Example: a move of (0,0,1e-8) has a squared length of 1e-16, below the
        // minimum, so with the same normal it gives no entry.
        if (dp.getLengthSQ() < kMinMoveSquared && !normalChanged) continue;
        morph[b].push_back(SGvMorphEntry{{dp.X, dp.Y, dp.Z, 0}, {dn.X, dn.Y, dn.Z, 0}, j});
      }
    }
  }
  return data;
}

IGvMorphMesh* loadMorphMap(irr::scene::ISceneManager* scene, const std::string& meshPath) {
  // The mesh stays in the engine's mesh cache.
  irr::scene::IAnimatedMesh* source = scene->getMesh(meshPath.c_str());
  if (!source) return nullptr;
  SGvMorphData data;
  const std::string morphMap = gvSideFilePath(meshPath, ".gmorph");
  // A ".gmorph" map takes precedence, and the file set is used only when there is no map. A failed
  // map load returns null.
  if (fileExists(morphMap)) {
    // The file points let the map's mesh-file points address this mesh's vertices.
    const SGvMeshFilePointStore filePoints = gvMeshFilePoints(source->getMesh(0), meshPath);
    if (!gvMorphMapLoad(morphMap.c_str(), filePoints.view(), data)) return nullptr;
  } else if (!fileExists(morphSetPath(meshPath, 1)) || !loadMeshFileSet(scene, meshPath, source->getMesh(0), data)) {
    return nullptr;
  }
  return morphMeshOf(scene, source, std::move(data));
}

CGvMorphMeshSceneNode::CGvMorphMeshSceneNode(IGvMorphMesh* mesh, irr::scene::ISceneNode* parent,
                                             irr::scene::ISceneManager* manager, irr::s32 id,
                                             IGvRenderPassSource* passes)
    : CGvDeformingMeshSceneNode(parent, manager, id, passes), passes_(passes) {
  setMesh(mesh);
}

CGvMorphMeshSceneNode::~CGvMorphMeshSceneNode() {
  if (mesh_) mesh_->drop();
}

void CGvMorphMeshSceneNode::setMesh(IGvMorphMesh* mesh) {
  // A null mesh is ignored, and the current one stays. The new mesh is grabbed before the old one
  // is dropped, so passing the current mesh again is harmless.
  if (!mesh) return;
  mesh->grab();
  if (mesh_) mesh_->drop();
  mesh_ = mesh;
  copyMaterials();
  setFrameLoop(0, static_cast<irr::s32>(mesh->getFrameCount()));
}

void CGvMorphMeshSceneNode::setFrameLoop(irr::s32 begin, irr::s32 end) {
  // A mesh without skeleton has the one frame 0.
  const irr::s32 last = std::max<irr::s32>(mesh_ ? static_cast<irr::s32>(mesh_->getFrameCount()) : 0, 1) - 1;
  auto clamp = [](irr::s32 v, irr::s32 low, irr::s32 high) { return std::min(std::max(v, low), high); };
  if (end < begin) std::swap(begin, end);
  start_ = clamp(begin, 0, last);
  end_ = clamp(end, start_, last);
  frame_ = -1;  // differs from every frame in the loop: the next line takes
  setCurrentFrame(static_cast<irr::f32>(start_));
}

void CGvMorphMeshSceneNode::setCurrentFrame(irr::f32 frame) {
  // An unchanged frame returns without marking the node dirty. Any other frame is clamped into
  // start_..end_.
  if (frame == frame_) return;
  frame_ = std::min(std::max(frame, static_cast<irr::f32>(start_)), static_cast<irr::f32>(end_));
  markDirty();
}

void CGvMorphMeshSceneNode::setMorphs(irr::u32 count, const irr::u32* identifiers, const irr::f32* weights) {
  // identifiers_ and weights_ are always assigned together, so equal counts keep both comparisons
  // in range. Unchanged morphs leave the node clean.
  if (count == identifiers_.size() && std::equal(identifiers, identifiers + count, identifiers_.begin()) &&
      std::equal(weights, weights + count, weights_.begin()))
    return;
  identifiers_.assign(identifiers, identifiers + count);
  weights_.assign(weights, weights + count);
  markDirty();
}

void CGvMorphMeshSceneNode::refresh() {
  // It relies on mesh_ being set.
  mesh_->setMorphs(static_cast<irr::u32>(identifiers_.size()), identifiers_.data(), weights_.data(), frame_);
}

irr::scene::ISceneNode* CGvMorphMeshSceneNode::clone(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager) {
  if (!parent) parent = Parent;
  if (!manager) manager = SceneManager;
  // The new node first shares mesh_ through its constructor. The copy then replaces it, and if no
  // copy can be made the node keeps sharing.
  auto* node = new CGvMorphMeshSceneNode(mesh_, parent, manager, ID, passes_);
  copyNodeState(node);
  node->start_ = start_;
  node->end_ = end_;
  if (IGvMorphMesh* copy = mesh_ ? mesh_->createCopy() : nullptr) {
    node->setMesh(copy);
    copy->drop();
  }
  node->drop();  // the parent holds it
  return node;
}

CGvMorphMeshSceneNode* addMorphMeshSceneNode(irr::scene::ISceneManager* scene, const std::string& meshPath,
                                             irr::scene::ISceneNode* parent, irr::s32 id, IGvRenderPassSource* passes) {
  IGvMorphMesh* mesh = loadMorphMap(scene, meshPath);
  if (!mesh) return nullptr;
  // A null parent means the scene's root node.
  auto* node = new CGvMorphMeshSceneNode(mesh, parent ? parent : scene->getRootSceneNode(), scene, id, passes);
  // The node now holds its own reference to the mesh.
  mesh->drop();
  node->drop();  // the parent holds it
  return node;
}

}  // namespace gv
