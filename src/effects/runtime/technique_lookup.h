#pragma once
// Technique numbers shared by every effect of an engine: each technique name gets a small
// number, the same in every effect, so that renderers ask for the technique of a role (the
// depth pass, the shadow pass, the glow pass) by number. "depth" is 0 and "shadow" 1.
#include <IReferenceCounted.h>
#include <irrTypes.h>

#include <string>
#include <utility>
#include <vector>

namespace gv {

class CGvEffectTechLookup : public irr::IReferenceCounted {
 public:
  // The number of a name met before; -1 for none, an empty name or a name never met.
  irr::s32 findTechniqueId(const char* name) const;
  // The number of the name, given the next free number when it is new; -1 for none or empty.
  irr::s32 getTechniqueId(const char* name);

 private:
  std::vector<std::pair<std::string, irr::s32>> numbers_;  // sorted by name
  irr::s32 next_ = 2;
};

}  // namespace gv
