#include "engine/material_layers.h"

#include "engine/gl_access.h"
#include "engine/gl_textures.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>
#include <tuple>

namespace gv::engine {
namespace {

using irr::video::SMaterial;

MaterialLayersLookup layersLookup = nullptr;

struct SSamplerFunctions {
  PFNGLACTIVETEXTUREPROC ActiveTexture = nullptr;
  PFNGLGENSAMPLERSPROC GenSamplers = nullptr;
  PFNGLBINDSAMPLERPROC BindSampler = nullptr;
  PFNGLSAMPLERPARAMETERIPROC SamplerParameteri = nullptr;
  PFNGLSAMPLERPARAMETERFPROC SamplerParameterf = nullptr;

  bool complete() const {
    return ActiveTexture && GenSamplers && BindSampler && SamplerParameteri && SamplerParameterf;
  }
};

const SSamplerFunctions& gl() {
  static const SSamplerFunctions functions = [] {
    SSamplerFunctions f;
    loadGl(f.ActiveTexture, "glActiveTexture");
    loadGl(f.GenSamplers, "glGenSamplers");
    loadGl(f.BindSampler, "glBindSampler");
    loadGl(f.SamplerParameteri, "glSamplerParameteri");
    loadGl(f.SamplerParameterf, "glSamplerParameterf");
    return f;
  }();
  return functions;
}

GLint glWrap(irr::u8 wrap) {
  switch (wrap) {
    case irr::video::ETC_CLAMP:
    case irr::video::ETC_CLAMP_TO_EDGE:
      return GL_CLAMP_TO_EDGE;
    case irr::video::ETC_CLAMP_TO_BORDER:
      return GL_CLAMP_TO_BORDER;
    case irr::video::ETC_MIRROR:
      return GL_MIRRORED_REPEAT;
    case irr::video::ETC_MIRROR_CLAMP:
    case irr::video::ETC_MIRROR_CLAMP_TO_EDGE:
    case irr::video::ETC_MIRROR_CLAMP_TO_BORDER:
      return GL_MIRROR_CLAMP_TO_EDGE;
    default:
      return GL_REPEAT;
  }
}

// One sampler object per distinct setting, made on first use and kept for the process (there
// are only a few distinct settings).
GLuint samplerFor(const SGvTextureLayer& layer, bool mipMaps) {
  using Key = std::tuple<irr::u8, irr::u8, bool, bool, irr::u8, irr::s8, bool>;
  static std::map<Key, GLuint> samplers;
  const Key key{layer.TextureWrapU, layer.TextureWrapV, layer.BilinearFilter, layer.TrilinearFilter,
                layer.AnisotropicFilter, layer.LODBias, mipMaps};
  auto found = samplers.find(key);
  if (found != samplers.end()) return found->second;
  GLuint sampler = 0;
  gl().GenSamplers(1, &sampler);
  const bool linear = layer.BilinearFilter || layer.TrilinearFilter;
  GLint minFilter = linear ? GL_LINEAR : GL_NEAREST;
  if (mipMaps)
    minFilter = layer.TrilinearFilter ? GL_LINEAR_MIPMAP_LINEAR
                : linear              ? GL_LINEAR_MIPMAP_NEAREST
                                      : GL_NEAREST_MIPMAP_NEAREST;
  gl().SamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, minFilter);
  gl().SamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
  gl().SamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glWrap(layer.TextureWrapU));
  gl().SamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glWrap(layer.TextureWrapV));
  // Volumes have no wrap of their own for depth in a layer: they wrap as across.
  gl().SamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glWrap(layer.TextureWrapU));
  // Irrlicht counts the bias in eighths.
  gl().SamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, layer.LODBias * 0.125f);
  if (layer.AnisotropicFilter > 1)
    gl().SamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, layer.AnisotropicFilter);
  samplers.emplace(key, sampler);
  return sampler;
}


// What this code bound on each unit (0: nothing), so that a unit is cleared only of what an
// earlier draw left. Units 4-11 are ours alone; on units 0-3 only the engine's own cube and
// volume textures are bound here, beside Irrlicht's flat ones.
GLenum boundTarget[kMaterialLayerCount] = {};

struct SUnitBinding {
  GLenum target = 0;
  GLuint name = 0;
};

SUnitBinding bindingFor(const SGvTextureLayer* layer, irr::u32 unit) {
  if (!layer || !layer->Texture) return {};
  if (const CGvGLTexture* own = engineTexture(layer->Texture)) return {own->glTarget(), own->glName()};
  if (unit < kIrrlichtLayerCount) return {};
  const GLuint name = glTextureName(layer->Texture);
  return name ? SUnitBinding{GL_TEXTURE_2D, name} : SUnitBinding{};
}

}  // namespace

bool SGvTextureLayer::operator==(const SGvTextureLayer& other) const {
  return Texture == other.Texture && TextureWrapU == other.TextureWrapU &&
         TextureWrapV == other.TextureWrapV && BilinearFilter == other.BilinearFilter &&
         TrilinearFilter == other.TrilinearFilter && AnisotropicFilter == other.AnisotropicFilter &&
         LODBias == other.LODBias && SRGB == other.SRGB;
}

void copyLayerSettings(const SGvTextureLayer& from, irr::video::SMaterialLayer& to) {
  to.Texture = irrlichtSlotTexture(from.Texture);
  to.TextureWrapU = from.TextureWrapU;
  to.TextureWrapV = from.TextureWrapV;
  to.BilinearFilter = from.BilinearFilter;
  to.TrilinearFilter = from.TrilinearFilter;
  to.AnisotropicFilter = from.AnisotropicFilter;
  to.LODBias = from.LODBias;
}

void copyIrrlichtLayers(const SGvMaterialLayers& layers, SMaterial& material) {
  for (irr::u32 i = 0; i < kIrrlichtLayerCount; ++i)
    copyLayerSettings(layers.Layers[i], material.TextureLayer[i]);
}

MaterialLayersLookup setMaterialLayersLookup(MaterialLayersLookup lookup) {
  MaterialLayersLookup previous = layersLookup;
  layersLookup = lookup;
  return previous;
}

const SGvMaterialLayers* lookUpMaterialLayers(const SMaterial& material) {
  return layersLookup ? layersLookup(material) : nullptr;
}

void bindUpperLayers(const SGvMaterialLayers* layers) {
  if (!gl().complete()) return;
  GLint activeUnit = GL_TEXTURE0;
  bool touched = false;
  for (irr::u32 unit = 0; unit < kMaterialLayerCount; ++unit) {
    const SGvTextureLayer* layer = layers ? &layers->Layers[unit] : nullptr;
    const SUnitBinding binding = bindingFor(layer, unit);
    if (binding.name == 0 && boundTarget[unit] == 0) continue;
    if (!touched) glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    touched = true;
    gl().ActiveTexture(GL_TEXTURE0 + unit);
    if (boundTarget[unit] && boundTarget[unit] != binding.target) glBindTexture(boundTarget[unit], 0);
    if (binding.name) glBindTexture(binding.target, binding.name);
    gl().BindSampler(unit, binding.name ? samplerFor(*layer, layer->Texture->hasMipMaps()) : 0);
    boundTarget[unit] = binding.target;
  }
  if (touched) gl().ActiveTexture(static_cast<GLenum>(activeUnit));
}

void releaseIrrlichtUnits() {
  if (!gl().complete()) return;
  GLint activeUnit = GL_TEXTURE0;
  bool touched = false;
  for (irr::u32 unit = 0; unit < kIrrlichtLayerCount; ++unit) {
    if (!boundTarget[unit]) continue;
    if (!touched) glGetIntegerv(GL_ACTIVE_TEXTURE, &activeUnit);
    touched = true;
    gl().ActiveTexture(GL_TEXTURE0 + unit);
    glBindTexture(boundTarget[unit], 0);
    gl().BindSampler(unit, 0);
    boundTarget[unit] = 0;
  }
  if (touched) gl().ActiveTexture(static_cast<GLenum>(activeUnit));
}

}  // namespace gv::engine
