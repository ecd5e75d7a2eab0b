/*
 * Draws the loading screen one frame per call and keeps what it loaded in the file-wide `state`.
 * The picture is loaded before the shader because the shader's quad takes the picture as its
 * texture. `shaderTried` makes the shader build run once per engine, success or not. Each frame
 * either renders the shader quad, with `CGvLoadShaderCallBack` fed that frame's progress and
 * screen size, or falls back to the centred picture and the bar. destroyLoadingScreenState clears
 * the state so the next engine loads its own.
 */
#include "entities/loading_screen.h"

#include "context/engine.h"
#include "context/manager.h"
#include "core/log.h"
#include "effects/shaders/gpu_programming_services.h"
#include "renderer/render_services.h"
#include "resources/files/files.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

namespace gv {
namespace {

using irr::core::recti;
using irr::video::SColor;

constexpr const char* kLoadingPicture = "loading.png";
constexpr const char* kLoadingShader = "loading.hlsl";
constexpr const char* kDefaultLoadingShader = "loadingScreen.hlsl";
constexpr std::int32_t kFadeFrames = 30;  // loadingScreenEnd's shader frames, 100 % to 129 %

// Feeds the loading shader its screen size and progress by name on every draw.
class CGvLoadShaderCallBack final : public irr::video::IShaderConstantSetCallBack {
 public:
  // The driver calls this while the quad renders; drawFrame stores the values before render, so
  // the shader sees that frame's numbers.
  void OnSetConstants(irr::video::IMaterialRendererServices* services, irr::s32) override {
    services->setPixelShaderConstant("resolution", resolution, 2);
    services->setPixelShaderConstant("progress", &progress, 1);
  }
  irr::f32 resolution[2] = {0, 0};
  irr::f32 progress = 0;
};

struct SGvLoadingState {
  irr::video::ITexture* picture = nullptr;  // the driver's cache holds it
  std::unique_ptr<CGvScreenQuad> quad;       // with the shader's material
  CGvLoadShaderCallBack* callback = nullptr;
  // Set before any attempt, so a missing or failing shader is not retried on every frame.
  bool shaderTried = false;
  bool viewerSetUp = false;
} state;

void loadPicture() {
  if (!state.picture && fileExists(kLoadingPicture)) state.picture = gvEngine().driver->getTexture(kLoadingPicture);
}

// Built from "loading.hlsl" when the file exists, else from the engine's own
// "loadingScreen.hlsl"; a failed build leaves no shader (the log has the compiler's reason).
void loadShader() {
  if (state.shaderTried) return;
  state.shaderTried = true;
  CGvManager* manager = gvManager();
  if (!manager || !manager->getGPUProgrammingServices()) return;
  // A `loading.hlsl` beside the program takes precedence; when neither file is found, `file` is
  // empty and the picture-and-bar path is used.
  const std::string file = fileExists(kLoadingShader) ? std::string(kLoadingShader) : findDataFile(kDefaultLoadingShader);
  if (file.empty()) return;
  if (!state.callback) state.callback = new CGvLoadShaderCallBack;  // lives for the process
  std::string error;
  const irr::s32 type = manager->getGPUProgrammingServices()->addShaderMaterialFromFiles(
      file.c_str(), "vs_main", irr::video::EVST_VS_3_0, file.c_str(), "ps_main", irr::video::EPST_PS_3_0,
      state.callback, irr::video::EMT_SOLID, 0, nullptr, &error);
  if (type < 0) {
    gvLog(GVLOG_WARN, "%s: %s", file.c_str(), error.c_str());
    return;
  }
  state.quad = std::make_unique<CGvScreenQuad>();
  state.quad->getMaterial().MaterialType = static_cast<irr::video::E_MATERIAL_TYPE>(type);
  // The picture may still be null here; drawFrame binds it again on every frame.
  state.quad->getMaterial().setTexture(0, state.picture);
}

irr::core::dimension2di screenSize() {
  const irr::core::dimension2du size = gvEngine().driver->getScreenSize();
  return {static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)};
}

// A frame cleared to opaque black; false when the driver refuses to begin one.
bool beginBlackFrame() {
  if (!gvBeginRendering()) return false;
  gvEngine().driver->setRenderTarget(nullptr, true, true, SColor(255, 0, 0, 0));
  return true;
}

void drawBar(std::int32_t pictureHeight, std::int32_t percent) {
  const irr::core::dimension2di screen = screenSize();
  const SGvLoadingBar bar = loadingBarBoxes(screen.Width, screen.Height, pictureHeight, percent);
  irr::video::IVideoDriver* driver = gvEngine().driver;
  driver->draw2DRectangle(SColor(0xFFFFFFFF), bar.frame);
  driver->draw2DRectangle(SColor(0xFF000000), bar.inside);
  driver->draw2DRectangle(SColor(0xFF4488FF), bar.fill);
}

void drawPictureAndBar(std::int32_t percent) {
  std::int32_t pictureHeight = -1;
  if (state.picture) {
    const irr::core::dimension2du size = state.picture->getOriginalSize();
    const irr::core::dimension2di screen = screenSize();
    const irr::s32 w = static_cast<irr::s32>(size.Width), h = static_cast<irr::s32>(size.Height);
    // Drawn at its original size, centred, so a picture larger than the screen is cut at both
    // edges.
    gvEngine().driver->draw2DImage(state.picture, irr::core::position2di((screen.Width - w) / 2, (screen.Height - h) / 2));
    pictureHeight = h;
  }
  drawBar(pictureHeight, percent);
}

void drawFrame(std::int32_t percent) {
  if (!beginBlackFrame()) return;
  if (state.quad) {
    const irr::core::dimension2di screen = screenSize();
    // 0 to 100 % becomes 0.0 to 1.0; loadingScreenEnd's fade frames pass 100 to 129, so the shader
    // sees values up to 1.29.
    state.callback->progress = static_cast<irr::f32>(percent) / 100.f;
    state.callback->resolution[0] = static_cast<irr::f32>(screen.Width);
    state.callback->resolution[1] = static_cast<irr::f32>(screen.Height);
    // Bound again on every frame because loadingScreenEnd unbinds it and loadingScreenShow may
    // load the picture later.
    state.quad->getMaterial().setTexture(0, state.picture);
    state.quad->render(gvEngine().driver);
  } else {
    drawPictureAndBar(percent);
  }
  gvEndRendering(true);
}

bool engineRuns() { return gvEngineReady(); }

}  // namespace

SGvLoadingBar loadingBarBoxes(std::int32_t W, std::int32_t H, std::int32_t pictureHeight, std::int32_t percent) {
  std::int32_t w = W * 20 / 40, h = H * 4 / 40;
  // With a picture, the bar moves down by half the picture's height plus one bar height, below the
  // centred picture.
  const std::int32_t offset = pictureHeight >= 0 ? pictureHeight / 2 + h : 0;
  auto centred = [&](std::int32_t width, std::int32_t height, std::int32_t drawnWidth) {
    const std::int32_t left = (W - width) / 2, top = (H - height) / 2 + offset;
    return recti(left, top, left + drawnWidth, top + height);
  };
  SGvLoadingBar bar;
  bar.frame = centred(w, h, w);
  const std::int32_t t = h / 4;
  // Each inner box shrinks by a quarter of the frame's height, and never below 1 pixel. For 800 x
  // 600 at 50 % without a picture: frame (200,270)-(600,330), t = 15, inside (207,277)-(592,322),
  // fill starting at (215,285), 370 wide and 30 high, drawn 185 wide to (400,315).
  w = std::max(w - t, 1), h = std::max(h - t, 1);
  bar.inside = centred(w, h, w);
  w = std::max(w - t, 1), h = std::max(h - t, 1);
  // Only the fill's drawn width follows `percent`; its left edge stays where the full box would
  // start.
  bar.fill = centred(w, h, w * percent / 100);
  return bar;
}

int createLoadingScreenState() { return 0; }

// The shader material belongs to the device being destroyed, so the quad is dropped and
// `shaderTried` is cleared for the next engine to build again.
void destroyLoadingScreenState() {
  state.picture = nullptr;
  state.quad.reset();
  state.shaderTried = false;
  state.viewerSetUp = false;
}

void loadingScreenBegin() {
  if (!engineRuns()) return;
  loadPicture();
  loadShader();
  drawFrame(0);
}

void loadingScreenProgress(std::int32_t percent) {
  if (engineRuns()) drawFrame(percent);
}

void loadingScreenEnd() {
  if (!engineRuns()) return;
  if (state.quad)
    for (std::int32_t frame = 0; frame < kFadeFrames; ++frame) drawFrame(100 + frame);
  else
    drawFrame(100);
  // Only the pointer is dropped; a later loadingScreenBegin gets the texture again through the
  // driver's cache.
  state.picture = nullptr;
  if (state.quad) state.quad->getMaterial().setTexture(0, nullptr);
}

void loadingScreenShow(std::int32_t percent) {
  if (!engineRuns()) return;
  // Without a mounted archive, neither the picture nor the shader is loaded, and the frame shows
  // only the bar and the percentage text.
  if (isArchiveMounted()) {
    if (!state.viewerSetUp) {
      loadPicture();
      loadShader();
      state.viewerSetUp = true;
    }
    drawFrame(percent);
    return;
  }
  if (!beginBlackFrame()) return;
  if (percent != 0) drawBar(-1, percent);
  if (irr::gui::IGUIFont* font = gvEngine().builtInFont) {
    char text[32];
    // The longest int with "%\n" and its terminator fits easily in 32 characters.
    std::snprintf(text, sizeof text, "%d%%\n", percent);
    font->draw(irr::core::stringw(text), recti(10, 10, 512, 60), SColor(0xFFFFFFFF), false, false, nullptr);
  }
  gvEndRendering(true);
}

}  // namespace gv
