#include "entities/draw2d.h"

#include "context/engine.h"
#include "core/log.h"
#include "effects/binds/material_extension.h"
#include "effects/runtime/effect.h"
#include "entities/effects.h"
#include "renderer/render_services.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace gv {
namespace {

using irr::core::recti;
using irr::video::SColor;

struct SGv2DQueue {
  SGv2DDraw draws[kMax2DDraws];
  int count = 0;
  char texts[kMax2DTexts][kTextSlotSize] = {};
  int textCount = 0;
};
SGv2DQueue queue;
SGv2DSettings settings;

constexpr std::size_t kMaxFontNameLength = 259;
struct SGvTextFont {
  irr::gui::IGUIFont* font = nullptr;  // the running engine's GUI holds it
  std::string name;
  bool named = false;
} textFont;

// The quad effect draws cover the screen with; made on the first effect draw.
std::unique_ptr<CGvScreenQuad> effectQuad;

SGv2DDraw* nextDraw(std::int32_t kind) {
  if (queue.count >= kMax2DDraws) return nullptr;
  SGv2DDraw& draw = queue.draws[queue.count++];
  draw = SGv2DDraw();
  draw.kind = kind;
  return &draw;
}

int queueValues(std::int32_t kind, irr::video::ITexture* texture, std::initializer_list<std::int32_t> values) {
  SGv2DDraw* draw = nextDraw(kind);
  if (!draw) return -1;
  draw->texture = texture;
  int i = 0;
  for (std::int32_t value : values) draw->values[i++] = value;
  return 0;
}

std::int32_t asValue(std::uint32_t colour) { return static_cast<std::int32_t>(colour); }
SColor colourOf(std::int32_t value) { return SColor(static_cast<irr::u32>(value)); }

irr::gui::IGUIFont* fontOrBuiltIn(irr::gui::IGUIFont* font) { return font ? font : gvEngine().builtInFont; }

void drawText(const SGv2DDraw& draw) {
  irr::gui::IGUIFont* font = fontOrBuiltIn(draw.font);
  if (!font) return;
  const irr::core::stringw text(queue.texts[draw.values[3]]);
  font->draw(text, recti(draw.values[0], draw.values[1], 512, 60), colourOf(draw.values[2]), false, false, nullptr);
}

irr::core::dimension2di sourceSize(irr::video::ITexture* texture) {
  const irr::core::dimension2du size = texture->getOriginalSize();
  return {static_cast<irr::s32>(size.Width), static_cast<irr::s32>(size.Height)};
}

void drawImage(const SGv2DDraw& draw) {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  if (!draw.texture) return;
  const std::int32_t* v = draw.values;
  const irr::core::dimension2di size = sourceSize(draw.texture);
  const SColor colour = colourOf(v[5]);
  const bool useAlpha = v[4] != 0;
  if (v[2] < 0 || v[3] < 0) {
    driver->draw2DImage(draw.texture, irr::core::position2di(v[0], v[1]), recti(0, 0, size.Width, size.Height), nullptr,
                        colour, useAlpha);
    return;
  }
  irr::video::SMaterial& material2D = driver->getMaterial2D();
  material2D.TextureLayer[0].BilinearFilter = true;
  material2D.AntiAliasing = irr::video::EAAM_FULL_BASIC;
  driver->enableMaterial2D(true);
  const SColor corners[4] = {colour, colour, colour, colour};
  driver->draw2DImage(draw.texture, recti(v[0], v[1], v[0] + v[2], v[1] + v[3]), recti(0, 0, size.Width, size.Height),
                      nullptr, corners, useAlpha);
  driver->enableMaterial2D(false);
}

void setFloatsIfPresent(IGvEffect* effect, const char* name, const f32* values) {
  if (effect->findParameterByName(nullptr, name)) effect->setFloatsByName(name, values, 4);
}

// The effect places and colours the result from "Rectangle", "Color" and "Image".
void drawWithEffect(const recti& r, std::int32_t colour, std::int32_t effectId, irr::video::ITexture* image) {
  if (!effectQuad) effectQuad = std::make_unique<CGvScreenQuad>();
  IGvEffect* effect = effectExists(effectId) ? existingEffect(effectId) : nullptr;
  if (!effect) return;
  if (image && effect->findParameterByName(nullptr, "Image")) effect->setTextureByName("Image", image, false);
  const f32 rectangle[4] = {static_cast<f32>(r.UpperLeftCorner.X), static_cast<f32>(r.UpperLeftCorner.Y),
                            static_cast<f32>(r.getWidth()), static_cast<f32>(r.getHeight())};
  setFloatsIfPresent(effect, "Rectangle", rectangle);
  const SColor c = colourOf(colour);
  const f32 rgba[4] = {c.getRed() / 255.f, c.getGreen() / 255.f, c.getBlue() / 255.f, c.getAlpha() / 255.f};
  setFloatsIfPresent(effect, "Color", rgba);
  irr::video::SMaterial& material = effectQuad->getMaterial();
  engine::SGvMaterialLayers layers;
  if (!effect->copyPassMaterial(0, 0, material, true, &layers)) return;
  engine::copyIrrlichtLayers(layers, material);
  SGvMaterialExtension extension;  // lives for this draw only
  extension.Effect = effect;
  material.MaterialTypeParam2 = gvRegisterMaterialExtension(&extension, &layers);
  effectQuad->render(gvEngine().driver);
  gvUnregisterMaterialExtension(&extension);
  material.MaterialTypeParam2 = 0;
}

void drawImageWithEffect(const SGv2DDraw& draw) {
  if (!draw.texture) return;
  const std::int32_t* v = draw.values;
  irr::core::dimension2di size(v[2], v[3]);
  if (size.Width < 0 || size.Height < 0) size = sourceSize(draw.texture);
  drawWithEffect(recti(v[0], v[1], v[0] + size.Width, v[1] + size.Height), v[4], v[5], draw.texture);
}

// Boxes and lines go out in vertex batches, one draw for a run of them in place of one each.
// Two batches are pending at a time, triangles for boxes and lines for lines. Nothing in one
// overlaps anything in the other, so the two may be drawn in either order and look as they
// would in queue order; an entry that overlaps the other batch draws that batch first.
class CGvShapeBatches {
 public:
  void addBox(const recti& box, SColor colour) {
    if (!box.isValid()) return;  // a box with its corners swapped draws nothing
    SGvBatch& batch = start(boxes, lines, widened(box), colour);
    const irr::u16 first = static_cast<irr::u16>(batch.vertices.size());
    addVertex(batch, box.UpperLeftCorner.X, box.UpperLeftCorner.Y, colour);
    addVertex(batch, box.LowerRightCorner.X, box.UpperLeftCorner.Y, colour);
    addVertex(batch, box.LowerRightCorner.X, box.LowerRightCorner.Y, colour);
    addVertex(batch, box.UpperLeftCorner.X, box.LowerRightCorner.Y, colour);
    for (irr::u16 corner : {0, 1, 2, 0, 2, 3}) batch.indices.push_back(static_cast<irr::u16>(first + corner));
  }
  void addLine(const irr::core::position2di& from, const irr::core::position2di& to, SColor colour) {
    recti bounds(from, from);
    bounds.addInternalPoint(to);
    SGvBatch& batch = start(lines, boxes, widened(bounds), colour);
    for (const irr::core::position2di& end : {from, to}) {
      batch.indices.push_back(static_cast<irr::u16>(batch.vertices.size()));
      addVertex(batch, end.X, end.Y, colour);
    }
  }
  void flush() {
    draw(boxes);
    draw(lines);
  }

 private:
  struct SGvBatch {
    SGvBatch(irr::scene::E_PRIMITIVE_TYPE type, irr::u32 indicesPerShape)
        : type(type), indicesPerShape(indicesPerShape) {}
    irr::scene::E_PRIMITIVE_TYPE type;
    irr::u32 indicesPerShape;
    std::vector<irr::video::S3DVertex> vertices;
    std::vector<irr::u16> indices;
    std::vector<recti> bounds;  // what each shape may touch
    bool blends = false;
  };
  SGvBatch boxes{irr::scene::EPT_TRIANGLES, 3};
  SGvBatch lines{irr::scene::EPT_LINES, 2};

  // What a shape may touch: one pixel wider all round, for the driver's rounding; saturated so
  // that a script's extreme coordinates cannot wrap around.
  static irr::s32 moved(irr::s32 value, irr::s32 by) {
    const std::int64_t result = static_cast<std::int64_t>(value) + by;
    return static_cast<irr::s32>(std::clamp<std::int64_t>(result, INT32_MIN, INT32_MAX));
  }
  static recti widened(const recti& r) {
    return recti(moved(r.UpperLeftCorner.X, -1), moved(r.UpperLeftCorner.Y, -1), moved(r.LowerRightCorner.X, 1),
                 moved(r.LowerRightCorner.Y, 1));
  }
  SGvBatch& start(SGvBatch& batch, SGvBatch& other, const recti& bounds, SColor colour) {
    for (const recti& placed : other.bounds)
      if (placed.isRectCollided(bounds)) {
        draw(other);
        break;
      }
    batch.bounds.push_back(bounds);
    batch.blends = batch.blends || colour.getAlpha() < 255;
    return batch;
  }
  static void addVertex(SGvBatch& batch, irr::s32 x, irr::s32 y, SColor colour) {
    batch.vertices.emplace_back(static_cast<f32>(x), static_cast<f32>(y), 0.f, 0.f, 0.f, 0.f, colour, 0.f, 0.f);
  }
  // Blending an opaque shape leaves its colour as it is, so a batch blends when any shape in it does.
  static void draw(SGvBatch& batch) {
    if (batch.indices.empty()) return;
    irr::video::IVideoDriver* driver = gvEngine().driver;
    irr::video::SMaterial material;
    material.MaterialType = batch.blends ? irr::video::EMT_TRANSPARENT_VERTEX_ALPHA : irr::video::EMT_SOLID;
    driver->setMaterial(material);  // no textures on any unit
    const irr::u32 shapes = static_cast<irr::u32>(batch.indices.size()) / batch.indicesPerShape;
    driver->draw2DVertexPrimitiveList(batch.vertices.data(), static_cast<irr::u32>(batch.vertices.size()),
                                      batch.indices.data(), shapes, irr::video::EVT_STANDARD, batch.type,
                                      irr::video::EIT_16BIT);
    batch.vertices.clear();
    batch.indices.clear();
    batch.bounds.clear();
    batch.blends = false;
  }
};

// Draws one entry, adding boxes and lines to the batches and drawing them before anything else.
void drawEntry(const SGv2DDraw& draw, CGvShapeBatches& batches) {
  irr::video::IVideoDriver* driver = gvEngine().driver;
  const std::int32_t* v = draw.values;
  const bool pointLine = draw.kind == EGV2D_LINE && v[0] == v[2] && v[1] == v[3];  // drawn as a pixel
  if (draw.kind == EGV2D_BOX) return batches.addBox(recti(v[0], v[1], v[2], v[3]), colourOf(v[4]));
  if (draw.kind == EGV2D_LINE && !pointLine) return batches.addLine({v[0], v[1]}, {v[2], v[3]}, colourOf(v[4]));
  batches.flush();
  switch (draw.kind) {
    case EGV2D_TEXT: drawText(draw); break;
    case EGV2D_IMAGE: drawImage(draw); break;
    case EGV2D_LINE: driver->draw2DLine({v[0], v[1]}, {v[2], v[3]}, colourOf(v[4])); break;
    case EGV2D_BOX_EFFECT: drawWithEffect(recti(v[0], v[1], v[2], v[3]), v[4], v[5], nullptr); break;
    case EGV2D_IMAGE_EFFECT: drawImageWithEffect(draw); break;
    default: break;
  }
}

void startFade(std::int32_t milliseconds, std::uint32_t colour, bool in) {
  stopFade();
  SGvEngine& engine = gvEngine();
  if (!engine.gui) return;
  engine.fader = engine.gui->addInOutFader(nullptr, nullptr, -1);
  if (!engine.fader) return;
  engine.fader->setColor(SColor(colour));
  const irr::u32 time = milliseconds > 0 ? static_cast<irr::u32>(milliseconds) : 0;
  if (in)
    engine.fader->fadeIn(time);
  else
    engine.fader->fadeOut(time);
}

}  // namespace

int queue2DText(irr::gui::IGUIFont* font, std::int32_t x, std::int32_t y, const char* text, std::uint32_t colour) {
  if (queue.textCount >= kMax2DTexts || queue.count >= kMax2DDraws) return -1;
  const std::int32_t slot = queue.textCount++;
  std::strncpy(queue.texts[slot], text ? text : "", kTextSlotSize - 1);
  queue.texts[slot][kTextSlotSize - 1] = '\0';
  SGv2DDraw* draw = nextDraw(EGV2D_TEXT);
  draw->font = font;
  draw->values[0] = x, draw->values[1] = y, draw->values[2] = asValue(colour), draw->values[3] = slot;
  return 0;
}

int queue2DImage(irr::video::ITexture* texture, std::int32_t x, std::int32_t y, std::int32_t width,
                 std::int32_t height, bool useAlpha, std::uint32_t colour) {
  return queueValues(EGV2D_IMAGE, texture, {x, y, width, height, useAlpha ? 1 : 0, asValue(colour)});
}

int queue2DLine(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour) {
  return queueValues(EGV2D_LINE, nullptr, {x1, y1, x2, y2, asValue(colour)});
}

int queue2DBox(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour) {
  return queueValues(EGV2D_BOX, nullptr, {x1, y1, x2, y2, asValue(colour)});
}

int queue2DBoxEffect(std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, std::uint32_t colour,
                     std::int32_t effect) {
  return queueValues(EGV2D_BOX_EFFECT, nullptr, {x1, y1, x2, y2, asValue(colour), effect});
}

int queue2DImageEffect(irr::video::ITexture* texture, std::int32_t x, std::int32_t y, std::int32_t width,
                       std::int32_t height, std::uint32_t colour, std::int32_t effect) {
  return queueValues(EGV2D_IMAGE_EFFECT, texture, {x, y, width, height, asValue(colour), effect});
}

void draw2DQueue() {
  if (gvEngine().driver) {
    static CGvShapeBatches batches;  // keeps its buffers from frame to frame
    for (int i = 0; i < queue.count; ++i) drawEntry(queue.draws[i], batches);
    batches.flush();
  }
  clear2DQueue();
}

void clear2DQueue() {
  queue.count = 0;
  queue.textCount = 0;
}

int queued2DCount() { return queue.count; }
const SGv2DDraw& queued2D(int index) { return queue.draws[index]; }
const char* queued2DText(std::int32_t slot) { return slot >= 0 && slot < queue.textCount ? queue.texts[slot] : ""; }

SGv2DSettings& gv2DSettings() { return settings; }
std::uint32_t gvQueuedColour(std::uint32_t colour, std::uint32_t alpha) { return (alpha << 24) | colour; }

void fadeIn(std::int32_t milliseconds, std::uint32_t colour) { startFade(milliseconds, colour, true); }
void fadeOut(std::int32_t milliseconds, std::uint32_t colour) { startFade(milliseconds, colour, false); }

void stopFade() {
  SGvEngine& engine = gvEngine();
  if (engine.fader) engine.fader->remove();
  engine.fader = nullptr;
}

int setTextFont(const char* file) {
  irr::gui::IGUIEnvironment* gui = gvEngine().gui;
  irr::gui::IGUIFont* font = gui && std::strlen(file) <= kMaxFontNameLength ? gui->getFont(file) : nullptr;
  if (!font) {
    gvLogErrorId(1, "The font '%s' cannot be loaded", file);
    return -1;
  }
  textFont.font = font;
  textFont.name = file;
  textFont.named = true;
  return 0;
}

irr::gui::IGUIFont* currentTextFont() { return textFont.font; }

const char* currentTextFontName() { return textFont.named ? textFont.name.c_str() : nullptr; }

irr::core::dimension2du textDimension(const char* text) {
  irr::gui::IGUIFont* font = fontOrBuiltIn(currentTextFont());
  if (!font) return {0, 0};
  return font->getDimension(irr::core::stringw(text).c_str());
}

int create2DState() {
  clear2DQueue();
  return 0;
}

void destroy2DState() {
  clear2DQueue();
  stopFade();
  textFont.font = nullptr;  // the GUI goes with the engine; the name stays
}

void gvInstall2DQueue() { gvSetFrameOverlay({draw2DQueue, clear2DQueue}); }

}  // namespace gv
