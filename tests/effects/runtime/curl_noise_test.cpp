// The curl-noise field: its noise, the curl's lack of sources, sampling, and the cache file.
#include "effects/runtime/curl_noise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "support/temp_dir.h"

namespace gv {
namespace {

std::vector<std::string>& logged() {
  static std::vector<std::string> lines;
  return lines;
}

class CurlNoiseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    logged().clear();
    previous_ = gvLogSetSink([](const char* text) { logged().push_back(text); });
  }
  void TearDown() override { gvLogSetSink(previous_); }
  bool loggedText(const std::string& text) const {
    for (const std::string& line : logged())
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

 private:
  GvLogSink previous_ = nullptr;
};

int cell(const SGvCurlNoiseField& f, int x, int y, int z, int c) {
  const int n = static_cast<int>(f.N);
  auto w = [n](int v) { return ((v % n) + n) % n; };
  return f.Cells[((static_cast<std::size_t>(w(z)) * n + w(y)) * n + w(x)) * 3 + c];
}

// The central-difference divergence of the field at a cell.
int divergence(const SGvCurlNoiseField& f, int x, int y, int z) {
  return (cell(f, x + 1, y, z, 0) - cell(f, x - 1, y, z, 0)) + (cell(f, x, y + 1, z, 1) - cell(f, x, y - 1, z, 1)) +
         (cell(f, x, y, z + 1, 2) - cell(f, x, y, z - 1, 2));
}

TEST_F(CurlNoiseTest, GradientNoiseIsZeroOnTheLatticeBoundedAndRepeatsOverItsPeriod) {
  for (float x : {0.f, 1.f, 2.f, 3.f, -1.f})
    EXPECT_FLOAT_EQ(gvPeriodicGradientNoise(x, 2.f, 1.f, 4, 4, 4), 0.f) << x;
  float largest = 0, sum = 0;
  for (int i = 0; i < 400; ++i) {
    const float x = 0.173f * i + 0.05f, y = 0.291f * i + 0.11f, z = 0.057f * i + 0.3f;
    const float v = gvPeriodicGradientNoise(x, y, z, 4, 4, 4);
    largest = std::max(largest, std::fabs(v));
    sum += std::fabs(v);
    // Period 4 on positive coordinates.
    EXPECT_NEAR(gvPeriodicGradientNoise(x + 4.f, y, z, 4, 4, 4), v, 1e-5f);
    EXPECT_NEAR(gvPeriodicGradientNoise(x, y + 8.f, z + 4.f, 4, 4, 4), v, 1e-5f);
  }
  EXPECT_LE(largest, 1.1f);
  EXPECT_GT(sum / 400, 0.05f);  // not flat
}

TEST_F(CurlNoiseTest, FieldFromAVolumeHasNoDivergenceAnywhere) {
  // Small texels keep the differences inside a byte, so the curl is exact and, the volume
  // repeating, so is its divergence, boundaries included.
  const std::uint32_t n = 8;
  std::vector<std::uint8_t> texels(n * n * n);
  std::uint32_t state = 7;
  for (auto& t : texels) t = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 27);
  SGvCurlNoiseField field;
  ASSERT_TRUE(gvBuildCurlNoiseFromVolume(texels.data(), texels.size(), n, field));
  ASSERT_EQ(field.N, n);
  int nonZero = 0;
  for (int z = 0; z < 8; ++z)
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        EXPECT_EQ(divergence(field, x, y, z), 0) << x << "," << y << "," << z;
        nonZero += cell(field, x, y, z, 0) != 0;
      }
  EXPECT_GT(nonZero, 256);
}

TEST_F(CurlNoiseTest, FieldFromAVolumeFollowsTheNoiseVectorsOfItsTexels) {
  // A volume that only varies along x: F = (v + v(2p)/2, ...) has no y or z change, so the
  // curl's x component is 0 and its y component is -(dFz/dx).
  const std::uint32_t n = 4;
  std::vector<std::uint8_t> texels(n * n * n);
  const std::uint8_t row[4] = {0, 10, 30, 60};
  for (std::uint32_t i = 0; i < texels.size(); ++i) texels[i] = row[i % 4];
  SGvCurlNoiseField field;
  ASSERT_TRUE(gvBuildCurlNoiseFromVolume(texels.data(), texels.size(), n, field));
  auto fz = [&](int x) {  // the z component of F: offset o2 = (-233, ...) along x
    auto v = [&](int i) { return static_cast<int>(row[((i % 4) + 4) % 4]); };
    return v(x - 233) + v(2 * x - 233) / 2;
  };
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(cell(field, x, 1, 2, 0), 0);
    EXPECT_EQ(cell(field, x, 1, 2, 1), static_cast<std::int8_t>(-(fz(x + 1) - fz(x - 1)))) << x;
  }
  EXPECT_FALSE(gvBuildCurlNoiseFromVolume(texels.data(), texels.size() - 1, n, field));
  EXPECT_FALSE(gvBuildCurlNoiseFromVolume(texels.data(), 0, 0, field));
}

TEST_F(CurlNoiseTest, PeriodicFieldIsACurl) {
  const SGvCurlNoiseField field = gvBuildCurlNoisePeriodic();
  ASSERT_EQ(field.N, kGvCurlNoisePeriodicEdge);
  ASSERT_EQ(field.Cells.size(), 64u * 64u * 64u * 3u);
  // Inside the cube the curl's divergence is zero but for the truncation of each component.
  long long sumDivergence = 0, sumComponent = 0;
  int largest = 0, samples = 0;
  for (int z = 1; z < 63; z += 3)
    for (int y = 1; y < 63; y += 3)
      for (int x = 1; x < 63; x += 3) {
        const int d = std::abs(divergence(field, x, y, z));
        largest = std::max(largest, d);
        sumDivergence += d;
        sumComponent += std::abs(cell(field, x, y, z, 0)) + std::abs(cell(field, x, y, z, 1));
        ++samples;
      }
  EXPECT_LE(largest, 6);
  EXPECT_GT(sumComponent / (2 * samples), 5 * (sumDivergence / samples + 1));
}

TEST_F(CurlNoiseTest, SamplingInterpolatesBetweenCellsAndRepeats) {
  SGvCurlNoiseField field;
  field.N = 2;
  field.Cells.assign(2 * 2 * 2 * 3, 0);
  field.Cells[0] = 100;          // cell (0, 0, 0) x
  field.Cells[3 * 1 + 1] = -60;  // cell (1, 0, 0) y
  struct Case {
    float p[3];
    float expected[3];
  } cases[] = {
      {{0, 0, 0}, {100, 0, 0}},
      {{1, 0, 0}, {0, -60, 0}},
      {{0.5f, 0, 0}, {50, -30, 0}},
      {{2, 0, 0}, {100, 0, 0}},      // repeats
      {{-1, 0, 0}, {0, -60, 0}},     // and below zero
      {{-0.25f, 4, -2}, {75, -15, 0}},  // a quarter of the way back from cell 0 to cell -1 = 1
      {{0, 0.5f, 0.5f}, {25, 0, 0}},
      {{NAN, 0, 0}, {0, 0, 0}},
      {{1e30f, 0, 0}, {100, 0, 0}},  // far away, still a cell of the field
  };
  for (const Case& c : cases) {
    float out[3];
    gvSampleCurlNoise(field, c.p, out);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(out[i], c.expected[i], 1e-3f) << c.p[0] << "," << c.p[1] << "," << c.p[2];
  }
  const SGvCurlNoiseField empty;  // the single zero cell
  float out[3];
  const float p[3] = {3.3f, -7.1f, 0.2f};
  gvSampleCurlNoise(empty, p, out);
  EXPECT_EQ(out[0] + out[1] + out[2], 0.f);
}

TEST_F(CurlNoiseTest, CacheRoundTripsAndDamagedFilesAreRefusedWithTheirMessage) {
  test::TempDir dir;
  const SGvCurlNoiseField built = gvBuildCurlNoisePeriodic();
  const std::string path = dir.file("curlNoise3D.cache");
  ASSERT_TRUE(gvSaveCurlNoiseCache(path.c_str(), built));
  SGvCurlNoiseField loaded;
  ASSERT_TRUE(gvLoadCurlNoiseCache(path.c_str(), loaded));
  EXPECT_EQ(loaded.N, built.N);
  EXPECT_EQ(loaded.Cells, built.Cells);

  const std::string whole(built.Cells.begin(), built.Cells.end());
  struct Case {
    const char* name;
    std::string content;
    const char* message;
  } cases[] = {
      {"truncated", whole.substr(0, whole.size() - 3), "CurlNoise3D file not have W = H = D (sz=786429)"},
      {"odd", whole.substr(0, 100), "CurlNoise3D file not multiple of 3 bytes"},
      {"empty", "", "CurlNoise3D file not have W = H = D (sz=0)"},
      {"flat", std::string(3 * 10, '\1'), "CurlNoise3D file not have W = H = D (sz=30)"},
  };
  for (const Case& c : cases) {
    logged().clear();
    SGvCurlNoiseField kept = built;
    EXPECT_FALSE(gvLoadCurlNoiseCache(dir.write(c.name, c.content).c_str(), kept)) << c.name;
    EXPECT_TRUE(loggedText(c.message)) << c.name;
    EXPECT_EQ(kept.Cells, built.Cells) << c.name;
  }
  logged().clear();
  EXPECT_FALSE(gvLoadCurlNoiseCache(dir.file("missing").c_str(), loaded));
  EXPECT_TRUE(loggedText("failed to open CurlNoise3D file"));
  // A cube of one cell is a field too.
  EXPECT_TRUE(gvLoadCurlNoiseCache(dir.write("one", std::string("\1\2\3", 3)).c_str(), loaded));
  EXPECT_EQ(loaded.N, 1u);
}

}  // namespace
}  // namespace gv
