// The resource manager's effects and the curl-noise field of the engine start.
#include "effects/runtime/resource_manager.h"

#include <fstream>
#include <sstream>

#include "effect_fixture.h"
#include "effects/runtime/curl_noise.h"

namespace gv::test {
namespace {

TEST_F(EffectTest, ResourceEffectsAreBuiltOrReported) {
  lookup.grab();  // the manager holds a reference of its own
  SGvEffectBindSources sources;
  sources.Device = device;
  // The built-in binds are made from sources that carry only the device.
  CGvEffectManager effects(device, services.get(), &lookup, createBuiltInEffectBinds(sources), nullptr);
  CGvResourceManager resources(device, &effects);

  // Nothing has been written to that path yet, so the load fails and the message names the path.
  EXPECT_FALSE(resources.initEffectCubeMapToLatLong(dir.file("cubemaptolatlong.hlsl").c_str()));
  EXPECT_TRUE(logged("CGvResourceManager::initEffectCubeMapToLatLong failed to load " +
                     dir.file("cubemaptolatlong.hlsl") + " "));
  // The file holds only a header block inside a comment, which declares one pixel parameter, Seam,
  // on a GAVO_PP line.
  const std::string filter = dir.write("ReflectionMapFilter.hlsl",
                                       "/*\n[GAVO_BEGIN]\n//GAVO_PP:D:SEAMLESS:// float Seam : 1 : pixel\n"
                                       "[GAVO_END]\n*/\n");
  ASSERT_TRUE(resources.initEffectReflectionMapFilter(filter.c_str())) << effects.getLastError().c_str();
  // Of the three filter variants checked, only variant 2 exposes Seam.
  EXPECT_EQ(resources.reflectionMapFilter(0)->findParameterByName(nullptr, "Seam"), nullptr);
  EXPECT_EQ(resources.reflectionMapFilter(1)->findParameterByName(nullptr, "Seam"), nullptr);
  EXPECT_NE(resources.reflectionMapFilter(2)->findParameterByName(nullptr, "Seam"), nullptr);
  // The same file also loads as the cube-map-to-lat-long effect once it exists.
  ASSERT_TRUE(resources.initEffectCubeMapToLatLong(filter.c_str()));
  EXPECT_NE(resources.cubeMapToLatLong(), nullptr);
}

// Reads the file as raw bytes. A missing file gives an empty string because the failed stream
// inserts nothing, and the packaged case relies on that.
std::string contentOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(EffectTest, CurlNoiseIsBuiltAtTheFirstStartLoadedAfterwardsAndRebuiltWhenDamaged) {
  // The curl-noise calls take no effect manager.
  CGvResourceManager resources(device, nullptr);
  const std::string cache = dir.file("curlNoise3D.cache");
  // 64 cells per side and three bytes per cell gives 64*64*64*3 = 786432 bytes.
  const std::size_t bytes = 64u * 64u * 64u * 3u;

  // First start: no cache, no noise volume: the procedural field, written out.
  ASSERT_TRUE(resources.prepareCurlNoise(cache.c_str(), dir.file("NoiseVolume.dds").c_str(), true));
  EXPECT_TRUE(logged("Building the curl-noise field (no cache at " + cache + " yet)"));
  // An absent volume file falls back to the procedural field without an error being logged.
  EXPECT_FALSE(logged("CGvResourceManager::buildCurlNoiseFromVolume"));  // no volume is no fault
  EXPECT_EQ(gvCurlNoise().N, 64u);
  const std::string written = contentOf(cache);
  ASSERT_EQ(written.size(), bytes);

  // Next start: loaded as written.
  resources.releaseCurlNoise();
  // After release the field is back to one cell per side.
  EXPECT_EQ(gvCurlNoise().N, 1u);
  ASSERT_TRUE(resources.prepareCurlNoise(cache.c_str(), nullptr, true));
  // The loaded cells must match the file byte for byte.
  EXPECT_TRUE(std::string(gvCurlNoise().Cells.begin(), gvCurlNoise().Cells.end()) == written);

  // A cut-short cache: reported, built again and written whole.
  dir.write("curlNoise3D.cache", written.substr(0, 999 * 3));
  resources.releaseCurlNoise();
  ASSERT_TRUE(resources.prepareCurlNoise(cache.c_str(), nullptr, true));
  EXPECT_TRUE(logged("CurlNoise3D file not have W = H = D (sz=2997)"));
  EXPECT_TRUE(logged("The curl-noise cache " + cache + " is damaged: building the field again"));
  EXPECT_EQ(gvCurlNoise().N, 64u);
  EXPECT_TRUE(contentOf(cache) == written);

  // Running from a package: nothing is written.
  const std::string elsewhere = dir.file("packaged.cache");
  // With the last argument false the field is prepared but no cache is written, so contentOf finds
  // no file.
  ASSERT_TRUE(resources.prepareCurlNoise(elsewhere.c_str(), nullptr, false));
  EXPECT_TRUE(contentOf(elsewhere).empty());
  resources.releaseCurlNoise();
}

}  // namespace
}  // namespace gv::test
