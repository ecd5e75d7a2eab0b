#pragma once
// Compile macros as effect definitions, surfaces and the shader compiler exchange them.
#include <irrString.h>

namespace gv {

// A compile macro; Definition is empty when the macro has no value.
struct SShaderMacro {
  irr::core::stringc Name;
  irr::core::stringc Definition;
  bool operator==(const SShaderMacro& other) const {
    return Name == other.Name && Definition == other.Definition;
  }
};
// The compiler's macro list layout: Definition null when the macro has no value; a list
// ends with an entry whose Name is null.
struct CGvMacro {
  const char* Name;
  const char* Definition;
};

}  // namespace gv
