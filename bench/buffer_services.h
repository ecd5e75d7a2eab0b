#pragma once
// The services of a draw as the OpenGL shader materials keep them: the two programs' constant
// buffers, written by name or by register. Benchmarks on the NULL driver draw into these.
#include <irrlicht.h>

#include "engine/hlsl/constant_buffer.h"

#include <string>

namespace gv::bench {

// The six transform semantics a vertex program of the effect benchmarks reads.
inline const char* const kMatrixSemantics[] = {"World",          "View",          "Projection",
                                               "WorldView",      "ViewProjection", "WorldViewProjection"};

// A constant of `registers` float4 registers from `firstRegister`, one register per 16 bytes.
inline engine::SShaderConstantDesc registerConstant(const std::string& name, irr::s32 firstRegister,
                                                    irr::s32 registers) {
  engine::SShaderConstantDesc desc;
  desc.Name = name;
  desc.RegisterIndex = firstRegister;
  desc.RegisterCount = registers;
  desc.Offset = static_cast<irr::u32>(firstRegister) * 16;
  desc.Size = static_cast<irr::u32>(registers) * 16;
  return desc;
}

// The vertex program's table: the six matrices, four registers each.
inline engine::SShaderConstantTable matrixTable() {
  engine::SShaderConstantTable table;
  for (int i = 0; i < 6; ++i) table.Constants.push_back(registerConstant(kMatrixSemantics[i], i * 4, 4));
  table.BufferSize = 6 * 64;
  return table;
}

class BufferServices final : public irr::video::IMaterialRendererServices {
 public:
  BufferServices(irr::video::IVideoDriver* driver, const engine::SShaderConstantTable& vertex,
                 const engine::SShaderConstantTable& pixel)
      : driver_(driver), vertex_(vertex), pixel_(pixel) {}
  void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&, bool) override {}
  bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return vertex_.set(name, floats, count);
  }
  bool setVertexShaderConstant(const irr::c8* name, const bool* bools, int count) override {
    return vertex_.set(name, bools, count);
  }
  bool setVertexShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override {
    return vertex_.set(name, ints, count);
  }
  void setVertexShaderConstant(const irr::f32* data, irr::s32 first, irr::s32 count) override {
    vertex_.setRegisters(data, first, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return pixel_.set(name, floats, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const bool* bools, int count) override {
    return pixel_.set(name, bools, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const irr::s32* ints, int count) override {
    return pixel_.set(name, ints, count);
  }
  void setPixelShaderConstant(const irr::f32* data, irr::s32 first, irr::s32 count) override {
    pixel_.setRegisters(data, first, count);
  }
  irr::video::IVideoDriver* getVideoDriver() override { return driver_; }
  const engine::ShaderConstantBuffer& pixel() const { return pixel_; }

 private:
  irr::video::IVideoDriver* driver_;
  engine::ShaderConstantBuffer vertex_, pixel_;
};

}  // namespace gv::bench
