/*
 * Runs a frame as a list of scripted commands, each drawing into render targets the script names.
 * `init` checks that the shared targets exist and turns each command record into a command object
 * whose `setup` resolves its inputs and outputs into connections: the display, a member of a
 * flip-flop ring, or a named texture. `render` refills one reused execution state per frame
 * (settings, node lists, camera cut, jitter), resets the rings, then runs every command in record
 * order. Commands that read and write one ring advance it, so the ring's position is state that
 * passes from command to command. `render` draws nothing until `init` has succeeded once.
 */
#include "renderer/renderer_cmds.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "engine/colour.h"
#include "engine/material_layers.h"
#include "renderer/post_antialias.h"
#include "renderer/renderer_ctx_adv.h"

namespace gv {

using irr::scene::ISceneNode;
using irr::video::ITexture;

namespace {

// Output names run from Color0 to Color4, so each output array holds kMaxOutputSlot + 1 = 5
// entries.
constexpr u32 kMaxOutputSlot = 4;
// Shader inputs may be named s0 to s19. Only slots below engine::kMaterialLayerCount are bound
// when the frame runs; the rest draw a warning at setup.
constexpr u32 kSamplerSlots = 20;
// Material types 12 to 15 inclusive take the transparent effect in getMaterialEffect; every other
// type takes the solid one.
constexpr irr::s32 kMaterialTypeFirstTransparent = 12;
constexpr irr::s32 kMaterialTypeLastTransparent = 15;
// Defined with an empty definition in each material effect this renderer hands out.
constexpr const char* kOutDepthMacro = "USE_OUTDEPTH";
// A "Glow" command without `When` runs with these unless its parameters say otherwise.
constexpr irr::f32 kDefaultGlowIntensity = 1.0f;
// Also the `Radius` fallback a glow command reads at setup.
constexpr irr::f32 kDefaultGlowRadius = 16.0f;

// The render lists a "Render Objects" command chooses by number.
enum ERenderList { ALL_VISIBLE, SOLID, TRANSPARENT, TRANSPARENT_EFFECT, SHADOW_CASTERS, RENDER_LIST_COUNT };

// The targets the renderer needs from the shared set.
const char* const kRequiredTargets[] = {"DepthRTT",      "NormalRTT",     "LightRTT",         "HalfScreen[0]",
                                        "HalfScreen[1]", "HalfScreen[2]", "QuarterScreen[0]", "QuarterScreen[1]"};

// One preview in the render-target overlay: the target's name and the top-left corner it is drawn
// at.
struct SThumbnail {
  const char* Target;
  irr::s32 X, Y;
};
// Four previews at y 0, each 180 apart, then three down the left edge at y 140, 270 and 400. At
// 160 x 120 each, that leaves 20 pixels between columns and 10 to 20 between rows.
const SThumbnail kThumbnails[] = {{"NormalRTT", 0, 0},     {"DepthRTT", 180, 0},         {"LightRTT", 360, 0},
                                  {"ShadowMap.512.1", 540, 0}, {"HalfScreen[1]", 0, 140}, {"QuarterScreen[0]", 0, 270},
                                  {"QuarterScreen[1]", 0, 400}};
constexpr irr::s32 kThumbnailWidth = 160, kThumbnailHeight = 120;

}  // namespace

// What the commands read of the frame's renderer settings: the advanced context's, or all
// off on a context that has none.
struct SGvCmdFrameSettings {
  // Commands built with DisabledWhenBaking skip themselves while this is set.
  bool Baking = false;  // a cube map is being rendered
  bool GlowOn = false;
  irr::f32 GlowIntensity = 0;
  irr::f32 GlowRadius = 0;
  bool StreakOn = false;
  bool GammaOn = false;
  bool DepthOfFieldOn = false;
  bool ArtistDepthOfField = false;  // the artist's focal ranges instead of the physical lens
  irr::f32 DofRadiusScale = 0;      // the artist's blur scale
  bool SmaaEnabled = false;
  // Copied from the context's anti-aliasing settings, not from its renderer settings.
  irr::s32 AntialiasMode = 0;
  irr::s32 AntialiasLocation = 1;
};

// What every command sees while the frame runs.
struct SGvCmdExecution {
  // Set afresh by CGvRendererCmds::render before any command runs. The struct is reused frame to
  // frame.
  irr::video::IVideoDriver* Driver = nullptr;
  const SGvRendererCmdsServices* Services = nullptr;
  // Null when the renderer was made without a context; then the Clear command's UseBgColor falls
  // back to its own colour.
  IGvRendererCtx* Ctx = nullptr;
  // The light renderers and shadow maps; none on the simple context.
  CGvRendererCtxAdv* Advanced = nullptr;
  SGvCmdFrameSettings Settings;
  // Commands whose output is the display resolve to this. Several stages behave differently when
  // it is null, meaning the frame goes to the screen.
  ITexture* Display = nullptr;  // null: the frame buffer
  // Shared by every command. Advancing a ring here changes what later commands resolve from it in
  // the same frame.
  CGvFlipFlopRings* Rings = nullptr;
  // Only ever set for screen frames; it is handed to the anti-aliasing.
  bool CameraCut = false;
  std::vector<ISceneNode*> Lights;
  // Indexed by ERenderList. SHADOW_CASTERS is derived from ALL_VISIBLE in gatherNodeLists.
  std::vector<ISceneNode*> Lists[RENDER_LIST_COUNT];
};

namespace {

// The advanced context's settings as the commands read them.
SGvCmdFrameSettings cmdSettingsOf(CGvRendererCtxAdv& ctx) {
  // The integer switches of SGvRendererSettings become bools by comparing with zero, so any
  // nonzero value turns a feature on.
  const SGvRendererSettings& from = ctx.getSettings();
  SGvCmdFrameSettings to;
  to.Baking = from.Baking != 0;
  to.GlowOn = from.GlowOn != 0;
  to.GlowIntensity = from.GlowIntensity;
  to.GlowRadius = from.GlowRadius;
  to.StreakOn = from.StreakOn != 0;
  to.GammaOn = from.GammaOn != 0;
  to.DepthOfFieldOn = from.DepthOfFieldOn != 0;
  to.ArtistDepthOfField = from.AdvancedDepthOfField != 0;
  to.DofRadiusScale = from.RadiusScale;
  // Taken from the context's own query rather than a settings field.
  to.SmaaEnabled = ctx.isSmaaEnabled();
  to.AntialiasMode = ctx.getAntiAliasSettings().Mode;
  to.AntialiasLocation = from.AaLocation;
  return to;
}

// What setup needs. Ring members are found or made while commands connect, before any frame runs.
struct SBuild {
  irr::video::IVideoDriver* Driver;
  CGvFlipFlopRings* Rings;
};

// One input or output of a command, as far as it can be resolved before the frame.
struct SConnection {
  // The connection name from the record (such as "Color0", "s2" or "Source"), kept alongside the
  // texture reference text.
  std::string Name;
  std::string Reference;
  // After a successful connect, exactly one of Plain, Ring >= 0 and Display is set. A connection
  // never connected keeps all defaults and resolves to null.
  ITexture* Plain = nullptr;
  irr::s32 Ring = -1;
  // Passed to the ring's member lookup together with the ring index.
  irr::s32 Offset = 0;
  bool Display = false;
};

// True only when both sides are ring connections with the same index. The -1 of plain and display
// connections never matches.
bool sameRing(const SConnection& a, const SConnection& b) { return a.Ring >= 0 && a.Ring == b.Ring; }

}  // namespace

// Base of all commands: `setup` runs once from init with the command's record, `execute` once per
// frame in record order.
class CGvRenderCmd {
 public:
  virtual ~CGvRenderCmd() = default;
  // Always succeeds. Derived setups call it first so that name_ is set before any of their error
  // messages use it.
  virtual bool setup(SBuild&, const SGvRenderCommand& record) {
    name_ = record.Name;
    disabledWhenBaking_ = record.integer("DisabledWhenBaking", 0) != 0;
    return true;
  }
  virtual void execute(SGvCmdExecution& frame) = 0;

 protected:
  // The reference text is parsed with the direction, so the same syntax can mean different things
  // for inputs and outputs. Ring references are made or found now; plain textures are looked up by
  // name in the driver now, so they must exist at init.
  bool connect(SBuild& build, const SGvCommandConnect& record, bool output, SConnection& out) const {
    out.Name = record.Name;
    out.Reference = record.Texture;
    const SGvTextureReference reference = gvParseTextureReference(record.Texture, output);
    const char* direction = output ? "output" : "input";
    switch (reference.Kind) {
      case SGvTextureReference::DISPLAY: out.Display = true; return true;
      case SGvTextureReference::RING:
        out.Ring = build.Rings->findOrAdd(build.Driver, reference);
        out.Offset = reference.Offset;
        if (out.Ring >= 0) return true;
        gvLog(GVLOG_ERROR, "Failed to find flip flop textures '%s' for %s '%s' of command '%s' ",
              record.Texture.c_str(), direction, record.Name.c_str(), name_.c_str());
        return false;
      case SGvTextureReference::PLAIN:
        out.Plain = build.Driver->findTexture(record.Texture.c_str());
        if (out.Plain) return true;
        gvLog(GVLOG_ERROR, "failed find texture '%s' for %s '%s' of command '%s' ", record.Texture.c_str(),
              direction, record.Name.c_str(), name_.c_str());
        return false;
    }
    // Reached only for a reference kind the switch does not list; the connection then fails.
    return false;
  }
  // The first output, required.
  bool connectFirstOutput(SBuild& build, const SGvRenderCommand& record, SConnection& out) const {
    // Only the first output is connected; any further outputs are ignored.
    if (record.Outputs.empty()) return missing("Missing output for command '%s' ");
    return connect(build, record.Outputs[0], true, out);
  }
  bool connectFirstInput(SBuild& build, const SGvRenderCommand& record, SConnection& out) const {
    // Only the first input is connected; any further inputs are ignored.
    if (record.Inputs.empty()) return missing("Missing input for command '%s' ");
    return connect(build, record.Inputs[0], false, out);
  }
  // Inputs chosen by connection name; names not asked for are ignored. `source` is required.
  bool connectNamedInputs(SBuild& build, const SGvRenderCommand& record,
                          std::initializer_list<std::pair<const char*, SConnection*>> wanted) const {
    // Every input is compared with every wanted name. Inputs with other names are skipped, and a
    // wanted name that never appears leaves its connection unset, so it resolves to null.
    if (record.Inputs.empty()) return missing("Missing input for command '%s' ");
    for (const SGvCommandConnect& input : record.Inputs)
      for (const auto& [name, connection] : wanted)
        if (input.Name == name && !connect(build, input, false, *connection)) return false;
    return true;
  }
  // `format` must hold one %s, filled with the command's name. It returns false so callers can
  // write `return missing(...)`.
  bool missing(const char* format) const {
    gvLog(GVLOG_ERROR, format, name_.c_str());
    return false;
  }
  // The display wins over rings, rings over plain textures. A ring resolves to the member at the
  // connection's offset from the ring's current position in this frame.
  static ITexture* resolve(const SGvCmdExecution& frame, const SConnection& connection) {
    if (connection.Display) return frame.Display;
    if (connection.Ring >= 0) return frame.Rings->member(connection.Ring, connection.Offset);
    return connection.Plain;
  }
  // The input of a command that writes the ring it reads: the ring moves on after the input is
  // taken, so the output resolves to the next member.
  static ITexture* resolveWithRingRule(const SGvCmdExecution& frame, const SConnection& input,
                                       const SConnection& output) {
    // The input is resolved before the ring moves, so it is the old member while the output,
    // resolved afterwards by the caller, is the next one.
    ITexture* texture = resolve(frame, input);
    if (sameRing(input, output)) frame.Rings->advance(output.Ring);
    return texture;
  }
  static bool bind(const SGvCmdExecution& frame, ITexture* target) {
    // Binds one target through the services, not the driver, unlike Clear and copyInto.
    return frame.Services->Services->setRenderTargets(&target, 1);
  }
  // A copying command: nothing when both sides are one ring, else the input stretched over the
  // output.
  static void copyThrough(SGvCmdExecution& frame, const SConnection& input, const SConnection& output) {
    // On one ring nothing is copied and the ring is not advanced, so the next command reading the
    // ring still finds the input's member.
    if (sameRing(input, output)) return;
    ITexture* source = resolve(frame, input);
    bind(frame, resolve(frame, output));
    frame.Services->Services->copyTexture(source);
  }
  // The output of a command that reads `input`: when both are one ring, the ring moves on
  // first, so that the output is the member after the input.
  static ITexture* resolveOutput(SGvCmdExecution& frame, const SConnection& input, const SConnection& output) {
    // The caller must resolve the input before this call, or both would resolve to the same
    // member.
    if (sameRing(input, output)) frame.Rings->advance(output.Ring);
    return resolve(frame, output);
  }
  // A light stage on a context without light renderers says so once and draws nothing.
  bool needsAdvancedContext(const SGvCmdExecution& frame, const char* what) {
    // Returning false makes the caller draw nothing and leave its output as it was.
    if (frame.Advanced) return true;
    warnOnce("%s needs the advanced render context", what);
    return false;
  }
  bool skippedWhenBaking(const SGvCmdExecution& frame) const { return disabledWhenBaking_ && frame.Settings.Baking; }
  const std::string& name() const { return name_; }

 private:
  // The prefix's %s takes the command name and the format's %s takes `what`. The flag belongs to
  // this command object, so each command warns at most once while it exists.
  void warnOnce(const char* format, const char* what) {
    if (toldOnce_) return;
    toldOnce_ = true;
    const std::string line = std::string("CGvRendererCmds command '%s': ") + format;
    gvLog(GVLOG_WARN, line.c_str(), name_.c_str(), what);
  }

  std::string name_;
  bool disabledWhenBaking_ = false;
  bool toldOnce_ = false;
};

namespace {

// Binds its first output and clears colour and/or depth as its switches say. It is the only
// command that binds through the driver with clears.
class CGvRenderCmdClear final : public CGvRenderCmd {
 public:
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    clearTarget_ = record.integer("ClearTarget", 0) != 0;
    clearDepth_ = record.integer("ClearZBuffer", 0) != 0;
    useBackground_ = record.integer("UseBgColor", 0) != 0;
    // ClearColor's first three floats become the colour; without the parameter colour_ stays
    // opaque black.
    if (const SGvCommandParameter* colour = record.find("ClearColor", EGVCP_COLOUR))
      colour_ = engine::colourFromFloats(colour->Floats[0], colour->Floats[1], colour->Floats[2]);
    return connectFirstOutput(build, record, output_);
  }
  void execute(SGvCmdExecution& frame) override {
    // The context's background is used only when UseBgColor is set and a context exists; otherwise
    // the command's own colour is.
    const irr::video::SColor colour = useBackground_ && frame.Ctx ? frame.Ctx->getHeader().BackgroundColour : colour_;
    frame.Driver->setRenderTarget(resolve(frame, output_), clearTarget_, clearDepth_, colour);
  }

 private:
  SConnection output_;
  bool clearTarget_ = false, clearDepth_ = false, useBackground_ = false;
  irr::video::SColor colour_ = irr::video::SColor(255, 0, 0, 0);
};

// Outputs named Color0 .. Color4, bound slot by slot.
class CGvColourOutputs {
 public:
  // sscanf matches only the prefix, so "Color3" and "Color3b" both give slot 3, while "Color5",
  // "Color-1" and "Colour0" are rejected. Two outputs with one slot number leave the later
  // connection in that slot.
  bool scanName(const std::string& name, u32& slot) const {
    int value = -1;
    if (std::sscanf(name.c_str(), "Color%d", &value) != 1 || value < 0 ||
        value > static_cast<int>(kMaxOutputSlot))
      return false;
    slot = static_cast<u32>(value);
    return true;
  }
  SConnection Outputs[kMaxOutputSlot + 1];
  bool Used[kMaxOutputSlot + 1] = {};
};

// The views a "Render Objects" command may draw from.
enum EViewChoice { VIEW_CAMERA = 0, VIEW_MIRRORED = 1, VIEW_LIGHT = 2 };

// Draws one of the frame's node lists into up to five colour targets, optionally from a mirrored
// or light view, with material states overridden as its parameters say.
class CGvRenderCmdObjects final : public CGvRenderCmd {
 public:
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    if (!connectColourOutputs(build, record)) return false;
    const SGvCommandParameter* list = record.find("RenderList", EGVCP_INTEGER);
    if (!list) return missing("Missing node list of command '%s' ");
    // An out-of-range RenderList falls back to all visible nodes; for example 7 draws ALL_VISIBLE.
    // A missing RenderList fails setup instead.
    list_ = list->Integer >= 0 && list->Integer < RENDER_LIST_COUNT ? list->Integer : ALL_VISIBLE;
    static const irr::scene::E_SCENE_NODE_RENDER_PASS kPasses[] = {
        irr::scene::ESNRP_SOLID, irr::scene::ESNRP_TRANSPARENT, irr::scene::ESNRP_TRANSPARENT_EFFECT};
    const irr::s32 pass = record.integer("RenderPass", 0);
    // RenderPass 0, 1 and 2 pick solid, transparent and transparent effect; any other value picks
    // solid.
    pass_ = pass >= 0 && pass < 3 ? kPasses[pass] : irr::scene::ESNRP_SOLID;
    technique_ = record.text("Technique");
    // "Default" is cleared, so execute passes null and nodes draw with their own technique.
    if (technique_ == "Default") technique_.clear();
    readOverride(record);
    hideSet_ = static_cast<u32>(record.integer("HideSet", 0));
    showSet_ = static_cast<u32>(record.integer("ShowSet", 0));
    separateAlpha_ = record.integer("SeparateAlpha", 0);
    // Values other than VIEW_MIRRORED and VIEW_LIGHT draw from the camera.
    view_ = record.integer("View", VIEW_CAMERA);
    if (const SGvCommandParameter* node = record.find("ViewNode", EGVCP_NODE)) viewNode_ = node->Node;
    return true;
  }

  void execute(SGvCmdExecution& frame) override {
    if (skippedWhenBaking(frame)) return;
    // Targets are packed in slot order without gaps: outputs Color0 and Color2 bind as targets 0
    // and 1, so the effect sees no unbound slot between them.
    ITexture* targets[kMaxOutputSlot + 1] = {};
    u32 count = 0;
    for (u32 slot = 0; slot <= kMaxOutputSlot; ++slot)
      if (outputs_.Used[slot]) targets[count++] = resolve(frame, outputs_.Outputs[slot]);
    frame.Services->Services->setRenderTargets(targets, count);
    // Both transforms are saved so they can be put back after drawing; later commands then see the
    // camera again.
    const irr::core::matrix4 view = frame.Driver->getTransform(irr::video::ETS_VIEW);
    const irr::core::matrix4 projection = frame.Driver->getTransform(irr::video::ETS_PROJECTION);
    if (view_ == VIEW_MIRRORED) {
      irr::core::matrix4 mirror;
      // A y scale of -1 placed after the view flips the scene vertically in view space.
      mirror.setScale(irr::core::vector3df(1, -1, 1));
      frame.Driver->setTransform(irr::video::ETS_VIEW, view * mirror);
    } else if (view_ == VIEW_LIGHT && viewNode_ && viewNode_->getType() == irr::scene::ESNT_LIGHT) {
      const SGvLightCamera light = gvLightCamera(static_cast<irr::scene::ILightSceneNode*>(viewNode_));
      frame.Driver->setTransform(irr::video::ETS_VIEW, light.View);
      frame.Driver->setTransform(irr::video::ETS_PROJECTION, light.Projection);
    }
    u32 drawn = 0;
    // The override is passed only when readOverride enabled at least one state. The drawn count
    // comes back but is not kept.
    frame.Services->Services->renderNodeList(frame.Lists[list_], pass_,
                                             technique_.empty() ? nullptr : technique_.c_str(),
                                             override_.EnableFlags ? &override_ : nullptr, hideSet_, showSet_,
                                             separateAlpha_, drawn);
    frame.Driver->setTransform(irr::video::ETS_VIEW, view);
    frame.Driver->setTransform(irr::video::ETS_PROJECTION, projection);
  }

 private:
  bool connectColourOutputs(SBuild& build, const SGvRenderCommand& record) {
    if (record.Outputs.empty()) return missing("Missing output for command '%s' ");
    for (const SGvCommandConnect& output : record.Outputs) {
      u32 slot = 0;
      if (!outputs_.scanName(output.Name, slot)) {
        gvLog(GVLOG_ERROR, "Invalid name of output '%s' of command '%s' ", output.Name.c_str(), name().c_str());
        return false;
      }
      if (!connect(build, output, true, outputs_.Outputs[slot])) return false;
      outputs_.Used[slot] = true;
    }
    return true;
  }

  // 0 leaves a state alone; the switches turn on with 1 and off with anything else.
  void readOverride(const SGvRenderCommand& record) {
    static const irr::video::E_COMPARISON_FUNC kDepthTests[] = {
        irr::video::ECFN_NEVER,        irr::video::ECFN_LESSEQUAL, irr::video::ECFN_EQUAL,
        irr::video::ECFN_LESS,         irr::video::ECFN_NOTEQUAL,  irr::video::ECFN_GREATEREQUAL,
        irr::video::ECFN_GREATER};
    const irr::s32 depth = record.integer("ZBuffer", 0);
    if (depth != 0) {
      override_.EnableFlags |= irr::video::EMF_ZBUFFER;
      override_.Material.ZBuffer = depth >= 1 && depth <= 7 ? kDepthTests[depth - 1] : irr::video::ECFN_ALWAYS;
    }
    switchFlag(record.integer("ZWrite", 0), irr::video::EMF_ZWRITE_ENABLE);
    switchFlag(record.integer("BackFaceCulling", 0), irr::video::EMF_BACK_FACE_CULLING);
    switchFlag(record.integer("FrontFaceCulling", 0), irr::video::EMF_FRONT_FACE_CULLING);
    // All 16 low bits of EnablePasses are set, so the override is not limited to some render
    // passes.
    override_.EnablePasses = 0xffff;
  }
  // For example ZWrite 1 forces depth writes on, ZWrite 2 forces them off, and ZWrite 0 leaves
  // each material's own setting.
  void switchFlag(irr::s32 value, irr::video::E_MATERIAL_FLAG flag) {
    if (value == 0) return;
    override_.EnableFlags |= flag;
    override_.Material.setFlag(flag, value == 1);
  }

  CGvColourOutputs outputs_;
  irr::s32 list_ = ALL_VISIBLE;
  irr::scene::E_SCENE_NODE_RENDER_PASS pass_ = irr::scene::ESNRP_SOLID;
  std::string technique_;
  irr::video::SOverrideMaterial override_;
  u32 hideSet_ = 0, showSet_ = 0;
  irr::s32 separateAlpha_ = 0;
  irr::s32 view_ = VIEW_CAMERA;
  ISceneNode* viewNode_ = nullptr;
};

// When a "Shader" command runs.
enum ETiming { TIMING_ALWAYS = 0, TIMING_BETWEEN = 1, TIMING_CROSSING = 2 };

// Draws a full-screen quad with one effect, reading textures bound to sampler slots and writing up
// to five colour outputs, optionally only inside a time window or on the frame a start time is
// crossed.
class CGvRenderCmdShader final : public CGvRenderCmd {
 public:
  ~CGvRenderCmdShader() override {
    // Balances the grab taken in setup.
    if (effect_) effect_->drop();
  }
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    if (const SGvCommandParameter* shader = record.find("Shader", EGVCP_EFFECT)) {
      effect_ = shader->Effect;
      // Grabbed so the effect outlives the record it came from.
      if (effect_) effect_->grab();
    }
    timing_ = record.integer("UseStartEnd", TIMING_ALWAYS);
    start_ = record.number("StartTime", 0);
    end_ = record.number("EndTime", 0);
    for (const SGvCommandConnect& input : record.Inputs) {
      int slot = -1;
      // Inputs must be named s0 to s19: "s3" binds slot 3, while "t3" or "s20" fails setup.
      if (std::sscanf(input.Name.c_str(), "s%d", &slot) != 1 || slot < 0 ||
          slot >= static_cast<int>(kSamplerSlots)) {
        gvLog(GVLOG_ERROR, "Invalid name of input '%s' of command '%s' ", input.Name.c_str(), name().c_str());
        return false;
      }
      // Too high for this build: a warning only. The input is still connected and execute skips
      // it.
      if (static_cast<u32>(slot) >= engine::kMaterialLayerCount)
        gvLog(GVLOG_WARN, "CGvRendererCmds command '%s': sampler slot %d is not available in this build (%u slots)",
              name().c_str(), slot, engine::kMaterialLayerCount);
      SInput bound;
      bound.Slot = static_cast<u32>(slot);
      if (!connect(build, input, false, bound.Connection)) return false;
      inputs_.push_back(bound);
    }
    // Outputs follow the same Color0..Color4 naming and checks as Render Objects.
    if (record.Outputs.empty()) return missing("Missing output for command '%s' ");
    for (const SGvCommandConnect& output : record.Outputs) {
      u32 slot = 0;
      if (!outputs_.scanName(output.Name, slot)) {
        gvLog(GVLOG_ERROR, "Invalid name of output '%s' of command '%s' ", output.Name.c_str(), name().c_str());
        return false;
      }
      if (!connect(build, output, true, outputs_.Outputs[slot])) return false;
      outputs_.Used[slot] = true;
    }
    return true;
  }

  void execute(SGvCmdExecution& frame) override {
    // Without an effect the command never draws.
    if (skippedWhenBaking(frame) || !runsThisFrame(frame) || !effect_) return;
    // Unused slots stay null and the count is the highest bound slot plus one: inputs s0 and s3
    // give a count of 4 with slots 1 and 2 null.
    ITexture* samplers[engine::kMaterialLayerCount] = {};
    u32 samplerCount = 0;
    for (const SInput& input : inputs_) {
      if (input.Slot >= engine::kMaterialLayerCount) continue;
      samplers[input.Slot] = resolve(frame, input.Connection);
      if (input.Slot + 1 > samplerCount) samplerCount = input.Slot + 1;
    }
    ITexture* targets[kMaxOutputSlot + 1] = {};
    u32 targetCount = 0;
    for (u32 slot = 0; slot <= kMaxOutputSlot; ++slot) {
      if (!outputs_.Used[slot]) continue;
      const SConnection& output = outputs_.Outputs[slot];
      // All inputs were resolved above, so advancing here makes an output on an input's ring a
      // different member. The ring moves at most once per such output.
      for (const SInput& input : inputs_)
        if (sameRing(input.Connection, output)) {
          frame.Rings->advance(output.Ring);
          break;
        }
      targets[targetCount++] = resolve(frame, output);
    }
    frame.Services->Services->setRenderTargets(targets, targetCount);
    // Inputs are render targets (bottom row first) read at the quad's coordinates.
    frame.Services->Services->drawQuadTexturesUpright(effect_, 0, 0, samplers, samplerCount);
  }

 private:
  struct SInput {
    u32 Slot = 0;
    SConnection Connection;
  };

  // Times are in seconds, from the scene's millisecond clock. BETWEEN with start 2 and end 5 runs
  // at 4.9 but not at 5.0.
  bool runsThisFrame(const SGvCmdExecution& frame) const {
    if (timing_ != TIMING_BETWEEN && timing_ != TIMING_CROSSING) return true;
    const irr::f32 now = static_cast<irr::f32>(frame.Services->Scene->getTime()) / 1000.f;
    if (timing_ == TIMING_BETWEEN) return start_ <= now && now < end_;
    const IGvLastFrameInfo* last = frame.Services->LastFrame;
    // Without last-frame information, previous equals now, the crossing interval is empty and
    // CROSSING never runs.
    const irr::f32 previous = last ? static_cast<irr::f32>(last->getSceneTime()) / 1000.f : now;
    // On a restarted frame the command runs whenever the start time has been reached.
    if (last && last->getRestart() && start_ <= now) return true;
    // Runs on the frame whose interval from the previous time to now contains start; min and max
    // also catch time running backwards. Previous 1.98 and now 2.01 with start 2 runs; the next
    // frame, starting at 2.01, does not.
    return std::min(previous, now) <= start_ && start_ < std::max(previous, now);
  }

  IGvEffect* effect_ = nullptr;
  irr::s32 timing_ = TIMING_ALWAYS;
  irr::f32 start_ = 0, end_ = 0;
  std::vector<SInput> inputs_;
  CGvColourOutputs outputs_;
};

// The light pre-pass stages: the light buffer (cleared, then every light of the frame added,
// spot lights with their shadow maps) and the volumetric shafts added over the output.
class CGvRenderCmdLightStage final : public CGvRenderCmd {
 public:
  enum EKind { LIGHT_PASS, VOLUMETRIC };
  // The kind is fixed at construction by makeCommand.
  explicit CGvRenderCmdLightStage(EKind kind) : kind_(kind) {}
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    return connectFirstOutput(build, record, output_);
  }
  void execute(SGvCmdExecution& frame) override {
    if (skippedWhenBaking(frame)) return;
    const bool lightPass = kind_ == LIGHT_PASS;
    if (!needsAdvancedContext(frame, lightPass ? "the light pass" : "the volumetric light pass")) return;
    ITexture* target = resolve(frame, output_);
    // The list is handed to the pass so lights can take shadow maps; render clears every entry's
    // User before the commands run.
    std::vector<SGvShadowMapEntry>& shadowMaps = frame.Advanced->getShadowMaps();
    if (lightPass)
      frame.Advanced->getLightPass().render(target, frame.Lights, frame.Lists[SHADOW_CASTERS], shadowMaps);
    else
      frame.Advanced->getVolumetric().render(target, frame.Lights, shadowMaps);
  }

 private:
  EKind kind_;
  SConnection output_;
};

// Stages with one input and one output under an optional `When`: glow, down-sampling, gamma.
class CGvRenderCmdStage final : public CGvRenderCmd {
 public:
  // Which of the three stages this object runs is fixed at construction by makeCommand.
  enum EKind { GLOW, DOWN_SAMPLE, GAMMA };
  explicit CGvRenderCmdStage(EKind kind) : kind_(kind) {}
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    when_ = record.integer("When", 0) != 0;
    // Read for every kind, but only glow uses intensity and radius, and only without `When`.
    intensity_ = record.number("Intensity", kDefaultGlowIntensity);
    radius_ = record.number("Radius", kDefaultGlowRadius);
    return connectFirstInput(build, record, input_) && connectFirstOutput(build, record, output_);
  }
  void execute(SGvCmdExecution& frame) override {
    if (skippedWhenBaking(frame)) return;
    const SGvCmdFrameSettings& settings = frame.Settings;
    // Glow counts as active only when it is switched on with a nonzero intensity.
    const bool glowActive = settings.GlowOn && settings.GlowIntensity != 0;
    switch (kind_) {
      case GLOW: {
        // Under `When` with glow inactive the command does nothing, not even a copy, so the output
        // keeps whatever it held before.
        if ((when_ && !glowActive) || !needsAdvancedContext(frame, "glow")) return;
        ITexture* input = resolveWithRingRule(frame, input_, output_);
        // Under `When` the scene's glow settings and streaks; otherwise the command's own.
        frame.Advanced->getGlow()->render(resolve(frame, output_), input, when_ ? settings.GlowRadius : radius_,
                                          when_ ? settings.GlowIntensity : intensity_, when_ && settings.StreakOn);
        return;
      }
      case DOWN_SAMPLE: {
        if ((when_ && !glowActive) || !needsAdvancedContext(frame, "down-sampling")) return;
        ITexture* input = resolveWithRingRule(frame, input_, output_);
        // The input was resolved before the ring moved, so the output bound here is the member
        // after it.
        bind(frame, resolve(frame, output_));
        frame.Advanced->getDownSample()->draw(frame.Services->Services, input);
        return;
      }
      case GAMMA:
        // Gamma switched off under `When` still passes the image on to the output.
        if (when_ && !settings.GammaOn) {
          copyThrough(frame, input_, output_);
          return;
        }
        drawGamma(frame);
        return;
    }
  }
 private:
  void drawGamma(SGvCmdExecution& frame) {
    if (!needsAdvancedContext(frame, "the gamma stage")) return;
    const CGvPostEffect* gamma = frame.Advanced->getGamma();
    if (!gamma) return;
    // Resolved before resolveOutput can move a shared ring, so input and output stay different
    // members.
    ITexture* input = resolve(frame, input_);
    bind(frame, resolveOutput(frame, input_, output_));
    gamma->draw(frame.Services->Services, input);
  }

  EKind kind_;
  bool when_ = false;
  irr::f32 intensity_ = kDefaultGlowIntensity, radius_ = kDefaultGlowRadius;
  SConnection input_, output_;
};

// Stages whose inputs are named: the post chain, depth of field, anti-aliasing.
class CGvRenderCmdNamedStage final : public CGvRenderCmd {
 public:
  // The stage this object runs is fixed at construction; each kind reads only some of the named
  // inputs.
  enum EKind { POST_PROCESSING, DEPTH_OF_FIELD, ANTIALIAS };
  explicit CGvRenderCmdNamedStage(EKind kind) : kind_(kind) {}
  bool setup(SBuild& build, const SGvRenderCommand& record) override {
    CGvRenderCmd::setup(build, record);
    // 0 runs anti-aliasing everywhere; 1 and 2 run it only where they equal the context's
    // AaLocation.
    when_ = record.integer("When", 0);
    sourceColorSpace_ = record.integer("SourceColorSpace", 0);
    stage_ = record.text("Render");
    if (!connectNamedInputs(build, record,
                            {{"Source", &source_}, {"Work", &work_}, {"Depth", &depth_}, {"History", &history_}}))
      return false;
    return connectFirstOutput(build, record, output_);
  }
  void execute(SGvCmdExecution& frame) override {
    if (skippedWhenBaking(frame)) return;
    const SGvCmdFrameSettings& settings = frame.Settings;
    switch (kind_) {
      case POST_PROCESSING: runPostChain(frame); return;
      case DEPTH_OF_FIELD:
        // Depth of field switched off copies the source to the output, or leaves a shared ring as
        // it is.
        if (!settings.DepthOfFieldOn) {
          copyThrough(frame, source_, output_);
          return;
        }
        drawDepthOfField(frame);
        return;
      case ANTIALIAS: executeAntialias(frame); return;
    }
  }

 private:
  // Source colour spaces: already gamma-encoded, linear, linear while the frame applies gamma.
  enum EColourSpace { SPACE_ENCODED = 0, SPACE_LINEAR = 1, SPACE_LINEAR_WITH_GAMMA = 2 };

  void executeAntialias(SGvCmdExecution& frame) {
    CGvRendererCtxAdv* ctx = frame.Advanced;
    CGvPostAntialias* antialias = ctx ? ctx->getAntialias() : nullptr;
    // A copy: the change below to Blending affects this frame's call only, not the context's
    // settings.
    SGvAntiAliasSettings record = ctx ? ctx->getAntiAliasSettings() : SGvAntiAliasSettings();
    // A frame drawn into a texture (a cube-map face) is no continuation of the screen's frames:
    // it is not blended with their history, nor does it replace it.
    if (frame.Display) record.Blending = 0;
    const irr::s32 location = ctx ? ctx->getSettings().AaLocation : 0;
    // When 2 with AaLocation 1 is not allowed, and any When other than 0, 1 or 2 is never allowed;
    // either way the source is copied through.
    const bool allowed = when_ == 0 || ((when_ == 1 || when_ == 2) && when_ == location);
    if (!antialias || !antialias->runs(record) || !allowed) {
      copyThrough(frame, source_, output_);
      return;
    }
    // Reached only with an anti-alias object, which needs a context, so ctx is not null here.
    // SourceColorSpace 1 is always linear, 2 only while gamma is on.
    const bool linear = sourceColorSpace_ == SPACE_LINEAR ||
                        (sourceColorSpace_ == SPACE_LINEAR_WITH_GAMMA && ctx->getSettings().GammaOn != 0);
    ITexture* source = resolve(frame, source_);
    const bool shared = sameRing(source_, output_);
    ITexture* target = nullptr;
    if (output_.Display) {
      // A display output needs a ring source, since the anti-aliasing result first goes into that
      // ring's next member.
      if (source_.Ring < 0) {
        gvLog(GVLOG_ERROR,
              "CGvRenderCmd_Antialias command '%s' : Failed. Use flipflop texture([]) as input when output is Display",
              name().c_str());
        // On this error the display still receives the unprocessed source.
        copyInto(frame, frame.Display, source);
        return;
      }
      frame.Rings->advance(source_.Ring);
      target = frame.Rings->member(source_.Ring, source_.Offset);
    } else {
      if (shared) frame.Rings->advance(output_.Ring);
      target = resolve(frame, output_);
    }
    // True only when the display really is the screen, not a texture the frame is drawn into.
    const bool toScreen = output_.Display && !frame.Display;
    ITexture* result = antialias->render(record, target, source, resolve(frame, work_), resolve(frame, history_),
                                         toScreen, linear, frame.CameraCut);
    if (output_.Display) {
      // On the screen the anti-aliasing drew the result itself, unless it drew nothing.
      if (!toScreen || result == source) copyInto(frame, frame.Display, result);
    } else if (result == source) {
      // The stage returned its source unchanged. On a shared ring the ring moves on again instead
      // of copying; otherwise the source is copied into the target.
      if (shared)
        frame.Rings->advance(output_.Ring);
      else
        copyInto(frame, target, source);
    }
  }
  // Binds without clearing colour or depth, then draws `texture` over the whole target.
  static void copyInto(SGvCmdExecution& frame, ITexture* target, ITexture* texture) {
    frame.Driver->setRenderTarget(target, false, false);
    frame.Services->Services->copyTexture(texture);
  }

  void drawDepthOfField(SGvCmdExecution& frame) {
    if (!needsAdvancedContext(frame, "the depth-of-field stage")) return;
    CGvPostDof* dof = frame.Advanced->getDof();
    if (!dof) return;
    ITexture* source = resolve(frame, source_);
    ITexture* output = resolveOutput(frame, source_, output_);
    // Depth and Work resolve to null when the record named no such inputs.
    ITexture* depth = resolve(frame, depth_);
    ITexture* work = resolve(frame, work_);
    // Artist mode uses the focal ranges and the radius scale; the physical mode reads no scale.
    if (frame.Settings.ArtistDepthOfField)
      dof->renderArtist(output, source, depth, work, frame.Settings.DofRadiusScale);
    else
      dof->renderPhysical(output, source, depth, work);
  }

  // The chain's stage `Render` from Source; the result ends in the output, or as the ring's
  // current member when Source and the output are one ring.
  void runPostChain(SGvCmdExecution& frame) {
    if (!needsAdvancedContext(frame, "the post-processing chain")) return;
    // Work is optional; without it some layouts below cannot be drawn.
    ITexture* work = resolve(frame, work_);
    ITexture* source = resolve(frame, source_);
    const bool oneRing = sameRing(source_, output_);
    if (oneRing) frame.Rings->advance(output_.Ring);
    ITexture* output = resolve(frame, output_);
    ITexture* target = output;
    // To the display without a work texture, the chain draws into the source ring's next member.
    // With a non-ring source the target stays null after the error.
    if (output_.Display && !work) {
      target = nullptr;
      if (source_.Ring >= 0) {
        frame.Rings->advance(source_.Ring);
        target = resolve(frame, source_);
      } else {
        gvLog(GVLOG_ERROR, "CGvRenderCmd_PostProc command '%s' : Failed. when output is Display, need to use flipflop "
              "texture([]) as source or set a Work", name().c_str());
      }
    }
    // This case is only logged; the chain is still run.
    if (source == output && !work)
      gvLog(GVLOG_ERROR, "CGvRenderCmd_PostProc command '%s' : Failed. when source=target need to use a work texture",
            name().c_str());
    const SGvCmdFrameSettings& settings = frame.Settings;
    const bool glowActive = settings.GlowOn && settings.GlowIntensity != 0;
    // An empty stage name passes null, selecting the unnamed stage. The fifth argument is false
    // exactly when source and output share a ring.
    ITexture* result = frame.Advanced->getChain()->render(target, source, work, stage_.empty() ? nullptr : stage_.c_str(),
                                                         !oneRing, glowActive);
    // The chain already wrote the output, so nothing is left to do.
    if (result == output) return;
    // On a shared ring the ring moves on once more instead of copying.
    if (oneRing) {
      frame.Rings->advance(output_.Ring);
      return;
    }
    // Otherwise the chain's result is copied into the output.
    bind(frame, output);
    frame.Services->Services->copyTexture(result);
  }

  EKind kind_;
  irr::s32 when_ = 0;
  irr::s32 sourceColorSpace_ = SPACE_ENCODED;
  std::string stage_;  // the post chain's stage; empty for the unnamed one
  SConnection source_, work_, depth_, history_, output_;
};

// Matches the record's exact, case-sensitive type text. Unknown types return null, which
// buildCommands reports as unsupported.
std::unique_ptr<CGvRenderCmd> makeCommand(const std::string& type) {
  if (type == "Clear") return std::make_unique<CGvRenderCmdClear>();
  if (type == "Shader") return std::make_unique<CGvRenderCmdShader>();
  if (type == "Render Objects") return std::make_unique<CGvRenderCmdObjects>();
  if (type == "Gamma") return std::make_unique<CGvRenderCmdStage>(CGvRenderCmdStage::GAMMA);
  if (type == "DownSample") return std::make_unique<CGvRenderCmdStage>(CGvRenderCmdStage::DOWN_SAMPLE);
  if (type == "Glow") return std::make_unique<CGvRenderCmdStage>(CGvRenderCmdStage::GLOW);
  if (type == "Depth of Field")
    return std::make_unique<CGvRenderCmdNamedStage>(CGvRenderCmdNamedStage::DEPTH_OF_FIELD);
  if (type == "Antialias") return std::make_unique<CGvRenderCmdNamedStage>(CGvRenderCmdNamedStage::ANTIALIAS);
  if (type == "Post Processing")
    return std::make_unique<CGvRenderCmdNamedStage>(CGvRenderCmdNamedStage::POST_PROCESSING);
  if (type == "Light Pass") return std::make_unique<CGvRenderCmdLightStage>(CGvRenderCmdLightStage::LIGHT_PASS);
  if (type == "Light Volumetric")
    return std::make_unique<CGvRenderCmdLightStage>(CGvRenderCmdLightStage::VOLUMETRIC);
  return nullptr;
}

}  // namespace

// The context is grabbed and dropped in the destructor. The rings and the execution state are made
// once and reused by every frame.
CGvRendererCmds::CGvRendererCmds(const SGvRendererCmdsServices& services, IGvRendererCtx* ctx)
    : services_(services),
      driver_(services.Device->getVideoDriver()),
      ctx_(ctx),
      rings_(std::make_unique<CGvFlipFlopRings>()),
      execution_(std::make_unique<SGvCmdExecution>()) {
  if (ctx_) ctx_->grab();
}

CGvRendererCmds::~CGvRendererCmds() {
  // Commands go first, while the context they may have used is still held.
  commands_.clear();
  if (ctx_) ctx_->drop();
}

bool CGvRendererCmds::init(const SGvRendererCmdsDesc& description) {
  // initCalled_ is set before anything can fail, so a second call returns false even when the
  // first failed.
  if (initCalled_) return false;
  initCalled_ = true;
  // The targets must already be in the driver's texture cache, such as those
  // CGvRenderTargets::create makes; finding them here does not keep them.
  for (const char* name : kRequiredTargets)
    if (!driver_->findTexture(name)) {
      gvLog(GVLOG_ERROR, "CGvRendererCmds failed to find render targets");
      return false;
    }
  solidEffect_ = description.SolidEffect;
  transparentEffect_ = description.TransparentEffect;
  // On failure every command built so far is dropped and initialised_ stays false, so render keeps
  // returning false.
  if (!buildCommands(description)) {
    commands_.clear();
    return false;
  }
  initialised_ = true;
  return true;
}

bool CGvRendererCmds::buildCommands(const SGvRendererCmdsDesc& description) {
  SBuild build{driver_, rings_.get()};
  for (const SGvRenderCommand& record : description.Commands) {
    // Create-texture records make no command; they are read again below.
    if (record.Cmd == kCreateTextureCommand) continue;
    std::unique_ptr<CGvRenderCmd> command = makeCommand(record.Cmd);
    if (!command) {
      gvLog(GVLOG_ERROR, "CGvRendererCmds command '%s' is not supported", record.Cmd.c_str());
      return false;
    }
    if (!command->setup(build, record)) return false;
    // Commands are kept in record order, which is the order they run in each frame.
    commands_.push_back(std::move(command));
  }
  // Runs after every command has connected, so rings named by create-texture records already exist
  // when DoNotReset is applied. Only the value 1 counts.
  for (const SGvRenderCommand& record : description.Commands)
    if (record.Cmd == kCreateTextureCommand && record.integer("DoNotReset", 0) == 1)
      rings_->markDoNotReset(record.text("Name"));
  return true;
}

void CGvRendererCmds::gatherNodeLists(SGvCmdExecution& frame) {
  IGvRenderServices* services = services_.Services;
  frame.Lights = services->getLightList();
  frame.Lists[SOLID] = services->getSolidList();
  frame.Lists[TRANSPARENT] = services->getTransparentList();
  frame.Lists[TRANSPARENT_EFFECT] = services->getTransparentEffectList();
  // ALL_VISIBLE is cleared and refilled before shadow casters, because the casters are chosen from
  // it.
  frame.Lists[ALL_VISIBLE].clear();
  services->getAllVisibleObjects(frame.Lists[ALL_VISIBLE]);
  frame.Lists[SHADOW_CASTERS].clear();
  services->getShadowCasters(frame.Lists[SHADOW_CASTERS], frame.Lists[ALL_VISIBLE]);
}

bool CGvRendererCmds::render(ITexture* target) {
  if (!initialised_) return false;
  SGvCmdExecution& frame = *execution_;
  frame.Driver = driver_;
  frame.Services = &services_;
  frame.Ctx = ctx_;
  // Null for the simple context or no context; light and post stages then warn once and draw
  // nothing.
  frame.Advanced = dynamic_cast<CGvRendererCtxAdv*>(ctx_);
  frame.Settings = frame.Advanced ? cmdSettingsOf(*frame.Advanced) : SGvCmdFrameSettings();
  frame.Display = target;
  frame.Rings = rings_.get();
  // Before the animation and the commands, so they see this frame's values.
  if (frame.Advanced) frame.Advanced->updateFrameValues();
  // The scene manager's own drawAll would animate the scene; this renderer does it instead.
  services_.Device->getSceneManager()->getRootSceneNode()->OnAnimate(services_.Device->getTimer()->getTime());
  services_.Scene->prepareFrame();
  gatherNodeLists(frame);
  const irr::core::matrix4 view = driver_->getTransform(irr::video::ETS_VIEW);
  // Only screen frames with last-frame information check for a camera cut; frames drawn into a
  // texture never count as one.
  frame.CameraCut = !target && services_.LastFrame && services_.LastFrame->isCameraCut(view, 1.0f, 20.0f);
  // Screen frames move by the anti-aliasing jitter; the projection is restored at the end.
  const irr::s32 jitter = frame.Advanced ? frame.Advanced->getAntiAliasSettings().Jitter : 0;
  // Jitter needs a screen frame, an advanced context with an anti-alias object and a nonzero
  // jitter value.
  const bool jitterOn = !target && frame.Advanced && frame.Advanced->getAntialias() && jitter != 0;
  // Lives until render returns, so every command draws with the jittered projection.
  const CGvJitteredFrame jittered(driver_, jitterOn, jitter, driver_->getScreenSize());
  // Before the commands, so their ring positions start from the frame's reset state.
  rings_->resetForFrame();
  // Shadow maps are handed out afresh every frame.
  if (frame.Advanced)
    for (SGvShadowMapEntry& entry : frame.Advanced->getShadowMaps()) entry.User = nullptr;
  // Commands cannot stop the frame; each one that cannot run simply skips its drawing.
  for (const std::unique_ptr<CGvRenderCmd>& command : commands_) command->execute(frame);
  services_.Scene->cleanUpFrame();
  // The commands may leave any target bound; the frame ends on its own target.
  services_.Services->setRenderTargets(&target, target ? 1 : 0);
  // The overlay is drawn only on screen frames and only while the context's ShowRenderTargets is
  // nonzero.
  if (!target && ctx_ && ctx_->getHeader().ShowRenderTargets) showRenderTargets();
  return true;
}

bool CGvRendererCmds::getMaterialEffect(irr::core::stringc& outFileName, SShaderMacro* macros,
                                        irr::u32& inOutCount, irr::s32 materialType) const {
  // Room for at least two macros is required, though one is written; inOutCount then reports 1.
  if (!macros || inOutCount < 2) {
    gvLog(GVLOG_ERROR, "CGvRendererCmds::getMaterialEffect not enough space for macros");
    return false;
  }
  const bool transparent =
      materialType >= kMaterialTypeFirstTransparent && materialType <= kMaterialTypeLastTransparent;
  // The effect names are the ones init stored; an empty name gives an empty file name.
  outFileName = (transparent ? transparentEffect_ : solidEffect_).c_str();
  macros[0].Name = kOutDepthMacro;
  macros[0].Definition = "";
  inOutCount = 1;
  return true;
}

// A null texture draws nothing, so a target missing from the cache leaves its thumbnail space
// empty.
void CGvRendererCmds::drawTexture(ITexture* texture, irr::s32 x, irr::s32 y, irr::s32 width, irr::s32 height) {
  if (!texture) return;
  const irr::core::dimension2du size = texture->getOriginalSize();
  // The whole original-size texture is scaled into the given rectangle.
  driver_->draw2DImage(texture, irr::core::recti(x, y, x + width, y + height),
                       irr::core::recti(0, 0, static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)));
}

// Targets are looked up by name every time the overlay is drawn.
void CGvRendererCmds::showRenderTargets() {
  for (const SThumbnail& thumbnail : kThumbnails)
    drawTexture(driver_->findTexture(thumbnail.Target), thumbnail.X, thumbnail.Y, kThumbnailWidth, kThumbnailHeight);
}

}  // namespace gv
