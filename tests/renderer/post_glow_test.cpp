// How the glow radius spreads over the blur levels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "renderer/post_glow.h"

namespace gv {
namespace {

TEST(GlowLevels, WeightsAndRadiiFollowTheGlowRadius) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  const struct {
    f32 Radius;
    f32 HalfRadius;
    f32 Weights[EGVGL_COUNT];  // half, quarter, eighth, sixteenth, thirty-second
  } kCases[] = {
      {16, 2, {1, 1, 0, 0, 0}},         // only the quarter and half levels
      {48, 6, {1, 1, 1, 1, 1}},         // every level, at full weight
      {28, 3.5f, {1, 1, 0.75f, 0.25f, 0}},
      {40, 5, {1, 1, 1, 1, 0.5f}},
      {1000, 125, {1, 1, 1, 1, 1}},     // weights never pass 1
      {0, 0, {1, 1, 0, 0, 0}},
      {-48, 0, {1, 1, 0, 0, 0}},        // a negative radius counts as none
      {nan, 0, {1, 1, 0, 0, 0}},        // and so does an undefined one
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.Radius);
    const SGvGlowLevels levels = gvGlowLevels(c.Radius);
    EXPECT_FLOAT_EQ(levels.HalfRadius, c.HalfRadius);
    for (u32 level = 0; level < EGVGL_COUNT; ++level) EXPECT_FLOAT_EQ(levels.Weight[level], c.Weights[level]) << level;
  }
}

TEST(GlowLevels, EachLevelBlursWithTwiceTheRadiusOfTheOneAbove) {
  const SGvGlowLevels levels = gvGlowLevels(48);
  const f32 expected[EGVGL_COUNT] = {6, 12, 24, 48, 96};
  for (u32 level = 0; level < EGVGL_COUNT; ++level) EXPECT_FLOAT_EQ(gvGlowLevelRadius(levels, level), expected[level]);
}

}  // namespace
}  // namespace gv
