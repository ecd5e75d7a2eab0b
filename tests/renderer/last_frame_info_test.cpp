// The last frame's record: the frame-rate average over thirty frames, the matrices and scene
// time it keeps, and the camera-cut test renderers ask it. On OpenGL: the NULL driver keeps
// no transforms.
#include "renderer/last_frame_info.h"

#include "support/gl_frame.h"

#include <gtest/gtest.h>

namespace {

using irr::core::matrix4;
using irr::core::vector3df;

struct FixedSceneTime : gv::IGvSceneTimeSource {
  irr::s32 time = 0;
  irr::s32 getSceneTime() const override { return time; }
};

matrix4 viewFrom(const vector3df& position, const vector3df& target) {
  matrix4 view;
  view.buildCameraLookAtMatrixLH(position, target, vector3df(0, 1, 0));
  return view;
}

class LastFrameInfoTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = gv::test::createOpenGLTestDevice(32, 32, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    info = std::make_unique<gv::CGvLastFrameInfo>(device->getVideoDriver(), [this] { return clock; }, &sceneTime);
  }
  void TearDown() override {
    info.reset();
    if (device) device->drop();
  }
  void frame(irr::u32 durationMs, const matrix4& view = matrix4()) {
    clock += durationMs;
    device->getVideoDriver()->setTransform(irr::video::ETS_VIEW, view);
    info->update();
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::u32 clock = 5000;
  FixedSceneTime sceneTime;
  std::unique_ptr<gv::CGvLastFrameInfo> info;
};

TEST_F(LastFrameInfoTest, TheRateAveragesTheLastThirtyFrames) {
  frame(0);
  EXPECT_EQ(info->getFps(), 0.0f) << "no duration yet, no rate";
  for (int i = 0; i < 10; ++i) frame(100);
  EXPECT_NEAR(info->getFps(), 11.0f / 1.0f, 0.01f) << "1000 ms over 11 frames";
  for (int i = 0; i < 30; ++i) frame(20);
  EXPECT_FLOAT_EQ(info->getFps(), 50.0f) << "the slow frames left the ring";
}

TEST_F(LastFrameInfoTest, AnUpdateKeepsTheFramesMatricesAndSceneTime) {
  matrix4 projection;
  projection.buildProjectionMatrixPerspectiveFovLH(1.0f, 1.5f, 0.1f, 100.0f);
  device->getVideoDriver()->setTransform(irr::video::ETS_PROJECTION, projection);
  sceneTime.time = 1234;
  const matrix4 view = viewFrom({1, 2, 3}, {0, 0, 0});
  frame(16, view);
  EXPECT_EQ(info->getProjection(), projection);
  EXPECT_EQ(info->getView(), view);
  EXPECT_EQ(info->getSceneTime(), 1234);
}

TEST_F(LastFrameInfoTest, CutsAreRestartsBigMovesAndBigTurns) {
  const matrix4 view = viewFrom({0, 0, 0}, {0, 0, 10});
  EXPECT_TRUE(info->isCameraCut(view, 1, 20)) << "nothing shown yet";
  frame(16, viewFrom({3, 0, 0}, {3, 0, 10}));
  EXPECT_TRUE(info->isCameraCut(view, 1, 20)) << "three units to the side";
  frame(16, view);
  struct Case {
    vector3df position, target;
    bool cut;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 10}, false},
      {{0, 0, 5}, {0, 0, 15}, true},
      {{0.5f, 0, 0}, {0.5f, 0, 10}, false},
      {{0, 1.5f, 0}, {0, 1.5f, 10}, true},
      {{0, 0, 0}, {1.76f, 0, 10}, false},  // 10 degrees
      {{0, 0, 0}, {5.77f, 0, 10}, true},   // 30 degrees
      {{0, 0, 0}, {0, 0, -10}, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(info->isCameraCut(viewFrom(c.position, c.target), 1, 20), c.cut)
        << c.position.X << "," << c.position.Y << " -> " << c.target.X << "," << c.target.Z;
  info->setRestart();
  EXPECT_TRUE(info->isCameraCut(view, 1, 20));
  frame(16, view);
  EXPECT_FALSE(info->getRestart());
}

}  // namespace
