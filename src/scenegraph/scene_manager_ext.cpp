#include "scenegraph/scene_manager_ext.h"

#include "scenegraph/deforming_mesh.h"  // kGvMorphNodeType, kGvMDDNodeType
#include "scenegraph/mesh_access.h"

namespace gv {
namespace {

using irr::scene::ISceneNode;

template <typename Vertex>
void numberVertices(irr::scene::IMeshBuffer* buffer, u32& next) {
  auto* vertices = static_cast<Vertex*>(buffer->getVertices());
  for (u32 v = 0; v < buffer->getVertexCount(); ++v) vertices[v].Color.color = next++;
}

// Adds a new extension to the node's animators, which then own it.
template <typename Extension>
Extension* attach(ISceneNode* node, Extension* extension) {
  node->addAnimator(extension);
  extension->drop();
  return extension;
}

bool isTransparent(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material) {
  irr::video::IMaterialRenderer* renderer = driver->getMaterialRenderer(material.MaterialType);
  return renderer && renderer->isTransparent();
}

bool isTransparentPass(irr::scene::E_SCENE_NODE_RENDER_PASS pass) {
  return pass == irr::scene::ESNRP_TRANSPARENT || pass == irr::scene::ESNRP_TRANSPARENT_EFFECT;
}

}  // namespace

void CGvSceneManager::prepareFrame() {
  cleanUpFrame();
  if (irr::scene::ICameraSceneNode* camera = scene_->getActiveCamera()) camera->render();
  for (ISceneNode* child : scene_->getRootSceneNode()->getChildren()) gather(child);
}

// As Irrlicht registers nodes: an invisible node hides its subtree, a culled one only itself;
// mesh nodes (and morph and point-cache mesh nodes, which draw per pass alike) go to the solid
// and the transparent list by their materials, particle systems to
// the transparent-effect list, other nodes to one list by their first transparent material.
void CGvSceneManager::gather(ISceneNode* node) {
  if (!node->isVisible()) return;
  const irr::scene::ESCENE_NODE_TYPE type = node->getType();
  if (type == irr::scene::ESNT_LIGHT) {
    lights_.push_back(node);
  } else if (type != irr::scene::ESNT_CAMERA && type != irr::scene::ESNT_CAMERA_FPS &&
             type != irr::scene::ESNT_CAMERA_MAYA && !scene_->isCulled(node)) {
    irr::video::IVideoDriver* driver = scene_->getVideoDriver();
    u32 transparent = 0;
    for (u32 i = 0; i < node->getMaterialCount(); ++i) transparent += isTransparent(driver, node->getMaterial(i));
    const bool meshLike = type == irr::scene::ESNT_MESH || type == irr::scene::ESNT_ANIMATED_MESH ||
                          type == kGvMorphNodeType || type == kGvMDDNodeType;
    if (type == irr::scene::ESNT_PARTICLE_SYSTEM) {
      transparentEffect_.push_back(node);
    } else if (meshLike) {
      if (transparent < node->getMaterialCount()) solid_.push_back(node);
      if (transparent > 0) transparent_.push_back(node);
    } else {
      (transparent > 0 ? transparent_ : solid_).push_back(node);
    }
  }
  for (ISceneNode* child : node->getChildren()) gather(child);
}

u32 CGvSceneManager::renderNodeList(const std::vector<ISceneNode*>& nodes, irr::scene::E_SCENE_NODE_RENDER_PASS pass) {
  pass_ = pass;
  irr::video::IVideoDriver* driver = scene_->getVideoDriver();
  irr::video::SOverrideMaterial& override = driver->getOverrideMaterial();
  const bool overrideWas = override.Enabled;
  override.Enabled = override.EnableFlags != 0 && (override.EnablePasses & pass) != 0;
  for (ISceneNode* node : nodes) {
    if (node->getType() == irr::scene::ESNT_MESH)
      drawMeshBuffers(static_cast<irr::scene::IMeshSceneNode*>(node), isTransparentPass(pass));
    else
      node->render();
  }
  override.Enabled = overrideWas;
  return static_cast<u32>(nodes.size());
}

void CGvSceneManager::drawMeshBuffers(irr::scene::IMeshSceneNode* node, bool transparentPass) {
  irr::scene::IMesh* mesh = node->getMesh();
  if (!mesh) return;
  irr::video::IVideoDriver* driver = scene_->getVideoDriver();
  driver->setTransform(irr::video::ETS_WORLD, node->getAbsoluteTransformation());
  for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(i);
    const irr::video::SMaterial& material = node->isReadOnlyMaterials() ? buffer->getMaterial() : node->getMaterial(i);
    if (isTransparent(driver, material) != transparentPass) continue;
    driver->setMaterial(material);
    mesh_access::drawBuffer(driver, buffer);
  }
}

void CGvSceneManager::cleanUpFrame() {
  lights_.clear();
  solid_.clear();
  transparent_.clear();
  transparentEffect_.clear();
  pass_ = irr::scene::ESNRP_NONE;
}

ISceneNode* CGvSceneManager::cloneNode(ISceneNode* node) {
  if (!node) return nullptr;
  ISceneNode* clone = node->clone();
  if (!clone) return nullptr;
  IGvSceneNodeExt* extension = gvFindNodeExt(clone);
  if (extension && !extension->applyMaterials()) {
    clone->remove();
    return nullptr;
  }
  return clone;
}

IGvSceneNodeExt* CGvSceneManager::getNodeExt(ISceneNode* node) {
  if (!node) return nullptr;
  IGvSceneNodeExt* found = gvFindNodeExt(node);
  return found ? found : attach(node, gvCreateNodeExt(node));
}

IGvLightSceneNodeExt* CGvSceneManager::getLightNodeExt(ISceneNode* lightNode) {
  if (!lightNode) return nullptr;
  IGvLightSceneNodeExt* found = gvFindLightNodeExt(lightNode);
  return found ? found : attach(lightNode, gvCreateLightNodeExt(lightNode));
}

u32 CGvSceneManager::writeVertexIds(irr::scene::IMesh* mesh) {
  if (!mesh) return 0;
  u32 next = 0;
  for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
    irr::scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
    switch (buffer->getVertexType()) {
      case irr::video::EVT_STANDARD: numberVertices<irr::video::S3DVertex>(buffer, next); break;
      case irr::video::EVT_2TCOORDS: numberVertices<irr::video::S3DVertex2TCoords>(buffer, next); break;
      case irr::video::EVT_TANGENTS: numberVertices<irr::video::S3DVertexTangents>(buffer, next); break;
    }
    buffer->setDirty(irr::scene::EBT_VERTEX);
  }
  return mesh->getMeshBufferCount();
}

}  // namespace gv
