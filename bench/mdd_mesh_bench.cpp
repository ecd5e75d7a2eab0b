// Showing a frame of a point-cache mesh of 20,000 vertices (a 100 x 200 grid): the blend of two
// stored frames, the gather into the vertex buffer and the smooth normals, against the normal
// pass alone in the same run (what the frame adds to the unavoidable part).
#include "baseline.h"
#include "scene/gmdd_encode.h"
#include "scenegraph/mdd_mesh.h"
#include "support/temp_dir.h"

#include <benchmark/benchmark.h>

#include <fstream>

namespace {

constexpr irr::u32 kColumns = 100, kRows = 200, kFrames = 8;

irr::scene::SMesh* gridMesh() {
  auto* buffer = new irr::scene::SMeshBuffer;
  for (irr::u32 r = 0; r < kRows; ++r)
    for (irr::u32 c = 0; c < kColumns; ++c)
      buffer->Vertices.push_back(irr::video::S3DVertex(float(c), float(r), 0, 0, 0, -1, irr::video::SColor(0), 0, 0));
  for (irr::u32 r = 0; r + 1 < kRows; ++r)
    for (irr::u32 c = 0; c + 1 < kColumns; ++c) {
      const irr::u16 a = static_cast<irr::u16>(r * kColumns + c), b = a + 1, d = a + kColumns, e = d + 1;
      for (irr::u16 i : {a, d, b, b, d, e}) buffer->Indices.push_back(i);
    }
  auto* mesh = new irr::scene::SMesh;
  mesh->addMeshBuffer(buffer);
  buffer->drop();
  return mesh;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void BM_ShowPointCacheFrame(benchmark::State& state) {
  gv::test::TempDir dir;
  const irr::u32 n = kColumns * kRows;
  SGvPointCache cache;
  cache.pointCount = n;
  for (irr::u32 f = 0; f < kFrames; ++f) {
    cache.times.push_back(float(f));
    for (irr::u32 i = 0; i < n; ++i)
      cache.positions.insert(cache.positions.end(), {float(i % kColumns), float(i / kColumns), 0.1f * f * float(i % 7)});
  }
  std::vector<std::uint8_t> bytes;
  std::string error;
  if (!gvGMDDEncode(cache, SGvGMDDEncodeOptions{}, bytes, error)) return state.SkipWithError(error.c_str());
  writeFile(dir.file("grid.gmdd"), bytes);
  std::vector<std::uint8_t> lookup = {'G', 'P', 'N', 'T', std::uint8_t(n >> 24), std::uint8_t(n >> 16), std::uint8_t(n >> 8),
                                      std::uint8_t(n)};
  std::vector<std::uint32_t> identity(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    identity[i] = i;
    for (int shift = 24; shift >= 0; shift -= 8) lookup.push_back(std::uint8_t(i >> shift));
  }
  const std::uint32_t size = static_cast<std::uint32_t>(lookup.size());
  lookup.insert(lookup.begin(), {'F', 'O', 'R', 'M', std::uint8_t(size >> 24), std::uint8_t(size >> 16),
                                 std::uint8_t(size >> 8), std::uint8_t(size)});
  writeFile(dir.file("grid.gpnts"), lookup);

  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  irr::scene::SMesh* grid = gridMesh();
  auto* mesh = new gv::CGvMDDMesh(device->getSceneManager()->getMeshManipulator());
  if (!mesh->setup(grid, {{identity.data(), n}}, dir.file("grid.gpnts"), dir.file("grid.gmdd"))) {
    state.SkipWithError("setup failed");
  } else {
    float frame = 0.25f;
    gv::bench::Stopwatch watch;
    for (auto _ : state) {
      mesh->setFrame(frame);
      frame = frame > 5 ? 0.25f : frame + 1.0f;
      benchmark::ClobberMemory();
    }
    const double frameRate = static_cast<double>(state.iterations()) / watch.seconds();
    const double normalRate = gv::bench::runsPerSecond([&] { gv::gvMeshManipulator().recalculateNormals(mesh); });
    state.counters["ms_per_frame"] = 1000.0 / frameRate;
    state.counters["vs_normals_only"] = normalRate / frameRate;
  }
  mesh->drop();
  grid->drop();
  device->drop();
}
BENCHMARK(BM_ShowPointCacheFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
