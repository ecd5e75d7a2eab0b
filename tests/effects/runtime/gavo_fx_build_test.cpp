// gavo-fx build run as shader writers run it, under an X virtual frame buffer.
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "support/run_command.h"

namespace {

using gv::test::CommandResult;

// Runs the gavo-fx tool's build command on file through the shell, with streams appended as the
// redirection; the default " 2>&1" puts standard error into the captured output next to standard
// output.
CommandResult build(const std::string& file, const char* streams = " 2>&1") {
  return gv::test::runCommand(std::string(GAVO_FX) + " build " + file + streams);
}

class GavoFxBuild : public testing::Test {
 protected:
  // The skip happens in SetUp, so each test body runs only when a display is present.
  void SetUp() override {
    if (!gv::platform::hasDisplay()) GTEST_SKIP() << "no X display: run under xvfb-run (./test does)";
  }
};

TEST_F(GavoFxBuild, ShowsWhoFeedsTheExampleEffect) {
  CommandResult r = build(GAVO_DATA_DIR "/shaders/tinted_texture.fx");
  ASSERT_EQ(r.status, 0) << r.output;
  // Each expected line is looked up as a substring of the whole output, so the order of the lines
  // is not checked. The first entry stops at "material type " and leaves out whatever follows it.
  for (const char* line : {
           "technique 0 \"\"\n  pass 0 \"\" material type ",
           "    constant vertex WorldViewProj semantic WorldViewProjectionTranspose register 0 count 4 "
           "CGvEffectBindTransform\n",
           "    constant pixel Tint semantic - register 1 count 1 CGvEffectBind\n",
           "    texture pixel ColorMap parameter ColorMap unit 0 layer 0\n",
           "technique 1 \"glow\"\n",
           "    constant pixel GlowGain semantic - register 3 count 1 CGvEffectBind\n",
       })
    EXPECT_NE(r.output.find(line), std::string::npos) << line << "\n" << r.output;
}

TEST_F(GavoFxBuild, WarnsAboutSemanticsNoFamilyKnows) {
  CommandResult r = build(GAVO_FIXTURES "/unknown_semantic.fx");
  ASSERT_EQ(r.status, 0) << r.output;
  EXPECT_NE(r.output.find("    constant pixel Glow semantic GlowIntensity register 0 count 1 CGvEffectBind\n"),
            std::string::npos)
      << r.output;
  // The warning names the fixture path exactly as it was passed on the command line, and the build
  // still exits with status 0.
  EXPECT_NE(r.output.find("WARN : Warning: " GAVO_FIXTURES
                          "/unknown_semantic.fx: the Semantic 'GlowIntensity' has no corresponding binding\n"),
            std::string::npos)
      << r.output;
}

TEST_F(GavoFxBuild, FailsWithTheBuildersReasonOnStandardError) {
  // The shell applies redirections from left to right: standard error is first pointed at the
  // captured stream, then standard output is sent to /dev/null. The output therefore holds
  // standard error alone.
  CommandResult r = build(GAVO_FIXTURES "/missing_image.fx", " 2>&1 >/dev/null");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.output.find("missing_image.fx: Failed to get Texture [ Semantic=<null> ImageUrl=no_such_image.png ] "
                          "of parameter Diffuse\n"),
            std::string::npos)
      << r.output;
}

}  // namespace
