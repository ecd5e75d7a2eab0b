// The resource manager's effects and the curl-noise operations this build lacks.
#include "effects/runtime/resource_manager.h"

#include "effect_fixture.h"

namespace gv::test {
namespace {

TEST_F(EffectTest, ResourceEffectsAreBuiltOrReported) {
  lookup.grab();  // the manager holds a reference of its own
  SGvEffectBindSources sources;
  sources.Device = device;
  CGvEffectManager effects(device, services.get(), &lookup, createBuiltInEffectBinds(sources), nullptr);
  CGvResourceManager resources(device, &effects);

  EXPECT_FALSE(resources.initEffectCubeMapToLatLong(dir.file("cubemaptolatlong.hlsl").c_str()));
  EXPECT_TRUE(logged("CGvResourceManager::initEffectCubeMapToLatLong failed to load " +
                     dir.file("cubemaptolatlong.hlsl") + " "));
  const std::string filter = dir.write("ReflectionMapFilter.hlsl",
                                       "/*\n[GAVO_BEGIN]\n//GAVO_PP:D:SEAMLESS:// float Seam : 1 : pixel\n"
                                       "[GAVO_END]\n*/\n");
  ASSERT_TRUE(resources.initEffectReflectionMapFilter(filter.c_str())) << effects.getLastError().c_str();
  EXPECT_EQ(resources.reflectionMapFilter(0)->findParameterByName(nullptr, "Seam"), nullptr);
  EXPECT_EQ(resources.reflectionMapFilter(1)->findParameterByName(nullptr, "Seam"), nullptr);
  EXPECT_NE(resources.reflectionMapFilter(2)->findParameterByName(nullptr, "Seam"), nullptr);
  ASSERT_TRUE(resources.initEffectCubeMapToLatLong(filter.c_str()));
  EXPECT_NE(resources.cubeMapToLatLong(), nullptr);

  EXPECT_FALSE(resources.buildCurlNoisePeriodic());
  EXPECT_TRUE(logged("CGvResourceManager::buildCurlNoisePeriodic: the curl-noise field is not available in this build"));
}

}  // namespace
}  // namespace gv::test
