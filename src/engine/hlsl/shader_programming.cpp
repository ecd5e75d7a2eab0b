/*
 * Turns compiled HLSL code into GLSL program stages and links each vertex/pixel pair into a
 * material renderer for Irrlicht's OpenGL driver. A ShaderMaterial borrows a tiny GLSL "host"
 * renderer of its base material, which applies the fixed render states and textures; the material
 * then makes its own linked program current. Each stage keeps a CPU copy of its constants, fills
 * it through the callback on every draw, and uploads it to a uniform buffer bound at its stage's
 * binding point. OpenGLShaderProgramming owns the map from material ids to materials. The other
 * two implementations only compile, or only refuse, and never make materials.
 */
#include "engine/hlsl/shader_programming.h"
#include "engine/gl_access.h"
#include "engine/video_driver_ext.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <map>

#include "core/log.h"
#include "engine/hlsl/constant_buffer.h"
#include "engine/hlsl/gl_program.h"
#include "engine/material_layers.h"

namespace gv::engine {
namespace {

using irr::s32;
using irr::video::E_MATERIAL_TYPE;
using irr::video::E_VERTEX_TYPE;
using irr::video::IMaterialRenderer;
using irr::video::IMaterialRendererServices;
using irr::video::IShaderConstantSetCallBack;
using irr::video::IVideoDriver;
using irr::video::SMaterial;

// Binding points of the two constant blocks; every draw binds its material's buffers there.
constexpr GLuint kVertexBlockBinding = 0;
// The two stages are linked into one program, so their blocks need different binding points;
// otherwise one stage's buffer would replace the other's.
constexpr GLuint kPixelBlockBinding = 1;

// Uniform buffer entry points beyond OpenGL 1.1, looked up on first use (with a context).
struct SUniformBufferFunctions {
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBINDBUFFERBASEPROC BindBufferBase = nullptr;
  PFNGLGETUNIFORMBLOCKINDEXPROC GetUniformBlockIndex = nullptr;
  PFNGLUNIFORMBLOCKBINDINGPROC UniformBlockBinding = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;

  // True only when all nine entry points were found. usable() checks this before any material
  // exists, so the later calls through gl() run only after a successful check.
  bool complete() const {
    return GenBuffers && DeleteBuffers && BindBuffer && BufferData && BindBufferBase &&
           GetUniformBlockIndex && UniformBlockBinding && GetUniformLocation && Uniform1i;
  }
};

// The lambda runs only on the first call. Every later call returns those same pointers, even if
// the first call came before a context could provide them.
const SUniformBufferFunctions& gl() {
  static const SUniformBufferFunctions functions = [] {
    SUniformBufferFunctions f;
    loadGl(f.GenBuffers, "glGenBuffers");
    loadGl(f.DeleteBuffers, "glDeleteBuffers");
    loadGl(f.BindBuffer, "glBindBuffer");
    loadGl(f.BufferData, "glBufferData");
    loadGl(f.BindBufferBase, "glBindBufferBase");
    loadGl(f.GetUniformBlockIndex, "glGetUniformBlockIndex");
    loadGl(f.UniformBlockBinding, "glUniformBlockBinding");
    loadGl(f.GetUniformLocation, "glGetUniformLocation");
    loadGl(f.Uniform1i, "glUniform1i");
    return f;
  }();
  return functions;
}

// One program of a material: its GLSL text, where its constants and samplers live, the CPU
// copy of its constants and the uniform buffer they are uploaded to.
class ProgramStage {
 public:
  // constants_ is built from the member table_, which is declared before it and so already holds
  // the moved-in table; translated.Table is empty by then.
  explicit ProgramStage(STranslatedShader translated)
      : glsl_(std::move(translated.Glsl)),
        table_(std::move(translated.Table)),
        constants_(table_) {}
  // buffer_ stays 0 until bind() first needs a buffer, so a stage with no constants never
  // generated one and deletes nothing.
  ~ProgramStage() {
    if (buffer_) gl().DeleteBuffers(1, &buffer_);
  }
  // Copies are refused because two copies would delete the same buffer name. Stages are shared
  // through shared_ptr instead.
  ProgramStage(const ProgramStage&) = delete;
  ProgramStage& operator=(const ProgramStage&) = delete;

  const std::string& glsl() const { return glsl_; }
  const SShaderConstantTable& table() const { return table_; }
  ShaderConstantBuffer& constants() { return constants_; }

  // Uploads the constants when they changed and binds the buffer for the next draw. Only the
  // generic uniform buffer binding changes, which Irrlicht does not use.
  void bind(GLuint bindingPoint) {
    // A stage without constants generates no buffer and binds nothing at its binding point.
    if (table_.BufferSize == 0) return;
    if (!buffer_) gl().GenBuffers(1, &buffer_);
    // The whole buffer is re-specified from the CPU copy, and only when that copy reports a
    // change. This leaves buffer_ bound to the generic GL_UNIFORM_BUFFER target.
    if (constants_.takeChanged()) {
      gl().BindBuffer(GL_UNIFORM_BUFFER, buffer_);
      gl().BufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(constants_.bytes().size()),
                      constants_.bytes().data(), GL_DYNAMIC_DRAW);
    }
    // Bound on every draw, changed or not, because another material may have bound its own buffer
    // at the same point since the last draw.
    gl().BindBufferBase(GL_UNIFORM_BUFFER, bindingPoint, buffer_);
  }

  // Points the program's block at `bindingPoint` and its samplers at their units.
  void configure(GLuint program, GLuint bindingPoint) const {
    // An empty BlockName means the stage has no constant block. GL_INVALID_INDEX means the linked
    // program has no active block of that name, and the binding is then skipped.
    if (!table_.BlockName.empty()) {
      const GLuint block = gl().GetUniformBlockIndex(program, table_.BlockName.c_str());
      if (block != GL_INVALID_INDEX) gl().UniformBlockBinding(program, block, bindingPoint);
    }
    for (const SShaderSamplerDesc& sampler : table_.Samplers) {
      // glUniform1i writes into the program in use. OnRender calls configure only after
      // OnSetMaterial has made program_ current. A location of -1 (sampler not active in the
      // linked program) is skipped.
      const GLint location = gl().GetUniformLocation(program, sampler.GlslName.c_str());
      if (location >= 0) gl().Uniform1i(location, sampler.Unit);
    }
  }

 private:
  std::string glsl_;
  SShaderConstantTable table_;
  ShaderConstantBuffer constants_;
  GLuint buffer_ = 0;
};

// The driver's GLSL renderer of a tiny program over one base material. Our materials draw
// through it: it applies the base material's states, the textures and the basic render
// states; the material then puts its own program in place. Made once per base material and
// driver and found again by its name.
IMaterialRenderer* programHost(IVideoDriver* driver, E_MATERIAL_TYPE baseMaterial) {
  // The base material's number is part of the name, so each base material gets its own host, and
  // the linear search over the driver's renderers finds it on later calls.
  const std::string name = "gv program host " + std::to_string(baseMaterial);
  for (irr::u32 i = 0; i < driver->getMaterialRendererCount(); ++i) {
    const char* existing = driver->getMaterialRendererName(i);
    if (existing && name == existing) return driver->getMaterialRenderer(i);
  }
  // The host's GLSL is only a placeholder: the material replaces it with its own program after the
  // host has set its states. The host gets no callback and user data 0.
  const s32 id = driver->getGPUProgrammingServices()->addHighLevelShaderMaterial(
      "void main() { gl_Position = ftransform(); }", "main", irr::video::EVST_VS_1_1,
      "void main() { gl_FragColor = vec4(1.0); }", "main", irr::video::EPST_PS_1_1, nullptr,
      baseMaterial, 0);
  // When the driver refuses, no name is set, so a later call with the same base material tries
  // again.
  if (id < 0) return nullptr;
  driver->setMaterialRendererName(id, name.c_str());
  return driver->getMaterialRenderer(static_cast<irr::u32>(id));
}

// The material type handed out: a stable id drawing with the engine's own linked program
// (which can come from a kept driver binary) over the program host of its base material.
// Replacing the programs links a new program and swaps it in.
class ShaderMaterial final : public IMaterialRenderer, public IMaterialRendererServices {
 public:
  // host must not be null. The host, and the callback when present, are grabbed here and dropped
  // in the destructor.
  ShaderMaterial(IVideoDriver* driver, IMaterialRenderer* host,
                 IShaderConstantSetCallBack* callback, s32 userData)
      : driver_(driver), host_(host), callback_(callback), userData_(userData) {
    host_->grab();
    if (callback_) callback_->grab();
  }
  ~ShaderMaterial() override {
    deleteGlProgram(program_);
    host_->drop();
    if (callback_) callback_->drop();
  }

  // Links the two programs and makes them current; on failure nothing changes.
  bool install(std::shared_ptr<ProgramStage> vertex, std::shared_ptr<ProgramStage> pixel,
               GlProgramLinker& linker) {
    // The pixel text is copied so that whatever matchInterpolators changes to fit the vertex
    // outputs stays out of the stage's kept text. A later install with another vertex stage starts
    // from the original.
    std::string pixelGlsl = pixel->glsl();
    matchInterpolators(vertex->glsl(), pixelGlsl);
    std::string errors;
    const std::uint32_t program = linker.link(vertex->glsl(), pixelGlsl, errors);
    if (!program) {
      gvLog(GVLOG_ERROR, "The translated programs do not link: %s", errors.c_str());
      return false;
    }
    // The old program is deleted only after the new one linked. On failure program_, vertex_ and
    // pixel_ keep their old values.
    deleteGlProgram(program_);
    program_ = program;
    // Shared pointers let an update that keeps a stage reuse the same ProgramStage, with its
    // constant values and buffer.
    vertex_ = std::move(vertex);
    pixel_ = std::move(pixel);
    // Irrlicht skips OnSetMaterial while the material stays the same: bind on the next draw.
    rebind_ = true;
    configurePending_ = true;
    return true;
  }

  const std::shared_ptr<ProgramStage>& vertex() const { return vertex_; }
  const std::shared_ptr<ProgramStage>& pixel() const { return pixel_; }

  // IMaterialRenderer
  void OnSetMaterial(const SMaterial& material, const SMaterial& lastMaterial,
                     bool resetAllRenderstates, IMaterialRendererServices* services) override {
    // Kept so that OnRender can rebind and look up the layers of the material being drawn.
    current_ = material;
    // After an install, rebind_ forces a full reset so the host applies every state, not only the
    // differences from lastMaterial.
    host_->OnSetMaterial(material, lastMaterial, resetAllRenderstates || rebind_, services);
    // Must follow the host's OnSetMaterial, which makes the placeholder program current.
    useGlProgram(program_);
    rebind_ = false;
    if (callback_) callback_->OnSetMaterial(material);
  }
  bool OnRender(IMaterialRendererServices* services, E_VERTEX_TYPE vertexType) override {
    // Replays OnSetMaterial with the kept material as both current and last, forcing a reset. This
    // also makes program_ current before configure below.
    if (rebind_) OnSetMaterial(current_, current_, true, services);
    // Kept for setBasicRenderStates. Until the first draw it is null, and that call does nothing.
    services_ = services;
    // Runs once per install: block bindings and sampler units are part of the linked program's
    // state, which persists across draws.
    if (configurePending_) {
      vertex_->configure(program_, kVertexBlockBinding);
      pixel_->configure(program_, kPixelBlockBinding);
      configurePending_ = false;
    }
    // The callback writes constants back through this object, into the stages' CPU copies. The
    // bind calls below then upload those changes for this same draw.
    if (callback_) callback_->OnSetConstants(this, userData_);
    vertex_->bind(kVertexBlockBinding);
    pixel_->bind(kPixelBlockBinding);
    // Looked up on every draw: the material's layers may change while the material stays.
    bindUpperLayers(lookUpMaterialLayers(current_));
    // Last, after Irrlicht's blend function and equation for the material.
    reapplySeparateAlphaBlend();
    return host_->OnRender(services, vertexType);
  }
  void OnUnsetMaterial() override {
    // Irrlicht's texture units are released before the host unsets its own states.
    releaseIrrlichtUnits();
    host_->OnUnsetMaterial();
  }
  // Transparency and render capability are those of the base material's host.
  bool isTransparent() const override { return host_->isTransparent(); }
  s32 getRenderCapability() const override { return host_->getRenderCapability(); }

  // IMaterialRendererServices
  void setBasicRenderStates(const SMaterial& material, const SMaterial& lastMaterial,
                            bool resetAllRenderstates) override {
    // Forwards to the services of the most recent draw, since the callback reaches this object and
    // not the driver's own services.
    if (services_) services_->setBasicRenderStates(material, lastMaterial, resetAllRenderstates);
  }
  // Named constants go into the vertex stage's CPU copy and reach the GPU at the next bind. The
  // register form below writes by register index instead.
  bool setVertexShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return vertex_->constants().set(name, floats, count);
  }
  bool setVertexShaderConstant(const irr::c8* name, const bool* bools, int count) override {
    return vertex_->constants().set(name, bools, count);
  }
  bool setVertexShaderConstant(const irr::c8* name, const s32* ints, int count) override {
    return vertex_->constants().set(name, ints, count);
  }
  void setVertexShaderConstant(const irr::f32* data, s32 startRegister, s32 count) override {
    vertex_->constants().setRegisters(data, startRegister, count);
  }
  // Same as the vertex setters, for the pixel stage's copy.
  bool setPixelShaderConstant(const irr::c8* name, const irr::f32* floats, int count) override {
    return pixel_->constants().set(name, floats, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const bool* bools, int count) override {
    return pixel_->constants().set(name, bools, count);
  }
  bool setPixelShaderConstant(const irr::c8* name, const s32* ints, int count) override {
    return pixel_->constants().set(name, ints, count);
  }
  void setPixelShaderConstant(const irr::f32* data, s32 startRegister, s32 count) override {
    pixel_->constants().setRegisters(data, startRegister, count);
  }
  IVideoDriver* getVideoDriver() override { return driver_; }

 private:
  IVideoDriver* driver_;
  IMaterialRenderer* host_;
  IShaderConstantSetCallBack* callback_;
  s32 userData_;
  std::uint32_t program_ = 0;
  std::shared_ptr<ProgramStage> vertex_, pixel_;
  SMaterial current_;
  bool rebind_ = false;
  bool configurePending_ = false;
  IMaterialRendererServices* services_ = nullptr;
};

// Null when translation fails, with the translator's errors logged. Callers treat null as failure
// of the whole request.
std::shared_ptr<ProgramStage> translatedStage(const ShaderCode& code, bool isVertex) {
  STranslatedShader translated;
  std::string errors;
  if (!translateToGLSL(code, isVertex, translated, &errors)) {
    gvLog(GVLOG_ERROR, "Could not create %s shader from tokens: %s",
          isVertex ? "vertex" : "pixel", errors.c_str());
    return nullptr;
  }
  return std::make_shared<ProgramStage>(std::move(translated));
}

class OpenGLShaderProgramming final : public IShaderProgramming {
 public:
  explicit OpenGLShaderProgramming(IVideoDriver* driver) : driver_(driver) {}
  // Drops the creation references kept in materials_. The driver releases its own references
  // separately.
  ~OpenGLShaderProgramming() override {
    for (auto& [id, material] : materials_) material->drop();
  }

  bool compileHLSLVertexShader(const char* source, const char* entry,
                               irr::video::E_VERTEX_SHADER_TYPE target, const CGvMacro* macros,
                               IIncludeCallback* includes, ShaderCode& code,
                               std::string* errors, const char* sourceName) override {
    return engine::compileHLSLVertexShader(source, entry, target, macros, includes, code, errors,
                                           sourceName);
  }
  bool compileHLSLPixelShader(const char* source, const char* entry,
                              irr::video::E_PIXEL_SHADER_TYPE target, const CGvMacro* macros,
                              IIncludeCallback* includes, ShaderCode& code, std::string* errors,
                              const char* sourceName) override {
    return engine::compileHLSLPixelShader(source, entry, target, macros, includes, code, errors,
                                          sourceName);
  }

  s32 addHighLevelShaderMaterialFromTokens(const ShaderCode* vertexCode,
                                           const ShaderCode* pixelCode,
                                           const ShaderCode* geometryCode,
                                           irr::scene::E_PRIMITIVE_TYPE,
                                           irr::scene::E_PRIMITIVE_TYPE, irr::u32,
                                           IShaderConstantSetCallBack* callback,
                                           E_MATERIAL_TYPE baseMaterial, s32 userData) override {
    // Checks both stages, that no geometry program is given, and the GL entry points, before any
    // translation work.
    if (!usable(vertexCode, pixelCode, geometryCode)) return -1;
    std::shared_ptr<ProgramStage> vertex = translatedStage(*vertexCode, true);
    std::shared_ptr<ProgramStage> pixel = translatedStage(*pixelCode, false);
    if (!vertex || !pixel) return -1;
    // Found or made once per base material. Further materials over the same base reuse it.
    IMaterialRenderer* host = programHost(driver_, baseMaterial);
    if (!host) {
      gvLog(GVLOG_ERROR, "The driver refuses GLSL programs over base material %d", baseMaterial);
      return -1;
    }
    auto* material = new ShaderMaterial(driver_, host, callback, userData);
    // The renderer is added to the driver only after its programs link, so the driver never holds
    // a material without a program.
    const s32 id =
        material->install(vertex, pixel, linker_) ? driver_->addMaterialRenderer(material) : -1;
    if (id >= 0) {
      materials_[id] = material;  // keeps the creation reference; the driver holds its own
    } else {
      gvLog(GVLOG_ERROR, "Could not link the translated programs into a material");
      // Drops the only reference, which destroys the material and releases its host and callback.
      material->drop();
    }
    return id;
  }

  bool updateHighLevelShaderMaterialFromTokens(s32 materialType, const ShaderCode* vertexCode,
                                               const ShaderCode* pixelCode,
                                               const ShaderCode* geometryCode) override {
    ShaderMaterial* material = find(materialType);
    if (!material) {
      gvLog(GVLOG_ERROR, "Material type %d was not made from compiled programs", materialType);
      return false;
    }
    // A geometry program is refused here too, before anything is translated.
    if (refusesGeometry(geometryCode)) return false;
    // A null code keeps the material's current stage, constants and buffer included. A failed
    // translation gives null, and the call returns false with the material unchanged.
    std::shared_ptr<ProgramStage> vertex =
        vertexCode ? translatedStage(*vertexCode, true) : material->vertex();
    std::shared_ptr<ProgramStage> pixel =
        pixelCode ? translatedStage(*pixelCode, false) : material->pixel();
    if (!vertex || !pixel) return false;
    if (!material->install(vertex, pixel, linker_)) {
      gvLog(GVLOG_ERROR, "Could not link the new programs of material type %d", materialType);
      return false;
    }
    return true;
  }

  void setProgramBinaryDirectory(const std::string& directory, bool read,
                                 bool write) override {
    linker_.setBinaryDirectory(directory, read, write);
  }

  bool getMaterialTypeConstantTables(s32 materialType, SShaderConstantTable& vertexTable,
                                     SShaderConstantTable& pixelTable) override {
    const ShaderMaterial* material = find(materialType);
    if (!material) return false;
    // materials_ holds only installed materials, so both stages are set. The tables are copied
    // out.
    vertexTable = material->vertex()->table();
    pixelTable = material->pixel()->table();
    return true;
  }

 private:
  // The GL entry points are checked last, so their first lookup happens only for a request that is
  // otherwise valid.
  bool usable(const ShaderCode* vertexCode, const ShaderCode* pixelCode,
              const ShaderCode* geometryCode) const {
    if (!vertexCode || !pixelCode) {
      gvLog(GVLOG_ERROR, "A shader material needs both a vertex and a pixel program");
      return false;
    }
    if (refusesGeometry(geometryCode)) return false;
    if (!gl().complete()) {
      gvLog(GVLOG_ERROR, "Shader materials need OpenGL uniform buffers, which are missing");
      return false;
    }
    return true;
  }

  // A null or empty geometry code counts as no geometry program. Only real geometry code is
  // refused, with a log line.
  static bool refusesGeometry(const ShaderCode* geometryCode) {
    if (!geometryCode || geometryCode->empty()) return false;
    gvLog(GVLOG_ERROR, "Geometry programs are not supported by this driver");
    return true;
  }

  // Null for an id not made here, including ids of the driver's own materials.
  ShaderMaterial* find(s32 materialType) const {
    auto it = materials_.find(materialType);
    return it == materials_.end() ? nullptr : it->second;
  }

  IVideoDriver* driver_;
  // Only materials that linked and were added to the driver are entered, keyed by the driver's id.
  std::map<s32, ShaderMaterial*> materials_;
  // One linker for all materials, so the binary directory set below applies to every later link.
  GlProgramLinker linker_;
};

// Drivers other than OpenGL (NULL, software) have no programmable pipeline to give.
class UnavailableShaderProgramming final : public IShaderProgramming {
 public:
  // Every call is refused with a log line, so callers see the same failure values as for a failed
  // compile.
  bool compileHLSLVertexShader(const char*, const char*, irr::video::E_VERTEX_SHADER_TYPE,
                               const CGvMacro*, IIncludeCallback*, ShaderCode&, std::string*,
                               const char*) override {
    return compileUnavailable();
  }
  bool compileHLSLPixelShader(const char*, const char*, irr::video::E_PIXEL_SHADER_TYPE,
                              const CGvMacro*, IIncludeCallback*, ShaderCode&, std::string*,
                              const char*) override {
    return compileUnavailable();
  }
  s32 addHighLevelShaderMaterialFromTokens(const ShaderCode*, const ShaderCode*,
                                           const ShaderCode*, irr::scene::E_PRIMITIVE_TYPE,
                                           irr::scene::E_PRIMITIVE_TYPE, irr::u32,
                                           IShaderConstantSetCallBack*, E_MATERIAL_TYPE,
                                           s32) override {
    materialsUnavailable();
    return -1;
  }
  bool updateHighLevelShaderMaterialFromTokens(s32, const ShaderCode*, const ShaderCode*,
                                               const ShaderCode*) override {
    materialsUnavailable();
    return false;
  }
  // No tables exist here, so this always answers false.
  bool getMaterialTypeConstantTables(s32, SShaderConstantTable&,
                                     SShaderConstantTable&) override {
    gvLog(GVLOG_INFO, "material type contants tables not available (yet) in this driver, sorry");
    return false;
  }

 private:
  static bool compileUnavailable() {
    gvLog(GVLOG_INFO, "Compile vertex shader not available (yet) in this driver, sorry");
    return false;
  }
  static void materialsUnavailable() {
    gvLog(GVLOG_INFO, "compiled tokens shader materials not available (yet) in this driver, sorry");
  }
};

class CompileOnlyShaderProgramming final : public IShaderProgramming {
 public:
  // The counter is not owned. It must outlive this object or be null.
  explicit CompileOnlyShaderProgramming(int* compiles) : compiles_(compiles) {}
  bool compileHLSLVertexShader(const char* source, const char* entry,
                               irr::video::E_VERTEX_SHADER_TYPE target, const CGvMacro* macros,
                               IIncludeCallback* includes, ShaderCode& code,
                               std::string* errors, const char* sourceName) override {
    // Counts every attempt, failed compiles included, before handing on to the same compiler the
    // OpenGL driver uses.
    if (compiles_) ++*compiles_;
    return engine::compileHLSLVertexShader(source, entry, target, macros, includes, code, errors,
                                           sourceName);
  }
  bool compileHLSLPixelShader(const char* source, const char* entry,
                              irr::video::E_PIXEL_SHADER_TYPE target, const CGvMacro* macros,
                              IIncludeCallback* includes, ShaderCode& code, std::string* errors,
                              const char* sourceName) override {
    if (compiles_) ++*compiles_;
    return engine::compileHLSLPixelShader(source, entry, target, macros, includes, code, errors,
                                          sourceName);
  }
  // Material requests fail silently here, unlike the unavailable driver, which logs them.
  s32 addHighLevelShaderMaterialFromTokens(const ShaderCode*, const ShaderCode*,
                                           const ShaderCode*, irr::scene::E_PRIMITIVE_TYPE,
                                           irr::scene::E_PRIMITIVE_TYPE, irr::u32,
                                           IShaderConstantSetCallBack*, E_MATERIAL_TYPE,
                                           s32) override {
    return -1;
  }
  bool updateHighLevelShaderMaterialFromTokens(s32, const ShaderCode*, const ShaderCode*,
                                               const ShaderCode*) override {
    return false;
  }
  bool getMaterialTypeConstantTables(s32, SShaderConstantTable&,
                                     SShaderConstantTable&) override {
    return false;
  }

 private:
  int* compiles_;
};

}  // namespace

// Needs no driver or context, since it only compiles.
std::unique_ptr<IShaderProgramming> createCompileOnlyShaderProgramming(int* compiles) {
  return std::make_unique<CompileOnlyShaderProgramming>(compiles);
}

// A null driver or any non-OpenGL driver gets the implementation that refuses every request.
std::unique_ptr<IShaderProgramming> createShaderProgramming(IVideoDriver* driver) {
  if (driver && driver->getDriverType() == irr::video::EDT_OPENGL)
    return std::make_unique<OpenGLShaderProgramming>(driver);
  return std::make_unique<UnavailableShaderProgramming>();
}

}  // namespace gv::engine
