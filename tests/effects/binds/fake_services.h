/*
 * Records each constant the bind families write, in call order, so tests can compare the writes
 * with expected floats. A float write by name keeps the name and exactly `count` floats. A float
 * write by register keeps the first register and four floats per register. The bool and int
 * overloads push a marker entry and return false, so a stray call shows up in `writes`. The driver
 * pointer is only handed back through getVideoDriver.
 */
#pragma once
// Renderer services that record every constant written, for the bind families' tests.
#include <irrlicht.h>

#include <string>
#include <vector>

namespace gv::test {

// One recorded write. Vertex tells the vertex stage from the pixel stage, and Register and
// RegisterCount stay -1 and 0 for writes by name.
struct SConstantWrite {
  bool Vertex = false;
  std::string Name;  // empty when written by register
  std::vector<float> Floats;
  int Register = -1;
  int RegisterCount = 0;
};

class FakeRendererServices final : public irr::video::IMaterialRendererServices {
 public:
  explicit FakeRendererServices(irr::video::IVideoDriver* driver = nullptr) : driver_(driver) {}

  std::vector<SConstantWrite> writes;

  void setBasicRenderStates(const irr::video::SMaterial&, const irr::video::SMaterial&,
                            bool) override {}
  bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return byName(true, name, floats, count);
  }
  bool setVertexShaderConstant(const irr::c8*, const bool*, int) override { return unexpected(); }
  bool setVertexShaderConstant(const irr::c8*, const irr::s32*, int) override {
    return unexpected();
  }
  void setVertexShaderConstant(const irr::f32* data, irr::s32 first, irr::s32 count) override {
    byRegister(true, data, first, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return byName(false, name, floats, count);
  }
  bool setPixelShaderConstant(const irr::c8*, const bool*, int) override { return unexpected(); }
  bool setPixelShaderConstant(const irr::c8*, const irr::s32*, int) override {
    return unexpected();
  }
  void setPixelShaderConstant(const irr::f32* data, irr::s32 first, irr::s32 count) override {
    byRegister(false, data, first, count);
  }
  irr::video::IVideoDriver* getVideoDriver() override { return driver_; }

 private:
  bool byName(bool vertex, const char* name, const float* floats, int count) {
    writes.push_back({vertex, name, std::vector<float>(floats, floats + count), -1, 0});
    return true;
  }
  void byRegister(bool vertex, const float* data, int first, int count) {
    // Copies 4 * count floats, so a write of 2 registers starting at register 6 records 8 floats.
    writes.push_back({vertex, "", std::vector<float>(data, data + 4 * count), first, count});
  }
  // The families write floats only.
  bool unexpected() {
    writes.push_back({false, "<bool or int overload>", {}, -1, 0});
    return false;
  }

  irr::video::IVideoDriver* driver_;
};

}  // namespace gv::test
