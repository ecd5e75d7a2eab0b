#include "engine/hlsl/hlsl_compiler.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <mutex>

#include "core/log.h"
#include "engine/hlsl/global_defaults.h"
#include "engine/hlsl/glsl_translation.h"
#include "engine/hlsl/hlsl_rewrites.h"

namespace gv::engine {
namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Text without the UTF-8 byte-order mark editors put at the start of a file.
std::string withoutByteOrderMark(std::string text) {
  if (text.compare(0, 3, kByteOrderMark) == 0) text.erase(0, 3);
  return text;
}

bool isMacroName(const char* name) {
  if (!name || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_'))
    return false;
  for (const char* c = name; *c; ++c)
    if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_') return false;
  return true;
}

// The macros as #define lines. The list counts as the command line: a bad entry is named by
// its number (from 1) and text.
bool macroPreamble(const CGvMacro* macros, std::string& preamble, std::string& problem) {
  int number = 0;
  for (const CGvMacro* m = macros; m && m->Name; ++m) {
    ++number;
    const char* definition = m->Definition ? m->Definition : "";
    if (!isMacroName(m->Name)) {
      problem = "command line: macro " + std::to_string(number) + " '" + m->Name +
                "': not a name";
      return false;
    }
    if (std::strpbrk(definition, "\r\n")) {
      problem = "command line: macro " + std::to_string(number) + " '" + m->Name +
                "': the value holds a line break";
      return false;
    }
    preamble += std::string("#define ") + m->Name + ' ' + definition + '\n';
  }
  return true;
}

// Hands the compiler's include requests to the engine's callback. Only the "system" hook is
// answered: the compiler asks it for <> includes and after the "local" hook fails for ""
// includes, so the callback is asked exactly once per directive. Names written with '\\' are
// asked for with '/', and each file loses its byte-order mark.
class IncludeBridge : public glslang::TShader::Includer {
 public:
  explicit IncludeBridge(IIncludeCallback* callback) : callback_(callback) {}
  IncludeResult* includeSystem(const char* written, const char*, size_t) override {
    std::string name = written;
    std::replace(name.begin(), name.end(), '\\', '/');
    const void* data = nullptr;
    irr::u32 size = 0;
    if (!callback_ || !callback_->Open(name.c_str(), &data, &size)) return nullptr;
    std::string text = withoutByteOrderMark(std::string(static_cast<const char*>(data), size));
    callback_->Close(data);
    const std::string& kept = files_.emplace_back(std::move(text));
    return new IncludeResult(name, kept.data(), kept.size(), nullptr);
  }
  void releaseInclude(IncludeResult* result) override { delete result; }

 private:
  IIncludeCallback* callback_;
  std::deque<std::string> files_;  // stable addresses
};

bool fail(std::string* errors, const std::string& message) {
  std::string text = message.empty() ? "Shader compilation failed" : message;
  if (errors) {
    *errors = text;
  } else {
    gvLog(GVLOG_ERROR, "Compile shader compilation failed:");
    gvLog(GVLOG_ERROR, "%s", text.c_str());
  }
  return false;
}

void initialiseCompilerOnce() {
  static std::once_flag once;
  std::call_once(once, [] { glslang::InitializeProcess(); });
}

constexpr unsigned kConstantBlockBinding = 32;

// The shader set up with the source, macros and environment both passes use.
void configure(glslang::TShader& shader, const char* const* strings, const int* lengths,
               const char* const* names, const char* entry, const std::string& preamble) {
  shader.setStringsWithLengthsAndNames(strings, lengths, names, 1);
  shader.setEntryPoint(entry);
  shader.setSourceEntryPoint(entry);
  shader.setPreamble(preamble.c_str());
  const EShLanguage stage = shader.getStage();
  shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientVulkan, 100);
  shader.setEnvClient(glslang::EShClientVulkan, glslang::EShTargetVulkan_1_0);
  shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader.setEnvTargetHlslFunctionality1();
  shader.setHlslIoMapping(true);
  shader.setAutoMapBindings(true);
  shader.setAutoMapLocations(true);
  // The constant block's binding must not take a sampler's: samplers keep their registers.
  shader.setShiftUboBinding(kConstantBlockBinding);
}

// Without Direct3D 9 compatibility sampler2D and tex2D do not translate correctly.
const auto kMessages = static_cast<EShMessages>(EShMsgSpvRules | EShMsgVulkanRules |
                                                EShMsgReadHlsl | EShMsgHlslDX9Compatible);

// Macros expanded and includes inlined; the text keeps "#line" directives for the files.
bool preprocess(EShLanguage stage, const std::string& source, const char* sourceName,
                const char* entry, const std::string& preamble, IIncludeCallback* includes,
                std::string& preprocessed, std::string& errors) {
  const char* strings[] = {source.c_str()};
  const int lengths[] = {static_cast<int>(source.size())};
  const char* names[] = {sourceName};
  glslang::TShader preprocessor(stage);
  configure(preprocessor, strings, lengths, names, entry, preamble);
  IncludeBridge bridge(includes);
  if (preprocessor.preprocess(GetDefaultResources(), 100, ENoProfile, false, false, kMessages,
                              &preprocessed, bridge))
    return true;
  errors = preprocessor.getInfoLog();
  return false;
}

bool compileStage(EShLanguage stage, const char* source, const char* entry,
                  const CGvMacro* macros, IIncludeCallback* includes, ShaderCode& code,
                  std::string* errors, const char* sourceName) {
  initialiseCompilerOnce();
  const char* name = sourceName ? sourceName : "";
  std::string preamble, message;
  if (!macroPreamble(macros, preamble, message)) return fail(errors, message);
  std::string preprocessed;
  if (!preprocess(stage, withoutByteOrderMark(source ? source : ""), name, entry, preamble,
                  includes, preprocessed, message))
    return fail(errors, message);

  std::string text, helpers;
  SRewriteProblem problem;
  if (!prepareForFrontEnd(preprocessed, entry, text, helpers, problem))
    return fail(errors, "ERROR: " +
                            (problem.Offset == std::string::npos
                                 ? std::string(name)
                                 : describeLocation(preprocessed, problem.Offset, name)) +
                            ": " + problem.Message);

  const char* strings[] = {text.c_str()};
  const int lengths[] = {static_cast<int>(text.size())};
  const char* names[] = {name};
  glslang::TShader shader(stage);
  configure(shader, strings, lengths, names, entry, helpers);
  IncludeBridge noIncludes(nullptr);
  if (!shader.parse(GetDefaultResources(), 100, false, kMessages, noIncludes))
    return fail(errors, shader.getInfoLog());

  glslang::TProgram program;
  program.addShader(&shader);
  // Link messages name neither the file nor the entry (such as a missing entry function).
  if (!program.link(kMessages) || !program.mapIO())
    return fail(errors, std::string(name) + ": entry " + entry + ": " + program.getInfoLog() +
                            shader.getInfoLog());

  // HLSL output needs the legalisation passes, which run only with the optimiser enabled.
  glslang::SpvOptions options;
  options.disableOptimizer = false;
  spv::SpvBuildLogger logger;
  ShaderCode words;
  glslang::GlslangToSpv(*program.getIntermediate(stage), words, &logger, &options);
  if (words.empty()) return fail(errors, logger.getAllMessages());

  // The compiled code keeps no initialisers of global constants: read them from the
  // rewritten text and keep them inside the code.
  embedGlobalDefaults(words, scanGlobalDefaults(text));
  // Translated once here, where a failure can still name the file, and kept in the code for
  // the material (and the compiled-shader cache).
  STranslatedShader translated;
  const bool isVertex = stage == EShLangVertex;
  if (!translateToGLSL(words, isVertex, translated, &message))
    return fail(errors, std::string(name) + ": entry " + entry +
                            ": compiled, but the program cannot be made into GLSL: " + message);
  embedTranslation(words, translated, isVertex);
  code = std::move(words);
  return true;
}

}  // namespace

bool compileHLSLVertexShader(const char* source, const char* entry,
                             irr::video::E_VERTEX_SHADER_TYPE target, const CGvMacro* macros,
                             IIncludeCallback* includes, ShaderCode& code, std::string* errors,
                             const char* sourceName) {
  if (target < 0 || target >= irr::video::EVST_COUNT) {
    gvLog(GVLOG_ERROR, "Invalid HLSL vertex shader compilation target");
    return false;
  }
  return compileStage(EShLangVertex, source, entry, macros, includes, code, errors, sourceName);
}

bool compileHLSLPixelShader(const char* source, const char* entry,
                            irr::video::E_PIXEL_SHADER_TYPE target, const CGvMacro* macros,
                            IIncludeCallback* includes, ShaderCode& code, std::string* errors,
                            const char* sourceName) {
  if (target < 0 || target >= irr::video::EPST_COUNT) {
    gvLog(GVLOG_ERROR, "Invalid HLSL pixel shader compilation target");
    return false;
  }
  return compileStage(EShLangFragment, source, entry, macros, includes, code, errors,
                      sourceName);
}

}  // namespace gv::engine
