// The renderer table's operations on Irrlicht's NULL driver, where the engine draws with the
// simple renderer, no advanced context exists and no render target can be made.
#include "entities/renderers.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/entity_tables.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class RenderersTest : public testing::Test {
 protected:
  void SetUp() override {
    gvLogReset();
    gvLogDisableBoxes();
    gvLogSetLevel(GVLOG_NONE);
    gvRegisterEntityTables();
    SGvSetupParams p;
    p.nullDriver = 1;
    ASSERT_EQ(gvEngineStart(p), 0);
  }
  void TearDown() override {
    gvEngineStop();
    gvLogReset();
  }
  static std::string recorded() {
    const char* text = gvLogLastError(nullptr);
    return text ? text : "";
  }
};

TEST_F(RenderersTest, WithoutRenderTargetsNoRendererIsMadeAndTheNumberStaysFree) {
  const std::vector<SGvRenderCommandDesc> none;
  gv::IGvRenderer* drawing = gvEngine().currentRenderer;
  EXPECT_EQ(gv::makeRenderer(7, 0, 0, none), -1);
  EXPECT_EQ(recorded(), "Failed to create renderer");
  EXPECT_FALSE(gv::rendererExists(7));
  EXPECT_EQ(gv::makeRenderer(5000, 0, 0, none), -1);
  EXPECT_EQ(recorded().rfind("invalid Renderer ID 5000 : ", 0), 0u) << recorded();
  gv::activateRenderer(7);  // free: nothing changes
  EXPECT_EQ(gvEngine().currentRenderer, drawing);
  EXPECT_EQ(gv::deleteRenderer(7), 0);
  gv::deactivateRenderer();
  EXPECT_EQ(gvEngine().currentRenderer, drawing);
}

}  // namespace
