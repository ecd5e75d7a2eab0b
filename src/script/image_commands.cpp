// Image, 2D drawing and text commands: images by number, draws queued for the frame in the
// current colours, the text font, and the full-screen fades.
#include "context/engine.h"
#include "core/log.h"
#include "entities/draw2d.h"
#include "entities/effects.h"
#include "entities/images.h"
#include "script/command.h"

namespace gv::script {
namespace {

constexpr const char* kQueueFull = "too many 2D draws in one frame";

// Reads the argument through luaL_checkunsigned, so a colour with its top byte set, such as
// 0xFF123456, is accepted as a whole 32-bit value; a non-number raises a Lua argument error.
std::uint32_t checkUnsigned(lua_State* L, int arg) { return static_cast<std::uint32_t>(luaL_checkunsigned(L, arg)); }
// Unlike checkUnsigned, this goes through checkInt and casts the signed result, so -1 becomes
// 0xFFFFFFFF bit for bit.
std::uint32_t checkWord(lua_State* L, int arg) { return static_cast<std::uint32_t>(checkInt(L, arg)); }

// A queueing result: a full queue is the command's error.
int queued(lua_State* L, int result) {
  // Any nonzero result counts as a full queue and is logged under ID -1; finishCommand runs either
  // way, and the command returns no values.
  if (result != 0) gvLogErrorId(-1, "%s", kQueueFull);
  return finishCommand(L, 0);
}

// The ink colour and ink alpha are combined by gvQueuedColour when a draw is queued, and the
// result is passed by value, so a later Ink or InkAlpha call does not change draws already queued.
std::uint32_t inkColour() { return gvQueuedColour(gv2DSettings().ink, gv2DSettings().inkAlpha); }
// The same pairing for pasted images, taken from the SetImageColor and SetImageAlpha settings.
std::uint32_t imageColour() { return gvQueuedColour(gv2DSettings().imageColour, gv2DSettings().imageAlpha); }

// Setters of one current 2D setting.
template <std::uint32_t SGv2DSettings::*Field>
int setSetting(lua_State* L) {
  // The value is stored as given, with no masking or clamping and no requireSetup, so Ink,
  // InkAlpha, SetImageColor and SetImageAlpha also work before Setup.
  gv2DSettings().*Field = checkWord(L, 1);
  return 0;
}

struct SCorners {
  std::int32_t x1, y1, x2, y2;
};
SCorners checkCorners(lua_State* L) {
  // The locals make the checks run in order 1, 2, 3, 4, so the first bad argument is the one
  // reported.
  const std::int32_t x1 = checkInt(L, 1), y1 = checkInt(L, 2), x2 = checkInt(L, 3);
  return {x1, y1, x2, checkInt(L, 4)};
}

int Box(lua_State* L) {
  requireSetup(L);
  const SCorners c = checkCorners(L);
  // Uses the ink colour current at the moment of the call.
  return queued(L, queue2DBox(c.x1, c.y1, c.x2, c.y2, inkColour()));
}

int Line(lua_State* L) {
  requireSetup(L);
  const SCorners c = checkCorners(L);
  return queued(L, queue2DLine(c.x1, c.y1, c.x2, c.y2, inkColour()));
}

int BoxWithEffect(lua_State* L) {
  requireSetup(L);
  const SCorners c = checkCorners(L);
  const std::int32_t effect = checkInt(L, 5);
  // An unknown effect ends the command with nothing queued; existingEffect is also given the
  // argument position 5.
  if (!existingEffect(effect, 5)) return finishCommand(L, 0);
  return queued(L, queue2DBoxEffect(c.x1, c.y1, c.x2, c.y2, inkColour(), effect));
}

// Keeps the low 8 bits of each channel and packs them as 0xRRGGBB with a zero top byte, so values
// wrap instead of clamping: rgb(256, 1, 300) keeps 0, 1 and 44, giving 0x00012C.
std::uint32_t rgb(std::int32_t r, std::int32_t g, std::int32_t b) {
  return static_cast<std::uint32_t>(r & 255) << 16 | static_cast<std::uint32_t>(g & 255) << 8 |
         static_cast<std::uint32_t>(b & 255);
}

int RGB(lua_State* L) {
  // r and g are read into locals before b is read, because the order in which arguments of a
  // single call are evaluated is unspecified.
  const std::int32_t r = checkInt(L, 1), g = checkInt(L, 2);
  lua_pushinteger(L, static_cast<lua_Integer>(rgb(r, g, checkInt(L, 3))));
  return 1;
}

// Scales 0..1 to 0..255 and truncates toward zero, so 0.5 gives 127 and 1.0 gives 255; above 1,
// rgb's mask wraps the value, so 1.5 gives 382 and then 126.
std::int32_t channel(float value) { return static_cast<std::int32_t>(value * 255.f); }

int RGBf(lua_State* L) {
  const float r = checkFloat(L, 1), g = checkFloat(L, 2);
  lua_pushinteger(L, static_cast<lua_Integer>(rgb(channel(r), channel(g), channel(checkFloat(L, 3)))));
  return 1;
}

int LoadImage(lua_State* L) {
  requireSetup(L);
  const char* file = luaL_checkstring(L, 1);
  const std::int32_t id = checkInt(L, 2);
  loadImage(file, id);
  return finishCommand(L, 0);
}

int MakeImage(lua_State* L) {
  requireSetup(L);
  const std::int32_t width = checkInt(L, 1), height = checkInt(L, 2);
  // The width and height come first, and the image number comes third.
  makeImage(width, height, checkInt(L, 3));
  return finishCommand(L, 0);
}

int RenderToImage(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1);
  // The second argument defaults to true when it is absent.
  renderToImage(id, optionalBoolean(L, 2, true));
  return finishCommand(L, 0);
}

// PasteImage(id, x, y [, useAlpha]) and PasteImageStretch(id, x, y, w, h [, useAlpha]).
template <bool Stretch>
int paste(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1), x = checkInt(L, 2), y = checkInt(L, 3);
  // Without Stretch both stay -1, and queue2DImage receives -1 for PasteImage.
  std::int32_t width = -1, height = -1;
  if (Stretch) width = checkInt(L, 4), height = checkInt(L, 5);
  // The optional alpha flag follows the last required argument, at position 4 for PasteImage and 6
  // for PasteImageStretch, and defaults to false.
  const bool useAlpha = optionalBoolean(L, Stretch ? 6 : 4, false);
  irr::video::ITexture* texture = existingImage(id);
  // A missing image ends the command with nothing queued.
  if (!texture) return finishCommand(L, 0);
  return queued(L, queue2DImage(texture, x, y, width, height, useAlpha, imageColour()));
}

int PasteImageWithEffect(lua_State* L) {
  requireSetup(L);
  const std::int32_t id = checkInt(L, 1), x = checkInt(L, 2), y = checkInt(L, 3);
  const std::int32_t width = checkInt(L, 4), height = checkInt(L, 5), effect = checkInt(L, 6);
  irr::video::ITexture* texture = existingImage(id);
  // The image is looked up first; when it is missing, the effect is never checked, and either
  // failure queues nothing.
  if (!texture || !existingEffect(effect, 6)) return finishCommand(L, 0);
  return queued(L, queue2DImageEffect(texture, x, y, width, height, imageColour(), effect));
}

int ImageExist(lua_State* L) {
  requireSetup(L);
  lua_pushboolean(L, imageExists(checkInt(L, 1)));
  return 1;
}

int DeleteImage(lua_State* L) {
  requireSetup(L);
  deleteImage(checkInt(L, 1));
  // Returns without calling finishCommand, unlike most commands here.
  return 0;
}

// ImageWidth and ImageHeight share this body, and the table chooses the size function.
template <std::int32_t (*Size)(std::int32_t)>
int imageSize(lua_State* L) {
  requireSetup(L);
  lua_pushinteger(L, Size(checkInt(L, 1)));
  return finishCommand(L, 1);
}

int Text(lua_State* L) {
  requireSetup(L);
  const std::int32_t x = checkInt(L, 1), y = checkInt(L, 2);
  // The text is built by joinText starting at argument 3.
  const char* text = joinText(L, 3);
  const SGv2DSettings& s = gv2DSettings();
  // Text uses its own colour and alpha pair, not the ink settings.
  return queued(L, queue2DText(currentTextFont(), x, y, text, gvQueuedColour(s.textColour, s.textAlpha)));
}

int SetTextFont(lua_State* L) {
  requireSetup(L);
  setTextFont(luaL_checkstring(L, 1));
  return finishCommand(L, 0);
}

int SetTextColor(lua_State* L) {
  // Only the low 24 bits are kept, so 0xFF123456 is stored as 0x123456.
  gv2DSettings().textColour = checkUnsigned(L, 1) & 0xFFFFFFu;
  return 0;
}

int SetTextAlpha(lua_State* L) {
  const std::int32_t alpha = checkInt(L, 1);
  // Clamped to 0..255, so -5 is stored as 0 and 300 as 255.
  gv2DSettings().textAlpha = static_cast<std::uint32_t>(alpha < 0 ? 0 : (alpha > 255 ? 255 : alpha));
  return 0;
}

int TextFont(lua_State* L) {
  // No requireSetup call here; nil is pushed when currentTextFontName gives a null pointer.
  const char* name = currentTextFontName();
  if (name)
    lua_pushstring(L, name);
  else
    lua_pushnil(L);
  return 1;
}

template <std::uint32_t SGv2DSettings::*Field>
int getSetting(lua_State* L) {
  // Reads the stored setting without requireSetup, as TextColor and TextAlpha.
  lua_pushinteger(L, static_cast<lua_Integer>(gv2DSettings().*Field));
  return 1;
}

int TextWidth(lua_State* L) {
  requireSetup(L);
  // The width comes from textDimension of the text that joinText builds from argument 1 on.
  lua_pushinteger(L, static_cast<lua_Integer>(textDimension(joinText(L, 1)).Width));
  return 1;
}

int TextHeight(lua_State* L) {
  requireSetup(L);
  lua_pushinteger(L, static_cast<lua_Integer>(textDimension(joinText(L, 1)).Height));
  return 1;
}

template <void (*Fade)(std::int32_t, std::uint32_t)>
int fade(lua_State* L) {
  requireSetup(L);
  // The time is read before the colour, which is taken as an unsigned value.
  const std::int32_t time = checkInt(L, 1);
  Fade(time, checkUnsigned(L, 2));
  return 0;
}

int StopFade(lua_State* L) {
  requireSetup(L);
  stopFade();
  return 0;
}

}  // namespace

// Ink, InkAlpha, RGB, RGBf, SetImageColor, SetImageAlpha, SetTextColor, SetTextAlpha, TextFont,
// TextColor and TextAlpha do not call requireSetup.
const luaL_Reg kImageCommands[] = {
    {"Ink", setSetting<&SGv2DSettings::ink>},
    {"InkAlpha", setSetting<&SGv2DSettings::inkAlpha>},
    {"Box", Box},
    {"Line", Line},
    {"BoxWithEffect", BoxWithEffect},
    {"RGB", RGB},
    {"RGBf", RGBf},
    {"LoadImage", LoadImage},
    {"MakeImage", MakeImage},
    {"RenderToImage", RenderToImage},
    {"SetImageColor", setSetting<&SGv2DSettings::imageColour>},
    {"SetImageAlpha", setSetting<&SGv2DSettings::imageAlpha>},
    {"PasteImage", paste<false>},
    {"PasteImageStretch", paste<true>},
    {"PasteImageWithEffect", PasteImageWithEffect},
    {"ImageExist", ImageExist},
    {"DeleteImage", DeleteImage},
    {"ImageWidth", imageSize<imageWidth>},
    {"ImageHeight", imageSize<imageHeight>},
    {"Text", Text},
    {"SetTextFont", SetTextFont},
    {"SetTextColor", SetTextColor},
    {"SetTextAlpha", SetTextAlpha},
    {"TextFont", TextFont},
    {"TextColor", getSetting<&SGv2DSettings::textColour>},
    {"TextAlpha", getSetting<&SGv2DSettings::textAlpha>},
    {"TextWidth", TextWidth},
    {"TextHeight", TextHeight},
    {"FadeIn", fade<fadeIn>},
    {"FadeOut", fade<fadeOut>},
    {"StopFade", StopFade},
    {nullptr, nullptr},
};

}  // namespace gv::script
