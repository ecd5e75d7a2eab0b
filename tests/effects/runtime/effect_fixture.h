#pragma once
// Effects built on the NULL driver over the fake shader additions: definitions made by hand,
// families that record what they are asked and what they write, and the log kept as lines.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/log.h"
#include "effects/runtime/effect.h"
#include "effects/runtime/technique_lookup.h"
#include "effects/runtime/texture_resolver.h"
#include "../shaders/fake_shader_programming.h"
#include "support/temp_dir.h"

namespace gv::test {

inline std::vector<std::string>& logLines() {
  static std::vector<std::string> lines;
  return lines;
}
inline void recordLogLine(const char* text) { logLines().push_back(text); }
inline bool logged(const std::string& text) {
  for (const std::string& line : logLines())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

// What the recording families' functions wrote, in call order: constant name and first float.
struct SWrite {
  std::string Name;
  float Value;
};
inline std::vector<SWrite>& writes() {
  static std::vector<SWrite> list;
  return list;
}

// Accepts the constants of one semantic (or of every semantic when none is given, as the type
// fallback does); its function records the constant's current first float.
class RecordingBind final : public IGvEffectBind {
 public:
  RecordingBind(const char* name, const char* semantic) : name_(name), semantic_(semantic) {}
  bool onSetMaterial(const irr::video::SMaterial&, const SGvMaterialExtension* extension, irr::s32) override {
    ++setMaterialCalls;
    lastExtension = extension;
    return succeed;
  }
  SGvFxBindResult getBind(const SGvFxConstBind& constant, SGvFxBindUserData&) override {
    SGvFxBindResult result;
    if (semantic_ && std::strcmp(constant.Semantic, semantic_) != 0) return result;
    result.Function = [](IGvEffectBind*, irr::video::IMaterialRendererServices*, const SGvFxConstBind& c,
                         const SGvFxBindUserData&) { writes().push_back({c.Name, c.Data[0]}); };
    result.Update = 4;
    result.Status = 0;
    return result;
  }
  const char* getFamilyName() const override { return name_; }

  bool succeed = true;
  int setMaterialCalls = 0;
  const SGvMaterialExtension* lastExtension = nullptr;

 private:
  const char* name_;
  const char* semantic_;
};

inline engine::SShaderConstantDesc constantDesc(const char* name, irr::s32 first, irr::s32 count) {
  engine::SShaderConstantDesc desc;
  desc.Name = name;
  desc.RegisterIndex = first;
  desc.RegisterCount = count;
  return desc;
}
inline engine::SShaderSamplerDesc samplerDesc(const char* name, irr::s32 unit) {
  engine::SShaderSamplerDesc desc;
  desc.Name = name;
  desc.Unit = unit;
  return desc;
}

// Members are public: table cases prepare the fixture from lambdas.
class EffectTest : public testing::Test {
 public:
  void SetUp() override {
    gvLogReset();
    gvLogSetLevel(GVLOG_DEBUG);
    logLines().clear();
    writes().clear();
    previousSink = gvLogSetSink(recordLogLine);
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    services = std::make_unique<CGvGPUProgrammingServices>(device, std::make_unique<FakeShaderProgramming>(log));
    program = dir.write("program.hlsl", "program\n");
    pixelConstants = {constantDesc("Tint", 0, 1), constantDesc("Glow", 1, 1), constantDesc("Flag", 2, 1)};
    pixelSamplers = {samplerDesc("Diffuse", 2)};
    vertexConstants = {constantDesc("World", 0, 4)};
    log.tables = [this](engine::SShaderConstantTable& vertex, engine::SShaderConstantTable& pixel) {
      if (noTables) return false;
      vertex = {};
      vertex.Constants = vertexConstants;
      vertex.Samplers = vertexSamplers;
      pixel = {};
      pixel.Constants = pixelConstants;
      pixel.Samplers = pixelSamplers;
      return true;
    };
    resolver = new CGvEffectTextureResolver(device, nullptr);
    parts.Services = services.get();
    parts.FileSystem = device->getFileSystem();
    parts.Binds = {&transform, &fallback};
    parts.Resolvers = {resolver};
    parts.TechniqueLookup = &lookup;
    parts.Callback = &callback;
  }
  void TearDown() override {
    if (resolver) resolver->drop();
    services.reset();
    if (device) device->drop();
    gvLogSetSink(previousSink);
    gvLogReset();
  }

  // A definition of one technique with one pass of a vertex and a pixel program.
  CGvEffectDef* newDef(const char* name = "effect.fx") {
    auto* def = new CGvEffectDef(dir.file(name).c_str(), false);
    addTechnique(*def, "");
    return def;
  }
  STechnique& addTechnique(CGvEffectDef& def, const char* name) {
    STechnique technique;
    technique.Name = name;
    technique.Passes.push_back(newPass());
    def.Techniques.push_back(technique);
    return def.Techniques.getLast();
  }
  SPass newPass() {
    SPass pass;
    SShader vertex, pixel;
    vertex.Stage = ESS_VERTEX;
    vertex.Entry = "vsMain";
    vertex.Source = program.c_str();
    vertex.Target = EST_VS_3_0;
    pixel.Stage = ESS_PIXEL;
    pixel.Entry = "psMain";
    pixel.Source = program.c_str();
    pixel.Target = EST_PS_3_0;
    pass.Shaders.push_back(vertex);
    pass.Shaders.push_back(pixel);
    return pass;
  }
  // A parameter referenced by the pass's program of `stage` (0: none).
  static SParameter& addParameter(CGvEffectDef& def, const char* name, s32 type, const char* value = "",
                                  const char* semantic = "", s32 stage = ESS_PIXEL) {
    SParameter parameter(name, value);
    parameter.Type = type;
    parameter.Semantic = semantic;
    def.Parameters.push_back(parameter);
    if (stage)
      for (u32 t = 0; t < def.Techniques.size(); ++t)
        for (u32 p = 0; p < def.Techniques[t].Passes.size(); ++p)
          def.Techniques[t].Passes[p].Shaders[stage == ESS_VERTEX ? 0 : 1].Parameters.push_back(SParameter(name, name));
    return def.Parameters.getLast();
  }

  // Builds and drops the definition (the effect keeps it).
  CGvEffect* build(CGvEffectDef* def, const CGvMacro* macros = nullptr) {
    auto* effect = new CGvEffect(parts, def, -1, macros);
    def->drop();
    return effect;
  }

  // A small image file the NULL driver can read.
  std::string writeImage(const char* name) {
    irr::video::IImage* image = device->getVideoDriver()->createImage(irr::video::ECF_A8R8G8B8, {2, 2});
    image->fill(irr::video::SColor(255, 255, 0, 0));
    const std::string path = dir.file(name);
    EXPECT_TRUE(device->getVideoDriver()->writeImageToFile(image, path.c_str()));
    image->drop();
    return path;
  }

  TempDir dir;
  std::string program;
  FakeProgrammingLog log;
  bool noTables = false;
  std::vector<engine::SShaderConstantDesc> pixelConstants, vertexConstants;
  std::vector<engine::SShaderSamplerDesc> pixelSamplers, vertexSamplers;
  irr::IrrlichtDevice* device = nullptr;
  std::unique_ptr<CGvGPUProgrammingServices> services;
  RecordingBind transform{"CGvEffectBindTransform", "World"};
  RecordingBind fallback{"CGvEffectBind", nullptr};
  CGvEffectTextureResolver* resolver = nullptr;
  CGvEffectTechLookup lookup;
  CGvEffectCallback callback;
  SGvEffectBuildParts parts;
  GvLogSink previousSink = nullptr;
};

}  // namespace gv::test
