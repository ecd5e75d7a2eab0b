// Command lists on Irrlicht's NULL driver: how texture references read, how rings index and
// advance, and which lists the command renderer refuses (and with what message).
#include "renderer/renderer_cmds.h"

#include "log_lines.h"

#include <gtest/gtest.h>

namespace {

using gv::SGvRenderCommand;
using gv::SGvTextureReference;
using gv::test::LogLines;

TEST(TextureReferences, ReadAsDisplayRingsOrPlainNames) {
  struct Case {
    const char* text;
    bool output;
    SGvTextureReference::EKind kind;
    const char* name;
    int count, offset;
  } cases[] = {
      {"Display", true, SGvTextureReference::DISPLAY, "Display", 0, 0},
      {"Display", false, SGvTextureReference::PLAIN, "Display", 0, 0},
      {"Frame[]", false, SGvTextureReference::RING, "Frame[0-1]", 2, 0},
      {"Hist[0-1]", true, SGvTextureReference::RING, "Hist[0-1]", 2, 0},
      {"Hist[1:0-1]", false, SGvTextureReference::RING, "Hist[0-1]", 2, 1},
      {"Blur[-1:2-5]", false, SGvTextureReference::RING, "Blur[2-5]", 4, -1},
      {"Tex[5]", false, SGvTextureReference::PLAIN, "Tex[5]", 0, 0},
      {"Tex[12]", true, SGvTextureReference::PLAIN, "Tex[12]", 0, 0},
      {"Tex[abc]", false, SGvTextureReference::PLAIN, "Tex[abc]", 0, 0},
      {"Tex[5-1]", false, SGvTextureReference::PLAIN, "Tex[5-1]", 0, 0},        // no members
      {"Tex[0-99999]", false, SGvTextureReference::PLAIN, "Tex[0-99999]", 0, 0},  // beyond any list
      {"Open[0-1", false, SGvTextureReference::PLAIN, "Open[0-1", 0, 0},
      {"BackRTT[0]", false, SGvTextureReference::PLAIN, "BackRTT[0]", 0, 0},
  };
  for (const Case& c : cases) {
    const SGvTextureReference reference = gv::gvParseTextureReference(c.text, c.output);
    EXPECT_EQ(reference.Kind, c.kind) << c.text;
    EXPECT_EQ(reference.Name, c.name) << c.text;
    if (c.kind != SGvTextureReference::RING) continue;
    EXPECT_EQ(reference.Count, c.count) << c.text;
    EXPECT_EQ(reference.Offset, c.offset) << c.text;
  }
}

class CommandListTest : public testing::Test {
 protected:
  void SetUp() override {
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    driver = device->getVideoDriver();
    for (const char* name : {"DepthRTT", "NormalRTT", "LightRTT", "HalfScreen[0]", "HalfScreen[1]", "HalfScreen[2]",
                             "QuarterScreen[0]", "QuarterScreen[1]", "Scene", "Frame[0]", "Frame[1]", "Hist[0]",
                             "Hist[1]", "Tex[5]", "Blur[0]", "Blur[1]", "Blur[2]"})
      addTexture(name);
    services.Device = device;
  }
  void TearDown() override {
    if (device) device->drop();
  }
  irr::video::ITexture* addTexture(const char* name) {
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
    irr::video::ITexture* texture = driver->addTexture(name, image);
    image->drop();
    return texture;
  }
  // Builds a renderer from the list; false when it refuses.
  bool build(std::vector<SGvRenderCommand> commands) {
    gv::CGvRendererCmds renderer(services, nullptr);
    gv::SGvRendererCmdsDesc description{"Lpp.hlsl", "Forward.hlsl", std::move(commands)};
    return renderer.init(description);
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  gv::SGvRendererCmdsServices services;
};

SGvRenderCommand command(const char* cmd, std::vector<gv::SGvCommandConnect> inputs,
                         std::vector<gv::SGvCommandConnect> outputs) {
  SGvRenderCommand record;
  record.Name = std::string("my ") + cmd;
  record.Cmd = cmd;
  record.Inputs = std::move(inputs);
  record.Outputs = std::move(outputs);
  return record;
}

gv::SGvCommandParameter integer(const char* name, irr::s32 value) {
  gv::SGvCommandParameter parameter;
  parameter.Name = name;
  parameter.Integer = value;
  return parameter;
}

TEST_F(CommandListTest, RingsIndexFromTheirCurrentMemberAndWrap) {
  gv::CGvFlipFlopRings rings;
  const irr::s32 hist = rings.findOrAdd(driver, gv::gvParseTextureReference("Hist[0-1]", false));
  EXPECT_EQ(rings.findOrAdd(driver, gv::gvParseTextureReference("Hist[1:0-1]", false)), hist)
      << "one ring, two offsets";
  const irr::s32 blur = rings.findOrAdd(driver, gv::gvParseTextureReference("Blur[0-2]", false));
  ASSERT_EQ(rings.size(), 2u);
  EXPECT_EQ(rings.findOrAdd(driver, gv::gvParseTextureReference("Gone[]", false)), -1) << "members missing";

  irr::video::ITexture* b0 = driver->findTexture("Blur[0]");
  irr::video::ITexture* b1 = driver->findTexture("Blur[1]");
  irr::video::ITexture* b2 = driver->findTexture("Blur[2]");
  struct Step {
    int advances;
    irr::s32 offset;
    irr::video::ITexture* expected;
  } steps[] = {{0, 0, b0}, {0, 1, b1}, {0, -1, b2}, {0, -4, b2}, {1, 0, b1}, {1, 0, b2}, {1, 0, b0}, {0, 5, b2}};
  for (const Step& step : steps) {
    for (int i = 0; i < step.advances; ++i) rings.advance(blur);
    EXPECT_EQ(rings.member(blur, step.offset), step.expected) << "offset " << step.offset;
  }

  rings.advance(hist);
  rings.advance(blur);
  EXPECT_TRUE(rings.markDoNotReset("Hist[1]"));
  EXPECT_FALSE(rings.markDoNotReset("Hist[2]"));
  rings.resetForFrame();
  EXPECT_EQ(rings.entry(hist).Current, 1) << "history is carried across frames";
  EXPECT_EQ(rings.entry(blur).Current, 0);
}

TEST_F(CommandListTest, BuildsEveryCommandTypeItKnows) {
  LogLines log;
  std::vector<SGvRenderCommand> list = {
      command("Create Texture", {}, {}),
      command("Clear", {}, {{"Color0", "Scene"}}),
      command("Render Objects", {}, {{"Color0", "Scene"}, {"Color1", "Tex[5]"}}),
      command("Shader", {{"s0", "Scene"}, {"s19", "Frame[]"}}, {{"Color0", "Frame[]"}}),
      command("Light Pass", {}, {{"Out", "LightRTT"}}),
      command("Light Volumetric", {}, {{"Out", "LightRTT"}}),
      command("Glow", {{"In", "Frame[]"}}, {{"Out", "Frame[]"}}),
      command("DownSample", {{"In", "Frame[]"}}, {{"Out", "HalfScreen[0]"}}),
      command("Gamma", {{"In", "Frame[]"}}, {{"Out", "Display"}}),
      command("Depth of Field", {{"Source", "Frame[]"}, {"Depth", "DepthRTT"}, {"Unknown", "Nothing"}},
              {{"Out", "Frame[]"}}),
      command("Antialias", {{"Source", "Frame[]"}, {"Work", "Scene"}, {"History", "Hist[1:0-1]"}},
              {{"Out", "Display"}}),
      command("Post Processing", {{"Source", "Frame[]"}}, {{"Out", "Display"}}),
  };
  list[2].Parameters.push_back(integer("RenderList", 1));
  EXPECT_TRUE(build(list));
  EXPECT_EQ(log.count("ERROR"), 0);
  EXPECT_EQ(log.count("sampler slot 19 is not available in this build"), 1);
}

// Each list is refused as a whole with the message that names its fault.
TEST_F(CommandListTest, RefusesListsItCannotRun) {
  struct Case {
    const char* what;
    SGvRenderCommand record;
    const char* message;
  } cases[] = {
      {"unknown type", command("Blur", {}, {{"Color0", "Scene"}}), "CGvRendererCmds command 'Blur' is not supported"},
      {"inputs, no output", command("Gamma", {{"In", "Scene"}}, {}), "Missing output for command 'my Gamma' "},
      {"shader without output", command("Shader", {{"s0", "Scene"}}, {}), "Missing output for command 'my Shader' "},
      {"no input", command("DownSample", {}, {{"Out", "Scene"}}), "Missing input for command 'my DownSample' "},
      {"named inputs, none", command("Antialias", {}, {{"Out", "Scene"}}),
       "Missing input for command 'my Antialias' "},
      {"no render list", command("Render Objects", {}, {{"Color0", "Scene"}}),
       "Missing node list of command 'my Render Objects' "},
      {"output slot 5", command("Shader", {}, {{"Color5", "Scene"}}),
       "Invalid name of output 'Color5' of command 'my Shader' "},
      {"negative output slot", command("Render Objects", {}, {{"Color-1", "Scene"}}),
       "Invalid name of output 'Color-1' of command 'my Render Objects' "},
      {"sampler 20", command("Shader", {{"s20", "Scene"}}, {{"Color0", "Scene"}}),
       "Invalid name of input 's20' of command 'my Shader' "},
      {"missing texture", command("Clear", {}, {{"Color0", "Nowhere"}}),
       "failed find texture 'Nowhere' for output 'Color0' of command 'my Clear' "},
      {"one-character index is a name", command("Clear", {}, {{"Color0", "Tex[6]"}}),
       "failed find texture 'Tex[6]' for output 'Color0' of command 'my Clear' "},
      {"ring without members", command("Gamma", {{"In", "Work[]"}}, {{"Out", "Scene"}}),
       "Failed to find flip flop textures 'Work[]' for input 'In' of command 'my Gamma' "},
      {"ring too long", command("Gamma", {{"In", "Scene"}}, {{"Out", "Frame[0-2]"}}),
       "Failed to find flip flop textures 'Frame[0-2]' for output 'Out' of command 'my Gamma' "},
      {"display as input", command("Gamma", {{"In", "Display"}}, {{"Out", "Scene"}}),
       "failed find texture 'Display' for input 'In' of command 'my Gamma' "},
  };
  for (const Case& c : cases) {
    LogLines log;
    std::vector<SGvRenderCommand> list = {command("Clear", {}, {{"Color0", "Scene"}}), c.record};
    EXPECT_FALSE(build(list)) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
  }
  LogLines log;
  EXPECT_TRUE(build({command("Clear", {}, {{"Color0", "Tex[5]"}})})) << "Tex[5] is the texture of that name";
}

TEST_F(CommandListTest, NeedsTheSharedTargetsAndBuildsOnce) {
  LogLines log;
  gv::CGvRendererCmds renderer(services, nullptr);
  EXPECT_TRUE(renderer.init({"Lpp.hlsl", "Forward.hlsl", {}}));
  EXPECT_FALSE(renderer.init({"Lpp.hlsl", "Forward.hlsl", {}})) << "a second init";
  driver->removeTexture(driver->findTexture("LightRTT"));
  EXPECT_FALSE(build({}));
  EXPECT_EQ(log.count("ERROR : CGvRendererCmds failed to find render targets"), 1);
}

TEST_F(CommandListTest, MaterialEffectsFollowTheMaterialType) {
  LogLines log;
  gv::CGvRendererCmds renderer(services, nullptr);
  ASSERT_TRUE(renderer.init({"Lpp.hlsl", "Forward.hlsl", {}}));
  struct Case {
    irr::s32 type;
    const char* file;
  } cases[] = {{0, "Lpp.hlsl"}, {11, "Lpp.hlsl"}, {12, "Forward.hlsl"}, {13, "Forward.hlsl"}, {15, "Forward.hlsl"},
               {16, "Lpp.hlsl"}};
  for (const Case& c : cases) {
    irr::core::stringc file;
    gv::SShaderMacro macros[2];
    irr::u32 count = 2;
    ASSERT_TRUE(renderer.getMaterialEffect(file, macros, count, c.type)) << c.type;
    EXPECT_EQ(file, c.file) << c.type;
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(macros[0].Name, "USE_OUTDEPTH");
  }
  irr::core::stringc file;
  gv::SShaderMacro macros[1];
  irr::u32 count = 1;
  EXPECT_FALSE(renderer.getMaterialEffect(file, macros, count, 0));
  EXPECT_EQ(log.count("ERROR : CGvRendererCmds::getMaterialEffect not enough space for macros"), 1);
}

}  // namespace
