#pragma once
// The curl-noise field that moves particles: a periodic cube of N x N x N cells, each the curl
// of a noise vector field kept as three signed bytes (x, y, z; cell (x, y, z) at index
// x + y*N + z*N*N). Being a curl it has no sources or sinks, so particles swirl rather than
// bunch up. One field is shared by the whole process; until one is loaded or built it is a
// single zero cell, so sampling it always works and moves nothing.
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
// non-finite position.
void gvSampleCurlNoise(const SGvCurlNoiseField& field, const float p[3], float out[3]);

}  // namespace gv
