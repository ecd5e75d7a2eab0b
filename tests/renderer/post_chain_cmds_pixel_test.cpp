// The "Post Processing" command of the command renderer: the chain's stage from its Render
// text, its Source, Work and output (a ring, a plain texture, the display), and the messages
// for the connections it cannot work with. Full-screen passes of the list keep the picture
// the right way up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/log.h"
#include "log_lines.h"
#include "renderer/renderer_ctx_adv.h"
#include "renderer/renderer_manager.h"
#include "support/render_manager_stack.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

using irr::video::SColor;

constexpr irr::u32 kWidth = 32, kHeight = 24;

std::string tintSource(const char* config) {
  return std::string("/*\n[GAVO_BEGIN]\n") + config +
         "[GAVO_END]\n*/\n"
         "sampler2D Source : register(s0);\n"
         "struct VsOut { float4 position : POSITION; float2 uv : TEXCOORD0; };\n"
         "VsOut vs_main(float4 position : POSITION, float2 uv : TEXCOORD0) {\n"
         "  VsOut o; o.position = position; o.uv = uv; return o;\n"
         "}\n"
         "float4 ps_main(float2 uv : TEXCOORD0) : COLOR0 {\n"
         "  float4 c = tex2D(Source, uv); return float4(c.r * 0.5, c.g, c.b, 1);\n"
         "}\n";
}

SGvCommandParameter parameter(const char* name, EGvCommandParameterKind kind, irr::s32 integer, const char* text = "") {
  SGvCommandParameter p;
  p.Name = name;
  p.Kind = kind;
  p.Integer = integer;
  p.Text = text;
  return p;
}

SGvRenderCommand command(const char* cmd, std::vector<SGvCommandConnect> inputs, std::vector<SGvCommandConnect> outputs,
                         std::vector<SGvCommandParameter> parameters) {
  return SGvRenderCommand{std::string("my ") + cmd, cmd, std::move(inputs), std::move(outputs), std::move(parameters)};
}

SGvRenderCommand createTexture(const char* name) {
  return command("Create Texture", {}, {},
                 {parameter("Name", EGVCP_TEXT, 0, name), parameter("ColorFormat", EGVCP_INTEGER, 4),
                  parameter("Size", EGVCP_INTEGER, 1), parameter("SizeWidth", EGVCP_INTEGER, 0),
                  parameter("SizeHeight", EGVCP_INTEGER, 0), parameter("OwnZBuffer", EGVCP_INTEGER, 0)});
}

// Clears the texture to white.
SGvRenderCommand whiten(const char* texture) {
  SGvCommandParameter white = parameter("ClearColor", EGVCP_COLOUR, 0);
  white.Floats[0] = white.Floats[1] = white.Floats[2] = 1;
  return command("Clear", {}, {{"Color0", texture}}, {parameter("ClearTarget", EGVCP_INTEGER, 1), white});
}

struct Fixture : test::RenderManagerStack {
  CGvRendererCtxAdv* ctx = nullptr;
  test::TempDir dir;
  std::vector<IGvEffect*> made;

  bool start(std::string& whyNot) {
    if (!startRenderers(kWidth, kHeight, irr::video::ECF_A8R8G8B8, whyNot)) return false;
    ctx = createAdvancedContext(whyNot);
    return ctx != nullptr;
  }
  ~Fixture() {
    if (ctx) ctx->drop();
    for (IGvEffect* effect : made) effect->drop();
  }
  IGvEffect* tint(const char* config = "") {
    const std::string name = "tint" + std::to_string(made.size()) + ".fx";
    IGvEffect* effect = effects->createEffect(dir.write(name, tintSource(config)).c_str(), -1, nullptr, nullptr);
    EXPECT_NE(effect, nullptr) << effects->getLastError().c_str();
    if (effect) made.push_back(effect);
    return effect;
  }
  int redShown(const std::vector<SGvRenderCommand>& commands) { return shown(commands, kHeight / 2).getRed(); }
  int greenAt(const std::vector<SGvRenderCommand>& commands, irr::u32 y) { return shown(commands, y).getGreen(); }
  // One frame through a renderer of the commands; the colour shown in the middle of row y
  // (a failure of the test when there is no frame).
  SColor shown(const std::vector<SGvRenderCommand>& commands, irr::u32 y) {
    const SColor failed(0);
    IGvRenderer* renderer = renderers->createTextures(commands)
                                ? renderers->createRendererCmds(ctx, {"Lpp.hlsl", "Forward.hlsl", commands})
                                : nullptr;
    if (!renderer) {
      ADD_FAILURE() << "the commands were refused";
      return failed;
    }
    irr::video::IImage* shot = presentFrame(SColor(255, 0, 0, 0), [&] { renderer->render(nullptr); });
    renderer->drop();
    if (!shot) {
      ADD_FAILURE() << "no frame";
      return failed;
    }
    const SColor colour = shot->getPixel(kWidth / 2, y);
    shot->drop();
    return colour;
  }
};

TEST(PostChainCommandPixels, ThePostProcessingCommandRunsItsStageOfTheChain) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  IGvEffect* unnamed = f.tint();
  IGvEffect* prePost = f.tint("// config render : PrePost\n");
  const SGvCommandConnect frameIn{"Source", "Frame[]"}, frameOut{"Color0", "Frame[]"}, display{"Color0", "Display"};
  // A stage no effect names: the ring's current member copied onto the display.
  const SGvRenderCommand showFrame = command("Post Processing", {{"Source", "Frame[]"}, {"Work", "Work"}}, {display},
                                             {parameter("Render", EGVCP_TEXT, 0, "show")});
  struct Case {
    const char* what;
    std::vector<IGvEffect*> list;
    std::vector<SGvRenderCommand> commands;
    int red;
    const char* error;
  } cases[] = {
      {"ring in and out, shown through work",
       {unnamed},
       {whiten("Frame[0]"), command("Post Processing", {frameIn}, {frameOut}, {}), showFrame},
       128, nullptr},
      {"two passes on one ring",
       {unnamed, unnamed},
       {whiten("Frame[0]"), command("Post Processing", {frameIn}, {frameOut}, {}), showFrame},
       64, nullptr},
      {"named stage",
       {unnamed, prePost},
       {whiten("Frame[0]"),
        command("Post Processing", {frameIn}, {frameOut}, {parameter("Render", EGVCP_TEXT, 0, "prepost")}), showFrame},
       128, nullptr},
      {"plain source with work onto the display",
       {unnamed},
       {whiten("Scene"), command("Post Processing", {{"Source", "Scene"}, {"Work", "Work"}}, {display}, {})},
       128, nullptr},
      {"ring source onto the display without work",
       {unnamed},
       {whiten("Frame[0]"), command("Post Processing", {frameIn}, {display}, {})},
       128, nullptr},
      {"plain source onto the display without work",
       {unnamed},
       {whiten("Scene"), command("Post Processing", {{"Source", "Scene"}}, {display}, {})},
       255, "ERROR : CGvRenderCmd_PostProc command 'my Post Processing' : Failed. when output is Display, need to use "
            "flipflop texture([]) as source or set a Work"},
      {"source is the output without work",
       {unnamed},
       {whiten("Scene"), command("Post Processing", {{"Source", "Scene"}}, {{"Color0", "Scene"}}, {}),
        command("Post Processing", {{"Source", "Scene"}, {"Work", "Work"}}, {display},
                {parameter("Render", EGVCP_TEXT, 0, "show")})},
       255, "ERROR : CGvRenderCmd_PostProc command 'my Post Processing' : Failed. when source=target need to use a "
            "work texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<SGvRenderCommand> commands = {createTexture("Frame[0]"), createTexture("Frame[1]"),
                                              createTexture("Scene"), createTexture("Work")};
    commands.insert(commands.end(), c.commands.begin(), c.commands.end());
    f.ctx->setPostChainList(c.list);
    test::LogLines log;
    EXPECT_NEAR(f.redShown(commands), c.red, 2);
    // The chain itself then has no second texture either.
    if (c.error) {
      EXPECT_EQ(log.count(c.error), 1);
      EXPECT_EQ(log.count("ERROR : CGvPostChain: cannot set second flipflop texture"), 1);
    }
    EXPECT_EQ(log.count("ERROR"), c.error ? 2 : 0);
  }
}

// A cube above the centre drawn into a texture and shown through a "Shader" pass (and through
// the chain) stays above the centre, as when it is drawn straight onto the display.
TEST(PostChainCommandPixels, PassesShowTheSceneTheRightWayUp) {
  Fixture f;
  std::string whyNot;
  if (!f.start(whyNot)) GTEST_SKIP() << whyNot;
  irr::scene::ISceneManager* smgr = f.device->getSceneManager();
  smgr->addCameraSceneNode(nullptr, {0, 0, -30}, {0, 0, 0});
  irr::scene::IMeshSceneNode* cube = smgr->addCubeSceneNode(6.f, nullptr, -1, {0, 6, 0});
  cube->setMaterialFlag(irr::video::EMF_LIGHTING, false);
  SGvCommandParameter copy = parameter("Shader", EGVCP_EFFECT, 0);
  copy.Effect = f.tint();
  f.ctx->setPostChainList({f.tint()});
  const auto sceneInto = [](const char* target) {
    return std::vector<SGvRenderCommand>{
        createTexture("Scene"), createTexture("Work"),
        command("Clear", {}, {{"Color0", target}},
                {parameter("ClearTarget", EGVCP_INTEGER, 1), parameter("ClearZBuffer", EGVCP_INTEGER, 1)}),
        command("Render Objects", {}, {{"Color0", target}}, {parameter("RenderList", EGVCP_INTEGER, 0)})};
  };
  struct Case {
    const char* what;
    std::vector<SGvRenderCommand> commands;
  } cases[] = {
      {"straight onto the display", sceneInto("Display")},
      {"through a Shader pass", sceneInto("Scene")},
      {"through the chain", sceneInto("Scene")},
  };
  cases[1].commands.push_back(command("Shader", {{"s0", "Scene"}}, {{"Color0", "Display"}}, {copy}));
  cases[2].commands.push_back(
      command("Post Processing", {{"Source", "Scene"}, {"Work", "Work"}}, {{"Color0", "Display"}}, {}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(f.greenAt(c.commands, kHeight / 2 - 4), 100) << "above the centre";
    EXPECT_LT(f.greenAt(c.commands, kHeight / 2 + 4), 20) << "below it";
  }
}

}  // namespace
}  // namespace gv
