/*
 * Builds, stores, loads and saves the process-wide curl-noise field. Both builders hand a
 * noise-vector sampler to curlOf, which evaluates it once over the field grown by one cell and
 * turns central differences into signed-byte cells. The volume builder reads wrapped texels, and
 * the procedural builder reads the periodic gradient noise defined here. The shared field sits
 * behind field(), is replaced whole by gvSetCurlNoise and is reset by gvReleaseCurlNoise. The
 * cache file holds only the raw cells, so the loader recovers the edge from the file size.
 */
#include "effects/runtime/curl_noise.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

#include "core/log.h"

namespace gv {
namespace {

// Never destroyed: an engine stopped by another static object's destructor at exit still
// releases the field, which a static of its own would already have destroyed by then.
SGvCurlNoiseField& field() {
  static SGvCurlNoiseField* const shared = new SGvCurlNoiseField;
  return *shared;
}

// The reference permutation of the improved gradient noise, twice in a row.
constexpr std::array<std::uint8_t, 256> kPermutation = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

// The index is cast to size_t before masking, so sums that are negative or past 255 still land in
// 0..255: perm(-1) reads entry 255 and perm(300) reads entry 44.
int perm(int i) { return kPermutation[static_cast<std::size_t>(i) & 255]; }

// Picks a gradient direction from the hash's low four bits and returns its dot product with the
// offset from the corner; h = 5, for example, gives u = dx and v = dz and returns dz - dx.
float grad(int hash, float dx, float dy, float dz) {
  const int h = hash & 15;
  const float u = h < 8 ? dx : dy;
  const float v = h < 4 ? dy : (h == 12 || h == 14) ? dx : dz;
  return ((h & 1) ? -u : u) + ((h & 2) ? -v : v);
}

// This is 6t^5 - 15t^4 + 10t^3. It is 0 at t = 0 and 1 at t = 1, with zero slope and curvature at
// both ends, so the noise stays smooth across cell faces; fade(0.25) is about 0.1035.
float fade(float t) { return t * t * t * (t * (t * 6.f - 15.f) + 10.f); }
float lerp(float a, float b, float f) { return a + (b - a) * f; }

// The lattice cell below x: 0 counts as the top of cell -1.
int lattice(float x) { return x > 0 ? static_cast<int>(x) : static_cast<int>(x) - 1; }

// The offsets of the second and third noise components.
constexpr int kOffset1[3] = {31, -48, 13};
// Each component samples the source at the cell plus its own offset (none for x), so the three
// components of F differ from one another.
constexpr int kOffset2[3] = {-233, -113, -185};

using Cell = std::array<int, 3>;
template <typename T>
using Vec3 = std::array<T, 3>;

// Fills field cells with the curl (central differences over one cell, not halved) of F, given
// at every cell and its six neighbours by `noise`; `toByte` keeps a component as a signed byte.
template <typename T, typename Noise, typename ToByte>
SGvCurlNoiseField curlOf(std::uint32_t n, Noise noise, ToByte toByte) {
  // F over the cube grown by one cell on every side, computed once.
  const int m = static_cast<int>(n) + 2;
  // Holds m^3 vectors: for n = 64, m = 66 and f holds 287,496 entries, so each cell's noise is
  // evaluated once although up to six neighbours read it.
  std::vector<Vec3<T>> f(static_cast<std::size_t>(m) * m * m);
  for (int z = 0; z < m; ++z)
    for (int y = 0; y < m; ++y)
      for (int x = 0; x < m; ++x) f[(static_cast<std::size_t>(z) * m + y) * m + x] = noise(Cell{x - 1, y - 1, z - 1});
  // Takes field coordinates from -1 to n and shifts them by one into f, so x - 1 and x + 1 stay in
  // range at both faces.
  auto at = [&](int x, int y, int z) -> const Vec3<T>& {
    return f[(static_cast<std::size_t>(z + 1) * m + (y + 1)) * m + (x + 1)];
  };
  SGvCurlNoiseField out;
  out.N = n;
  out.Cells.resize(static_cast<std::size_t>(n) * n * n * 3);
  // i walks the cells x fastest, then y, then z, three bytes per cell, which is the x + y*N +
  // z*N*N layout the sampler reads.
  std::size_t i = 0;
  const int e = static_cast<int>(n);
  for (int z = 0; z < e; ++z)
    for (int y = 0; y < e; ++y)
      for (int x = 0; x < e; ++x) {
        // The components in order: dFz/dy - dFy/dz, then dFx/dz - dFz/dx, then dFy/dx - dFx/dy.
        out.Cells[i++] = toByte((at(x, y + 1, z)[2] - at(x, y - 1, z)[2]) - (at(x, y, z + 1)[1] - at(x, y, z - 1)[1]));
        out.Cells[i++] = toByte((at(x, y, z + 1)[0] - at(x, y, z - 1)[0]) - (at(x + 1, y, z)[2] - at(x - 1, y, z)[2]));
        out.Cells[i++] = toByte((at(x + 1, y, z)[1] - at(x - 1, y, z)[1]) - (at(x, y + 1, z)[0] - at(x, y - 1, z)[0]));
      }
  return out;
}

// Keeps only the low eight bits, so values outside -128..127 wrap around: 200 becomes -56 and -130
// becomes 126.
std::int8_t lowByte(long long value) { return static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xff)); }

// Mathematical modulo into 0..n-1, because % keeps the dividend's sign: wrap(-1, 64) gives -1 + 64
// = 63.
int wrap(long long value, std::uint32_t n) {
  const long long r = value % static_cast<long long>(n);
  return static_cast<int>(r < 0 ? r + n : r);
}

// Scale 1 reads the base pattern and scale 2 a copy at twice the frequency, both moved by the
// component's offset.
Cell shifted(const Cell& p, int scale, const int* offset) {
  return {p[0] * scale + offset[0], p[1] * scale + offset[1], p[2] * scale + offset[2]};
}

}  // namespace

// The reference stays bound to the shared field, so a later gvSetCurlNoise or gvReleaseCurlNoise
// changes what it sees.
const SGvCurlNoiseField& gvCurlNoise() { return field(); }
void gvSetCurlNoise(SGvCurlNoiseField value) { field() = std::move(value); }
void gvReleaseCurlNoise() { field() = SGvCurlNoiseField{}; }

float gvPeriodicGradientNoise(float x, float y, float z, int px, int py, int pz) {
  // The fractions lie in 0..1: x = 5.25 gives X = 5 and fx = 0.25, while x = -1 gives X = -2 and
  // fx = 1.
  const int X = lattice(x), Y = lattice(y), Z = lattice(z);
  const float fx = x - static_cast<float>(X), fy = y - static_cast<float>(Y), fz = z - static_cast<float>(Z);
  // rem keeps the dividend's sign: negative cells stay outside the period.
  const int xs[2] = {(X % px) & 255, ((X + 1) % px) & 255};
  // With a period of 4, cells 5 and 6 become 1 and 2, the same as cells 1 and 2, so positive
  // coordinates repeat every period.
  const int ys[2] = {(Y % py) & 255, ((Y + 1) % py) & 255};
  const int zs[2] = {(Z % pz) & 255, ((Z + 1) % pz) & 255};
  // Hashes the corner's wrapped lattice indices through the permutation in z, y, x order, then
  // dots that corner's gradient with the offset from the corner to the point.
  auto corner = [&](int i, int j, int k) {
    const int hash = perm(xs[i] + perm(ys[j] + perm(zs[k])));
    return grad(hash, fx - static_cast<float>(i), fy - static_cast<float>(j), fz - static_cast<float>(k));
  };
  // Trilinear blend with faded weights: along z for each of the four x-y edges, then along y, then
  // along x.
  const float u = fade(fx), v = fade(fy), w = fade(fz);
  float alongY[2];
  for (int i = 0; i < 2; ++i) {
    const float z0 = lerp(corner(i, 0, 0), corner(i, 0, 1), w);
    const float z1 = lerp(corner(i, 1, 0), corner(i, 1, 1), w);
    alongY[i] = lerp(z0, z1, v);
  }
  return lerp(alongY[0], alongY[1], u) * 0.936f;
}

bool gvBuildCurlNoiseFromVolume(const std::uint8_t* texels, std::size_t count, std::uint32_t n,
                                SGvCurlNoiseField& out) {
  // Rejects a null texel pointer, an edge of 0 or above kGvCurlNoiseMaxEdge, and a texel count
  // other than n^3; out is left untouched in each case.
  if (!texels || n == 0 || n > kGvCurlNoiseMaxEdge || count != static_cast<std::size_t>(n) * n * n) return false;
  // Wraps every coordinate, so the border differences and the scaled, offset reads come from the
  // opposite side and the result repeats with period n.
  auto v = [&](const Cell& p) -> int {
    return texels[(static_cast<std::size_t>(wrap(p[2], n)) * n + wrap(p[1], n)) * n + wrap(p[0], n)];
  };
  constexpr int kNone[3] = {0, 0, 0};
  auto noise = [&](const Cell& p) {
    // Integer arithmetic: texels 100 at p and 51 at 2p give 100 + 25 = 125, so each component lies
    // in 0..382.
    auto component = [&](const int* offset) { return v(shifted(p, 1, offset)) + v(shifted(p, 2, offset)) / 2; };
    return Vec3<int>{component(kNone), component(kOffset1), component(kOffset2)};
  };
  // Each curl component is a difference of two differences, so it lies in -764..764 before lowByte
  // keeps its low byte.
  out = curlOf<int>(n, noise, [](int value) { return lowByte(value); });
  return true;
}

SGvCurlNoiseField gvBuildCurlNoisePeriodic() {
  // 16 field cells per noise lattice cell; kPeriod is 64 / 16 = 4 lattice cells, which spans the
  // whole 64-cell edge.
  constexpr float kScale = 0.0625f;
  constexpr int kPeriod = static_cast<int>(kGvCurlNoisePeriodicEdge / 16);
  auto n = [](const Cell& p) {
    const float value = gvPeriodicGradientNoise(static_cast<float>(p[0]) * kScale, static_cast<float>(p[1]) * kScale,
                                                static_cast<float>(p[2]) * kScale, kPeriod, kPeriod, kPeriod);
    // Centres the noise on 64: a value of 0 gives (0 + 128) * 0.5 = 64, and 0.5 gives 96.
    return (value * 128.f + 128.f) * 0.5f;
  };
  constexpr int kNone[3] = {0, 0, 0};
  auto noise = [&](const Cell& p) {
    // Same sum as the volume builder, but in floats, so the half is not truncated.
    auto component = [&](const int* offset) { return n(shifted(p, 1, offset)) + 0.5f * n(shifted(p, 2, offset)); };
    return Vec3<float>{component(kNone), component(kOffset1), component(kOffset2)};
  };
  // The cast truncates toward zero before the low byte is kept: 12.7 gives 12 and -12.7 gives -12.
  return curlOf<float>(kGvCurlNoisePeriodicEdge, noise,
                       [](float value) { return lowByte(static_cast<long long>(value)); });
}

bool gvLoadCurlNoiseCache(const char* path, SGvCurlNoiseField& out) {
  // A null path is treated as a file that cannot be opened.
  std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
  if (!file) {
    gvLog(GVLOG_ERROR, "failed to open CurlNoise3D file");
    return false;
  }
  long size = -1;
  // size stays -1 if seeking fails, and ftell also returns -1 on failure; the size < 0 branch
  // catches both.
  if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
  std::rewind(file);
  bool ok = false;
  if (size < 0) {
    gvLog(GVLOG_ERROR, "failed to read CurlNoise3D file");
  } else if (size % 3 != 0) {
    gvLog(GVLOG_ERROR, "CurlNoise3D file not multiple of 3 bytes");
  } else {
    // Edge from the byte count: 786,432 bytes is 262,144 cells, whose cube root is 64. Rounding
    // absorbs cbrt's error, and the test below rejects non-cubes, such as 3,003 bytes, which
    // rounds to 10 although 10^3 * 3 is 3,000.
    const auto n = static_cast<std::uint32_t>(std::lround(std::cbrt(static_cast<double>(size / 3))));
    // n == 0 catches an empty file. n is checked against the maximum first, so the product is
    // computed only for n up to 256, where it is at most 50,331,648.
    if (n == 0 || n > kGvCurlNoiseMaxEdge || static_cast<long>(n) * n * n * 3 != size) {
      gvLog(GVLOG_ERROR, "CurlNoise3D file not have W = H = D (sz=%d)", static_cast<int>(size));
    } else {
      // Reads into a local and moves it to out only after a whole read, so out is never half
      // filled.
      SGvCurlNoiseField loaded;
      loaded.N = n;
      loaded.Cells.resize(static_cast<std::size_t>(size));
      if (std::fread(loaded.Cells.data(), 1, loaded.Cells.size(), file) != loaded.Cells.size()) {
        gvLog(GVLOG_ERROR, "failed to read CurlNoise3D file");
      } else {
        out = std::move(loaded);
        ok = true;
      }
    }
  }
  std::fclose(file);
  return ok;
}

bool gvSaveCurlNoiseCache(const char* path, const SGvCurlNoiseField& in) {
  // Written beside the cache and renamed over it: another engine starting meanwhile reads the
  // old cache or the new one, never half of one.
  const std::string partial = std::string(path ? path : "") + ".part" + std::to_string(::getpid());
  std::FILE* file = path ? std::fopen(partial.c_str(), "wb") : nullptr;
  // Only the cells are written, with no header; the loader derives N from the file size.
  bool ok = file && std::fwrite(in.Cells.data(), 1, in.Cells.size(), file) == in.Cells.size();
  // A failed close counts as a failed write, since buffered bytes may not have reached the file.
  if (file && std::fclose(file) != 0) ok = false;
  if (ok) ok = std::rename(partial.c_str(), path) == 0;
  if (!ok) {
    // Deletes the partial file after a failed write, close or rename; when fopen failed there is
    // nothing to delete.
    if (file) std::remove(partial.c_str());
    gvLog(GVLOG_ERROR, "failed to write CurlNoise3D file '%s'", path ? path : "");
  }
  return ok;
}

}  // namespace gv
