#include "effects/runtime/technique_lookup.h"

#include <algorithm>
#include <cstring>

namespace gv {
namespace {

constexpr irr::s32 kDepthTechnique = 0;
constexpr irr::s32 kShadowTechnique = 1;

irr::s32 fixedNumber(const char* name) {
  if (std::strcmp(name, "depth") == 0) return kDepthTechnique;
  if (std::strcmp(name, "shadow") == 0) return kShadowTechnique;
  return -1;
}

}  // namespace

irr::s32 CGvEffectTechLookup::findTechniqueId(const char* name) const {
  if (!name || !*name) return -1;
  if (irr::s32 fixed = fixedNumber(name); fixed >= 0) return fixed;
  auto at = std::lower_bound(numbers_.begin(), numbers_.end(), name,
                             [](const auto& entry, const char* key) { return entry.first < key; });
  return at != numbers_.end() && at->first == name ? at->second : -1;
}

irr::s32 CGvEffectTechLookup::getTechniqueId(const char* name) {
  irr::s32 found = findTechniqueId(name);
  if (found >= 0 || !name || !*name) return found;
  auto at = std::lower_bound(numbers_.begin(), numbers_.end(), name,
                             [](const auto& entry, const char* key) { return entry.first < key; });
  numbers_.insert(at, {name, next_});
  return next_++;
}

}  // namespace gv
