#include "renderer/render_targets.h"

#include "core/log.h"

#include <algorithm>

namespace gv {

using irr::core::dimension2du;
using irr::video::ECOLOR_FORMAT;
using irr::video::ITexture;

namespace {

struct SColourFormatNumber {
  irr::s32 Number;
  ECOLOR_FORMAT Format;
};

constexpr SColourFormatNumber kColourFormatNumbers[] = {
    {0, irr::video::ECF_A1R5G5B5},  {1, irr::video::ECF_R5G6B5},         {2, irr::video::ECF_R8G8B8},
    {3, irr::video::ECF_A8R8G8B8},  {10, irr::video::ECF_R16F},          {11, irr::video::ECF_G16R16F},
    {12, irr::video::ECF_A16B16G16R16F}, {13, irr::video::ECF_R32F},     {14, irr::video::ECF_G32R32F},
    {15, irr::video::ECF_A32B32G32R32F}, {16, irr::video::ECF_UNKNOWN},
};

// A row of the table: the size is the screen's shifted right by `Shift`, or `FixedSide`
// squared when that is set; the format the requested one unless `R32F`.
struct SRenderTargetRow {
  const char* Name;
  irr::u32 Shift;
  irr::u32 FixedSide;
  bool R32F;
};

constexpr SRenderTargetRow kScreenTargets[] = {
    {"BackRTT[0]", 0, 0, false},           {"BackRTT[1]", 0, 0, false},
    {"BackRTT[2]", 0, 0, false},           {"BackRTT[3]", 0, 0, false},
    {"DepthRTT", 0, 0, true},              {"NormalRTT", 0, 0, false},
    {"LightRTT", 0, 0, false},             {"HalfScreen[0]", 1, 0, false},
    {"HalfScreen[1]", 1, 0, false},        {"HalfScreen[2]", 1, 0, false},
    {"QuarterScreen[0]", 2, 0, false},     {"QuarterScreen[1]", 2, 0, false},
    {"EighthScreen[0]", 3, 0, false},      {"EighthScreen[1]", 3, 0, false},
    {"SixTeenthScreen[0]", 4, 0, false},   {"SixTeenthScreen[1]", 4, 0, false},
    {"ThirtyTwothScreen[0]", 5, 0, false}, {"ThirtyTwothScreen[1]", 5, 0, false},
    {"SixtyFourthScreen[0]", 6, 0, false}, {"SixtyFourthScreen[1]", 6, 0, false},
    {"QuarterScreenR32F", 2, 0, true},     {"EighthScreenR32F", 3, 0, true},
};

// Each with a depth buffer of its own: a light's shadow map is drawn between the others.
constexpr SRenderTargetRow kShadowMaps[] = {
    {"ShadowMap.256", 0, 256, true},
    {"ShadowMap.512", 0, 512, true},
    {"ShadowMap.512.1", 0, 512, true},
    {"ShadowMap.1024", 0, 1024, true},
};

dimension2du rowSize(const SRenderTargetRow& row, dimension2du screen) {
  if (row.FixedSide) return dimension2du(row.FixedSide, row.FixedSide);
  // A screen narrower than the divisor still gets one pixel rather than a target of no size.
  return dimension2du(std::max(screen.Width >> row.Shift, 1u), std::max(screen.Height >> row.Shift, 1u));
}

// Mip-maps are off while targets are made; the caller's choice comes back afterwards.
class MipMapsOff {
 public:
  explicit MipMapsOff(irr::video::IVideoDriver* driver)
      : driver_(driver), saved_(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS)) {
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, false);
  }
  ~MipMapsOff() { driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, saved_); }
  MipMapsOff(const MipMapsOff&) = delete;
  MipMapsOff& operator=(const MipMapsOff&) = delete;

 private:
  irr::video::IVideoDriver* driver_;
  bool saved_;
};

}  // namespace

bool gvColourFormatFromNumber(irr::s32 number, ECOLOR_FORMAT& format) {
  for (const SColourFormatNumber& entry : kColourFormatNumbers)
    if (entry.Number == number) {
      format = entry.Format;
      return true;
    }
  return false;
}

ITexture* gvCreateDummyRenderTarget(irr::video::IVideoDriver* driver) {
  MipMapsOff mipMapsOff(driver);
  return driver->addRenderTargetTexture(dimension2du(32, 32), kDummyRenderTarget, irr::video::ECF_A8R8G8B8);
}

ITexture* CGvRenderTargets::findOrAdd(const char* name, dimension2du size, ECOLOR_FORMAT format,
                                      std::vector<ITexture*>& made) {
  if (ITexture* existing = driver_->findTexture(name)) {
    if (existing->isRenderTarget() && existing->getSize() == size && existing->getColorFormat() == format)
      return existing;
    driver_->removeTexture(existing);
  }
  ITexture* target = driver_->addRenderTargetTexture(size, name, format);
  if (target) made.push_back(target);
  return target;
}

void CGvRenderTargets::removeAll(std::vector<ITexture*>& made) {
  for (ITexture* target : made) driver_->removeTexture(target);
  made.clear();
}

bool CGvRenderTargets::create(ECOLOR_FORMAT colourFormat, dimension2du size) {
  if (colourFormat == irr::video::ECF_UNKNOWN) colourFormat = irr::video::ECF_A8R8G8B8;
  if (size.Width == 0 || size.Height == 0) size = driver_->getScreenSize();
  MipMapsOff mipMapsOff(driver_);
  std::vector<ITexture*> made;
  for (const SRenderTargetRow& row : kScreenTargets) {
    if (!findOrAdd(row.Name, rowSize(row, size), row.R32F ? irr::video::ECF_R32F : colourFormat, made)) {
      gvLog(GVLOG_ERROR, "CGvRenderTargets failed to create render targets");
      removeAll(made);
      return false;
    }
  }
  for (const SRenderTargetRow& row : kShadowMaps) {
    const std::size_t before = made.size();
    ITexture* map = findOrAdd(row.Name, rowSize(row, size), irr::video::ECF_R32F, made);
    // A map kept from an earlier call has its buffer already. Other drivers draw every
    // target with the depth buffer they have.
    const bool needsDepth = made.size() > before && driver_->getDriverType() == irr::video::EDT_OPENGL;
    if (!map || (needsDepth && !depthBuffers_.attach(driver_, map))) {
      gvLog(GVLOG_ERROR, "CGvRenderTargets failed to create shadow map render targets");
      removeAll(made);
      return false;
    }
  }
  return true;
}

}  // namespace gv
