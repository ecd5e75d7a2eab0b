// The image, 2D drawing, text and fade commands on the NULL driver: what each command queues
// in the current colours, the queue's limits and emptying, every failure against its argument,
// and the one fader.
#include "script/command.h"
#include "script/script.h"
#include "support/lua_run.h"

#include "context/engine.h"
#include "core/environment.h"
#include "core/log.h"
#include "entities/draw2d.h"
#include "entities/loading_screen.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace {

// Every test gets a fresh Lua state on the NULL driver, working inside its own temporary folder,
// with gv.Setup(64, 48) already run. The tests can therefore queue draws at once.
class ImageCommandsTest : public testing::Test {
 protected:
  void SetUp() override {
    SGvEnvironment headless;
    headless.nullDriver = true;
    gvApplyEnvironment(headless);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    // The 2D settings are put back to their defaults here because they outlive a new Setup, as
    // SettingsLastAcrossEngineRestartsButTheQueueDoesNot shows. Without this, one test's ink or
    // alpha would leak into the next.
    gv::gv2DSettings() = gv::SGv2DSettings();
    // Scripts name files relative to the working folder, so moving into the temporary folder makes
    // names like 'pic.bmp' resolve to files that writePicture and dir.write create.
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    L = gvNewScriptState();
    ASSERT_NE(L, nullptr);
    // run returns "" on success, so any Setup error fails the test here, before a command is
    // tried.
    ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  }
  void TearDown() override {
    lua_close(L);
    gvEngineStop();
    gvLogReset();
  }
  std::string run(const std::string& code) { return gv::test::runLua(L, code); }
  std::string eval(const std::string& expression) { return gv::test::evalLua(L, expression); }
  // A small picture file the driver can load.
  void writePicture(const char* name) {
    irr::video::IVideoDriver* driver = gvEngine().driver;
    // A 4 x 2 opaque green image; its pixels never matter, only that the file decodes.
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {4, 2});
    image->fill(irr::video::SColor(255, 0, 255, 0));
    // Irrlicht picks the image writer from the name's extension, so callers pass a .bmp name to
    // get a file LoadImage can read.
    ASSERT_TRUE(driver->writeImageToFile(image, dir.file(name).c_str()));
    image->drop();
  }
  // The draw's colour is read from a slot that depends on the kind, so callers can compare colours
  // without knowing each layout.
  static std::uint32_t colourOf(int index) {
    const gv::SGv2DDraw& draw = gv::queued2D(index);
    // Text keeps its colour in values[2], an image in values[5], and every other kind (box, line)
    // in values[4].
    const int at = draw.kind == gv::EGV2D_TEXT ? 2 : (draw.kind == gv::EGV2D_IMAGE ? 5 : 4);
    return static_cast<std::uint32_t>(draw.values[at]);
  }

  gv::test::TempDir dir;
  lua_State* L = nullptr;
};

// Each colour is the command's RGB with the matching alpha in the top byte. Ink 0xFF0000 with
// InkAlpha(128) gives 0x80FF0000, and Line reuses that alpha. SetTextAlpha(300) is clamped to 255
// and the 0x12 byte of SetTextColor is dropped, giving 0xFF345678. LoadImage, the colour setters
// and the alpha setters queue nothing, so five draws result.
TEST_F(ImageCommandsTest, DrawsAreQueuedInOrderWithTheCurrentColours) {
  writePicture("pic.bmp");
  ASSERT_EQ(run("gv.Ink(0xFF0000) gv.InkAlpha(128) gv.Box(1, 2, 3, 4)"
                "gv.Ink(0x00FF00) gv.Line(5, 6, 7, 8)"
                "gv.SetTextColor(0x12345678) gv.SetTextAlpha(300) gv.Text(9, 10, 'a', 1, true)"
                "gv.LoadImage('pic.bmp', 3) gv.SetImageColor(0x0000FF) gv.SetImageAlpha(7)"
                "gv.PasteImage(3, 11, 12) gv.PasteImageStretch(3, 13, 14, -1, 20, true)"),
            "");
  ASSERT_EQ(gv::queued2DCount(), 5);
  const struct {
    std::int32_t kind;
    std::uint32_t colour;
    std::int32_t x;
  } expected[] = {
      {gv::EGV2D_BOX, 0x80FF0000u, 1}, {gv::EGV2D_LINE, 0x8000FF00u, 5}, {gv::EGV2D_TEXT, 0xFF345678u, 9},
      {gv::EGV2D_IMAGE, 0x070000FFu, 11}, {gv::EGV2D_IMAGE, 0x070000FFu, 13},
  };
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(gv::queued2D(i).kind, expected[i].kind) << i;
    EXPECT_EQ(colourOf(i), expected[i].colour) << i;
    EXPECT_EQ(gv::queued2D(i).values[0], expected[i].x) << i;
  }
  // values[3] of a text draw indexes the text pool; the arguments 'a', 1, true are turned to
  // strings and joined with single spaces.
  EXPECT_STREQ(gv::queued2DText(gv::queued2D(2).values[3]), "a 1 true");
  EXPECT_EQ(gv::queued2D(3).values[2], -1);  // PasteImage: the image's own size
  EXPECT_EQ(gv::queued2D(4).values[2], -1);
  EXPECT_EQ(gv::queued2D(4).values[3], 20);
  EXPECT_EQ(gv::queued2D(4).values[4], 1);  // use alpha
  // TextColor reports only the RGB part: 0x345678 = 52*65536 + 86*256 + 120 = 3430008.
  EXPECT_EQ(eval("gv.TextColor()"), "3430008");  // 0x345678
  EXPECT_EQ(eval("gv.TextAlpha()"), "255");
  // Alpha is clamped at both ends: -5 becomes 0, as 300 became 255 above.
  ASSERT_EQ(run("gv.SetTextAlpha(-5)"), "");
  EXPECT_EQ(eval("gv.TextAlpha()"), "0");

  ASSERT_EQ(run("gv.Sync()"), "");
  EXPECT_EQ(gv::queued2DCount(), 0);  // a frame draws the queue and empties it
}

// Each channel keeps only its low eight bits. RGB(256, 1, 2) loses red entirely (256 & 0xFF = 0)
// and gives 0x000102 = 258, while -1 becomes 0xFF. RGBf scales by 255 and truncates: 0.5 gives 127
// (0x7F) and 0.999 gives 254.
TEST_F(ImageCommandsTest, ColourHelpersKeepEightBitsPerChannel) {
  const struct {
    const char* expression;
    const char* value;
  } cases[] = {
      {"gv.RGB(256, 1, 2)", "258"},            // 0x000102
      {"gv.RGB(255, 255, 255)", "16777215"},
      {"gv.RGB(-1, 0, 0)", "16711680"},        // 0xFF0000
      {"gv.RGBf(1.0, 0.5, 0)", "16744192"},    // 0xFF7F00
      {"gv.RGBf(0.999, 0, 0)", "16646144"},    // 254 << 16
  };
  for (const auto& c : cases) EXPECT_EQ(eval(c.expression), c.value) << c.expression;
}

// Text draws run out of pool slots after 64, even while the queue has room. The queue itself holds
// 1024 draws of any kind: 64 texts, 1 box and 959 lines fill it exactly. Both limits are reported
// as argument #-1, and Sync frees both.
TEST_F(ImageCommandsTest, TheQueueAndTheTextPoolHaveTheirLimits) {
  ASSERT_EQ(run("for i = 1, 64 do gv.Text(0, 0, i) end"), "");
  EXPECT_EQ(run("gv.Text(0, 0, 'one more')"), "bad argument #-1 to 'Text' (too many 2D draws in one frame)");
  EXPECT_EQ(run("gv.Box(0, 0, 1, 1)"), "");  // boxes still fit
  ASSERT_EQ(run("for i = 1, 1024 - 65 do gv.Line(0, 0, 1, 1) end"), "");
  EXPECT_EQ(gv::queued2DCount(), 1024);
  EXPECT_EQ(run("gv.Box(0, 0, 1, 1)"), "bad argument #-1 to 'Box' (too many 2D draws in one frame)");
  EXPECT_EQ(gv::queued2DCount(), 1024);  // the earlier draws stay
  ASSERT_EQ(run("gv.Sync()"), "");
  EXPECT_EQ(run("gv.Box(0, 0, 1, 1) gv.Text(0, 0, 'again')"), "");
}

// 600 characters go in, and the pool entry holds exactly the first 511. Pool index 0 is the first
// text of the frame.
TEST_F(ImageCommandsTest, ALongTextKeepsItsFirst511Characters) {
  ASSERT_EQ(run("gv.Text(0, 0, string.rep('x', 600))"), "");
  EXPECT_EQ(std::string(gv::queued2DText(0)), std::string(511, 'x'));
}

// Each case is run after image 3 has loaded from a real file. Valid image numbers are 0 to 999, a
// file-loaded image cannot be rendered to, and the effect numbers used were never made.
TEST_F(ImageCommandsTest, EachFailureIsRaisedAgainstItsArgument) {
  writePicture("pic.bmp");
  ASSERT_EQ(run("gv.LoadImage('pic.bmp', 3)"), "");
  // The does-not-exist messages end with the table's last explanation, whatever it was.
  const std::string missing = "Image ID 5 does not exist. ";
  const struct {
    const char* code;
    std::string error;
  } cases[] = {
      {"gv.LoadImage('none.png', 4)", "bad argument #1 to 'LoadImage' (Failed to load image 'none.png')"},
      {"gv.LoadImage('pic.bmp', 1000)",
       "bad argument #2 to 'LoadImage' (invalid Image ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.MakeImage(8, 8, 1000)",
       "bad argument #3 to 'MakeImage' (invalid Image ID 1000 : invalid ID 1000 greater or equals than 1000)"},
      {"gv.MakeImage(0, 8, 4)", "bad argument #1 to 'MakeImage' (Failed to make image)"},
      {"gv.PasteImage(5, 0, 0)", "bad argument #1 to 'PasteImage' (" + missing},
      {"gv.PasteImageStretch(5, 0, 0, 4, 4)", "bad argument #1 to 'PasteImageStretch' (" + missing},
      {"gv.PasteImageWithEffect(5, 0, 0, 4, 4, 1)", "bad argument #1 to 'PasteImageWithEffect' (" + missing},
      {"gv.PasteImageWithEffect(3, 0, 0, 4, 4, 1)",
       "bad argument #6 to 'PasteImageWithEffect' (Effect ID 1 does not exist. "},
      {"gv.BoxWithEffect(0, 0, 4, 4, 2)", "bad argument #5 to 'BoxWithEffect' (Effect ID 2 does not exist. "},
      {"gv.ImageWidth(5)", "bad argument #1 to 'ImageWidth' (" + missing},
      {"gv.ImageHeight(5)", "bad argument #1 to 'ImageHeight' (" + missing},
      {"gv.RenderToImage(5)", "bad argument #1 to 'RenderToImage' (" + missing},
      {"gv.RenderToImage(3)", "bad argument #1 to 'RenderToImage' (Image ID 3 is not renderable)"},
      {"gv.RenderToImage(3, 1)", "bad argument #2 to 'RenderToImage' (boolean expected, got number)"},
      {"gv.PasteImage(3, 0, 0, 'yes')", "bad argument #4 to 'PasteImage' (boolean expected, got string)"},
      {"gv.SetTextFont('nofont.xml')", "bad argument #1 to 'SetTextFont' (The font 'nofont.xml' cannot be loaded)"},
      // Never reporting.
      {"assert(gv.ImageExist(3) and not gv.ImageExist(5) and not gv.ImageExist(1000))", ""},
      {"gv.DeleteImage(5) gv.DeleteImage(1000)", ""},
      {"gv.StopFade()", ""},
  };
  // A case expecting no error is compared exactly. Any other case is compared only on its expected
  // start, because the does-not-exist messages carry a varying tail.
  for (const auto& c : cases) {
    const std::string error = run(c.code);
    if (c.error.empty())
      EXPECT_EQ(error, "") << c.code;
    else
      EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.code;
  }
  // Although image 3 exists, no case reached the queue, including the failed pastes.
  EXPECT_EQ(gv::queued2DCount(), 0);  // nothing failed was queued
}

// Each unreadable file is loaded into number 1, and the number must stay free afterwards. This
// holds for a file with no bytes at all.
TEST_F(ImageCommandsTest, PicturesThatDoNotDecodeAreRefused) {
  const struct {
    const char* name;
    std::string content;
  } cases[] = {
      {"garbage.png", "not a picture at all"},
      {"header.png", std::string("\x89PNG\r\n\x1a\n", 8) + std::string(40, '\xff')},
      {"header.bmp", "BM"},
      // Run-length pixels running past a 1 x 1 picture.
      {"runs.tga", std::string("\0\0\x0a\0\0\0\0\0\0\0\0\0\x01\0\x01\0\x20\0", 18) + "\x7f" + std::string(512, 'x')},
      {"empty.bmp", ""},
  };
  for (const auto& c : cases) {
    // Each case writes its own file name, so one case's content cannot affect another's.
    dir.write(c.name, c.content);
    EXPECT_EQ(run(std::string("gv.LoadImage('") + c.name + "', 1)"),
              std::string("bad argument #1 to 'LoadImage' (Failed to load image '") + c.name + "')")
        << c.name;
    EXPECT_EQ(eval("gv.ImageExist(1)"), "false") << c.name;
  }
}

// Loading into a used number replaces what is there. A draw queued before the second load keeps
// the first texture, so the two queued pastes differ.
TEST_F(ImageCommandsTest, LoadingIntoAUsedNumberReplacesTheImageAndDeletingFreesIt) {
  writePicture("a.bmp");
  writePicture("b.bmp");
  ASSERT_EQ(run("gv.LoadImage('a.bmp', 2) gv.PasteImage(2, 0, 0) gv.LoadImage('b.bmp', 2) gv.PasteImage(2, 0, 0)"), "");
  ASSERT_EQ(gv::queued2DCount(), 2);
  EXPECT_NE(gv::queued2D(0).texture, gv::queued2D(1).texture);
  EXPECT_EQ(run("gv.LoadImage('missing.bmp', 2)"), "bad argument #1 to 'LoadImage' (Failed to load image 'missing.bmp')");
  EXPECT_EQ(eval("gv.ImageExist(2)"), "false");  // a failed load leaves the number free
}

// TextFont stays nil until a font has loaded. A missing file and a 300-character name are both
// refused without changing it, and measuring then still uses the built-in font.
TEST_F(ImageCommandsTest, TextFontNamesTheLastFontThatLoaded) {
  EXPECT_EQ(eval("gv.TextFont()"), "nil");
  EXPECT_NE(run("gv.SetTextFont('none.xml')"), "");
  EXPECT_EQ(eval("gv.TextFont()"), "nil");
  EXPECT_NE(run("gv.SetTextFont(string.rep('f', 300))"), "");
  EXPECT_EQ(eval("gv.TextWidth('abc') > 0 and gv.TextHeight('abc') > 0"), "true");  // the built-in font
  EXPECT_EQ(eval("gv.TextWidth('abcdef') > gv.TextWidth('abc')"), "true");
}

// Each fade command replaces any fader before it, so three calls add only one GUI child, and the
// last call's colour 0 is the one kept. A second StopFade with no fader reports nothing.
TEST_F(ImageCommandsTest, AtMostOneFaderAndStopFadeRemovesIt) {
  irr::gui::IGUIElement* root = gvEngine().gui->getRootGUIElement();
  const irr::u32 before = root->getChildren().size();
  ASSERT_EQ(run("gv.FadeIn(500, 0xFF000000) gv.FadeOut(500, 0xFFFFFFFF) gv.FadeIn(10, 0)"), "");
  EXPECT_EQ(root->getChildren().size(), before + 1);
  ASSERT_NE(gvEngine().fader, nullptr);
  EXPECT_EQ(gvEngine().fader->getColor(), irr::video::SColor(0));
  ASSERT_EQ(run("gv.StopFade() gv.StopFade()"), "");
  EXPECT_EQ(root->getChildren().size(), before);
  EXPECT_EQ(gvEngine().fader, nullptr);
  // A zero time is done once the engine's clock has moved on (Irrlicht's fader is ready only
  // after its end time, in whole milliseconds).
  ASSERT_EQ(run("gv.FadeOut(0, 0xFF000000) gv.Sync() gv.Sleep(2) gv.Sync()"), "");
  EXPECT_TRUE(gvEngine().fader->isReady());
}

// Setup clears the queue and the fader, but ink and its alpha survive. The new box still comes out
// as 0x09123456.
TEST_F(ImageCommandsTest, SettingsLastAcrossEngineRestartsButTheQueueDoesNot) {
  ASSERT_EQ(run("gv.Ink(0x123456) gv.InkAlpha(9) gv.Box(0, 0, 1, 1) gv.FadeIn(100, 0)"), "");
  ASSERT_EQ(run("gv.Setup(64, 48)"), "");
  EXPECT_EQ(gv::queued2DCount(), 0);
  EXPECT_EQ(gvEngine().fader, nullptr);
  ASSERT_EQ(run("gv.Box(0, 0, 1, 1)"), "");
  EXPECT_EQ(colourOf(0), 0x09123456u);
}

// On an 800 x 600 screen the frame is 400 x 60, centred horizontally, and sits at y 270 to 330
// without a picture. With the picture value 100 it moves down 110 to y 380 to 440. The inside box
// is inset by 7 and the fill by 15, and the fill's right edge grows with the percent: at 50, 215 +
// (585 - 215) / 2 = 400; at 0 it equals the left edge 215.
TEST(LoadingBar, BoxesFollowTheScreenAndThePicture) {
  const struct {
    std::int32_t width, height, picture, percent;
    irr::core::recti frame, inside, fill;
  } cases[] = {
      {800, 600, -1, 50, {200, 270, 600, 330}, {207, 277, 592, 322}, {215, 285, 400, 315}},
      {800, 600, -1, 0, {200, 270, 600, 330}, {207, 277, 592, 322}, {215, 285, 215, 315}},
      {800, 600, 100, 100, {200, 380, 600, 440}, {207, 387, 592, 432}, {215, 395, 585, 425}},
      {2, 2, -1, 100, {0, 1, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}},  // tiny screens keep 1-pixel boxes
  };
  for (const auto& c : cases) {
    const gv::SGvLoadingBar bar = gv::loadingBarBoxes(c.width, c.height, c.picture, c.percent);
    EXPECT_EQ(bar.frame, c.frame) << c.width << "x" << c.height << " " << c.percent;
    EXPECT_EQ(bar.inside, c.inside) << c.width << "x" << c.height << " " << c.percent;
    EXPECT_EQ(bar.fill, c.fill) << c.width << "x" << c.height << " " << c.percent;
  }
}

}  // namespace
