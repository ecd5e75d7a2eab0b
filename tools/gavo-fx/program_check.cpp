#include "program_check.h"

#include "effects/defs/pass_interpretation.h"
#include "effects/shaders/gpu_programming_services.h"
#include "engine/hlsl/shader_programming.h"

#include <set>
#include <string>
#include <tuple>

namespace gv::fx {
namespace {

// A program file as a pass names it: relative names are looked for beside the effect file.
std::string programPath(irr::io::IFileSystem* files, const IGvEffectDef& def, const stringc& file) {
  if (file.empty() || file[0] == '/' || files->existFile(file)) return file.c_str();
  return std::string(files->getFileDir(def.getFileName()).c_str()) + "/" + file.c_str();
}

class ProgramChecker {
 public:
  ProgramChecker(irr::IrrlichtDevice* device, const CGvMacro* macros, std::ostream& out)
      : files_(device->getFileSystem()),
        services_(device, engine::createCompileOnlyShaderProgramming(nullptr)),
        macros_(macros),
        out_(out) {}

  bool check(const IGvEffectDef& def) {
    SEffectInfo info;
    def.getInfo(info);
    bool ok = true;
    for (u32 t = 0; t < info.TechniqueCount; ++t) {
      const STechnique* technique = def.getTechnique(t);
      STechniqueInfo techniqueInfo;
      def.getTechniqueInfo(technique, techniqueInfo);
      for (u32 p = 0; p < techniqueInfo.PassCount; ++p) ok &= checkPass(def, def.getPass(technique, p));
    }
    return ok;
  }

 private:
  bool checkPass(const IGvEffectDef& def, const SPass* pass) {
    SPassPrograms programs;
    Array<SShaderMacro> macros;
    stringc error;
    if (!readPassPrograms(def, pass, programs, error) || !collectPassMacros(def, pass, macros, error)) {
      out_ << "program check: a pass cannot name its programs: " << error.c_str() << "\n";
      return false;
    }
    for (const CGvMacro* m = macros_; m && m->Name; ++m)
      macros.push_back({m->Name, m->Definition ? m->Definition : ""});
    // A pass without programs draws with the object's own material.
    if (programs.VertexFile.empty() && programs.PixelFile.empty()) return true;
    const CGvMacroList list(macros);
    const bool vertex = checkProgram(programPath(files_, def, programs.VertexFile),
                                     programs.VertexEntry.c_str(), true, programs.VertexTarget, list);
    const bool pixel = checkProgram(programPath(files_, def, programs.PixelFile),
                                    programs.PixelEntry.c_str(), false, programs.PixelTarget, list);
    return vertex && pixel;
  }

  bool checkProgram(const std::string& file, const char* entry, bool isVertex, s32 target,
                    const CGvMacroList& macros) {
    std::string macroText;
    for (u32 i = 0; i < macros.macros().size(); ++i)
      macroText += std::string(" ") + macros.macros()[i].Name.c_str() + "=" +
                   macros.macros()[i].Definition.c_str();
    if (!checked_.insert(std::make_tuple(isVertex, file, std::string(entry), target, macroText))
             .second)
      return true;  // its line is printed already
    const char* const* names = isVertex ? irr::video::VERTEX_SHADER_TYPE_NAMES
                                        : irr::video::PIXEL_SHADER_TYPE_NAMES;
    out_ << "program " << (isVertex ? "vertex " : "pixel ") << entry << " " << names[target]
         << " " << file << macroText << ": ";
    std::string errors;
    s32 id = -1;
    if (services_.getCompiledShader(file.c_str(), entry, isVertex, target, macros.get(), &errors,
                                    id)) {
      out_ << "compiles\n";
      return true;
    }
    out_ << "does not compile\n" << errors << "\n";
    return false;
  }

  irr::io::IFileSystem* files_;
  CGvGPUProgrammingServices services_;
  const CGvMacro* macros_;
  std::ostream& out_;
  std::set<std::tuple<bool, std::string, std::string, s32, std::string>> checked_;
};

}  // namespace

bool checkEffectPrograms(const IGvEffectDef& def, const CGvMacro* macros, std::ostream& out) {
  irr::SIrrlichtCreationParameters parameters;
  parameters.DriverType = irr::video::EDT_NULL;
  parameters.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(parameters);
  if (!device) {
    out << "program check: cannot start the engine's file system\n";
    return false;
  }
  bool ok = ProgramChecker(device, macros, out).check(def);
  device->drop();
  return ok;
}

}  // namespace gv::fx
