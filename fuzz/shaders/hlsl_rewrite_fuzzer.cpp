// Preprocessed HLSL as the compiler rewrites it before glslang sees it: any text, also
// unbalanced brackets, stray directives and half constructs. Nothing may crash or read out of
// bounds; the line breaks must stay.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/hlsl/hlsl_rewrites.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string rewritten, helpers;
  gv::engine::SRewriteProblem problem;
  if (gv::engine::prepareForFrontEnd(text, "main", rewritten, helpers, problem)) {
    if (std::count(rewritten.begin(), rewritten.end(), '\n') !=
        std::count(text.begin(), text.end(), '\n'))
      std::abort();
  } else if (problem.Offset != std::string::npos) {
    gv::engine::describeLocation(text, problem.Offset, "fuzz.hlsl");
  }
  return 0;
}
