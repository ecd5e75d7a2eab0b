// A stencil buffer shared by render targets for a while: marks made in one target are seen
// while drawing into the other, and afterwards each target has its own depth again.
#define GL_GLEXT_PROTOTYPES
#include "engine/render_target_depth.h"

#include "support/gl_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

namespace {

using irr::video::ITexture;

struct Attachment {
  GLint type = GL_NONE;
  GLint name = 0;
  bool operator==(const Attachment& other) const { return type == other.type && name == other.name; }
};

class SharedStencilTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = gv::test::createOpenGLTestDevice(32, 32, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    driver = device->getVideoDriver();
    for (ITexture** target : {&first, &second})
      *target = driver->addRenderTargetTexture({32, 32}, "shared", irr::video::ECF_A8R8G8B8);
    other = driver->addRenderTargetTexture({16, 16}, "smaller", irr::video::ECF_A8R8G8B8);
  }
  void TearDown() override {
    stencil.reset();
    if (device) device->drop();
  }
  Attachment attachment(ITexture* target, GLenum which) {
    driver->setRenderTarget(target, false, false);
    Attachment a;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, which, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &a.type);
    if (a.type != GL_NONE)
      glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, which, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &a.name);
    return a;
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  ITexture* first = nullptr;
  ITexture* second = nullptr;
  ITexture* other = nullptr;
  std::unique_ptr<gv::engine::SharedStencilBuffer> stencil = std::make_unique<gv::engine::SharedStencilBuffer>();
};

TEST_F(SharedStencilTest, MarksInOneTargetLimitDrawingIntoTheOther) {
  const Attachment depthBefore = attachment(first, GL_DEPTH_ATTACHMENT);
  const Attachment stencilBefore = attachment(first, GL_STENCIL_ATTACHMENT);
  ITexture* const targets[2] = {first, second};
  driver->beginScene(true, true, irr::video::SColor(255, 0, 0, 0));
  ASSERT_TRUE(stencil->attach(driver, targets, 2));
  EXPECT_TRUE(stencil->isAttached());
  EXPECT_EQ(attachment(first, GL_STENCIL_ATTACHMENT), attachment(second, GL_STENCIL_ATTACHMENT));

  // Mark the left half of the first target, then fill the second where marked.
  driver->setRenderTarget(first, true, false, irr::video::SColor(255, 0, 0, 0));
  glClearStencil(0);
  glClear(GL_STENCIL_BUFFER_BIT);
  glEnable(GL_SCISSOR_TEST);
  glScissor(0, 0, 16, 32);
  glClearStencil(1);
  glClear(GL_STENCIL_BUFFER_BIT);
  glDisable(GL_SCISSOR_TEST);
  driver->setRenderTarget(second, true, false, irr::video::SColor(255, 0, 0, 0));
  glEnable(GL_STENCIL_TEST);
  glStencilFunc(GL_EQUAL, 1, ~0u);
  driver->draw2DRectangle(irr::video::SColor(255, 255, 255, 255), irr::core::recti(0, 0, 32, 32));
  glDisable(GL_STENCIL_TEST);
  GLubyte left[4] = {}, right[4] = {};
  glReadPixels(4, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
  glReadPixels(28, 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
  EXPECT_EQ(left[0], 255) << "marked in the first target";
  EXPECT_EQ(right[0], 0) << "not marked";

  stencil->detach(driver);
  driver->setRenderTarget(nullptr, false, false);
  driver->endScene();
  EXPECT_FALSE(stencil->isAttached());
  EXPECT_EQ(attachment(first, GL_DEPTH_ATTACHMENT), depthBefore) << "the target's own depth is back";
  EXPECT_EQ(attachment(first, GL_STENCIL_ATTACHMENT), stencilBefore);
  EXPECT_EQ(attachment(second, GL_DEPTH_ATTACHMENT), depthBefore) << "Irrlicht shares one depth per size";
}

TEST_F(SharedStencilTest, TargetsOfOtherSizesOrNoTargetsAreRefusedUntouched) {
  const Attachment depthBefore = attachment(first, GL_DEPTH_ATTACHMENT);
  irr::video::ITexture* image = driver->addTexture({32, 32}, "plain image");
  ITexture* const mixed[2] = {first, other};
  ITexture* const plain[2] = {first, image};
  EXPECT_FALSE(stencil->attach(driver, mixed, 2));
  EXPECT_FALSE(stencil->attach(driver, plain, 2));
  EXPECT_FALSE(stencil->attach(driver, mixed, 0));
  EXPECT_FALSE(stencil->isAttached());
  EXPECT_EQ(attachment(first, GL_DEPTH_ATTACHMENT), depthBefore);
  driver->setRenderTarget(nullptr, false, false);
}

}  // namespace
