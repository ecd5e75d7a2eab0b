// Mesh utilities each frame: smooth normals of a 100,000-triangle mesh (goal: under 5 ms)
// against one pass over its index buffer, and CPU skinning of 20,000 vertices with four
// influences against copying the skinning records with memcpy, both in the same run.
#include "baseline.h"
#include "scenegraph/mesh_gm.h"
#include "scenegraph/mesh_manipulator.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace {

using irr::u32;

// A wavy grid of side by side vertices: 2 (side - 1)^2 triangles.
irr::scene::SMeshBuffer* makeGrid(u32 side) {
  auto* buffer = new irr::scene::SMeshBuffer;
  for (u32 y = 0; y < side; ++y)
    for (u32 x = 0; x < side; ++x) {
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      buffer->Vertices.push_back(irr::video::S3DVertex(fx, fy, std::sin(fx * 0.1f) * std::cos(fy * 0.13f), 0, 0, 1,
                                                       irr::video::SColor(0xFFFFFFFF), 0, 0));
    }
  for (u32 y = 0; y + 1 < side; ++y)
    for (u32 x = 0; x + 1 < side; ++x) {
      const irr::u16 v = static_cast<irr::u16>(y * side + x);
      const irr::u16 quad[6] = {v, static_cast<irr::u16>(v + 1), static_cast<irr::u16>(v + side + 1),
                                v, static_cast<irr::u16>(v + side + 1), static_cast<irr::u16>(v + side)};
      for (irr::u16 i : quad) buffer->Indices.push_back(i);
    }
  return buffer;
}

void BM_SmoothNormals(benchmark::State& state) {
  irr::scene::SMeshBuffer* grid = makeGrid(225);  // 100,352 triangles, 50,625 vertices
  gv::CGvMeshManipulator manipulator;
  gv::bench::Stopwatch watch;
  for (auto _ : state) {
    manipulator.recalculateNormals(grid);
    benchmark::ClobberMemory();
  }
  const double normalsRate = static_cast<double>(state.iterations()) / watch.seconds();
  const irr::u16* indices = grid->getIndices();
  const u32 indexCount = grid->getIndexCount();
  const double indexPassRate = gv::bench::runsPerSecond([&] {
    u32 sum = std::accumulate(indices, indices + indexCount, 0u);
    benchmark::DoNotOptimize(sum);
  });
  state.counters["ms_per_pass"] = 1000.0 / normalsRate;
  state.counters["triangles"] = indexCount / 3;
  state.counters["vs_index_pass"] = normalsRate / indexPassRate;
  grid->drop();
}
BENCHMARK(BM_SmoothNormals)->Unit(benchmark::kMicrosecond)->UseRealTime();

constexpr u32 kSkinnedVertices = 20000;
constexpr u32 kJoints = 32;
constexpr u32 kInfluences = 4;

void BM_SkinFourInfluences(benchmark::State& state) {
  irr::SIrrlichtCreationParameters params;
  params.DriverType = irr::video::EDT_NULL;
  params.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(params);
  irr::scene::ISkinnedMesh* mesh = device->getSceneManager()->createSkinnedMesh();
  irr::scene::SSkinMeshBuffer* buffer = mesh->addMeshBuffer();
  for (u32 i = 0; i < kSkinnedVertices; ++i)
    buffer->Vertices_Standard.push_back(irr::video::S3DVertex(static_cast<float>(i % 100), static_cast<float>(i / 100), 0,
                                                              0, 0, 1, irr::video::SColor(0), 0, 0));
  for (u32 j = 0; j < kJoints; ++j) {
    irr::scene::ISkinnedMesh::SJoint* joint = mesh->addJoint(nullptr);
    joint->GlobalAnimatedMatrix.setRotationDegrees(irr::core::vector3df(static_cast<float>(j), 2.0f * static_cast<float>(j), 0));
    joint->GlobalAnimatedMatrix.setTranslation(irr::core::vector3df(static_cast<float>(j), 0, 1));
  }
  for (u32 i = 0; i < kSkinnedVertices; ++i)
    for (u32 k = 0; k < kInfluences; ++k) {
      irr::scene::ISkinnedMesh::SWeight* weight = mesh->addWeight(mesh->getAllJoints()[(i + k * 7) % kJoints]);
      weight->buffer_id = 0;
      weight->vertex_id = i;
      weight->strength = 0.25f;
    }
  gv::CGvMeshGM skin;
  skin.create(mesh);
  gv::bench::Stopwatch watch;
  for (auto _ : state) {
    skin.updateJoints(mesh);
    skin.skinMesh(mesh);
    benchmark::ClobberMemory();
  }
  const double skinRate = static_cast<double>(state.iterations()) / watch.seconds();
  const auto& records = skin.buffers()[0].vertices();
  const std::size_t recordBytes = records.size() * sizeof(gv::SGvVertexGM);
  std::vector<std::uint8_t> copy(recordBytes);
  const double copyRate = gv::bench::runsPerSecond([&] {
    std::memcpy(copy.data(), records.data(), recordBytes);
    benchmark::ClobberMemory();
  });
  state.counters["ms_per_frame"] = 1000.0 / skinRate;
  state.counters["vs_memcpy_of_records"] = skinRate / copyRate;
  mesh->drop();
  device->drop();
}
BENCHMARK(BM_SkinFourInfluences)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
