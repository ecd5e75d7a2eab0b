// Objects on the NULL driver: loading 200 meshes of 5,000 triangles each through loadObject
// against loading the same files through Irrlicht's mesh cache alone (goal: within 1.2x), and
// placing and turning objects 10,000 times, one frame's worth (goal: under 2 ms), against setting
// the nodes directly.
#include <benchmark/benchmark.h>

#include <string>

#include "baseline.h"
#include "grid_mesh.h"
#include "context/engine.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "entities/objects.h"
#include "support/temp_dir.h"

namespace {

constexpr int kMeshes = 200;
constexpr int kGrid = 50;  // 50 x 50 quads: 5,000 triangles
// The object table holds 1,000 objects: a frame moves each of them ten times.
constexpr int kMovedObjects = 1000;
constexpr int kMovesPerObject = 10;

struct Fixture {
  gv::test::TempDir dir;
  std::string files[kMeshes];
  Fixture() {
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    gvRegisterEntityTables();
    SGvSetupParams params;
    params.baseDirectory = GAVO_BENCH_BASE_DIRECTORY;
    params.nullDriver = 1;
    gvEngineStart(params);
    gvEngine().device->getLogger()->setLogLevel(irr::ELL_NONE);
    for (int i = 0; i < kMeshes; ++i)
      files[i] = dir.write("grid" + std::to_string(i) + ".obj", gv::bench::gridObjText(kGrid, i));
  }
  ~Fixture() { gvEngineStop(); }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

void forgetMeshes() { gvEngine().sceneManager->getMeshCache()->clear(); }

void BM_LoadObjects(benchmark::State& state) {
  Fixture& f = fixture();
  auto throughObjects = [&f] {
    for (int i = 0; i < kMeshes; ++i) gv::loadObject(f.files[i], i);
    for (int i = 0; i < kMeshes; ++i) gv::deleteObject(i);
    forgetMeshes();
  };
  auto throughMeshCache = [&f] {
    for (int i = 0; i < kMeshes; ++i) gvEngine().sceneManager->getMesh(f.files[i].c_str());
    forgetMeshes();
  };
  for (auto _ : state) throughObjects();
  state.counters["vs_mesh_cache"] =
      gv::bench::runsPerSecond(throughMeshCache, 1.0) / gv::bench::runsPerSecond(throughObjects, 1.0);
}
BENCHMARK(BM_LoadObjects)->Unit(benchmark::kMillisecond);

void BM_PositionAndRotateObjects(benchmark::State& state) {
  Fixture& f = fixture();
  gv::loadObject(f.files[0], 0);
  for (int i = 1; i < kMovedObjects; ++i) gv::cloneObject(i, 0);
  float t = 0;
  auto throughObjects = [&t] {
    for (int pass = 0; pass < kMovesPerObject; ++pass) {
      t += 0.01f;
      for (int i = 0; i < kMovedObjects; ++i) {
        gv::positionObject(i, t, static_cast<float>(i), 0);
        gv::rotateObject(i, 0, t, 0);
      }
    }
  };
  irr::scene::ISceneNode* nodes[kMovedObjects];
  for (int i = 0; i < kMovedObjects; ++i) nodes[i] = gv::existingObject(i);
  auto directly = [&t, &nodes] {
    for (int pass = 0; pass < kMovesPerObject; ++pass) {
      t += 0.01f;
      for (int i = 0; i < kMovedObjects; ++i) {
        nodes[i]->setPosition({t, static_cast<float>(i), 0});
        nodes[i]->setRotation({0, t, 0});
      }
    }
  };
  for (auto _ : state) throughObjects();
  state.counters["vs_nodes_directly"] = gv::bench::runsPerSecond(directly) / gv::bench::runsPerSecond(throughObjects);
  for (int i = 0; i < kMovedObjects; ++i) gv::deleteObject(i);
  forgetMeshes();
}
BENCHMARK(BM_PositionAndRotateObjects)->Unit(benchmark::kMicrosecond);

}  // namespace
