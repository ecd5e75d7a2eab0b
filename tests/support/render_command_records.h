#pragma once
// Command-list records for command renderer tests, built the way a scene's command list is
// converted: parameters by name and kind, commands named "my <command>".
#include <string>
#include <utility>
#include <vector>

#include "renderer/render_commands.h"

namespace gv::test {

inline SGvCommandParameter integer(const char* name, irr::s32 value) {
  SGvCommandParameter parameter;
  parameter.Name = name;
  parameter.Integer = value;
  return parameter;
}
inline SGvCommandParameter number(const char* name, irr::f32 value) {
  SGvCommandParameter parameter = integer(name, 0);
  parameter.Kind = EGVCP_FLOAT;
  parameter.Floats[0] = value;
  return parameter;
}
inline SGvCommandParameter colour(const char* name, irr::f32 r, irr::f32 g, irr::f32 b) {
  SGvCommandParameter parameter = integer(name, 0);
  parameter.Kind = EGVCP_COLOUR;
  parameter.Floats[0] = r, parameter.Floats[1] = g, parameter.Floats[2] = b;
  return parameter;
}
inline SGvCommandParameter text(const char* name, const char* value) {
  SGvCommandParameter parameter = integer(name, 0);
  parameter.Kind = EGVCP_TEXT;
  parameter.Text = value;
  return parameter;
}
inline SGvCommandParameter node(const char* name, irr::scene::ISceneNode* value) {
  SGvCommandParameter parameter = integer(name, 0);
  parameter.Kind = EGVCP_NODE;
  parameter.Node = value;
  return parameter;
}
inline SGvCommandParameter shader(IGvEffect* effect) {
  SGvCommandParameter parameter = integer("Shader", 0);
  parameter.Kind = EGVCP_EFFECT;
  parameter.Effect = effect;
  return parameter;
}

inline SGvRenderCommand command(const char* cmd, std::vector<SGvCommandConnect> inputs,
                                std::vector<SGvCommandConnect> outputs,
                                std::vector<SGvCommandParameter> parameters = {}) {
  return SGvRenderCommand{std::string("my ") + cmd, cmd, std::move(inputs), std::move(outputs),
                          std::move(parameters)};
}

}  // namespace gv::test
