// A compiled program file (SPIR-V) from the compiled-shader cache, damaged or forged: the
// check a cache read makes (code with its checksum unchanged and a translation inside is
// taken as it is, anything else must pass the validator), then translation to GLSL for both
// stages, as a material built from it would. Nothing may crash; translation may refuse.
#include <cstdint>
#include <cstring>

#include "engine/hlsl/glsl_translation.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size % 4 != 0) return 0;  // the cache refuses such files before anything parses them
  gv::engine::ShaderCode code(size / 4);
  if (size) std::memcpy(code.data(), data, size);
  const bool valid = gv::engine::isValidSpirvModule(code);
  for (bool isVertex : {true, false}) {
    if (!valid && !gv::engine::hasEmbeddedTranslation(code, isVertex)) continue;
    gv::engine::STranslatedShader shader;
    std::string errors;
    gv::engine::translateToGLSL(code, isVertex, shader, &errors);
  }
  return 0;
}
