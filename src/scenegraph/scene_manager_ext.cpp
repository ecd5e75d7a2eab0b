#include "scenegraph/scene_manager_ext.h"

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

}  // namespace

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
