#include "context/settings.h"

#include "core/ini.h"
#include "resources/files/files.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// "1", "yes" and "y" (any case) ask for a window, and so does no value at all.
s32 windowedValue(const char* text) {
  if (!text) return 1;
  return std::strcmp(text, "1") == 0 || strcasecmp(text, "yes") == 0 || strcasecmp(text, "y") == 0;
}

void readIntegers(const gv::IniDocument& ini, const char* key, std::initializer_list<s32*> targets) {
  const char* text = ini.text(key, nullptr);
  if (!text) return;
  int values[3];
  int count = std::sscanf(text, "%i %i %i", &values[0], &values[1], &values[2]);
  int i = 0;
  for (s32* target : targets) {
    if (i < count) *target = values[i];
    ++i;
  }
}

void readSetupSection(const gv::IniDocument& ini, SGvSettings& s) {
  SGvDisplaySettings& d = s.display;
  readIntegers(ini, "setup:display", {&d.width, &d.height, &d.colourDepth});
  d.windowed = windowedValue(ini.text("setup:windowed", nullptr));
  readIntegers(ini, "setup:windowpos", {&d.windowX, &d.windowY});
  d.vsync = ini.integer("setup:vsync", -1);
  s.hideMouse = ini.integer("setup:hide_mouse", -1);
  d.framesPerSecond = ini.integer("setup:fps", -1);
  d.antialias = ini.integer("setup:antialias", -1);
  s.lightPrePass = ini.integer("setup:lightprepass", -1);
  d.shaders = ini.integer("setup:shaders", -1);
  d.stereo = ini.integer("setup:stereo", -1);
  if (const char* range = ini.text("setup:camerarange", nullptr)) {
    float nearPlane, farPlane;
    if (std::sscanf(range, "%f %f", &nearPlane, &farPlane) == 2) {
      s.cameraNear = nearPlane;
      s.cameraFar = farPlane;
    }
  }
}

void replaceIfSet(s32& field, s32 override) {
  if (override != -1) field = override;
}

SGvSetupParams setupParams(const SGvSettings& s, const std::string& baseDirectory) {
  SGvSetupParams p;
  const SGvDisplaySettings& d = s.display;
  p.baseDirectory = baseDirectory;
  p.cameraNear = s.cameraNear;
  p.cameraFar = s.cameraFar;
  p.width = d.width;
  p.height = d.height;
  p.colourDepth = d.colourDepth;
  p.windowed = d.windowed;
  p.windowX = d.windowX;
  p.windowY = d.windowY;
  p.vsync = d.vsync;
  p.framesPerSecond = d.framesPerSecond;
  p.antialias = d.antialias;
  p.lightPrePass = s.lightPrePass;
  p.hideMouse = s.hideMouse;
  p.shaders = d.shaders;
  p.stereo = d.stereo;
  return p;
}

}  // namespace

bool gvReadSettingsFile(const std::string& name, SGvSettings& settings) {
  std::string path = gv::findDataFile(name);
  if (!gv::fileExists(path)) return false;
  std::optional<std::vector<std::uint8_t>> bytes = gv::readWholeFile(path);
  if (!bytes) return false;
  std::unique_ptr<gv::IniDocument> ini = gv::IniDocument::parse(*bytes);
  if (!ini) return false;
  readSetupSection(*ini, settings);
  return true;
}

void gvApplyDisplayOverrides(SGvSettings& settings, const SGvDisplaySettings& o) {
  SGvDisplaySettings& d = settings.display;
  replaceIfSet(d.width, o.width);
  replaceIfSet(d.height, o.height);
  replaceIfSet(d.colourDepth, o.colourDepth);
  replaceIfSet(d.windowed, o.windowed);
  replaceIfSet(d.windowX, o.windowX);
  replaceIfSet(d.windowY, o.windowY);
  replaceIfSet(d.vsync, o.vsync);
  replaceIfSet(d.framesPerSecond, o.framesPerSecond);
  replaceIfSet(d.antialias, o.antialias);
  replaceIfSet(d.shaders, o.shaders);
  replaceIfSet(d.stereo, o.stereo);
}

std::optional<SGvSetupParams> gvResolveSettings(const std::string& settingsFile, const std::string& baseDirectory,
                                                const SGvDisplaySettings& overrides, bool dialogAllowed) {
  if (!baseDirectory.empty()) gv::setBaseDirectory(baseDirectory);
  SGvSettings settings;
  if (!gvReadSettingsFile(settingsFile, settings) && dialogAllowed) {
    SGvDisplaySettings choice;
    if (gvScreenModeDialog(choice) != 0) return std::nullopt;
    SGvDisplaySettings& d = settings.display;
    d.width = choice.width;
    d.height = choice.height;
    d.colourDepth = choice.colourDepth;
    d.windowed = choice.windowed;
    d.vsync = 1;
    settings.hideMouse = choice.windowed == 0 ? 1 : 0;
  }
  gvApplyDisplayOverrides(settings, overrides);
  return setupParams(settings, baseDirectory);
}

int gvSetupFromSettings(const std::string& settingsFile, const std::string& baseDirectory,
                        const SGvDisplaySettings& overrides, bool dialogAllowed) {
  std::optional<SGvSetupParams> params = gvResolveSettings(settingsFile, baseDirectory, overrides, dialogAllowed);
  if (!params) return -1;
  return gvEngineStart(*params);
}

// Everything the engine needs is linked when it is built, so a library that is missing
// would have stopped the program from starting at all.
std::string gvMissingLibraries() { return std::string(); }
