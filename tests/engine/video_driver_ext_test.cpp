// The video driver extension on OpenGL: the render states it sets beside Irrlicht's, locks of
// single mip levels for CPU reads and writes, mip counts; and the null extension elsewhere.
#include "engine/video_driver_ext.h"

#include "support/gl_frame.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using gv::IGvVideoDriverExt;
using gv::SGvLockRecord;

GLint glValue(GLenum what) {
  GLint value = 0;
  glGetIntegerv(what, &value);
  return value;
}

TEST(VideoDriverCodes, ConvertAsTheMaterialVocabularySays) {
  struct Case {
    bool (*convert)(irr::s32, unsigned&);
    irr::s32 code;
    bool known;
    unsigned expected;
  } cases[] = {
      {gv::engine::glBlendFactorOf, 0, true, GL_ZERO},
      {gv::engine::glBlendFactorOf, 7, true, GL_ONE_MINUS_SRC_ALPHA},
      {gv::engine::glBlendFactorOf, 10, true, GL_SRC_ALPHA_SATURATE},
      {gv::engine::glBlendFactorOf, 200, true, GL_CONSTANT_COLOR},
      {gv::engine::glBlendFactorOf, 11, false, 0},
      {gv::engine::glBlendOperationOf, 1, true, GL_FUNC_ADD},
      {gv::engine::glBlendOperationOf, 3, true, GL_FUNC_REVERSE_SUBTRACT},
      {gv::engine::glBlendOperationOf, 6, true, GL_MIN},
      {gv::engine::glBlendOperationOf, 9, true, GL_MAX},
      {gv::engine::glBlendOperationOf, 0, false, 0},
      {gv::engine::glComparisonOf, 0, true, GL_ALWAYS},
      {gv::engine::glComparisonOf, 3, true, GL_LESS},
      {gv::engine::glComparisonOf, 8, true, GL_NEVER},
      {gv::engine::glComparisonOf, 9, false, 0},
      {gv::engine::glStencilOperationOf, 1, true, GL_KEEP},
      {gv::engine::glStencilOperationOf, 4, true, GL_INCR},
      {gv::engine::glStencilOperationOf, 7, true, GL_INCR_WRAP},
      {gv::engine::glStencilOperationOf, 0, false, 0},
  };
  for (const Case& c : cases) {
    unsigned value = 0;
    EXPECT_EQ(c.convert(c.code, value), c.known) << c.code;
    if (c.known) {
      EXPECT_EQ(value, c.expected) << c.code;
    }
  }
}

TEST(VideoDriverExt, OtherDriversGetTheNullExtension) {
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  ASSERT_TRUE(device);
  auto ext = gv::createVideoDriverExt(device->getVideoDriver());
  SGvLockRecord record;
  irr::video::ITexture* texture = device->getVideoDriver()->addTexture({4, 4}, "t");
  EXPECT_EQ(ext->lockTexture2D(texture, 0, 0, record), nullptr);
  EXPECT_EQ(ext->getMipLevelCount(texture), 0u);
  EXPECT_FALSE(ext->beginScene());
  EXPECT_FALSE(ext->endScene());
  device->drop();
}

class OpenGLExtTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string whyNot;
    device = gv::test::createOpenGLTestDevice(64, 64, whyNot);
    if (!device) GTEST_SKIP() << whyNot;
    driver = device->getVideoDriver();
    ext = gv::createVideoDriverExt(driver);
  }
  void TearDown() override {
    ext.reset();
    if (device) device->drop();
  }
  // A 16 x 8 texture whose pixel (x, y) is 0xFF000000 | x << 16 | y << 8 | x + y.
  irr::video::ITexture* patternTexture(bool mipMaps) {
    driver->setTextureCreationFlag(irr::video::ETCF_CREATE_MIP_MAPS, mipMaps);
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {16, 8});
    for (irr::u32 y = 0; y < 8; ++y)
      for (irr::u32 x = 0; x < 16; ++x) image->setPixel(x, y, irr::video::SColor(255, x, y, x + y));
    irr::video::ITexture* texture = driver->addTexture(mipMaps ? "mipped" : "flat", image);
    image->drop();
    return texture;
  }

  irr::IrrlichtDevice* device = nullptr;
  irr::video::IVideoDriver* driver = nullptr;
  std::unique_ptr<IGvVideoDriverExt> ext;
};

TEST_F(OpenGLExtTest, BlendAndStencilStatesReachTheContext) {
  glBlendFunc(GL_SRC_ALPHA, GL_ONE);  // as a material would leave it
  ext->setSeparateAlphaBlendEnable(true);
  ext->setBlendAlpha(6, 200, 7);
  EXPECT_EQ(glValue(GL_BLEND_EQUATION_ALPHA), GL_MIN);
  EXPECT_EQ(glValue(GL_BLEND_SRC_ALPHA), GL_CONSTANT_COLOR);
  EXPECT_EQ(glValue(GL_BLEND_DST_ALPHA), GL_ONE_MINUS_SRC_ALPHA);
  EXPECT_EQ(glValue(GL_BLEND_SRC_RGB), GL_SRC_ALPHA) << "colour factors stay the material's";
  EXPECT_EQ(glValue(GL_BLEND_DST_RGB), GL_ONE);

  glBlendFunc(GL_ONE, GL_ZERO);  // a later material resets both
  gv::engine::reapplySeparateAlphaBlend();
  EXPECT_EQ(glValue(GL_BLEND_SRC_ALPHA), GL_CONSTANT_COLOR);
  ext->setSeparateAlphaBlendEnable(false);
  EXPECT_EQ(glValue(GL_BLEND_SRC_ALPHA), GL_ONE);
  EXPECT_EQ(glValue(GL_BLEND_EQUATION_ALPHA), GL_FUNC_ADD);

  ext->setStencilFunc(0);
  ext->setStencilEnable(true);
  EXPECT_EQ(glValue(GL_STENCIL_FUNC), GL_ALWAYS);
  EXPECT_EQ(glValue(GL_STENCIL_REF), 1);
  ext->setStencilPass(3);
  EXPECT_EQ(glValue(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE);
  ext->setStencilPass(42);
  EXPECT_EQ(glValue(GL_STENCIL_PASS_DEPTH_PASS), GL_REPLACE) << "an unknown code changes nothing";
  ext->setStencilEnable(false);
  EXPECT_EQ(glValue(GL_STENCIL_REF), 0);
  EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));

  ext->setDepthBias(std::ldexp(3.0f, -glValue(GL_DEPTH_BITS)), 2.0f);
  EXPECT_TRUE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  GLfloat units = 0, factor = 0;
  glGetFloatv(GL_POLYGON_OFFSET_UNITS, &units);
  glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &factor);
  EXPECT_FLOAT_EQ(units, 3.0f) << "three steps of the depth buffer";
  EXPECT_FLOAT_EQ(factor, 2.0f);
  ext->setDepthBias(0, 0);
  EXPECT_FALSE(glIsEnabled(GL_POLYGON_OFFSET_FILL));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(OpenGLExtTest, LocksReadAndWriteOneMipLevelAndRestoreTheBinding) {
  irr::video::ITexture* texture = patternTexture(true);
  ASSERT_TRUE(texture);
  EXPECT_EQ(ext->getMipLevelCount(texture), 5u) << "16x8 down to 1x1";
  GLint bound = glValue(GL_TEXTURE_BINDING_2D);

  SGvLockRecord record;
  gv::SGvTextureLock* lock = ext->lockTexture2D(texture, gv::EGV_LOCK_READ_WRITE, 0, record);
  ASSERT_TRUE(lock);
  EXPECT_EQ(record.Width, 16u);
  EXPECT_EQ(record.Height, 8u);
  EXPECT_EQ(record.Pitch, 64u);
  auto pixel = [&](irr::u32 x, irr::u32 y) {
    irr::u32 value;
    std::memcpy(&value, static_cast<char*>(record.Bits) + y * record.Pitch + x * 4, 4);
    return value;
  };
  EXPECT_EQ(pixel(0, 0), 0xFF000000u) << "row 0 is the image's top row";
  EXPECT_EQ(pixel(5, 3), 0xFF050308u);
  irr::u32 white = 0xFFFFFFFF;
  std::memcpy(static_cast<char*>(record.Bits) + 3 * record.Pitch + 5 * 4, &white, 4);
  ext->unlock(lock);
  EXPECT_EQ(glValue(GL_TEXTURE_BINDING_2D), bound);

  lock = ext->lockTexture2D(texture, gv::EGV_LOCK_READ_ONLY, 0, record);
  ASSERT_TRUE(lock);
  EXPECT_EQ(pixel(5, 3), 0xFFFFFFFFu) << "the write came back";
  std::memset(record.Bits, 0, 4);
  ext->unlock(lock);
  lock = ext->lockTexture2D(texture, gv::EGV_LOCK_READ_ONLY, 2, record);
  ASSERT_TRUE(lock);
  EXPECT_EQ(record.Width, 4u);
  EXPECT_EQ(record.Height, 2u);
  ext->unlock(lock);
  lock = ext->lockTexture2D(texture, gv::EGV_LOCK_READ_ONLY, 0, record);
  EXPECT_EQ(pixel(0, 0), 0xFF000000u) << "a read-only lock writes nothing back";
  ext->unlock(lock);

  EXPECT_EQ(ext->lockTexture2D(texture, 0, 5, record), nullptr) << "past the last level";
  EXPECT_EQ(ext->lockTextureCube(texture, 0, 0, 0, record), nullptr);
  EXPECT_EQ(ext->getMipLevelCount(patternTexture(false)), 1u);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
