#pragma once
// The curl-noise field that moves particles: a periodic cube of N x N x N cells, each the curl
// of a noise vector field kept as three signed bytes (x, y, z; cell (x, y, z) at index
// x + y*N + z*N*N). Being a curl it has no sources or sinks, so particles swirl rather than
// bunch up. One field is shared by the whole process; until one is loaded or built it is a
// single zero cell, so sampling it always works and moves nothing.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gv {

struct SGvCurlNoiseField {
  std::uint32_t N = 1;
  std::vector<std::int8_t> Cells = std::vector<std::int8_t>(3, 0);
};

// The largest edge a cache file or volume may have (the field's bytes are allocated whole).
constexpr std::uint32_t kGvCurlNoiseMaxEdge = 256;
// The edge of the procedural field.
constexpr std::uint32_t kGvCurlNoisePeriodicEdge = 64;

// The process-wide field the emitters sample.
const SGvCurlNoiseField& gvCurlNoise();
void gvSetCurlNoise(SGvCurlNoiseField field);
// Back to the single zero cell.
void gvReleaseCurlNoise();

// The field from a cache file (raw cells). False, with the field left as it was and an ERROR
// naming the fault, for a missing, unreadable, damaged or oversized file.
bool gvLoadCurlNoiseCache(const char* path, SGvCurlNoiseField& field);
// Writes the raw cells; false with an ERROR when the file cannot be written whole.
bool gvSaveCurlNoiseCache(const char* path, const SGvCurlNoiseField& field);

// The curl of the noise vectors of an 8-bit volume of edge n (texels x fastest, then y, then
// z). False for an empty or oversized volume or one whose texel count is not n^3.
bool gvBuildCurlNoiseFromVolume(const std::uint8_t* texels, std::size_t count, std::uint32_t n,
                                SGvCurlNoiseField& field);
// A 64^3 field from the periodic gradient noise below.
SGvCurlNoiseField gvBuildCurlNoisePeriodic();

// Periodic gradient noise (the improved gradient noise with its reference permutation),
// periods px, py, pz in lattice cells; the result is scaled by 0.936.
float gvPeriodicGradientNoise(float x, float y, float z, int px, int py, int pz);

// Trilinear sample of the field at p (in cells; the field repeats), in byte units; zero for a
// non-finite position. Inline: particles sample it once each per update.
inline void gvSampleCurlNoise(const SGvCurlNoiseField& f, const float p[3], float out[3]) {
  out[0] = out[1] = out[2] = 0.f;
  const int n = static_cast<int>(f.N);
  const bool powerOfTwo = (n & (n - 1)) == 0;
  int base[3][2];
  float frac[3];
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(p[axis])) return;
    int at;
    // Cells within the range of int are wrapped in integers (the common case: fast); farther
    // ones, where every float is a whole number, in doubles.
    if (std::fabs(p[axis]) < 1e9f) {
      // floor without a library call: truncate, then step down for negative fractions.
      int whole = static_cast<int>(p[axis]);
      whole -= p[axis] < static_cast<float>(whole) ? 1 : 0;
      frac[axis] = p[axis] - static_cast<float>(whole);
      at = powerOfTwo ? whole & (n - 1) : ((whole % n) + n) % n;
    } else {
      const double cell = std::floor(static_cast<double>(p[axis]));
      frac[axis] = 0.f;
      at = static_cast<int>(cell - n * std::floor(cell / n));
      at = at < 0 || at >= n ? 0 : at;
    }
    base[axis][0] = at;
    base[axis][1] = at + 1 == n ? 0 : at + 1;
  }
  const std::size_t size = f.N;
  const std::int8_t* cells = f.Cells.data();
  for (int corner = 0; corner < 8; ++corner) {
    const int i = corner & 1, j = (corner >> 1) & 1, k = (corner >> 2) & 1;
    const float weight = (i ? frac[0] : 1.f - frac[0]) * (j ? frac[1] : 1.f - frac[1]) * (k ? frac[2] : 1.f - frac[2]);
    const std::int8_t* cell = cells + ((static_cast<std::size_t>(base[2][k]) * size + base[1][j]) * size + base[0][i]) * 3;
    out[0] += weight * static_cast<float>(cell[0]);
    out[1] += weight * static_cast<float>(cell[1]);
    out[2] += weight * static_cast<float>(cell[2]);
  }
}

}  // namespace gv
