#pragma once
// Device features that Irrlicht's driver interface lacks: separate alpha blending with its own
// factors, the blend-factor colour, depth bias, the stencil test, CPU access to single mip
// levels, mip-level counts and the scene bracket. The OpenGL driver gets the real extension;
// every other driver a null one whose locks and brackets fail and whose states do nothing.
//
// Codes follow the engine's material vocabulary: blend factors are Irrlicht's E_BLEND_FACTOR
// plus 200 for the blend-factor colour, blend operations Irrlicht's E_BLEND_OPERATION,
// comparisons the material depth-function codes (0 off = always, 1 <=, 2 ==, 3 <, 4 !=, 5 >=,
// 6 >, 7 always, 8 never), stencil operations 1 keep, 2 zero, 3 replace, 4 increment
// saturated, 5 decrement saturated, 6 invert, 7 increment wrapping, 8 decrement wrapping.
// An unknown code changes nothing.
#include <irrlicht.h>

#include <memory>

namespace gv {

using irr::f32;
using irr::s32;
using irr::u32;

constexpr s32 kBlendFactorColour = 200;

// Where a locked mip level lies in memory while it is locked.
struct SGvLockRecord {
  u32 Width = 0;
  u32 Height = 0;
  u32 Pitch = 0;  // bytes per row
  void* Bits = nullptr;
};

// Lock modes: read only, or read and write (written back on unlock).
enum : s32 { EGV_LOCK_READ_WRITE = 0, EGV_LOCK_READ_ONLY = 1 };

struct SGvTextureLock;

class IGvVideoDriverExt {
 public:
  virtual ~IGvVideoDriverExt() = default;
  virtual void setSeparateAlphaBlendEnable(bool enable) = 0;
  virtual void setSrcBlendAlpha(s32 factor) = 0;
  virtual void setBlendAlpha(s32 operation, s32 srcFactor, s32 dstFactor) = 0;
  virtual void setBlendFactor(irr::video::SColor colour) = 0;
  // bias in depth-buffer units of [0, 1] depth, slopeScale per unit of depth slope.
  virtual void setDepthBias(f32 bias, f32 slopeScale) = 0;
  // Enabling also makes 1 the reference value, disabling 0.
  virtual void setStencilEnable(bool enable) = 0;
  virtual void setStencilPass(s32 operation) = 0;
  virtual void setStencilFunc(s32 comparison) = 0;
  // Sets every stencil value of the bound target's depth-stencil buffer to 0.
  virtual void clearStencil() = 0;
  // Face 0-5: +X, -X, +Y, -Y, +Z, -Z. Null (and an ERROR line) when the level cannot be locked.
  virtual SGvTextureLock* lockTextureCube(irr::video::ITexture* texture, s32 mode, u32 mipLevel, u32 face,
                                          SGvLockRecord& record) = 0;
  virtual SGvTextureLock* lockTexture2D(irr::video::ITexture* texture, s32 mode, u32 mipLevel,
                                        SGvLockRecord& record) = 0;
  virtual void unlock(SGvTextureLock* lock) = 0;
  virtual u32 getMipLevelCount(irr::video::ITexture* texture) = 0;
  virtual bool beginScene() = 0;
  virtual bool endScene() = 0;
};

// The extension for the device's driver.
std::unique_ptr<IGvVideoDriverExt> createVideoDriverExt(irr::video::IVideoDriver* driver);

namespace engine {
// Irrlicht sets one blend function for colour and alpha whenever a material changes; material
// renderers of ours call this after their base states so that separate alpha blending,
// while enabled, keeps its own factors.
void reapplySeparateAlphaBlend();

// The GL values the codes above stand for; false for an unknown code.
bool glBlendFactorOf(s32 code, unsigned& value);
bool glBlendOperationOf(s32 code, unsigned& value);
bool glComparisonOf(s32 code, unsigned& value);
bool glStencilOperationOf(s32 code, unsigned& value);
}  // namespace engine

}  // namespace gv
