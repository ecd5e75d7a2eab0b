/*
 * Builds and runs the CPU skinning buffer: per-buffer vertex records copied from Irrlicht mesh
 * buffers, joint influences gathered from a skinned mesh's weights, and blended joint matrices
 * applied to each record. create fills the records and influences once. Each frame, reset restores
 * positions and normals from the unskinned copy made by createStaticCopy, and updateJoints loads
 * the matrix table. Then skinMesh or copyToMesh writes the records back into standard-vertex
 * buffers once matchesMesh has checked the layout. matrices_ holds jointCount_ + 1 matrices; the
 * extra one, at index jointCount_, is the identity that vertices without a joint fall back to.
 */
#include "scenegraph/mesh_gm.h"

#include "core/log.h"
#include "scenegraph/mesh_access.h"

#include <algorithm>

namespace gv {

using irr::u32;
using irr::core::matrix4;
using irr::scene::IMesh;
using irr::scene::IMeshBuffer;
using mesh_access::VertexView;

namespace {

// create drops weights at or below this. The test is written as !(strength > min), so NaN
// strengths are dropped too.
constexpr float kMinInfluenceWeight = 0.0001f;

// Resizes `array`; false when the memory cannot be had.
template <typename Array>
bool allocate(Array& array, std::size_t count) {
  // assign value-initialises every element. On bad_alloc the array is emptied rather than left
  // with its old contents, so a false return never comes with a stale size.
  try {
    array.assign(count, typename Array::value_type{});
    return true;
  } catch (const std::bad_alloc&) {
    array.clear();
    return false;
  }
}

// The position gets w = 1 and the normal w = 0, so the translation row of the blended matrix moves
// positions only.
template <typename Record>
void copyVertex(const irr::video::S3DVertex& vertex, Record& record) {
  const float position[4] = {vertex.Pos.X, vertex.Pos.Y, vertex.Pos.Z, 1.0f};
  const float normal[4] = {vertex.Normal.X, vertex.Normal.Y, vertex.Normal.Z, 0.0f};
  std::copy(position, position + 4, record.position);
  std::copy(normal, normal + 4, record.normal);
}

// out := v transformed by m the way matrix4 transforms vectors: v.x row 0 + ... + v.w row 3.
void transform(const float* m, const float* v, float* out) {
  // Only x, y and z are computed, which fits the three floats of an S3DVertex Pos or Normal.
  // Example: a matrix translating by (5,0,0) maps position (1,2,3,1) to (6,2,3) and leaves normal
  // (0,1,0,0) as (0,1,0).
  for (u32 j = 0; j < 3; ++j) out[j] = v[0] * m[j] + v[1] * m[4 + j] + v[2] * m[8 + j] + v[3] * m[12 + j];
}

// The influencing joints' matrices are summed element by element, each scaled by its weight. The
// weights are not normalised, so one identity influence of weight 0.5 moves position (2,0,0) to
// (1,0,0). Every joint index must be below the matrices' size; create only ever stores joints
// below jointCount_ or jointCount_ itself.
void blendMatrices(const SGvVertexGM& vertex, const matrix4* matrices, float* blended) {
  std::fill(blended, blended + 16, 0.0f);
  for (u32 k = 0; k < vertex.influenceCount; ++k) {
    const float* m = matrices[vertex.joints[k]].pointer();
    const float w = vertex.weights[k];
    for (u32 e = 0; e < 16; ++e) blended[e] += w * m[e];
  }
}

}  // namespace

// Copies every vertex through VertexView, so any vertex type works. An empty buffer gives an empty
// array and true.
bool CGvStaticMeshBufferGM::create(IMeshBuffer* buffer) {
  const VertexView source(buffer);
  if (!allocate(vertices_, source.count())) {
    gvLog(GVLOG_ERROR, "CGvStaticMeshBufferGM::create: failed to alloc %d vertices", static_cast<int>(source.count()));
    return false;
  }
  for (u32 i = 0; i < source.count(); ++i) copyVertex(source[i], vertices_[i]);
  return true;
}

// The influence fields stay value-initialised (count 0) from allocate until addInfluence and
// completeInfluences fill them.
bool CGvMeshBufferGM::create(IMeshBuffer* buffer) {
  const VertexView source(buffer);
  if (!allocate(vertices_, source.count())) {
    gvLog(GVLOG_ERROR, "CGvMeshBufferGM::create: failed to alloc %d vertices", static_cast<int>(source.count()));
    return false;
  }
  for (u32 i = 0; i < source.count(); ++i) copyVertex(source[i], vertices_[i]);
  return true;
}

// The vertex counts must match. Influences are not touched, so one create serves every later
// frame.
bool CGvMeshBufferGM::reset(const CGvStaticMeshBufferGM& source) {
  const auto& from = source.vertices();
  if (from.size() != vertices_.size()) return false;
  for (std::size_t i = 0; i < from.size(); ++i) {
    std::copy(from[i].position, from[i].position + 4, vertices_[i].position);
    std::copy(from[i].normal, from[i].normal + 4, vertices_[i].normal);
  }
  return true;
}

// The caller keeps vertex in range. Influences are stored in arrival order, so the first
// kMeshGMMaxInfluences accepted weights of a vertex are the ones that count.
bool CGvMeshBufferGM::addInfluence(u32 vertex, u32 joint, float weight) {
  SGvVertexGM& record = vertices_[vertex];
  if (record.influenceCount >= kMeshGMMaxInfluences) return false;
  record.joints[record.influenceCount] = joint;
  record.weights[record.influenceCount] = weight;
  ++record.influenceCount;
  return true;
}

// Only vertices with no influence at all change. Calling it first with an attached joint and then
// with jointCount_ gives the joint priority over the identity.
void CGvMeshBufferGM::completeInfluences(u32 joint) {
  for (SGvVertexGM& record : vertices_) {
    if (record.influenceCount) continue;
    record.joints[0] = joint;
    record.weights[0] = 1.0f;
    record.influenceCount = 1;
  }
}

// There is one matrix even before create, so index jointCount_ (0) is valid for blendMatrices.
CGvMeshGM::CGvMeshGM() : matrices_(1) {}

bool CGvMeshGM::create(irr::scene::ISkinnedMesh* skinnedMesh) {
  // Earlier state is dropped first, so records from a previous mesh never mix with the new ones.
  buffers_.clear();
  jointCount_ = 0;
  matrices_.assign(1, matrix4());
  if (!skinnedMesh) return false;
  buffers_.resize(skinnedMesh->getMeshBufferCount());
  for (u32 b = 0; b < buffers_.size(); ++b)
    if (!buffers_[b].create(skinnedMesh->getMeshBuffer(b))) return false;

  const u32 joints = skinnedMesh->getJointCount();
  // joints + 1 is computed in size_t, so the largest u32 joint count cannot wrap to zero.
  if (!allocate(matrices_, std::size_t{joints} + 1)) {
    gvLog(GVLOG_ERROR, "CGvMeshGM::create: failed to alloc %d+1 joints", static_cast<int>(joints));
    matrices_.assign(1, matrix4());
    return false;
  }
  jointCount_ = joints;

  // Only the first vertex that overflows is logged in each create call.
  bool warned = false;
  const auto& allJoints = skinnedMesh->getAllJoints();
  for (u32 j = 0; j < joints; ++j) {
    const auto& weights = allJoints[j]->Weights;
    for (u32 w = 0; w < weights.size(); ++w) {
      const auto& weight = weights[w];
      if (!(weight.strength > kMinInfluenceWeight)) continue;
      // Weights that name no vertex of this mesh are a broken file's, not ours to follow.
      if (weight.buffer_id >= buffers_.size() || weight.vertex_id >= buffers_[weight.buffer_id].vertices().size())
        continue;
      // addInfluence fails only when the vertex already holds the most influences; that weight is
      // then lost.
      if (!buffers_[weight.buffer_id].addInfluence(weight.vertex_id, j, weight.strength) && !warned) {
        gvLog(GVLOG_WARN, "CGvMeshGM::create: Warning, too much joints > MAX %d on MeshBuffer=%d Vertice=%d",
              static_cast<int>(kMeshGMMaxInfluences), static_cast<int>(weight.buffer_id),
              static_cast<int>(weight.vertex_id));
        warned = true;
      }
    }
  }
  // Buffers that a joint carries whole (rigid animation, which Irrlicht's loaders express
  // without weights) follow that joint; every other vertex without influence stays put.
  for (u32 j = 0; j < joints; ++j) {
    const auto& attached = allJoints[j]->AttachedMeshes;
    for (u32 i = 0; i < attached.size(); ++i)
      if (attached[i] < buffers_.size()) buffers_[attached[i]].completeInfluences(j);
  }
  // Vertices still without an influence get the last matrix, which updateJoints keeps at identity,
  // so they stay in their rest position.
  for (CGvMeshBufferGM& buffer : buffers_) buffer.completeInfluences(jointCount_);
  return true;
}

// Fails on a null mesh, and stops at the first buffer that cannot be allocated, leaving copy
// partly filled.
bool CGvMeshGM::createStaticCopy(IMesh* mesh, std::vector<CGvStaticMeshBufferGM>& copy) {
  copy.clear();
  if (!mesh) return false;
  copy.resize(mesh->getMeshBufferCount());
  for (u32 b = 0; b < copy.size(); ++b)
    if (!copy[b].create(mesh->getMeshBuffer(b))) return false;
  return true;
}

bool CGvMeshGM::reset(const std::vector<CGvStaticMeshBufferGM>& copy) {
  if (copy.size() != buffers_.size()) {
    gvLog(GVLOG_ERROR, "CGvMeshGM::reset: not same number of buffers");
    return false;
  }
  // Buffers before a mismatching one are already reset when this returns false.
  for (std::size_t b = 0; b < copy.size(); ++b) {
    if (!buffers_[b].reset(copy[b])) {
      gvLog(GVLOG_ERROR, "CGvMeshGM::reset: not same number of vertices");
      return false;
    }
  }
  return true;
}

void CGvMeshGM::updateJoints(irr::scene::ISkinnedMesh* skinnedMesh) {
  if (!skinnedMesh) return;
  const auto& joints = skinnedMesh->getAllJoints();
  // Taking the minimum guards against a skeleton that now has fewer joints than create saw.
  // Matrices past count keep their previous values.
  const u32 count = std::min(jointCount_, joints.size());
  for (u32 j = 0; j < count; ++j) matrices_[j] = joints[j]->GlobalAnimatedMatrix * joints[j]->GlobalInversedMatrix;
  matrices_[jointCount_].makeIdentity();
}

// skinMesh and copyToMesh cast the vertex arrays to S3DVertex, so only standard vertices with the
// recorded counts are accepted.
bool CGvMeshGM::matchesMesh(IMesh* mesh, const char* operation) const {
  if (!mesh || mesh->getMeshBufferCount() != buffers_.size()) {
    gvLog(GVLOG_ERROR, "CGvMeshGM::%s: not same number of buffers", operation);
    return false;
  }
  for (u32 b = 0; b < buffers_.size(); ++b) {
    IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    if (buffer->getVertexType() != irr::video::EVT_STANDARD) {
      gvLog(GVLOG_ERROR, "CGvMeshGM::%s: not EVT_STANDARD vertex type", operation);
      return false;
    }
    if (buffer->getVertexCount() != buffers_[b].vertices().size()) {
      gvLog(GVLOG_ERROR, "CGvMeshGM::%s: not same number of vertices", operation);
      return false;
    }
  }
  return true;
}

bool CGvMeshGM::skinMesh(IMesh* mesh) {
  if (!matchesMesh(mesh, "skinMesh")) return false;
  float blended[16];
  for (u32 b = 0; b < buffers_.size(); ++b) {
    auto* out = static_cast<irr::video::S3DVertex*>(mesh->getMeshBuffer(b)->getVertices());
    const auto& records = buffers_[b].vertices();
    for (std::size_t i = 0; i < records.size(); ++i) {
      blendMatrices(records[i], matrices_.data(), blended);
      // &Pos.X addresses the three consecutive floats X, Y and Z that transform writes.
      transform(blended, records[i].position, &out[i].Pos.X);
      transform(blended, records[i].normal, &out[i].Normal.X);
    }
  }
  // Marking the vertices dirty makes the driver upload them again.
  mesh->setDirty(irr::scene::EBT_VERTEX);
  return true;
}

bool CGvMeshGM::copyToMesh(IMesh* mesh) {
  if (!matchesMesh(mesh, "copyToMesh")) return false;
  for (u32 b = 0; b < buffers_.size(); ++b) {
    auto* out = static_cast<irr::video::S3DVertex*>(mesh->getMeshBuffer(b)->getVertices());
    const auto& records = buffers_[b].vertices();
    for (std::size_t i = 0; i < records.size(); ++i) {
      out[i].Pos.set(records[i].position[0], records[i].position[1], records[i].position[2]);
      out[i].Normal.set(records[i].normal[0], records[i].normal[1], records[i].normal[2]);
    }
  }
  mesh->setDirty(irr::scene::EBT_VERTEX);
  return true;
}

}  // namespace gv
