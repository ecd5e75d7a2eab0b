/*
 * Creates render-target textures from a command list, handling only records whose Cmd is
 * kCreateTextureCommand and stopping at the first failure. Each record needs a Name text and
 * integer ColorFormat, Size, SizeWidth, SizeHeight and OwnZBuffer; format and size are worked out
 * from the list's own numbering. A texture that already has the name is accepted only if it
 * matches in every respect. For targets made here, made_ remembers the depth and mip-map choices
 * that the texture cannot report. New targets are made with the driver's mip-map flag set for the
 * call only, and on OpenGL with OwnZBuffer they get a depth buffer from depthBuffers_.
 */
#include "renderer/command_textures.h"

#include "core/log.h"

namespace gv {

using irr::core::dimension2du;
using irr::video::ECOLOR_FORMAT;
using irr::video::ITexture;

namespace {

// The list's own numbering of colour formats; 0 takes the shared targets' format.
ECOLOR_FORMAT formatOf(irr::video::IVideoDriver* driver, irr::s32 number) {
  switch (number) {
    case 0: {
      // When BackRTT[0] does not exist, 0 gives A8R8G8B8.
      ITexture* back = driver->findTexture("BackRTT[0]");
      return back ? back->getColorFormat() : irr::video::ECF_A8R8G8B8;
    }
    case 1: return irr::video::ECF_A1R5G5B5;
    case 2: return irr::video::ECF_R5G6B5;
    case 3: return irr::video::ECF_R8G8B8;
    case 5: return irr::video::ECF_R16F;
    case 6: return irr::video::ECF_G16R16F;
    case 7: return irr::video::ECF_A16B16G16R16F;
    case 8: return irr::video::ECF_R32F;
    case 9: return irr::video::ECF_G32R32F;
    case 10: return irr::video::ECF_A32B32G32R32F;
    // 4 and any unlisted number also give A8R8G8B8.
    default: return irr::video::ECF_A8R8G8B8;
  }
}

// 0 explicit, 1 the current target's size, 2 to 6 that size halved one to five times.
dimension2du sizeOf(irr::video::IVideoDriver* driver, const SGvRenderCommand& record) {
  // Size defaults to 1, the current target's size.
  const irr::s32 choice = record.integer("Size", 1);
  if (choice == 0) {
    return dimension2du(static_cast<irr::u32>(record.integer("SizeWidth", 0)),
                       static_cast<irr::u32>(record.integer("SizeHeight", 0)));
  }
  const dimension2du current = driver->getCurrentRenderTargetSize();
  // Example: a 1920x1080 target with choice 3 shifts by 2 and gives 480x270; 7 or a negative
  // choice gives the full size.
  const irr::u32 shift = choice >= 2 && choice <= 6 ? static_cast<irr::u32>(choice - 1) : 0;
  return dimension2du(current.Width >> shift, current.Height >> shift);
}

// Sets the driver's mip-map flag for one scope and restores the earlier value, so later texture
// creation is unaffected.
class MipMapsAsked {
 public:
  MipMapsAsked(irr::video::IVideoDriver* driver, bool on)
      : driver_(driver), saved_(driver->getTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS)) {
    driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, on);
  }
  ~MipMapsAsked() { driver_->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, saved_); }
  MipMapsAsked(const MipMapsAsked&) = delete;
  MipMapsAsked& operator=(const MipMapsAsked&) = delete;

 private:
  irr::video::IVideoDriver* driver_;
  bool saved_;
};

}  // namespace

bool CGvCommandTextures::create(const std::vector<SGvRenderCommand>& commands) {
  for (const SGvRenderCommand& record : commands)
    if (record.Cmd == kCreateTextureCommand && !createOne(record)) return false;
  return true;
}

bool CGvCommandTextures::createOne(const SGvRenderCommand& record) {
  static const char* const kRequired[] = {"ColorFormat", "Size", "SizeWidth", "SizeHeight", "OwnZBuffer"};
  // SizeWidth and SizeHeight are required even when Size is not 0.
  bool complete = record.find("Name", EGVCP_TEXT) != nullptr;
  for (const char* name : kRequired) complete = complete && record.find(name, EGVCP_INTEGER) != nullptr;
  if (!complete) {
    gvLog(GVLOG_ERROR, "Create texture '%s' failed : missing parameters", record.Name.c_str());
    return false;
  }
  const std::string name = record.text("Name");
  const ECOLOR_FORMAT format = formatOf(driver_, record.integer("ColorFormat", 0));
  const dimension2du size = sizeOf(driver_, record);
  const bool ownDepth = record.integer("OwnZBuffer", 0) != 0;
  // Only exactly 1 asks for mip-maps.
  const bool mipMaps = record.integer("MipMap", 0) == 1;
  if (ITexture* existing = driver_->findTexture(name.c_str()))
    return acceptExisting(record, existing, format, size, ownDepth, mipMaps);

  // A size of nothing, or beyond what the device can hold, is refused before the driver tries.
  const dimension2du largest = driver_->getMaxTextureSize();
  ITexture* target = nullptr;
  // A zero or too large size never reaches the driver and falls to the error below.
  if (size.Width > 0 && size.Height > 0 && size.Width <= largest.Width && size.Height <= largest.Height) {
    MipMapsAsked mipMapsAsked(driver_, mipMaps);
    target = driver_->addRenderTargetTexture(size, name.c_str(), format);
  }
  // A depth buffer is attached only for a new target on OpenGL with OwnZBuffer set; other drivers
  // skip it.
  const bool depthOk = !target || !ownDepth || driver_->getDriverType() != irr::video::EDT_OPENGL ||
                       depthBuffers_.attach(driver_, target);
  if (!target || !depthOk) {
    // A target left without its depth buffer is removed, freeing the name.
    if (target) driver_->removeTexture(target);
    gvLog(GVLOG_ERROR, "Create texture '%s' : failed to add render target texture '%s'", record.Name.c_str(),
          name.c_str());
    return false;
  }
  // Remembered so a later request for the same name can be compared on depth and mip-maps.
  made_[name] = SMade{ownDepth, mipMaps};
  return true;
}

bool CGvCommandTextures::acceptExisting(const SGvRenderCommand& record, ITexture* existing, ECOLOR_FORMAT format,
                                        dimension2du size, bool ownDepth, bool mipMaps) const {
  const auto ours = made_.find(existing->getName().getPath().c_str());
  // For a texture not made here, no own depth is assumed and mip-maps are read from the texture.
  const SMade how = ours != made_.end() ? ours->second : SMade{false, existing->hasMipMaps()};
  const char* problem = nullptr;
  // Checked in order; only the first mismatch is reported.
  if (!existing->isRenderTarget())
    problem = "Create texture '%s' failed: texture '%s' already exist but is not a render target. Use another name";
  else if (existing->getColorFormat() != format)
    problem = "Create texture '%s' failed: texture '%s' already exist with different color format. Restart engine "
              "may be necessary";
  else if (existing->getSize() != size)
    problem = "Create texture '%s' failed: texture '%s' already exist with different dimension. Restart engine may "
              "be necessary";
  else if (how.OwnDepth != ownDepth)
    problem = "Create texture '%s' failed: texture '%s' already exist with different own z-buffer.  Restart engine "
              "may be necessary";
  else if (how.MipMaps != mipMaps)
    problem = "Create texture '%s' failed: texture '%s' already exist with different mip map configuration. "
              "Restart engine may be necessary";
  if (!problem) return true;
  // Each problem text takes the record's name and then the texture's.
  gvLog(GVLOG_ERROR, problem, record.Name.c_str(), existing->getName().getPath().c_str());
  return false;
}

}  // namespace gv
