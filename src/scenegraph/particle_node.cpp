/*
 * Builds particle scene nodes around a CGvFxEmitter and adds them to an Irrlicht scene. Each
 * constructor calls setUp, which grabs the engine's particle buffers (the destructor drops them)
 * and sets an additive, unlit, non-depth-writing material, then initialises the emitter with a
 * pool size and a flag that is true only for the shared-pool form. Each frame, OnAnimate hands the
 * emitter the node's absolute transformation and the active camera's position and advances it, and
 * OnRegisterSceneNode queues the node for the pass its material renderer asks for. render then
 * copies the particles into one static float buffer and draws them as instances.
 */
#include "scenegraph/particle_node.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/instanced_particles.h"

namespace gv {
namespace {

// The floats of the particles being drawn, made once for every node (drawing is on the main
// thread, one node at a time).
std::vector<f32>& drawBuffer() {
  // Sized for the largest draw: kMaxParticleInstances particles of kGvParticleFloats floats each.
  // Being a function-local static, it is allocated on first use and reused by every node and
  // frame, so render never reallocates.
  static std::vector<f32> floats(static_cast<std::size_t>(engine::kMaxParticleInstances) * kGvParticleFloats);
  return floats;
}

// Sums vertices over all mesh buffers. A null mesh gives 0, so the mesh form then gets an empty
// private pool.
u32 vertexCount(irr::scene::IMesh* mesh) {
  u32 count = 0;
  for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) count += mesh->getMeshBuffer(b)->getVertexCount();
  return count;
}

// Form is either empty or the one extra constructor argument that picks which of the three
// constructors runs.
template <typename... Form>
IGvParticleSystemSceneNode* add(irr::scene::ISceneManager* manager, irr::scene::ISceneNode* parent, s32 id,
                                Form&&... form) {
  // Without a manager there is no root to fall back on, so nothing is created.
  if (!manager) return nullptr;
  auto* node = new CGvParticleSystemSceneNode(parent ? parent : manager->getRootSceneNode(), manager, id,
                                              std::forward<Form>(form)...);
  // new gives a count of one and the ISceneNode constructor's addChild on the parent adds another.
  // Dropping ours leaves the parent as sole owner, so the returned pointer lives only while the
  // node stays in the scene.
  node->drop();  // the parent holds it
  return node;
}

}  // namespace

CGvParticleSystemSceneNode::CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                       irr::scene::ISceneManager* manager, s32 id)
    : IGvParticleSystemSceneNode(parent, manager, id) {
  setUp();
  emitter_.init(0, true);
}

CGvParticleSystemSceneNode::CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                       irr::scene::ISceneManager* manager, s32 id,
                                                       irr::scene::IMeshSceneNode* meshNode)
    : IGvParticleSystemSceneNode(parent, manager, id) {
  setUp();
  irr::scene::IMesh* mesh = meshNode ? meshNode->getMesh() : nullptr;
  // The pool gets the mesh's vertex count, capped at kGvMaxPrivatePoolSize; with a 100-vertex mesh
  // and a larger cap, the pool holds 100.
  emitter_.init(std::min(vertexCount(mesh), kGvMaxPrivatePoolSize), false);
  for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    for (u32 v = 0; v < buffer->getVertexCount(); ++v) {
      const irr::core::vector3df& p = buffer->getPosition(v);
      // A false return ends the whole fill, across all remaining buffers, not just this one.
      if (!emitter_.addParticle(p.X, p.Y, p.Z, 0, kGvEverlastingDeath)) return;
    }
  }
}

CGvParticleSystemSceneNode::CGvParticleSystemSceneNode(irr::scene::ISceneNode* parent,
                                                       irr::scene::ISceneManager* manager, s32 id,
                                                       const SGvParticleNodeDescription&)
    : IGvParticleSystemSceneNode(parent, manager, id) {
  setUp();
  // The description's contents are never read; this form always gets kGvDefaultPrivatePoolSize and
  // no particles.
  emitter_.init(kGvDefaultPrivatePoolSize, false);
}

// Each constructor calls setUp exactly once, so every node's grab is paired with this drop.
CGvParticleSystemSceneNode::~CGvParticleSystemSceneNode() { engine::dropParticleBuffers(); }

void CGvParticleSystemSceneNode::setUp() {
  engine::grabParticleBuffers();
  // Particles are in world space wherever the node is: its own box says nothing about them.
  setAutomaticCulling(irr::scene::EAC_OFF);
  // Additive blending makes overlapping sprites simply sum. With depth writes off, sprites do not
  // hide one another whatever their draw order. With backface culling off, each quad shows
  // whatever its winding.
  material_.MaterialType = irr::video::EMT_TRANSPARENT_ADD_COLOR;
  material_.Lighting = false;
  material_.ZWriteEnable = false;
  material_.BackfaceCulling = false;
}

void CGvParticleSystemSceneNode::setVisible(bool visible) {
  // The reset runs before the base marks the node hidden. Showing the node again does not bring
  // the particles back.
  if (!visible) emitter_.resetIfShared();
  IGvParticleSystemSceneNode::setVisible(visible);
}

void CGvParticleSystemSceneNode::OnAnimate(irr::u32 timeMs) {
  IGvParticleSystemSceneNode::OnAnimate(timeMs);
  // The base OnAnimate still runs while hidden, so animators and children keep updating; only the
  // emitter is frozen.
  if (!IsVisible) return;
  emitter_.setTransform(getAbsoluteTransformation());
  // With no active camera, the emitter keeps the eye position it was last given.
  if (irr::scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr) {
    const irr::core::vector3df eye = camera->getAbsolutePosition();
    emitter_.setEyePosition(eye.X, eye.Y, eye.Z);
  }
  emitter_.update(timeMs);
}

void CGvParticleSystemSceneNode::OnRegisterSceneNode() {
  if (!IsVisible) return;
  irr::video::IVideoDriver* driver = SceneManager->getVideoDriver();
  irr::video::IMaterialRenderer* renderer = driver->getMaterialRenderer(material_.MaterialType);
  // A null renderer falls back to the solid pass.
  SceneManager->registerNodeForRendering(
      this, renderer && renderer->isTransparent() ? irr::scene::ESNRP_TRANSPARENT : irr::scene::ESNRP_SOLID);
  IGvParticleSystemSceneNode::OnRegisterSceneNode();
}

void CGvParticleSystemSceneNode::render() {
  // Cleared first, so getDrawnCount reads 0 whenever rendering is disabled.
  drawn_ = 0;
  if (!renderEnabled_) return;
  std::vector<f32>& floats = drawBuffer();
  // The limit passed equals the buffer's capacity in particles, so the copy cannot overrun it. The
  // value returned is the count handed to the draw.
  const u32 count = emitter_.copyParticles(floats.data(), engine::kMaxParticleInstances);
  drawn_ = engine::drawParticleInstances(SceneManager->getVideoDriver(), material_, floats.data(), count);
}

IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id) {
  return add(manager, parent, id);
}

IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id,
                                                         irr::scene::IMeshSceneNode* meshNode) {
  return add(manager, parent, id, meshNode);
}

IGvParticleSystemSceneNode* gvAddParticleSystemSceneNode(irr::scene::ISceneManager* manager,
                                                         irr::scene::ISceneNode* parent, s32 id,
                                                         const SGvParticleNodeDescription& description) {
  return add(manager, parent, id, description);
}

}  // namespace gv
