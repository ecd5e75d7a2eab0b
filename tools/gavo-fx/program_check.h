#pragma once
// The programs an effect definition's passes use, compiled as the engine compiles them, so
// that gavo-fx never reports an effect as fine while one of its programs would be dropped.
#include "effects/defs/effect_def.h"

#include <ostream>

namespace gv::fx {

// One line per distinct program (stage, file, entry, target, macros): "compiles" or the
// compiler's message. `macros` are those a surface would pass. False when a pass cannot name
// its programs or a program does not compile.
bool checkEffectPrograms(const IGvEffectDef& def, const CGvMacro* macros, std::ostream& out);

}  // namespace gv::fx
