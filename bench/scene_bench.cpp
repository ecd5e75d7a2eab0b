// Scenes on the NULL driver: loading a scene of 200 objects (each its own mesh of 5,000
// triangles) and 20 lights against loading the same meshes through Irrlicht's mesh cache alone
// (goal: within 1.5x), and animating a scene of 2,000 animated channel streams (200 objects
// with moving position, rotation and scale; 20 lights with moving position, rotation, colour
// and intensity) to a new time, one frame's work (goal: under 1 ms), against reading the same
// channels alone.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "baseline.h"
#include "grid_mesh.h"
#include "context/engine.h"
#include "core/log.h"
#include "entities/entity_tables.h"
#include "entities/scenes.h"
#include "scene/gf_channel.h"
#include "scene/scene_desc.h"
#include "support/temp_dir.h"

namespace {

constexpr int kObjects = 200;
constexpr int kLights = 20;
constexpr int kGrid = 50;  // 50 x 50 quads: 5,000 triangles
constexpr int kFrames = 100;
constexpr int kFps = 25;

// One stream of kFrames samples that differ from frame to frame.
std::string stream(int seed, float scale) {
  std::string text = "DAT " + std::to_string(kFrames);
  for (int f = 0; f < kFrames; ++f)
    text += " " + std::to_string(scale * static_cast<float>((seed * 7 + f * 13) % 97) / 97.0f);
  return text + "\n";
}
std::string vectorChannel(const char* name, int seed, float scale) {
  return std::string(name) + " FP_C [\n" + stream(seed, scale) + stream(seed + 1, scale) + stream(seed + 2, scale) +
         "]\n";
}

std::string sceneText(bool animated, const std::vector<std::string>& meshes) {
  std::string text = "{ Scene\n { SceneInfo\n frameStart I4 0\n frameEnd I4 " + std::to_string(kFrames - 1) +
                     "\n frameStep I4 1\n framesPerSecond FP " + std::to_string(kFps) +
                     "\n }\n { Cameras\n { Camera\n position FP 0 0 -100\n zoomFactor FP 2\n }\n }\n { Lights\n";
  for (int i = 0; i < kLights; ++i) {
    text += "{ Light\n type I4 1\n";
    if (animated)
      text += vectorChannel("position", i, 100) + vectorChannel("rotation", i + 3, 3) +
              vectorChannel("rawColor", i + 5, 1) + "intensity FP_C " + stream(i + 9, 1);
    else
      text += "position FP 0 10 -20\n rawColor FP 1 1 1\n intensity FP 1\n";
    text += "}\n";
  }
  text += "}\n { Objects\n";
  for (int i = 0; i < kObjects; ++i) {
    text += "{ Object\n xfilename STR \"" + meshes[static_cast<std::size_t>(i) % meshes.size()] + "\"\n";
    if (animated)
      text += vectorChannel("position", i, 100) + vectorChannel("rotation", i + 4, 3) +
              vectorChannel("scale", i + 8, 2);
    text += "}\n";
  }
  return text + "}\n}\n";
}

struct Fixture {
  gv::test::TempDir dir;
  std::vector<std::string> meshes;
  std::string staticScene, animatedScene;
  Fixture() {
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    gvRegisterEntityTables();
    SGvSetupParams params;
    params.baseDirectory = GAVO_BENCH_BASE_DIRECTORY;
    params.nullDriver = 1;
    gvEngineStart(params);
    gvEngine().device->getLogger()->setLogLevel(irr::ELL_NONE);
    for (int i = 0; i < kObjects; ++i)
      meshes.push_back(dir.write("grid" + std::to_string(i) + ".obj", gv::bench::gridObjText(kGrid, i)));
    staticScene = dir.write("static.gscn", sceneText(false, meshes));
    animatedScene = dir.write("animated.gscn", sceneText(true, {meshes[0]}));
  }
  ~Fixture() { gvEngineStop(); }
};

Fixture& fixture() {
  static Fixture shared;
  return shared;
}

void forgetMeshes() { gvEngine().sceneManager->getMeshCache()->clear(); }

void BM_LoadScene(benchmark::State& state) {
  Fixture& f = fixture();
  SGvSceneNumbers numbers;
  auto throughScene = [&f, &numbers] {
    gvSceneLoad(f.staticScene.c_str(), 0, numbers, false, "", false);
    gvSceneFree(0);
    forgetMeshes();
  };
  auto throughMeshCache = [&f] {
    for (const std::string& mesh : f.meshes) gvEngine().sceneManager->getMesh(mesh.c_str());
    forgetMeshes();
  };
  for (auto _ : state) throughScene();
  state.counters["vs_mesh_cache"] =
      gv::bench::runsPerSecond(throughMeshCache, 1.0) / gv::bench::runsPerSecond(throughScene, 1.0);
}
BENCHMARK(BM_LoadScene)->Unit(benchmark::kMillisecond);

// Every channel stream the scene animates, read at the frame.
float readChannels(const SGvSceneDesc& desc, float frame) {
  float sum = 0;
  for (const SGvObjectDesc& object : desc.objects) {
    sum += GF_FP3_Lerp(object.position, frame).x + GF_FP3_Slerp_HPB_To_XYZ(object.rotation, frame).x +
           GF_FP3_Lerp(object.scale, frame).x;
  }
  for (const SGvLightDesc& light : desc.lights) {
    sum += GF_FP3_Lerp(light.position, frame).x + GF_FP3_Slerp_HPB_To_XYZ(light.rotation, frame).x +
           GF_FP3_Lerp(light.rawColor, frame).x + GF_FP_Lerp(light.intensity, frame);
  }
  return sum;
}

void BM_AnimateScene(benchmark::State& state) {
  Fixture& f = fixture();
  SGvSceneNumbers numbers;
  numbers.firstLight = 1;
  gvSceneLoad(f.animatedScene.c_str(), 1, numbers, false, "", false);
  gvSceneShow(1);
  const SGvSceneDesc& desc = *gvSceneDescription(1);
  std::int32_t time = 0;
  auto nextTime = [&time] {
    time = (time + 17) % ((kFrames - 1) * 1000 / kFps);
    return time;
  };
  for (auto _ : state) gvSceneAnimate(1, nextTime());
  float sink = 0;
  const double animateRate = gv::bench::runsPerSecond([&] { gvSceneAnimate(1, nextTime()); }, 1.0);
  const double readRate = gv::bench::runsPerSecond(
      [&] { sink += readChannels(desc, static_cast<float>(nextTime()) * kFps / 1000.0f); }, 1.0);
  benchmark::DoNotOptimize(sink);
  state.counters["vs_channel_reads"] = readRate / animateRate;
  gvSceneFree(1);
}
BENCHMARK(BM_AnimateScene)->Unit(benchmark::kMicrosecond);

}  // namespace
