#include "renderer/render_commands.h"

#include <cstdio>

#include "core/log.h"

namespace gv {

namespace {

// More members than any list would make: a larger count is a typing error, and looking up
// millions of names would stall the build.
constexpr long long kMaxRingMembers = 256;

const char* orEmpty(const char* text) { return text ? text : ""; }

// False when the parameter is left out.
bool convertParameter(const SGvRenderParamDesc& from, IGvRenderParamSource& source, SGvCommandParameter& to) {
  to.Name = orEmpty(from.name);
  switch (from.kind) {
    case EGVRP_FLOAT: to.Kind = EGVCP_FLOAT; to.Floats[0] = from.value[0]; return true;
    case EGVRP_FLOAT3:
      to.Kind = EGVCP_COLOUR;
      for (int i = 0; i < 3; ++i) to.Floats[i] = from.value[i];
      return true;
    case EGVRP_INTEGER: to.Kind = EGVCP_INTEGER; to.Integer = from.integer; return true;
    case EGVRP_TEXT: to.Kind = EGVCP_TEXT; to.Text = orEmpty(from.text); return true;
    case EGVRP_EFFECT:
      to.Kind = EGVCP_EFFECT;
      to.Effect = source.effect(from.index);
      if (to.Effect) return true;
      gvLog(GVLOG_WARN | GVLOG_BOX, "Renderer Command : missing effect for param '%s'", to.Name.c_str());
      return false;
    case EGVRP_LIGHT:
      to.Kind = EGVCP_NODE;
      to.Node = source.light(from.index);
      if (to.Node) return true;
      gvLog(GVLOG_WARN | GVLOG_BOX, "Renderer Command : missing light %d for param '%s'", from.index,
            to.Name.c_str());
      return false;
    case EGVRP_NONE: return false;
  }
  return false;
}

SGvRenderCommand convertCommand(const SGvRenderCommandDesc& from, IGvRenderParamSource& source) {
  SGvRenderCommand to;
  to.Name = orEmpty(from.name);
  to.Cmd = orEmpty(from.cmd);
  for (const SGvRenderSlotDesc& slot : from.inputs) to.Inputs.push_back({orEmpty(slot.name), orEmpty(slot.value)});
  for (const SGvRenderSlotDesc& slot : from.outputs) to.Outputs.push_back({orEmpty(slot.name), orEmpty(slot.value)});
  for (const SGvRenderParamDesc& param : from.params) {
    SGvCommandParameter parameter;
    if (convertParameter(param, source, parameter)) to.Parameters.push_back(parameter);
  }
  return to;
}

}  // namespace

std::vector<SGvRenderCommand> gvConvertRenderCommands(const std::vector<SGvRenderCommandDesc>& commands,
                                                      IGvRenderParamSource& source) {
  std::vector<SGvRenderCommand> converted;
  converted.reserve(commands.size());
  for (const SGvRenderCommandDesc& command : commands) converted.push_back(convertCommand(command, source));
  return converted;
}

const SGvCommandParameter* SGvRenderCommand::find(const char* name, EGvCommandParameterKind kind) const {
  for (const SGvCommandParameter& parameter : Parameters)
    if (parameter.Kind == kind && parameter.Name == name) return &parameter;
  return nullptr;
}

irr::s32 SGvRenderCommand::integer(const char* name, irr::s32 fallback) const {
  const SGvCommandParameter* parameter = find(name, EGVCP_INTEGER);
  return parameter ? parameter->Integer : fallback;
}

irr::f32 SGvRenderCommand::number(const char* name, irr::f32 fallback) const {
  const SGvCommandParameter* parameter = find(name, EGVCP_FLOAT);
  return parameter ? parameter->Floats[0] : fallback;
}

std::string SGvRenderCommand::text(const char* name) const {
  const SGvCommandParameter* parameter = find(name, EGVCP_TEXT);
  return parameter ? parameter->Text : std::string();
}

SGvTextureReference gvParseTextureReference(const std::string& text, bool asOutput) {
  SGvTextureReference reference;
  reference.Name = text;
  if (asOutput && text == kDisplayReference) {
    reference.Kind = SGvTextureReference::DISPLAY;
    return reference;
  }
  const std::size_t open = text.find('[');
  const std::size_t close = open == std::string::npos ? open : text.find(']', open + 1);
  if (close == std::string::npos) return reference;
  const std::string inside = text.substr(open + 1, close - open - 1);
  int offset = 0, first = 0, last = 1;
  if (inside.empty()) {
    // Base[]: two members.
  } else if (inside.size() <= 2) {
    return reference;  // Tex[5], Tex[12]: a texture of that very name
  } else if (std::sscanf(inside.c_str(), "%d:%d-%d", &offset, &first, &last) == 3) {
  } else if (std::sscanf(inside.c_str(), "%d-%d", &first, &last) == 2) {
    offset = 0;
  } else {
    return reference;
  }
  const long long count = static_cast<long long>(last) - first + 1;
  if (count < 1 || count > kMaxRingMembers) return reference;
  reference.Kind = SGvTextureReference::RING;
  reference.Base = text.substr(0, open);
  reference.Count = static_cast<irr::s32>(count);
  reference.First = first;
  reference.Offset = offset;
  reference.Name = reference.Base + "[" + std::to_string(first) + "-" + std::to_string(last) + "]";
  return reference;
}

irr::s32 CGvFlipFlopRings::findOrAdd(irr::video::IVideoDriver* driver, const SGvTextureReference& reference) {
  for (std::size_t i = 0; i < rings_.size(); ++i)
    if (rings_[i].Name == reference.Name) return static_cast<irr::s32>(i);
  SEntry ring;
  ring.Name = reference.Name;
  ring.Base = reference.Base;
  ring.First = reference.First;
  for (irr::s32 i = 0; i < reference.Count; ++i) {
    irr::video::ITexture* texture = driver->findTexture((reference.Base + "[" + std::to_string(i) + "]").c_str());
    if (!texture) return -1;
    ring.Members.push_back(texture);
  }
  rings_.push_back(std::move(ring));
  return static_cast<irr::s32>(rings_.size() - 1);
}

irr::video::ITexture* CGvFlipFlopRings::member(irr::s32 ring, irr::s32 offset) const {
  const SEntry& entry = rings_[static_cast<std::size_t>(ring)];
  const long long count = static_cast<long long>(entry.Members.size());
  long long index = (static_cast<long long>(entry.Current) + offset) % count;
  if (index < 0) index += count;
  return entry.Members[static_cast<std::size_t>(index)];
}

void CGvFlipFlopRings::advance(irr::s32 ring) {
  SEntry& entry = rings_[static_cast<std::size_t>(ring)];
  entry.Current = (entry.Current + 1) % static_cast<irr::s32>(entry.Members.size());
}

void CGvFlipFlopRings::resetForFrame() {
  for (SEntry& ring : rings_)
    if (!ring.DoNotReset) ring.Current = 0;
}

bool CGvFlipFlopRings::markDoNotReset(const std::string& textureName) {
  for (SEntry& ring : rings_) {
    for (std::size_t i = 0; i < ring.Members.size(); ++i) {
      if (ring.Base + "[" + std::to_string(i) + "]" == textureName) {
        ring.DoNotReset = true;
        return true;
      }
    }
  }
  return false;
}

}  // namespace gv
