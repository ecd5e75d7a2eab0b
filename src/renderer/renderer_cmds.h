#pragma once
// The command renderer: draws a frame by running, in order, the render commands a scene
// describes (render_commands.h): clears, object lists by technique with material overrides
// (also from a light's view), the light buffer and volumetric shafts of the advanced context,
// full-screen shader passes, copies through the post stages, into named textures, rings and
// finally "Display".
//
// A list it cannot build (an unknown command type, a texture that does not exist, a missing
// output) makes `init` fail: the renderer is refused as a whole and whatever renderer drew
// before keeps drawing.
#include <irrlicht.h>

#include <memory>
#include <vector>

#include "engine/video_driver_ext.h"
#include "renderer/last_frame_info.h"
#include "renderer/render_commands.h"
#include "renderer/render_services.h"
#include "renderer/renderer.h"
#include "scenegraph/scene_manager_ext.h"

namespace gv {

// The engine services a command renderer draws through; all borrowed.
struct SGvRendererCmdsServices {
  irr::IrrlichtDevice* Device = nullptr;
  IGvVideoDriverExt* DriverExt = nullptr;
  IGvSceneManager* Scene = nullptr;
  IGvLastFrameInfo* LastFrame = nullptr;
  IGvRenderServices* Services = nullptr;
};

class CGvRenderCmd;
struct SGvCmdExecution;

class CGvRendererCmds final : public IGvRenderer {
 public:
  // ctx is grabbed.
  CGvRendererCmds(const SGvRendererCmdsServices& services, IGvRendererCtx* ctx);
  ~CGvRendererCmds() override;
  CGvRendererCmds(const CGvRendererCmds&) = delete;
  CGvRendererCmds& operator=(const CGvRendererCmds&) = delete;

  // Finds the shared render targets and builds the commands. False, with the reason logged,
  // on any error; a second call fails.
  bool init(const SGvRendererCmdsDesc& description);
  bool render(irr::video::ITexture* target) override;
  bool getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro* macros, irr::u32& inOutCount,
                         irr::s32 materialType) const override;
  // Draws the whole texture scaled into the screen rectangle.
  void drawTexture(irr::video::ITexture* texture, irr::s32 x, irr::s32 y, irr::s32 width, irr::s32 height);
  // Thumbnails of the shared targets, as the show-render-targets switch asks.
  void showRenderTargets();

  const CGvFlipFlopRings& rings() const { return *rings_; }

 private:
  bool buildCommands(const SGvRendererCmdsDesc& description);
  void gatherNodeLists(SGvCmdExecution& execution);

  SGvRendererCmdsServices services_;
  irr::video::IVideoDriver* driver_;
  IGvRendererCtx* ctx_;
  bool initialised_ = false;
  bool initCalled_ = false;
  std::string solidEffect_;
  std::string transparentEffect_;
  std::unique_ptr<CGvFlipFlopRings> rings_;
  std::vector<std::unique_ptr<CGvRenderCmd>> commands_;
  std::unique_ptr<SGvCmdExecution> execution_;
};

}  // namespace gv
