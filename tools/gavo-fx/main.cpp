// gavo-fx info FILE [MACRO=VALUE...]: prints the definition an effect file yields, as the
// engine reads it (Gavo effect files "hlsl" / "fx", COLLADA FX "dae" / "xml").
#include "effects/defs/collada_effect_loader.h"
#include "effects/defs/gavo_effect_loader.h"
#include "build_command.h"
#include "effect_report.h"
#include "program_check.h"

#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int usage() {
  std::cerr << "usage: gavo-fx info FILE [MACRO=VALUE...]\n"
               "  prints the techniques, passes, programs, parameters and states that the\n"
               "  engine reads from an effect file (.hlsl, .fx, .dae, .xml), then compiles\n"
               "  every program its passes use; the macros are those a surface would pass\n"
               "  (NAME or NAME=VALUE); exits with 1 when a program would be dropped\n"
               "usage: gavo-fx build FILE [MACRO=VALUE...]\n"
               "  builds the effect as the engine does (needs a display) and prints, per pass,\n"
               "  the material type and who feeds each constant and texture\n";
  return kUsage;
}

// Owns the texts the CGvMacro list points to.
struct SMacroArguments {
  explicit SMacroArguments(const std::vector<std::string>& arguments) {
    for (const std::string& argument : arguments) {
      std::size_t equals = argument.find('=');
      names.push_back(argument.substr(0, equals));
      definitions.push_back(equals == std::string::npos ? "" : argument.substr(equals + 1));
      hasDefinition.push_back(equals != std::string::npos);
    }
    for (std::size_t i = 0; i < names.size(); ++i)
      list.push_back({names[i].c_str(), hasDefinition[i] ? definitions[i].c_str() : nullptr});
    list.push_back({nullptr, nullptr});
  }
  std::vector<std::string> names, definitions;
  std::vector<bool> hasDefinition;
  std::vector<gv::CGvMacro> list;
};

bool hasDeclarationBlock(const char* path) {
  std::ifstream file(path, std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  return text.find("[GAVO_BEGIN]") != std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  const bool build = argc >= 3 && std::strcmp(argv[1], "build") == 0;
  if (argc < 3 || (!build && std::strcmp(argv[1], "info") != 0)) return usage();
  const char* path = argv[2];
  SMacroArguments macros(std::vector<std::string>(argv + 3, argv + argc));
  if (build) return gv::fx::buildEffect(path, macros.list.data());

  gv::CGvEffectDefLoaderGavo gavoLoader;
  gv::CGvEffectDefLoaderCollada colladaLoader;
  gv::IGvEffectDefLoader* const loaders[] = {&gavoLoader, &colladaLoader};
  gv::IGvEffectDefLoader* loader = nullptr;
  for (gv::IGvEffectDefLoader* candidate : loaders)
    if (candidate->isALoadableFileExtension(path)) loader = candidate;
  if (!loader) {
    std::cerr << "gavo-fx: " << path << " is no effect file (.hlsl, .fx, .dae, .xml)\n";
    return kUsage;
  }

  const char* error = nullptr;
  // Our engine runs Irrlicht's OpenGL driver.
  gv::IGvEffectDef* def = loader->createEffectDef(path, macros.list.data(), true, &error);
  int status = 0;
  if (error) {
    std::cerr << "gavo-fx: " << path << ": " << error << "\n";
    status = kFailed;
  } else {
    gv::fx::printEffectDef(*def, std::cout);
    if (loader == &gavoLoader && !hasDeclarationBlock(path))
      std::cout << "no declaration block ([GAVO_BEGIN] ... [GAVO_END]): one default technique "
                   "with the programs vs_main and ps_main\n";
    if (!gv::fx::checkEffectPrograms(*def, macros.list.data(), std::cout)) {
      std::cerr << "gavo-fx: " << path << ": a program of the effect does not compile\n";
      status = kFailed;
    }
  }
  def->drop();
  return status;
}
