#include "renderer/post_smaa.h"

#include "core/log.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"

namespace gv {

namespace {

using irr::video::ITexture;

// Layers of the blending-weight pass's lookup textures.
constexpr u32 kAreaLayer = 1;
constexpr u32 kSearchLayer = 2;
// Driver-extension codes: stencil operations and comparisons.
constexpr s32 kStencilKeep = 1;
constexpr s32 kStencilReplace = 3;
constexpr s32 kCompareEqual = 2;
constexpr s32 kCompareAlways = 7;
const irr::video::SColor kNoEdges(0, 0, 0, 0);

void dropTexture(ITexture*& texture) {
  if (texture) texture->drop();
  texture = nullptr;
}

}  // namespace

CGvPostSMAA::CGvPostSMAA(irr::video::IVideoDriver* driver, IGvVideoDriverExt* driverExt, IGvRenderServices* services)
    : driver_(driver), driverExt_(driverExt), services_(services) {}

CGvPostSMAA::~CGvPostSMAA() { releaseLookups(); }

void CGvPostSMAA::releaseLookups() {
  dropTexture(area_);
  dropTexture(search_);
}

bool CGvPostSMAA::loadPass(CGvPostEffect& pass, IGvEffectManager* effects, const SGvRendererFileList& files,
                           u32 file) {
  const std::string path = gvRendererDataFile(files, static_cast<EGvRendererFile>(file));
  if (pass.load(effects, path.c_str())) return true;
  gvLog(GVLOG_ERROR, "CGvPostSMAA failed to load %s", path.c_str());
  return false;
}

ITexture* CGvPostSMAA::loadLookup(const SGvRendererFileList& files, u32 file) {
  const std::string path = gvRendererDataFile(files, static_cast<EGvRendererFile>(file));
  // Lookup tables: exact texels, no mip levels, never reduced to 16 bits.
  const bool mipMaps = driver_->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS);
  const bool always32 = driver_->getTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT);
  driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  driver_->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, true);
  ITexture* texture = driver_->getTexture(path.c_str());
  driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
  driver_->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, always32);
  if (!texture) {
    gvLog(GVLOG_ERROR, "CGvPostSMAA failed to load %s", path.c_str());
    return nullptr;
  }
  texture->grab();
  return texture;
}

bool CGvPostSMAA::init(IGvEffectManager* effects, const SGvRendererFileList& files) {
  ready_ = false;
  releaseLookups();
  if (!loadPass(edges_, effects, files, EGVRF_SMAA_EDGES) || !loadPass(weights_, effects, files, EGVRF_SMAA_WEIGHTS) ||
      !loadPass(blending_, effects, files, EGVRF_SMAA_BLENDING) || !loadPass(gamma_, effects, files, EGVRF_GAMMA))
    return false;
  area_ = loadLookup(files, EGVRF_AREA_TEXTURE);
  search_ = area_ ? loadLookup(files, EGVRF_SEARCH_TEXTURE) : nullptr;
  ready_ = area_ && search_;
  if (!ready_) releaseLookups();
  return ready_;
}

void CGvPostSMAA::setMetrics(ITexture* target) const {
  const irr::core::dimension2du size = target->getSize();
  const f32 width = static_cast<f32>(size.Width), height = static_cast<f32>(size.Height);
  const f32 metrics[4] = {1.f / width, 1.f / height, width, height};
  for (const CGvPostEffect* pass : {&edges_, &weights_, &blending_}) pass->setFloats("RtMetrics", metrics, 4);
}

bool CGvPostSMAA::render(ITexture* target, ITexture* source, ITexture* work, bool toDisplay, bool sourceLinear) {
  if (!ready_ || !target || !source || !work || target == source || work == source || work == target) {
    gvLog(GVLOG_ERROR, "CGvPostSMAA::render needs three different textures and the loaded passes");
    return false;
  }
  setMetrics(target);
  ITexture* edgeSource = source;
  if (sourceLinear) {
    // Edges are found on the encoded picture, where the eye sees them.
    driver_->setRenderTarget(work, false, false);
    gamma_.draw(services_, source);
    edgeSource = work;
  }

  // Edges into the target, each edge pixel marked 1 in a stencil buffer that the target and
  // the work texture share. Without one the stencil test passes everywhere: the same
  // picture, with the weights computed for every pixel.
  ITexture* const marked[2] = {target, work};
  stencil_.attach(driver_, marked, 2);
  driver_->setRenderTarget(target, true, false, kNoEdges);
  driverExt_->clearStencil();
  driverExt_->setStencilEnable(true);
  driverExt_->setStencilPass(kStencilReplace);
  driverExt_->setStencilFunc(kCompareAlways);
  bool drawn = edges_.draw(services_, edgeSource);

  // Weights for the marked pixels only.
  driverExt_->setStencilPass(kStencilKeep);
  driverExt_->setStencilFunc(kCompareEqual);
  driver_->setRenderTarget(work, true, false, kNoEdges);
  ITexture* layers[kSearchLayer + 1] = {target, nullptr, nullptr};
  layers[kAreaLayer] = area_;
  layers[kSearchLayer] = search_;
  drawn = weights_.drawLayers(services_, layers, kSearchLayer + 1) && drawn;

  driverExt_->setStencilEnable(false);
  driverExt_->setStencilFunc(kCompareAlways);
  driverExt_->setStencilPass(kStencilReplace);
  stencil_.detach(driver_);
  driver_->setRenderTarget(toDisplay ? nullptr : target, false, false);
  drawn = blending_.draw(services_, source, work) && drawn;
  return drawn;
}

}  // namespace gv
