// 2D draws seen on screen, on the OpenGL driver under an X virtual frame buffer: boxes, pasted
// images, text and a rendered image land where they were drawn, and a fade darkens the frame.
#include "script/command.h"

#include "context/engine.h"
#include "core/log.h"
#include "entities/loading_screen.h"
#include "support/gl_frame.h"
#include "support/script_gl_fixture.h"

#include <fstream>
#include <iterator>
#include <string>

#include <gtest/gtest.h>

namespace {

using irr::video::SColor;

// Paints its rectangle (pixels of a 64 x 64 screen) in its colour times its image; the rest
// of the screen is left alone.
const char* const kRectangleEffect = R"(/*
[GAVO_BEGIN]
//title Rectangle
// float4 Rectangle : 0, 0, 0, 0 : pixel
// float4 Color : 1, 1, 1, 1 : pixel
// texture Image : Color : clamp point
[GAVO_END]
*/
float4 Rectangle;
float4 Color;
sampler2D Image;

struct VS_OUTPUT {
  float4 Position : POSITION;
  float2 TexCoord : TEXCOORD0;
};

VS_OUTPUT vs_main(float4 position : POSITION, float2 texCoord : TEXCOORD0) {
  VS_OUTPUT output;
  output.Position = position;
  output.TexCoord = texCoord;
  return output;
}

float4 ps_main(float2 texCoord : TEXCOORD0) : COLOR0 {
  float2 pixel = texCoord * 64.0;
  float2 inside = (pixel - Rectangle.xy) / Rectangle.zw;
  clip(min(min(inside.x, inside.y), 1.0 - max(inside.x, inside.y)));
  return Color * tex2D(Image, inside);
}
)";

// Its left half shows the cube's -X face, its right half the volume's last slice.
const char* const kCubeAndVolumeEffect = R"(/*
[GAVO_BEGIN]
//title Lookups
// float4 Rectangle : 0, 0, 0, 0 : pixel
// texture Sky : Color : cube clamp
// texture Volume : Color : 3d clamp
[GAVO_END]
*/
float4 Rectangle;
samplerCUBE Sky;
sampler3D Volume;

struct VS_OUTPUT {
  float4 Position : POSITION;
  float2 TexCoord : TEXCOORD0;
};

VS_OUTPUT vs_main(float4 position : POSITION, float2 texCoord : TEXCOORD0) {
  VS_OUTPUT output;
  output.Position = position;
  output.TexCoord = texCoord;
  return output;
}

float4 ps_main(float2 texCoord : TEXCOORD0) : COLOR0 {
  if (texCoord.x < 0.5) return texCUBE(Sky, float3(-1.0, 0.0, 0.0));
  return tex3D(Volume, float3(0.5, 0.5, 0.875));
}
)";

class ImageCommandsOnOpenGL : public gv::test::ScriptOnOpenGL {
 protected:
  void SetUp() override {
    ScriptOnOpenGL::SetUp();
    if (notStarted()) return;
    gvLogSetLevel(GVLOG_NONE);
    ASSERT_EQ(run("gv.Setup(64, 64) gv.ColorBackdrop(0xFF000000)"), "");
  }
  irr::video::IImage* frame(const char* picture) {
    if (!run("gv.Sync()").empty()) return nullptr;
    return lastShown(picture);
  }
  // The frame last shown, saved as `picture` beside the test and read back.
  irr::video::IImage* lastShown(const char* picture) {
    const std::string path = std::string(GAVO_PICTURE_DIR) + "/" + picture;
    if (gvScreenShot(path.c_str()) != 0) return nullptr;
    return gvEngine().driver->createImageFromFile(path.c_str());
  }
  void writePicture(const char* name, SColor colour) {
    irr::video::IVideoDriver* driver = gvEngine().driver;
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {8, 4});
    image->fill(colour);
    ASSERT_TRUE(driver->writeImageToFile(image, dir.file(name).c_str()));
    image->drop();
  }
  static irr::u32 brightness(SColor c) { return c.getRed() + c.getGreen() + c.getBlue(); }
  // Pixels brighter than half in the rectangle.
  static int brightPixels(irr::video::IImage* image, int x1, int y1, int x2, int y2) {
    int count = 0;
    for (int y = y1; y < y2; ++y)
      for (int x = x1; x < x2; ++x) count += brightness(image->getPixel(x, y)) > 384 ? 1 : 0;
    return count;
  }
};

TEST_F(ImageCommandsOnOpenGL, BoxesImagesAndTextAppearWhereDrawn) {
  writePicture("green.bmp", SColor(255, 0, 255, 0));
  ASSERT_EQ(run("gv.Ink(0xFF0000) gv.Box(4, 4, 20, 20)"
                "gv.LoadImage('green.bmp', 1) gv.PasteImageStretch(1, 36, 4, 24, 16)"
                "gv.PasteImage(1, 4, 52)"
                "gv.Ink(0x0000FF) gv.Line(0, 30, 63, 30)"
                "gv.Text(30, 40, 'HI')"
                "assert(gv.ImageWidth(1) == 8 and gv.ImageHeight(1) == 4)"),
            "");
  irr::video::IImage* shot = frame("2d_draws.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(12, 12), SColor(255, 255, 0, 0));
  EXPECT_EQ(shot->getPixel(48, 12), SColor(255, 0, 255, 0));   // stretched to 24 x 16
  EXPECT_EQ(shot->getPixel(58, 18), SColor(255, 0, 255, 0));
  EXPECT_EQ(shot->getPixel(8, 54), SColor(255, 0, 255, 0));    // at its own 8 x 4
  EXPECT_EQ(brightness(shot->getPixel(14, 54)), 0u);
  EXPECT_EQ(shot->getPixel(20, 30), SColor(255, 0, 0, 255));
  EXPECT_GT(brightPixels(shot, 30, 40, 50, 52), 5);             // the text's strokes
  EXPECT_EQ(brightPixels(shot, 0, 40, 28, 50), 0);
  EXPECT_EQ(brightness(shot->getPixel(30, 12)), 0u);
  shot->drop();

  irr::video::IImage* next = frame("2d_draws_emptied.png");  // the queue was emptied
  ASSERT_NE(next, nullptr);
  EXPECT_EQ(brightPixels(next, 0, 0, 64, 64), 0);
  next->drop();
}

// Boxes and lines are drawn in runs; images between them, overlaps and alpha must still come
// out as in queue order.
TEST_F(ImageCommandsOnOpenGL, OverlappingDrawsKeepTheirQueueOrder) {
  writePicture("green.bmp", SColor(255, 0, 255, 0));
  writePicture("magenta.bmp", SColor(255, 255, 0, 255));
  ASSERT_EQ(run("gv.LoadImage('green.bmp', 1) gv.LoadImage('magenta.bmp', 2)"
                "gv.Ink(0xFF0000) gv.Box(0, 0, 32, 32)"
                "gv.SetImageAlpha(128) gv.PasteImageStretch(1, 16, 16, 32, 32)"
                "gv.Ink(0x0000FF) gv.InkAlpha(128) gv.Box(24, 24, 56, 56)"
                "gv.SetImageAlpha(255) gv.PasteImage(2, 44, 44)"
                "gv.Ink(0xFFFF00) gv.Box(50, 40, 60, 50)"
                "gv.InkAlpha(255) gv.Ink(0xFFFFFF) gv.Line(0, 60, 63, 60)"
                "gv.Ink(0xFF0000) gv.Box(40, 56, 48, 64)"
                "gv.Ink(0x00FF00) gv.Line(4, 50, 4, 63)"),
            "");
  irr::video::IImage* shot = frame("2d_draw_order.png");
  ASSERT_NE(shot, nullptr);
  const struct {
    int x, y;
    SColor expected;
  } cases[] = {
      {8, 24, SColor(255, 255, 0, 0)},      // the first box alone
      {20, 20, SColor(255, 127, 128, 0)},   // half the image over the box
      {28, 28, SColor(255, 63, 64, 128)},   // and half the blue box over both
      {40, 40, SColor(255, 0, 64, 128)},    // the blue box over the image alone
      {46, 46, SColor(255, 255, 0, 255)},   // the second image over the blue box
      {51, 46, SColor(255, 255, 128, 127)}, // half a box over the second image
      {58, 46, SColor(255, 128, 128, 0)},   // the same box over nothing
      {20, 60, SColor(255, 255, 255, 255)}, // a line alone
      {44, 60, SColor(255, 255, 0, 0)},     // a box over the line
      {4, 60, SColor(255, 0, 255, 0)},      // a line over the line
  };
  for (const auto& c : cases) {
    const SColor got = shot->getPixel(c.x, c.y);
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y << " got " << got.getRed() << " "
                                    << got.getGreen() << " " << got.getBlue());
    EXPECT_NEAR(got.getRed(), c.expected.getRed(), 3);
    EXPECT_NEAR(got.getGreen(), c.expected.getGreen(), 3);
    EXPECT_NEAR(got.getBlue(), c.expected.getBlue(), 3);
  }
  shot->drop();
}

TEST_F(ImageCommandsOnOpenGL, ABoxAsWideAsCoordinatesGoStillCoversWhatCameBefore) {
  ASSERT_EQ(run("gv.Ink(0xFFFFFF) gv.Line(0, 4, 63, 4)"
                "gv.Ink(0xFF0000) gv.Box(-2147483648, 0, 2147483647, 8)"),
            "");
  irr::video::IImage* shot = frame("2d_draw_extreme_box.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(20, 4), SColor(255, 255, 0, 0));
  EXPECT_EQ(brightness(shot->getPixel(20, 20)), 0u);
  shot->drop();
}

TEST_F(ImageCommandsOnOpenGL, EffectDrawsGetTheirRectangleColourAndImage) {
  dir.write("rectangle.fx", kRectangleEffect);
  writePicture("white.bmp", SColor(255, 255, 255, 255));
  writePicture("cyan.bmp", SColor(255, 0, 255, 255));
  ASSERT_EQ(run("gv.LoadEffect('rectangle.fx', 1) gv.SetEffectTexture(1, 'Image', 'white.bmp')"
                "gv.LoadImage('cyan.bmp', 2)"
                "gv.Ink(0xFF0000) gv.BoxWithEffect(4, 4, 20, 20, 1)"
                "gv.SetImageColor(0xFFFFFF) gv.SetImageAlpha(255) gv.PasteImageWithEffect(2, 40, 40, -1, -1, 1)"),
            "");
  irr::video::IImage* shot = frame("effect_draws.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(12, 12), SColor(255, 255, 0, 0));
  EXPECT_EQ(shot->getPixel(44, 41), SColor(255, 0, 255, 255));  // the image at its own 8 x 4
  EXPECT_EQ(brightness(shot->getPixel(44, 46)), 0u);
  EXPECT_EQ(brightness(shot->getPixel(30, 30)), 0u);
  shot->drop();
}

// Effect textures of cube and volume samplers load through the texture manager: six face
// files by the name of one, a row of slices.
TEST_F(ImageCommandsOnOpenGL, EffectTexturesMayBeCubesAndVolumes) {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  for (irr::u32 face = 0; face < 6; ++face) {
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 4});
    image->fill(face == 1 ? SColor(255, 255, 0, 255) : SColor(255, 40, 40, 40));
    ASSERT_TRUE(driver->writeImageToFile(image, dir.file("sky0" + std::to_string(face) + ".png").c_str()));
    image->drop();
  }
  irr::video::IImage* slices = driver->createImage(irr::video::ECF_R8G8B8, {16, 4});
  for (irr::u32 x = 0; x < 16; ++x)
    for (irr::u32 y = 0; y < 4; ++y) slices->setPixel(x, y, x / 4 == 3 ? SColor(255, 0, 255, 0) : SColor(255, 0, 0, 80));
  ASSERT_TRUE(driver->writeImageToFile(slices, dir.file("slices.png").c_str()));
  slices->drop();
  dir.write("lookups.fx", kCubeAndVolumeEffect);
  ASSERT_EQ(run("gv.LoadEffect('lookups.fx', 1) gv.SetEffectTexture(1, 'Sky', 'sky03.png')"
                "gv.SetEffectTexture(1, 'Volume', 'slices.png') gv.BoxWithEffect(0, 0, 64, 64, 1)"),
            "");
  irr::video::IImage* shot = frame("effect_cube_and_volume.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(16, 32), SColor(255, 255, 0, 255)) << "the -X face";
  EXPECT_EQ(shot->getPixel(48, 32), SColor(255, 0, 255, 0)) << "the last slice";
  shot->drop();
  EXPECT_EQ(run("gv.SetEffectTexture(1, 'Volume', 'sky00.png')"),
            "bad argument #3 to 'SetEffectTexture' (failed to load texture 'sky00.png' )")
      << "a 4 x 4 picture is no row of slices";
}

TEST_F(ImageCommandsOnOpenGL, ARenderedImageCanBePasted) {
  ASSERT_EQ(run("gv.MakeImage(16, 16, 2) gv.ColorBackdrop(0xFFFFFF00) gv.RenderToImage(2)"
                "gv.ColorBackdrop(0xFF000000) gv.PasteImage(2, 40, 40)"),
            "");
  irr::video::IImage* shot = frame("rendered_image.png");
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->getPixel(48, 48), SColor(255, 255, 255, 0));
  EXPECT_EQ(brightness(shot->getPixel(20, 20)), 0u);
  shot->drop();
}

TEST_F(ImageCommandsOnOpenGL, AFadeDarkensTheFrameBelowThe2DDraws) {
  ASSERT_EQ(run("gv.ColorBackdrop(0xFFFFFFFF)"), "");
  irr::video::IImage* before = frame("before_fade.png");
  ASSERT_NE(before, nullptr);
  EXPECT_EQ(brightness(before->getPixel(32, 32)), 765u);
  before->drop();

  // Fading in from black starts black; the 2D draws come after the GUI, so they stay on top.
  ASSERT_EQ(run("gv.FadeIn(100000, 0xFF000000) gv.Ink(0xFF0000) gv.Box(0, 0, 8, 8)"), "");
  irr::video::IImage* fadingIn = frame("fading_in.png");
  ASSERT_NE(fadingIn, nullptr);
  EXPECT_LT(brightness(fadingIn->getPixel(32, 32)), 30u);
  EXPECT_EQ(fadingIn->getPixel(4, 4), SColor(255, 255, 0, 0));
  fadingIn->drop();

  ASSERT_EQ(run("gv.StopFade()"), "");
  irr::video::IImage* stopped = frame("fade_stopped.png");
  ASSERT_NE(stopped, nullptr);
  EXPECT_EQ(brightness(stopped->getPixel(32, 32)), 765u);
  stopped->drop();

  ASSERT_EQ(run("gv.FadeOut(1, 0xFF000000)"), "");
  usleep(20000);
  irr::video::IImage* faded = frame("faded_out.png");
  ASSERT_NE(faded, nullptr);
  EXPECT_LT(brightness(faded->getPixel(32, 32)), 30u);
  faded->drop();
}

TEST_F(ImageCommandsOnOpenGL, TheLoadingScreenShowsTheBarAndThePicture) {
  // 64 x 64 at 50 %: frame (16,29)-(48,35), inside (16,29)-(47,34), fill (17,30)-(32,34).
  gv::loadingScreenShow(50);
  irr::video::IImage* shown = lastShown("loading_show.png");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->getPixel(20, 31), SColor(255, 0x44, 0x88, 0xFF));
  EXPECT_EQ(brightness(shown->getPixel(40, 31)), 0u);
  EXPECT_EQ(shown->getPixel(47, 31), SColor(255, 255, 255, 255));
  EXPECT_GT(brightPixels(shown, 10, 10, 40, 24), 5);  // "50%"
  shown->drop();

  writePicture("loading.png", SColor(255, 255, 0, 0));
  gv::loadingScreenBegin();
  gv::loadingScreenProgress(100);
  irr::video::IImage* pictured = lastShown("loading_picture.png");
  ASSERT_NE(pictured, nullptr);
  EXPECT_EQ(pictured->getPixel(30, 31), SColor(255, 255, 0, 0));  // 8 x 4 at the centre
  EXPECT_EQ(pictured->getPixel(20, 39), SColor(255, 0x44, 0x88, 0xFF));  // the bar 8 lower
  pictured->drop();
  gv::loadingScreenEnd();
}

TEST_F(ImageCommandsOnOpenGL, ALoadingShaderDrawsTheProgressAndFadesOut) {
  std::ifstream shipped(GAVO_SOURCE_DIR "/data/shaders/loadingScreen.hlsl");
  ASSERT_TRUE(shipped.good());
  dir.write("loading.hlsl", std::string(std::istreambuf_iterator<char>(shipped), {}));
  gv::loadingScreenBegin();
  gv::loadingScreenProgress(50);
  irr::video::IImage* half = lastShown("loading_shader_50.png");
  ASSERT_NE(half, nullptr);
  int filled = 0;  // the fill near the centre is blue while loading; the outline is grey
  for (int y = 24; y < 40; ++y)
    for (int x = 24; x < 40; ++x) {
      const SColor c = half->getPixel(x, y);
      filled += c.getBlue() > 60 && c.getBlue() > c.getRed() + 30 ? 1 : 0;
    }
  EXPECT_GT(filled, 3);
  EXPECT_EQ(brightness(half->getPixel(2, 2)), 0u);
  half->drop();
  gv::loadingScreenEnd();  // fades out over 30 frames, black from 120 % on
  irr::video::IImage* ended = lastShown("loading_shader_end.png");
  ASSERT_NE(ended, nullptr);
  EXPECT_EQ(brightness(ended->getPixel(32, 32)), 0u);
  ended->drop();
}

}  // namespace
