#pragma once
// Drawing over the frame in screen pixels: a per-frame queue of boxes, lines, images, texts and
// effect draws that the engine's frame draws after the 3D scene and the GUI and then empties;
// the current colours the 2D commands draw with; the full-screen fader. Main thread only.
#include <irrlicht.h>

#include <cstdint>

namespace gv {

constexpr int kMax2DDraws = 1024;
constexpr int kMax2DTexts = 64;
constexpr int kTextSlotSize = 512;  // a queued text keeps at most 511 characters

enum EGv2DDrawKind : std::int32_t {
  EGV2D_TEXT = 1,
  EGV2D_IMAGE = 2,
  EGV2D_LINE = 3,
  EGV2D_BOX = 4,
  EGV2D_BOX_EFFECT = 5,
  EGV2D_IMAGE_EFFECT = 6,
};

// One queued draw. values, by kind:
//   text          x, y, colour, text slot            (font: none = the built-in font)
//   image         x, y, width, height, useAlpha, colour          (texture)
//   line, box     x1, y1, x2, y2, colour
//   box effect    x1, y1, x2, y2, colour, effect
//   image effect  x, y, width, height, colour, effect            (texture)
// An image whose width or height is below 0 is drawn at the texture's own size.
struct SGv2DDraw {
  std::int32_t kind = 0;
  irr::gui::IGUIFont* font = nullptr;
  irr::video::ITexture* texture = nullptr;
  std::int32_t values[7] = {};
};

// Each returns 0, or -1 when the queue (or, for text, the text pool) is full; nothing is
// reported here. A text longer than 511 characters is cut to its first 511.
int queue2DText(irr::gui::IGUIFont* font, std::int32_t x, std::int32_t y, const char* text, std::uint32_t colour);
int queue2DImage(irr::video::ITexture* texture, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, bool useAlpha, std::uint32_t colour);
int queue2DLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour);
int queue2DBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour);
int queue2DBoxEffect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
                     std::int32_t effect);
int queue2DImageEffect(irr::video::ITexture* texture, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t colour, std::int32_t effect);

// Draws every queued entry in order on the engine's driver, then empties the queue.
void draw2DQueue();
// Empties the queue unseen.
void clear2DQueue();
// What is queued: the entries in order, and a text slot's string.
int queued2DCount();
const SGv2DDraw& queued2D(int index);
const char* queued2DText(std::int32_t slot);

// The current colours of the 2D commands; they last for the process, across engine restarts.
struct SGv2DSettings {
  std::uint32_t ink = 0x00FFFFFF;
  std::uint32_t inkAlpha = 255;
  std::uint32_t imageColour = 0x00FFFFFF;
  std::uint32_t imageAlpha = 255;
  std::uint32_t textColour = 0x00FFFFFF;  // no bits above 24
  std::uint32_t textAlpha = 255;          // 0..255
};
SGv2DSettings& gv2DSettings();
// (alpha << 24) | colour, as a queued draw's colour.
std::uint32_t gvQueuedColour(std::uint32_t colour, std::uint32_t alpha);

// The full-screen in-out fader of the GUI; at most one at a time. Fading in reveals the frame
// from `colour` over `milliseconds`; fading out covers it. Starting one replaces the current.
void fadeIn(std::int32_t milliseconds, std::uint32_t colour);
void fadeOut(std::int32_t milliseconds, std::uint32_t colour);
void stopFade();

// Makes the engine's frame draw the queue after the GUI, and empty it when a frame is skipped.
void gvInstall2DQueue();
// Engine-table hooks: each start and stop empties the queue; a stop also removes the fader
// and forgets the font (the GUI that made them ends), keeping the font's name.
int create2DState();
void destroy2DState();

}  // namespace gv

namespace gv {

// The font Text draws with. Loads it through the GUI; a failure records "The font '%s' cannot
// be loaded" (argument 1) and keeps the current font. 0 or -1.
int setTextFont(const char* file);
// The current font, or null for the built-in one (also after the engine that loaded it ended).
irr::gui::IGUIFont* currentTextFont();
// The name last set, or null before any font was set.
const char* currentTextFontName();
// The size of the text in the current font (or the built-in one); 0 without an engine.
irr::core::dimension2du textDimension(const char* text);

}  // namespace gv
