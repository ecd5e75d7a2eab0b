// Reading a demo description into the demo record.
#include "demo/demo.h"

#include "core/ini.h"
#include "core/log.h"
#include "resources/files/files.h"

#include <cstdlib>

namespace {

// Keys of one section; a text longer than its field makes the whole file unusable, since a cut
// name would load the wrong file.
class SectionReader {
 public:
  SectionReader(const gv::IniDocument& ini, std::string section) : ini_(ini), section_(std::move(section)) {}

  bool has(const std::string& key) const { return ini_.has(full(key)); }
  std::int32_t integer(const std::string& key, std::int32_t absent) const { return ini_.integer(full(key), absent); }
  std::string text(const std::string& key) {
    std::string value = ini_.text(full(key), "");
    if (value.size() > kGvDemoTextMax && ok_) {
      gvLogError("Fail to load the demo: [%s] %s is longer than %zu characters", section_.c_str(), key.c_str(),
                 kGvDemoTextMax);
      ok_ = false;
    }
    return value;
  }
  bool ok() const { return ok_; }

 private:
  std::string full(const std::string& key) const { return section_ + ":" + key; }
  const gv::IniDocument& ini_;
  std::string section_;
  bool ok_ = true;
};

std::string numbered(const char* kind, int n, const char* key) {
  return std::string(kind) + "." + std::to_string(n) + "." + key;
}

void readCameraRange(SGvDemoPart& part, SectionReader& keys) {
  std::string range = keys.text("camerarange");
  const char* at = range.c_str();
  char* end = nullptr;
  float nearPlane = std::strtof(at, &end);
  if (end != at) part.nearPlane = nearPlane;
  at = end;
  float farPlane = std::strtof(at, &end);
  if (end != at) part.farPlane = farPlane;
}

void readExtras(SGvDemoPart& part, SectionReader& keys) {
  for (int n = 0; n < kGvDemoEntryNumbers && part.extras.size() < kGvDemoMaxExtras; ++n) {
    if (!keys.has(numbered("extra", n, "directory")) || !keys.has(numbered("extra", n, "filename"))) continue;
    SGvDemoExtra extra;
    extra.directory = keys.text(numbered("extra", n, "directory"));
    extra.filename = keys.text(numbered("extra", n, "filename"));
    extra.time = keys.integer(numbered("extra", n, "time"), 0);
    extra.length = keys.integer(numbered("extra", n, "length"), 0);
    extra.reuseObjects = keys.integer(numbered("extra", n, "reuseobjects"), 0) != 0;
    extra.flushObjects = keys.integer(numbered("extra", n, "flushobjects"), 0) != 0;
    part.extras.push_back(extra);
  }
}

void readShaders(SGvDemoPart& part, SectionReader& keys) {
  for (int n = 0; n < kGvDemoEntryNumbers && part.shaders.size() < kGvDemoMaxShaders; ++n) {
    if (!keys.has(numbered("shader", n, "name"))) continue;
    SGvDemoShader shader;
    shader.name = keys.text(numbered("shader", n, "name"));
    shader.time = keys.integer(numbered("shader", n, "time"), 0);
    shader.length = keys.integer(numbered("shader", n, "length"), 0);
    part.shaders.push_back(shader);
  }
}

void readFaders(SGvDemoPart& part, SectionReader& keys) {
  for (int n = 0; n < kGvDemoEntryNumbers && part.faders.size() < kGvDemoMaxFaders; ++n) {
    std::int32_t time = keys.integer(numbered("fader", n, "time"), kGvDemoNone);
    if (time == kGvDemoNone) continue;
    SGvDemoFader fader;
    fader.time = time;
    fader.length = keys.integer(numbered("fader", n, "length"), 1000);
    fader.fadeLength = keys.integer(numbered("fader", n, "fadelength"), 1000);
    fader.color = static_cast<std::uint32_t>(keys.integer(numbered("fader", n, "color"), 0));
    fader.fadeOut = keys.integer(numbered("fader", n, "fadein"), kGvDemoNone) == kGvDemoNone;
    part.faders.push_back(fader);
  }
}

bool readPart(SGvDemoPart& part, SectionReader keys) {
  part.time = keys.integer("time", kGvDemoNone);
  part.timeReset = keys.integer("timereset", 0);
  part.baseTime = part.timeReset != 0 ? 0 : part.time;
  part.music = keys.text("music");
  part.directory = keys.text("directory");
  part.filename = keys.text("filename");
  readCameraRange(part, keys);
  part.reuseObjects = keys.integer("reuseobjects", 0) != 0;
  part.flushObjects = keys.integer("flushobjects", 0) != 0;
  readExtras(part, keys);
  readShaders(part, keys);
  readFaders(part, keys);
  return keys.ok();
}

bool readParts(SGvDemo& demo, const gv::IniDocument& ini) {
  for (int i = 0, sections = ini.sectionCount(); i < sections; ++i) {
    std::string name = ini.sectionName(i);
    if (name.find("part") == std::string::npos) continue;
    if (demo.parts.size() == kGvDemoMaxParts) {
      gvLogError("Fail to load the demo: more than %d parts", kGvDemoMaxParts);
      return false;
    }
    if (name.size() > kGvDemoPartNameMax) {
      gvLogError("Fail to load the demo: the part name %s is longer than %zu characters", name.c_str(),
                 kGvDemoPartNameMax);
      return false;
    }
    SGvDemoPart part;
    part.name = name;
    if (!readPart(part, SectionReader(ini, name))) return false;
    demo.parts.push_back(std::move(part));
  }
  return true;
}

bool readDemo(SGvDemo& demo, const gv::IniDocument& ini) {
  SectionReader setup(ini, "setup");
  demo.musicDirectory = setup.text("musicdirectory");
  demo.paletteDirectory = setup.text("palettedirectory");
  demo.shadersDirectory = setup.text("shadersdirectory");
  if (!setup.ok() || !readParts(demo, ini)) return false;
  if (demo.parts.empty()) {
    gvLogError("No parts!");
    return false;
  }
  return true;
}

}  // namespace

int gvDemoRead(SGvDemo& demo, const std::string& path) {
  demo = SGvDemo();
  if (path.empty()) {
    gvLogError("Fail to load %s", "");
    return -1;
  }
  std::optional<std::vector<std::uint8_t>> bytes = gv::readWholeFile(path);
  if (!bytes) {
    gvLogError("Fail to load %s", path.c_str());
    return -1;
  }
  std::unique_ptr<gv::IniDocument> ini = gv::IniDocument::parse(*bytes);
  if (!ini) {
    gvLogError("Fail to parse ini");
    return -1;
  }
  bool read = readDemo(demo, *ini);
  if (!read) demo = SGvDemo();
  return read ? 0 : -1;
}
