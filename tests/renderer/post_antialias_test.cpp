// Temporal anti-aliasing without a device: the share of the current frame by weight code and
// jitter, the jitter's sample tables and their periods, the random jitter's generator, and the
// clip-space translation a jitter becomes.
#include "renderer/post_antialias.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <utility>

namespace gv {
namespace {

SGvAntiAliasSettings blending(f32 weightCode, s32 jitter) {
  SGvAntiAliasSettings settings;
  settings.Blending = 1;
  settings.BlendingWeight = weightCode;
  settings.Jitter = jitter;
  return settings;
}

TEST(PostAntialias, TheBlendWeightFollowsTheCodeOrTheJitter) {
  struct Case {
    f32 code;
    s32 jitter;
    f32 weight;
  } cases[] = {
      {0, 0, 1.f},     {0, 1, 0.5f},        {0, 2, 0.25f},        {0, 3, 0.125f},       {0, 7, 1.f / 128},
      {0, -1, 1.f / 128}, {1, 2, 1.f},      {2, 2, 0.5f},         {3, 0, 0.25f},        {4, 0, 0.125f},
      {5, 0, 0.0625f}, {6, 0, 0.03125f},    {7, 0, 1.f / 64},     {8, 0, 1.f / 128},    {9, 0, 1.f / 256},
      {10, 0, 0.5f},   {-3, 0, 0.5f},       {NAN, 3, 0.5f},       {2.9999f, 0, 0.25f},
  };
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(gvAntialiasBlendWeight(blending(c.code, c.jitter), false), c.weight)
        << "code " << c.code << " jitter " << c.jitter;
    EXPECT_FLOAT_EQ(gvAntialiasBlendWeight(blending(c.code, c.jitter), true), 1.f)
        << "a camera cut keeps the current frame alone, code " << c.code;
  }
}

TEST(PostAntialias, AnyModeOrBlendingMakesItActive) {
  const std::pair<s32, s32> cases[] = {{0, 0}, {1, 0}, {0, 1}, {0, 2}, {3, 0}};
  for (const auto& [mode, blend] : cases) {
    SGvAntiAliasSettings settings;
    settings.Mode = mode;
    settings.Blending = blend;
    EXPECT_EQ(gvAntialiasActive(settings), mode != 0 || blend != 0) << mode << ", " << blend;
  }
}

TEST(PostAntialias, EachJitterRepeatsAfterItsSampleCountWithDistinctOffsets) {
  struct Case {
    s32 jitter;
    u32 samples;
  } cases[] = {{0, 1}, {1, 2}, {2, 4}, {3, 8}};
  for (const Case& c : cases) {
    EXPECT_EQ(gvJitterSampleCount(c.jitter), c.samples);
    std::set<std::pair<f32, f32>> distinct;
    for (u32 frame = 0; frame < 24; ++frame) {
      const irr::core::vector2df offset = gvJitterOffset(c.jitter, frame);
      const irr::core::vector2df later = gvJitterOffset(c.jitter, frame + c.samples);
      EXPECT_EQ(offset, later) << "jitter " << c.jitter << " frame " << frame;
      EXPECT_LT(std::fabs(offset.X), 0.5f);
      EXPECT_LT(std::fabs(offset.Y), 0.5f);
      distinct.insert({offset.X, offset.Y});
    }
    EXPECT_EQ(distinct.size(), c.samples) << "jitter " << c.jitter;
  }
  EXPECT_EQ(gvJitterOffset(1, 3), irr::core::vector2df(0.25f, -0.25f)) << "odd frames";
  EXPECT_EQ(gvJitterOffset(2, 6), irr::core::vector2df(0.125f, 0.375f));
  EXPECT_EQ(gvJitterOffset(3, 13), irr::core::vector2df(-0.441166f, -0.080382f));
  // Eight samples sit one in each eighth of the pixel's rows and columns.
  std::set<int> columns, rows;
  for (u32 frame = 0; frame < 8; ++frame) {
    const irr::core::vector2df offset = gvJitterOffset(3, frame);
    columns.insert(static_cast<int>(std::floor((offset.X + 0.5f) * 8)));
    rows.insert(static_cast<int>(std::floor((offset.Y + 0.5f) * 8)));
  }
  EXPECT_EQ(columns.size(), 8u);
  EXPECT_EQ(rows.size(), 8u);
}

TEST(PostAntialias, TheRandomJitterDrawsYThenXFromTheLibraryGenerator) {
  gvSeedJitterRandom(1);
  u32 state = 1;
  auto next = [&state] {
    state = state * 214013u + 2531011u;
    return static_cast<f32>((state >> 16) & 0x7FFF) / 32767.f - 0.5f;
  };
  for (int draw = 0; draw < 50; ++draw) {
    const f32 y = next(), x = next();
    const irr::core::vector2df offset = gvJitterOffset(9, 0);
    EXPECT_FLOAT_EQ(offset.X, x) << "draw " << draw;
    EXPECT_FLOAT_EQ(offset.Y, y) << "draw " << draw;
    EXPECT_LE(std::fabs(offset.X), 0.5f);
  }
  gvSeedJitterRandom(1);
  EXPECT_FLOAT_EQ(gvJitterOffset(-1, 7).Y, 41 / 32767.f - 0.5f) << "the first value of seed 1 is 41";
}

TEST(PostAntialias, TheJitterMatrixTranslatesByTwiceTheOffsetOverTheSize) {
  struct Case {
    s32 jitter;
    u32 frame, width, height;
    f32 x, y;
  } cases[] = {
      {2, 1, 1280, 720, 0.375f * 2 / 1280, -0.125f * 2 / 720},
      {3, 0, 640, 480, 0.080402f * 2 / 640, -0.201951f * 2 / 480},
      {1, 0, 100, 50, -0.25f * 2 / 100, 0.25f * 2 / 50},
      {0, 5, 64, 64, 0, 0},
      {3, 4, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const irr::core::matrix4 m = gvJitterMatrix(c.jitter, c.frame, c.width, c.height);
    irr::core::matrix4 expected;
    expected.setTranslation({c.x, c.y, 0});
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(m[i], expected[i]) << "jitter " << c.jitter << " element " << i;
  }
}

}  // namespace
}  // namespace gv
