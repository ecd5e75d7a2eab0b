#pragma once
// The built-in families over the NULL driver, asked the way the effect builder asks them, and
// drawn through recording services.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <irrlicht.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "effects/binds/effect_bind.h"
#include "effects/defs/effect_def.h"
#include "fake_services.h"

namespace gv::test {

using ::testing::FloatNear;
using ::testing::Pointwise;

// Floats equal to `expected` within `tolerance`.
inline auto floatsNear(std::vector<float> expected, float tolerance = 1e-4f) {
  return Pointwise(FloatNear(tolerance), std::move(expected));
}

inline std::vector<float> floatsOf(const irr::core::matrix4& m) {
  return std::vector<float>(m.pointer(), m.pointer() + 16);
}

// Log lines at ERROR and WARN, captured while a test runs.
inline std::vector<std::string>& loggedLines() {
  static std::vector<std::string> lines;
  return lines;
}

class BindFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    device = createTestDevice();
    ASSERT_NE(device, nullptr);
    driver = device->getVideoDriver();
    scene = device->getSceneManager();
    sources.Device = device;
    createFamilies();
    loggedLines().clear();
    previousSink_ = gvLogSetSink([](const char* text) { loggedLines().push_back(text); });
  }
  void TearDown() override {
    gvLogSetSink(previousSink_);
    dropFamilies();
    dropTestDevice();
  }

  // The NULL driver, which keeps no transforms (it always reports identity).
  virtual irr::IrrlichtDevice* createTestDevice() {
    return irr::createDevice(irr::video::EDT_NULL, irr::core::dimension2du(640, 480));
  }
  virtual void dropTestDevice() { device->drop(); }

  // Recreates the families from `sources`.
  void createFamilies() {
    dropFamilies();
    families = createBuiltInEffectBinds(sources);
  }
  void dropFamilies() {
    for (IGvEffectBind* family : families) family->drop();
    families.clear();
  }

  // The constant as the builder leaves it: taken by the first family that accepts it, or with
  // no Bind when none does.
  SGvFxConstBind bind(s32 stage, s32 type, const char* semantic, s32 firstRegister = -1,
                      s32 registerCount = 0, const f32* data = nullptr) {
    SGvFxConstBind constant;
    constant.Stage = stage;
    constant.Type = type;
    constant.Name = "constant";
    constant.Semantic = semantic;
    constant.Data = data ? data : zeros_;
    constant.Count = gvFxTypeFloatCount(type);
    constant.Register = firstRegister;
    constant.RegisterCount = registerCount;
    for (IGvEffectBind* family : families) {
      const SGvFxBindResult result = family->getBind(constant, constant.UserData);
      if (!result.handled()) continue;
      constant.Bind = family;
      constant.Function = result.Function;
      constant.Reserved = result.Reserved;
      constant.Update = result.Update;
      constant.Status = result.Status;
      break;
    }
    return constant;
  }

  std::string familyOf(const SGvFxConstBind& constant) const {
    return constant.Bind ? constant.Bind->getFamilyName() : "<none>";
  }

  // One draw of the constant: its family sees the material, then the constant is written.
  std::vector<SConstantWrite> draw(const SGvFxConstBind& constant,
                                   const SGvMaterialExtension* extension = nullptr) {
    FakeRendererServices services(driver);
    if (!constant.Bind->onSetMaterial(material, extension, 0)) return {};
    constant.Function(constant.Bind, &services, constant, constant.UserData);
    return services.writes;
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  irr::scene::ISceneManager* scene = nullptr;
  SGvEffectBindSources sources;
  std::vector<IGvEffectBind*> families;
  irr::video::SMaterial material;

 private:
  const f32 zeros_[16] = {};
  GvLogSink previousSink_ = nullptr;
};

// Standard output goes to /dev/null while it lives.
class StandardOutputSilenced {
 public:
  StandardOutputSilenced() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~StandardOutputSilenced() {
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }

 private:
  int saved_;
};

// The software driver keeps the transforms it is given (the NULL driver reports identity); on
// the console device it needs no display. That device writes terminal control codes to
// standard output when it starts and stops, which are silenced.
class TransformKeepingFixture : public BindFixture {
 protected:
  irr::IrrlichtDevice* createTestDevice() override {
    irr::SIrrlichtCreationParameters parameters;
    parameters.DeviceType = irr::EIDT_CONSOLE;
    parameters.DriverType = irr::video::EDT_SOFTWARE;
    parameters.WindowSize = {640, 480};
    parameters.LoggingLevel = irr::ELL_NONE;
    StandardOutputSilenced silenced;
    return irr::createDeviceEx(parameters);
  }
  void dropTestDevice() override {
    StandardOutputSilenced silenced;
    device->drop();
  }
};

}  // namespace gv::test
