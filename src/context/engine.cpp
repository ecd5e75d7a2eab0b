#include "context/engine.h"

#include "context/input.h"
#include "context/shown_camera_effects.h"
#include "core/config.h"
#include "core/environment.h"
#include "core/log.h"
#include "effects/shaders/shader_cache.h"
#include "engine/device.h"
#include "engine/picture_guard.h"
#include "engine/presented_frame.h"
#include "engine/window.h"
#include "resources/files/files.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

SGvEngine engine;
SGvEngineFlags flags;
std::vector<SGvEngineTableHooks> tableHooks;
std::size_t tablesCreated = 0;  // how many of tableHooks the running engine created
gv::engine::PresentedFrame presentedFrame;
SGvFrameOverlay overlay;

void dropOverlay() {
  if (overlay.drop) overlay.drop();
}
std::function<void(irr::video::IVideoDriver*)> frameReader;

const char* const kTableFailures[EGV_ENTITY_TABLE_COUNT] = {
    "fails to create image list",         "fails to create object list",
    "fails to create light list",         "fails to create fxemitter list",
    "fails to create camera shader list", "fails to create effect list",
    "fails to create cubemap list",       "fails to create renderer list",
};

bool isSet(s32 value) { return value != -1; }
s32 orDefault(s32 value, s32 fallback) { return isSet(value) ? value : fallback; }
// Switches that are on unless explicitly 0.
s32 onUnlessZero(s32 value) { return value == 0 ? 0 : 1; }

void hideEngineWindow() { gv::engine::hideWindow(engine.driver); }
void showEngineWindow() { gv::engine::showWindow(engine.driver); }

// A folder under the base directory.
std::string joinedBaseDirectory(const char* name) {
  std::string directory = gv::baseDirectory();
  if (!directory.empty() && directory.back() != '/') directory += '/';
  return directory + name;
}

// Where compiled programs are kept. A packaged demo carries them in its archive, whose entries
// are named relative to the package: there the folder is named the same way, and it is only
// read. Loose files keep the folder under the base directory, which is made when missing so
// that the first run already fills it. A folder the caller names is read and filled whatever
// is mounted (a package builder collects the programs its package will need).
void setShaderCacheDirectory(const std::string& chosen) {
  if (!chosen.empty()) {
    engine.manager->getGPUProgrammingServices()->setCacheDirectory(chosen, gv::ESCM_READ | gv::ESCM_WRITE);
    return;
  }
  if (gv::isArchiveMounted()) {
    engine.manager->getGPUProgrammingServices()->setCacheDirectory(gv::config::kShaderCacheDirectory,
                                                                   gv::ESCM_READ);
    return;
  }
  const std::string directory = joinedBaseDirectory(gv::config::kShaderCacheDirectory);
  std::error_code ignored;  // a read-only installation simply has no cache
  std::filesystem::create_directory(directory, ignored);
  engine.manager->getGPUProgrammingServices()->setCacheDirectory(
      directory, gv::ESCM_READ | gv::ESCM_CHECK_TIMES | gv::ESCM_WRITE);
}

// The light pre-pass renderer with the advanced context over the shared render targets; false
// with the reason in `failure` when any part cannot be made.
bool createAdvancedRenderer(gv::IGvRendererManager* renderers, std::string& failure) {
  if (!renderers->createRenderTargets(irr::video::ECF_A16B16G16R16F, irr::core::dimension2du(0, 0))) {
    failure = "the float render targets were refused";
    return false;
  }
  gv::SGvRendererFileList files;
  files.SmaaEnabled = engine.antialias != 0;
  for (const char* name : gv::kRendererFileNames) files.Files.push_back(name);
  gv::IGvRendererCtx* ctx = renderers->createRendererCtxAdv(files);
  gv::IGvRenderer* renderer =
      ctx ? renderers->createRendererLpp(ctx, {gv::kLppSolidEffect, gv::kLppTransparentEffect}) : nullptr;
  if (!renderer) {
    failure = renderers->getLastFailure().c_str();
    if (ctx) ctx->drop();
    return false;
  }
  engine.rendererCtx = ctx;
  engine.defaultRenderer = renderer;
  return true;
}

// The renderer every frame goes through unless another is made current: on OpenGL with the
// light pre-pass on, the light pre-pass renderer; the simple renderer otherwise, and wherever
// the light pre-pass cannot start (the start then says why).
bool createDefaultRenderer() {
  engine.dummyRenderTarget = gv::gvCreateDummyRenderTarget(engine.driver);
  gv::IGvRendererManager* renderers = engine.manager->getRendererManager();
  flags.advancedRenderer = false;
  if (engine.lightPrePass && engine.driver->getDriverType() == irr::video::EDT_OPENGL) {
    std::string failure;
    if (createAdvancedRenderer(renderers, failure)) {
      flags.advancedRenderer = true;
      gvSetCurrentRenderer(nullptr);
      return true;
    }
    gvLog(GVLOG_WARN, "gvIrrlicht: the light pre-pass renderer cannot start (%s), frames are drawn by the simple "
                      "renderer", failure.c_str());
  }
  engine.rendererCtx = renderers->createRendererCtx();
  if (!engine.rendererCtx) return false;
  engine.defaultRenderer = renderers->createRendererSimple(engine.rendererCtx);
  if (!engine.defaultRenderer) return false;
  gvSetCurrentRenderer(nullptr);
  return true;
}

template <typename Held>
void dropHeld(Held*& held) {
  if (held) held->drop();
  held = nullptr;
}

void releaseRenderers() {
  dropHeld(engine.currentRenderer);
  dropHeld(engine.defaultRenderer);
  dropHeld(engine.rendererCtx);
}

// The cube-map converter and the reflection-map filters, which the render services run. They
// need a driver with shader programs. A data file that is not there leaves cube maps
// unconverted and unfiltered (said once); one that is there but does not build fails the start.
int loadResourceEffects() {
  if (engine.driver->getDriverType() != irr::video::EDT_OPENGL) {
    gvLog(GVLOG_DEBUG, "gvIrrlicht: resource effects need shader programs, which this driver has not");
    return 0;
  }
  struct SResourceEffect {
    const char* file;
    bool (gv::IGvResourceManager::*init)(const char*);
  };
  static const SResourceEffect kEffects[] = {
      {"cubemaptolatlong.hlsl", &gv::IGvResourceManager::initEffectCubeMapToLatLong},
      {"ReflectionMapFilter.hlsl", &gv::IGvResourceManager::initEffectReflectionMapFilter},
  };
  gv::IGvResourceManager* resources = engine.manager->getResourceManager();
  for (const SResourceEffect& effect : kEffects) {
    const std::string path = gv::findDataFile(effect.file);
    if (!gv::fileExists(path)) {
      gvLog(GVLOG_WARN, "gvIrrlicht: %s not found in the data folders: cube maps cannot use it", effect.file);
      continue;
    }
    if (!(resources->*effect.init)(path.c_str())) {
      gvSetResourceError("fails to init %s", effect.file);
      return -1;
    }
  }
  return 0;
}

// The particles' curl-noise field: from its cache beside the engine, else built (and cached,
// unless the engine runs from a package, whose folder is not ours to write).
void loadCurlNoise() {
  const std::string cache = joinedBaseDirectory(gv::config::kCurlNoiseCacheFile);
  const std::string volume = gv::findDataFile(gv::config::kNoiseVolumeFile);
  if (!engine.manager->getResourceManager()->prepareCurlNoise(cache.c_str(), volume.c_str(), !gv::isArchiveMounted()))
    gvLog(GVLOG_WARN, "gvIrrlicht: particles move without the curl-noise field");
}

// Engine resources: the effect resources and the curl noise. Everything else has no
// counterpart here: the libraries the engine
// needs are linked when it is built, so none can be missing at run time, and every x86-64
// processor has SSE.
int loadEngineResources(const SGvSetupParams& p) {
  engine.manager = std::make_unique<CGvManager>(engine.device);
  setShaderCacheDirectory(p.shaderCacheDirectory);
  engine.manager->getEffectManager()->addTextureDirectory(joinedBaseDirectory(gv::config::kTextureDirectory).c_str());
  if (!createDefaultRenderer()) {
    gvSetResourceError("fails to init render");
    return -1;
  }
  if (loadResourceEffects() != 0) return -1;
  loadCurlNoise();
  // Direct3D 9 announces device resets and losses; OpenGL contexts are neither reset nor
  // lost, so the driver never raises SGvEngineFlags::deviceLost and nothing is registered.
  return 0;
}

int createEntityTables() {
  for (int table = 0; table < EGV_ENTITY_TABLE_COUNT; ++table) {
    engine.tables[table] = IdTable::create(kEntityTableCapacity);
    if (!engine.tables[table]) {
      gvSetStartupError("%s", kTableFailures[table]);
      return -1;
    }
  }
  return 0;
}

// The window icon: an amber ring on a night-blue disc.
std::vector<std::uint32_t> windowIcon(int size) {
  std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size) * size);
  const float centre = (size - 1) / 2.0f, outer = size / 2.0f;
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      float r = std::hypot(x - centre, y - centre) / outer;
      std::uint32_t colour = r > 1.0f ? 0x00000000 : r > 0.55f && r < 0.8f ? 0xFFFFA020 : 0xFF001A33;
      pixels[static_cast<std::size_t>(y) * size + x] = colour;
    }
  return pixels;
}

// The one camera, driven by the ride animator from the stored pose until a viewer flies it.
bool addCamera() {
  engine.camera = engine.sceneManager->addCameraSceneNode(nullptr, irr::core::vector3df(0, 0, 0),
                                                          irr::core::vector3df(0, 0, 100), -1, true);
  if (!engine.camera) return false;
  auto* animator = new gv::CGvSceneNodeAnimatorCamera(engine.device, engine.device->getCursorControl(),
                                                      100.0f, 0.01f, 0.0f, nullptr, 0, false, false);
  engine.camera->addAnimator(animator);
  animator->drop();
  animator->setMode(gv::EGV_CAMERA_POSE_ANGLES);
  engine.rideAnimator = animator;
  return true;
}

// Every step after the device exists; -1 with the start-up error text set.
int prepareDevice(const SGvSetupParams& p) {
  engine.device->setWindowCaption(L"Gavo");
  engine.driver = engine.device->getVideoDriver();
  if (!engine.driver) return gvSetStartupError("fails to getVideoDriver"), -1;
  gv::engine::setWindowIcon(engine.driver, windowIcon(32), 32);
  if (isSet(p.windowX) && isSet(p.windowY)) gv::engine::moveWindow(engine.driver, p.windowX, p.windowY);
  gv::reapplyArchive(engine.device->getFileSystem());
  engine.driver->setTextureCreationFlag(irr::video::ETCF_ALWAYS_32_BIT, true);
  gv::engine::installPictureGuard(engine.driver);
  engine.sceneManager = engine.device->getSceneManager();
  if (!engine.sceneManager) return gvSetStartupError("fails to getSceneManager"), -1;
  engine.gui = engine.device->getGUIEnvironment();
  if (!engine.gui) return gvSetStartupError("fails to getGUIEnvironment"), -1;
  engine.builtInFont = engine.gui->getBuiltInFont();
  if (!addCamera()) return gvSetStartupError("fails to create camera"), -1;
  engine.sceneManager->getParameters()->setAttribute(irr::scene::ALLOW_ZWRITE_ON_TRANSPARENT, true);
  if (loadEngineResources(p) != 0) return gvSetStartupError("%s", gvResourceError()), -1;
  return createEntityTables();
}

void releaseDevice() {
  presentedFrame.release();
  gvLogSetWindowHooks({});
  gv::releaseEngineFiles();
  releaseRenderers();
  engine.manager.reset();
  if (engine.device) {
    engine.device->closeDevice();
    engine.device->drop();
  }
  engine = SGvEngine();
  flags.rendering = false;
}

int createDevice(const SGvSetupParams& p) {
  engine = SGvEngine();
  engine.screenWidth = p.width;
  engine.screenHeight = p.height;
  engine.colourDepth = p.colourDepth;
  engine.antialias = static_cast<std::uint8_t>(p.antialias);
  engine.stereo = p.stereo;
  engine.lightPrePass = static_cast<std::uint8_t>(p.lightPrePass);
  engine.reflectionFiltering = 1;

  engine.device = gv::engine::createDevice(gvDeviceParameters(p));
  if (!engine.device) {
    gvSetStartupError("%s", kGvStartupNoWindow);
    engine = SGvEngine();
    return -1;
  }
  gvLogSetWindowHooks({hideEngineWindow, showEngineWindow});
  if (prepareDevice(p) != 0) {
    releaseDevice();
    return -1;
  }
  return 0;
}

// The advanced context's copy of the render settings; while a texture is rendered (cube maps)
// with the baking settings.
void updateAdvancedSettings(bool baking) {
  auto* ctx = dynamic_cast<gv::CGvRendererCtxAdv*>(engine.rendererCtx);
  if (!ctx) return;
  const SGvRenderSettings& from = engine.renderSettings;
  gv::SGvRendererSettings& to = ctx->getSettings();
  to.DepthOfFieldOn = from.depthOfField.on;
  to.FocalDistance = from.depthOfField.focalDistance;
  to.FStop = from.depthOfField.fStop;
  to.AdvancedDepthOfField = from.advancedDepthOfField.on ? 1.f : 0.f;
  to.FocalRangeMin = from.advancedDepthOfField.focalRangeMin;
  to.FocalRangeMax = from.advancedDepthOfField.focalRangeMax;
  to.FocalRangeFocused = from.advancedDepthOfField.focalRangeFocused;
  to.RadiusScale = from.advancedDepthOfField.radiusScale;
  to.GlowOn = from.glow.on;
  to.GlowIntensity = from.glow.intensity;
  to.GlowRadius = from.glow.radius;
  to.GlowSurfaceIntensity = from.glow.surfaceIntensity;
  to.StreakOn = from.lightStreaks.on ? 1 : 0;
  to.BloomOn = from.bloom.on ? 1 : 0;
  to.BloomThreshold = from.bloom.threshold;
  to.BloomIntensity = from.bloom.intensity;
  to.AmbientOcclusionOn = from.ambientOcclusion.on;
  to.AmbientOcclusion[0] = from.ambientOcclusion.distanceReach;
  to.AmbientOcclusion[1] = from.ambientOcclusion.maxDepthDecline;
  to.AmbientOcclusion[2] = from.ambientOcclusion.depthAliasingEpsilon;
  to.AmbientOcclusion[3] = from.ambientOcclusion.outputMultiplier;
  to.ShadowsOn = from.shadows.on;
  to.ShadowEpsilon = from.shadows.epsilon;
  to.FurtherSwitch = from.reserved.on;
  for (int i = 0; i < 3; ++i) to.FurtherValues[i] = from.reserved.values[i];
  to.GammaOn = from.gamma;
  to.AaLocation = from.antiAliasing.location;
  gv::SGvStreakSettings& streak = ctx->getStreakSettings();
  streak.Threshold = from.lightStreaks.threshold;
  streak.Intensity = from.lightStreaks.intensity;
  streak.AngleDegrees = from.lightStreaks.angleDegrees;
  streak.Tint[0] = from.lightStreaks.tintRed;
  streak.Tint[1] = from.lightStreaks.tintGreen;
  streak.Tint[2] = from.lightStreaks.tintBlue;
  streak.Attenuation = from.lightStreaks.attenuation;
  gv::SGvAntiAliasSettings& antiAlias = ctx->getAntiAliasSettings();
  antiAlias.Mode = from.antiAliasing.mode;
  antiAlias.Jitter = from.antiAliasing.jitter;
  antiAlias.Blending = from.antiAliasing.blending;
  antiAlias.BlendingWeight = static_cast<f32>(from.antiAliasing.blendingWeight);
  antiAlias.VelocityLimitOn = from.antiAliasing.velocityLimitOn;
  antiAlias.VelocityLimit = from.antiAliasing.velocityLimit;
  static std::vector<gv::IGvEffect*> shown;  // kept between frames to spare the allocation
  gvShownCameraEffects(shown);
  ctx->setPostChainList(shown);
  ctx->applyBaking(baking);
}

// The frame's content through the current renderer, into `target` or the frame buffer, then
// the GUI over it. False when the renderer could not bind the target: then nothing is drawn.
bool renderFrame(irr::video::ITexture* target) {
  engine.rendererCtx->getHeader().BackgroundColour = engine.backdrop;
  updateAdvancedSettings(target != nullptr);
  if (!engine.currentRenderer->render(target)) {
    dropOverlay();
    return false;
  }
  engine.gui->drawAll();
  if (overlay.draw) overlay.draw();
  return true;
}

}  // namespace

void gvSetFrameOverlay(const SGvFrameOverlay& frameOverlay) { overlay = frameOverlay; }

void gvRegisterEngineTables(const SGvEngineTableHooks& hooks) {
  for (const SGvEngineTableHooks& known : tableHooks)
    if (known.create == hooks.create && known.destroy == hooks.destroy) return;
  tableHooks.push_back(hooks);
}

SGvEngine& gvEngine() { return engine; }
CGvManager* gvManager() { return engine.manager.get(); }
SGvEngineFlags& gvEngineFlags() { return flags; }
bool gvEngineReady() { return engine.ready != 0; }

SGvSetupParams gvResolvedSetupParams(const SGvSetupParams& params) {
  SGvSetupParams p = params;
  p.width = orDefault(p.width, 640);
  p.height = orDefault(p.height, 480);
  p.colourDepth = orDefault(p.colourDepth, 32);
  p.windowed = onUnlessZero(p.windowed);
  p.vsync = onUnlessZero(p.vsync);
  p.antialias = onUnlessZero(p.antialias);
  p.lightPrePass = onUnlessZero(p.lightPrePass);
  p.stereo = orDefault(p.stereo, 0);
  p.nullDriver = orDefault(p.nullDriver, gvEnvironment().nullDriver ? 1 : 0);
  return p;
}

irr::SIrrlichtCreationParameters gvDeviceParameters(const SGvSetupParams& p) {
  irr::SIrrlichtCreationParameters c;
  c.DeviceType = irr::EIDT_BEST;
  c.DriverType = p.nullDriver == 1 ? irr::video::EDT_NULL : irr::video::EDT_OPENGL;
  c.WindowSize = irr::core::dimension2d<irr::u32>(static_cast<irr::u32>(p.width), static_cast<irr::u32>(p.height));
  c.Bits = static_cast<irr::u8>(p.colourDepth);
  c.ZBufferBits = 16;
  c.Fullscreen = p.windowed == 0;
  c.Stencilbuffer = true;
  c.Vsync = p.vsync != 0;
  // Multisampling only serves the simple renderer: the light pre-pass anti-aliases itself.
  c.AntiAlias = (p.antialias != 0 && p.lightPrePass == 0) ? 4 : 0;
  c.Doublebuffer = true;
  c.UsePerformanceTimer = true;
  c.EventReceiver = &gvEventReceiver();
  s32 level = gvLogLevel();
  c.LoggingLevel = static_cast<irr::ELOG_LEVEL>(level < 0 ? 0 : (level > irr::ELL_NONE ? irr::ELL_NONE : level));
  return c;
}

int gvEngineStart(const SGvSetupParams& params) {
  gvEngineStop();
  if (!params.baseDirectory.empty()) gv::setBaseDirectory(params.baseDirectory);
  SGvSetupParams p = gvResolvedSetupParams(params);
  if (createDevice(p) != 0) {
    gvLogErrorIdBox(-1, "Setup failed: %s", gvStartupError());
    return -1;
  }
  engine.backdrop = irr::video::SColor(0);
  if (isSet(p.hideMouse) && p.hideMouse != 0) engine.device->getCursorControl()->setVisible(false);
  gvSetCameraRange(p.cameraNear, p.cameraFar);
  for (const SGvEngineTableHooks& hooks : tableHooks) {
    if (hooks.create() != 0) {
      gvLogErrorIdBox(-1, "%s", hooks.failure);
      gvEngineStop();
      return -1;
    }
    ++tablesCreated;
  }
  engine.ready = 1;
  return 0;
}

void gvEngineStop() {
  if (!engine.device) return;
  while (tablesCreated > 0) tableHooks[--tablesCreated].destroy();
  releaseDevice();
}

void gvSync() {
  if (!gvEngineReady()) return;
  engine.device->run();
  if (engine.device->isWindowMinimized()) {
    dropOverlay();
    engine.device->yield();
    return;
  }
  if (flags.deviceLost && flags.renderedTextures) {
    gvLogErrorIdBox(-1, "Graphic Device lost, cannot re-create rendered textures, exiting");
    std::exit(0);
  }
  if (!gvBeginRendering()) {
    dropOverlay();
    return;
  }
  renderFrame(nullptr);
  gvEndRendering(true);
  engine.manager->getRendererManager()->getLastFrameInfo()->update();
}

bool gvBeginRendering() {
  if (flags.rendering) return true;
  if (!engine.driver || !engine.driver->beginScene(false, false, engine.backdrop)) {
    gvLog(GVLOG_WARN, "beginScene failed");
    return false;
  }
  flags.rendering = true;
  return true;
}

void gvEndRendering(bool present) {
  if (!flags.rendering) {
    gvLog(GVLOG_WARN, "endRendering called while not in Rendering");
    return;
  }
  flags.rendering = false;
  // Irrlicht's OpenGL driver presents whenever it ends a scene; a frame that is not to be
  // shown simply stays in the back buffer until the next frame clears it.
  if (!present) return;
  if (frameReader)
    frameReader(engine.driver);
  else
    presentedFrame.keep(engine.driver);
  if (!engine.driver->endScene()) gvLog(GVLOG_WARN, "endScene failed");
}

bool gvRenderToTexture(irr::video::ITexture* target, bool clear) {
  if (!gvEngineReady()) return false;
  if (!target) {
    gvLog(GVLOG_ERROR, "gvRenderToTexture called without a target texture");
    return false;
  }
  if (engine.device->isWindowMinimized()) {
    dropOverlay();
    engine.device->yield();
    return false;
  }
  if (!gvBeginRendering()) {
    dropOverlay();
    return false;
  }
  const bool drawn = engine.driver->setRenderTarget(target, clear, clear, engine.backdrop) && renderFrame(target);
  engine.driver->setRenderTarget(nullptr, false, false, engine.backdrop);
  if (!drawn) {
    gvLog(GVLOG_ERROR, "gvRenderToTexture failed to set the render target");
    return false;
  }
  flags.renderedTextures = true;
  return true;
}

void gvUpdateRendererSettings(bool baking) { updateAdvancedSettings(baking); }

void gvSetCurrentRenderer(gv::IGvRenderer* renderer) {
  if (!renderer) renderer = engine.defaultRenderer;
  if (renderer) renderer->grab();
  dropHeld(engine.currentRenderer);
  engine.currentRenderer = renderer;
}

s32 gvTimeMs() {
  using Clock = std::chrono::steady_clock;
  static const Clock::time_point origin = Clock::now();
  return static_cast<s32>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - origin).count());
}

void gvSleep(s32 milliseconds) {
  if (milliseconds <= 0) return;
  if (engine.device)
    engine.device->sleep(static_cast<irr::u32>(milliseconds));
  else
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void gvSetCameraRange(f32 nearPlane, f32 farPlane) {
  if (nearPlane == farPlane) {
    nearPlane = 0.1f;
    farPlane = 1000.0f;
  }
  if (!engine.camera) return;
  engine.camera->setNearValue(nearPlane);
  engine.camera->setFarValue(farPlane);
}

void gvSetFrameReader(std::function<void(irr::video::IVideoDriver*)> reader) { frameReader = std::move(reader); }

namespace {

// Writes the image (and drops it): an empty text, or why the screenshot was not written.
std::string writeScreenImage(irr::video::IVideoDriver* driver, irr::video::IImage* image, const std::string& path) {
  if (!image) return "failed to grab the screen\n";
  const bool written = driver->writeImageToFile(image, path.c_str());
  image->drop();
  return written ? std::string() : "failed to save screenshot to file '" + path + "'\n";
}

}  // namespace

int gvScreenShot(const char* path) {
  irr::video::IVideoDriver* driver = engine.driver;
  irr::video::IImage* image = nullptr;
  if (driver)
    image = driver->getDriverType() == irr::video::EDT_OPENGL
                ? presentedFrame.createImage(driver)
                : driver->createScreenShot(irr::video::ECF_R8G8B8, irr::video::ERT_FRAME_BUFFER);
  const std::string failure = writeScreenImage(driver, image, path);
  if (failure.empty()) return 0;
  gvLogErrorId(1, "%s", failure.c_str());
  return -1;
}

std::string gvWriteFrameImage(const gv::engine::ReadFrame& frame, const std::string& path) {
  return writeScreenImage(engine.driver, gv::engine::createFrameImage(engine.driver, frame), path);
}
