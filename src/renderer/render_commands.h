#pragma once
// Render command lists: the records a scene's command list becomes, how their texture
// references read ("Display", plain names, flip-flop rings such as Frame[] or Hist[1:0-1]),
// and the rings the commands of one renderer share.
//
// A ring Base[a-b] has the b-a+1 members Base[0] .. Base[n-1] (always numbered from 0). A
// reference reads member (current + offset) mod n; advancing adds one to current. Commands
// that write the ring they read advance it between reading and writing, so a command reads
// one member and writes the next.
#include <irrlicht.h>

#include <string>
#include <vector>

#include "effects/runtime/effect.h"
#include "scene/scene_desc.h"

namespace gv {

// The target a command list draws to last: the texture `render` was given, or the frame buffer.
constexpr const char* kDisplayReference = "Display";
// Records of this type make textures (the renderer manager's createTextures), no command.
constexpr const char* kCreateTextureCommand = "Create Texture";

struct SGvCommandConnect {
  std::string Name;     // the connection: "Color0", "s3", "Source", ...
  std::string Texture;  // the texture reference
};

enum EGvCommandParameterKind : irr::s32 {
  EGVCP_FLOAT = 1,
  EGVCP_COLOUR = 2,
  EGVCP_INTEGER = 3,
  EGVCP_TEXT = 4,
  EGVCP_EFFECT = 5,
  EGVCP_NODE = 6,
};

// One named value. The record borrows Effect and Node: a command that keeps the effect grabs it.
struct SGvCommandParameter {
  std::string Name;
  EGvCommandParameterKind Kind = EGVCP_INTEGER;
  irr::f32 Floats[3] = {0, 0, 0};  // float: [0]; colour: red, green, blue in 0..1
  irr::s32 Integer = 0;
  std::string Text;
  IGvEffect* Effect = nullptr;
  irr::scene::ISceneNode* Node = nullptr;
};

struct SGvRenderCommand {
  std::string Name;
  std::string Cmd;  // the command type: "Clear", "Shader", "Create Texture", ...
  std::vector<SGvCommandConnect> Inputs;
  std::vector<SGvCommandConnect> Outputs;
  std::vector<SGvCommandParameter> Parameters;

  // The parameter of that exact name and kind, or null.
  const SGvCommandParameter* find(const char* name, EGvCommandParameterKind kind) const;
  // The integer (or float, or text) parameter's value, or `fallback` when there is none.
  irr::s32 integer(const char* name, irr::s32 fallback) const;
  irr::f32 number(const char* name, irr::f32 fallback) const;
  std::string text(const char* name) const;
};

// What a command renderer is built from: the effect files for materials without an effect of
// their own (solid, then transparent) and the command list.
struct SGvRendererCmdsDesc {
  std::string SolidEffect;
  std::string TransparentEffect;
  std::vector<SGvRenderCommand> Commands;
};

// Where converted parameters find the effects and lights a scene's records name by index.
class IGvRenderParamSource {
 public:
  virtual ~IGvRenderParamSource() = default;
  // Borrowed, or null when there is none.
  virtual IGvEffect* effect(std::int32_t index) = 0;
  virtual irr::scene::ISceneNode* light(std::int32_t index) = 0;
};

// A scene's render command records as the renderer takes them. An effect or light the source
// does not have leaves its parameter out with a WARN in a message box ("Renderer Command :
// missing effect for param '%s'", "Renderer Command : missing light %d for param '%s'");
// parameters without a value are left out silently.
std::vector<SGvRenderCommand> gvConvertRenderCommands(const std::vector<SGvRenderCommandDesc>& commands,
                                                      IGvRenderParamSource& source);

// How one texture reference reads.
struct SGvTextureReference {
  enum EKind { PLAIN, DISPLAY, RING } Kind = PLAIN;
  std::string Name;  // PLAIN: the texture name; RING: the ring's name, Base[a-b]
  std::string Base;  // RING: the text before '['
  irr::s32 Count = 0;   // RING: members
  irr::s32 First = 0;   // RING: a
  irr::s32 Offset = 0;  // RING: k
};

// `asOutput`: "Display" is the frame's target only on an output; as an input it is a name.
SGvTextureReference gvParseTextureReference(const std::string& text, bool asOutput);

// The rings of one renderer, found or made by name and kept for its life.
class CGvFlipFlopRings {
 public:
  struct SEntry {
    std::string Name;
    std::string Base;
    irr::s32 First = 0;
    std::vector<irr::video::ITexture*> Members;
    irr::s32 Current = 0;
    bool DoNotReset = false;
  };

  // The index of the ring of `reference` (made from the driver's textures Base[0] ..
  // Base[n-1]), or -1 when a member does not exist.
  irr::s32 findOrAdd(irr::video::IVideoDriver* driver, const SGvTextureReference& reference);
  // The member `offset` places after the current one (negative offsets wrap).
  irr::video::ITexture* member(irr::s32 ring, irr::s32 offset) const;
  void advance(irr::s32 ring);
  // Every ring back to member 0 except those that carry history across frames.
  void resetForFrame();
  // Marks the ring holding a texture of that name; false when no ring holds it.
  bool markDoNotReset(const std::string& textureName);
  const SEntry& entry(irr::s32 ring) const { return rings_[static_cast<std::size_t>(ring)]; }
  std::size_t size() const { return rings_.size(); }

 private:
  std::vector<SEntry> rings_;
};

}  // namespace gv
