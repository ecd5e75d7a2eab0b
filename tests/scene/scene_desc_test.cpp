// Scene descriptions: defaults of absent keys, links between records, parameter kinds,
// renderer command limits and the surface effect choice.
#include "gf_test_util.h"
#include "scene/scene_desc.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace gv::test {
namespace {

// Frees descriptions through gvSceneDescFree, so each test releases them with a unique_ptr.
struct SceneDescDeleter {
  void operator()(SGvSceneDesc* desc) const { gvSceneDescFree(desc); }
};
using SceneDescPtr = std::unique_ptr<SGvSceneDesc, SceneDescDeleter>;

// Wraps the given records in a Scene node behind a comment line, parses the text with GF_Parse and
// builds a description from the result; a null pointer means the build refused the scene.
SceneDescPtr build(const std::string& sceneBody) {
  std::string text = "# scene test\n{ Scene\n" + sceneBody + "}\n";
  return SceneDescPtr(gvSceneDescBuild(GF_Parse(text.data(), text.size())));
}

// Writes one GF record: "{ name", the body lines, and a closing "}".
std::string node(const std::string& name, const std::string& body) {
  return "{ " + name + "\n" + body + "}\n";
}

// Concatenates make(0) through make(count - 1), for scenes with many similar records.
std::string repeat(int count, const std::function<std::string(int)>& make) {
  std::string text;
  for (int i = 0; i < count; ++i) text += make(i);
  return text;
}

// Every record here is empty, so each field shows the value used when its key is absent:
// resolution 640 x 480, no surface set for the object (-1), mipmapping on, antialias location and
// mode 1, and no renderer. An empty error text means nothing was reported.
TEST(SceneDescTest, AbsentKeysReadAsTheirDefaults) {
  SceneDescPtr desc = build(node("Cameras", node("cam", "")) + node("Lights", node("light", "")) +
                            node("Objects", node("obj", "")) +
                            node("SceneObjects", node("set", node("Surfaces", node("s", "")))) +
                            node("GavoRenderSettings", ""));
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->frameStart, 0);
  EXPECT_EQ(desc->framesPerSecond, 0);
  EXPECT_EQ(desc->loadAudio, nullptr);
  EXPECT_EQ(desc->renderCamera, nullptr);
  ASSERT_EQ(desc->cameras.size(), 1u);
  EXPECT_EQ(desc->cameras[0].resolution[0], 640);
  EXPECT_EQ(desc->cameras[0].resolution[1], 480);
  EXPECT_EQ(desc->cameras[0].position, nullptr);
  const SGvLightDesc& light = desc->lights.at(0);
  EXPECT_EQ(light.name, nullptr);
  EXPECT_EQ(light.type, 0);
  EXPECT_EQ(light.shadowColor.x + light.shadowColor.y + light.shadowColor.z, 0);
  EXPECT_EQ(light.volumetricNode, nullptr);
  const SGvObjectDesc& object = desc->objects.at(0);
  EXPECT_EQ(object.surfaceSet, -1);
  EXPECT_EQ(object.mdd.node, nullptr);
  const SGvSurfaceDesc& surface = desc->surfaceSets.at(0).surfaces.at(0);
  EXPECT_EQ(surface.params[0].kind, EGVPK_NONE);
  EXPECT_EQ(surface.params[0].imgMipmap, 1);
  EXPECT_EQ(surface.params[0].imgColorSpace, 0);
  EXPECT_FALSE(surface.hasEffect);
  const SGvRenderSettingsDesc& settings = desc->renderSettings;
  EXPECT_FALSE(settings.glowEnableSet);
  EXPECT_EQ(settings.aaLocation, 1);
  EXPECT_EQ(settings.aaMode, 1);
  EXPECT_EQ(settings.aaJitter, 0);
  EXPECT_EQ(settings.aaVLimitVal, 0);
  EXPECT_FALSE(desc->hasRenderer);
  EXPECT_STREQ(gvSceneDescError(), "");
}

// Curve keys behave differently by field: audioStartTime keeps a single value, while renderCamera
// stays a curve for the caller to evaluate, giving 1 at time 2.
TEST(SceneDescTest, KeysOfTheirShapeAreRead) {
  SceneDescPtr desc = build(
      node("SceneInfo", "frameStart I4 10\nframeEnd U4 250\nframeStep I4 2\n"
                        "framesPerSecond FP 29.97\nloadAudio STR \"music.mp3\"\n"
                        "audioStartTime FP_C DAT 2 1.5 9\nrenderCamera FP_C RUN 3 1\n") +
      node("Cameras", node("cam", "resolution I4 1920\nflags I4 9\n")) +
      node("GavoRenderSettings", "CH_GLOW_ENABLE I4 0\nCH_AA_MODE I4 4\nCH_AA_LOCATION FP 7\n"
                                 "CH_CAMERARANGE_MAX FP 5000\n") +
      node("BackdropInfo", "zenith FP 0.1 0.2 0.3\n") +
      node("ImageProcessing", "glowEffect I4 1\n"));
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->frameStart, 10);
  EXPECT_EQ(desc->frameEnd, 250);
  EXPECT_EQ(desc->frameStep, 2);
  EXPECT_FLOAT_EQ(desc->framesPerSecond, 29.97f);
  EXPECT_STREQ(desc->loadAudio, "music.mp3");
  EXPECT_EQ(desc->audioStartTime, 1.5f);  // the first sample
  EXPECT_EQ(GF_FP_Lerp(desc->renderCamera, 2), 1);
  EXPECT_EQ(desc->cameras[0].resolution[0], 1920);
  EXPECT_EQ(desc->cameras[0].resolution[1], 480);  // a missing height keeps its default
  EXPECT_EQ(desc->cameras[0].flags, 9);
  EXPECT_TRUE(desc->renderSettings.glowEnableSet);
  EXPECT_EQ(desc->renderSettings.aaMode, 4);
  EXPECT_EQ(desc->renderSettings.aaLocation, 1);  // not an integer: read as absent
  EXPECT_EQ(desc->renderSettings.cameraRangeMax, 5000);
  EXPECT_FLOAT_EQ(desc->backdropZenith.z, 0.3f);
  EXPECT_EQ(desc->glowEffect, 1);
}

// A file loads only as GF text with a top-level Scene record, and a value named Scene does not
// count; a Scene with no Cameras still loads.
TEST(SceneDescTest, ScenesWithoutASceneNodeDoNotLoad) {
  TempDir dir;
  std::string noScene = dir.write("a.gscn", "# no scene here\n{ Other\n}\n");
  std::string valueScene = dir.write("b.gscn", "# scene value\nScene I4 1\n");
  std::string notGF = dir.write("c.gscn", std::string("\0\0\0\0\0\0\0\0\0\0\0\0", 12));
  std::string noCameras = dir.write("d.gscn", "# no cameras\n{ Scene\n}\n");
  // The GF parser prints its own errors to standard output, and capturing that output lets the
  // test check them.
  testing::internal::CaptureStdout();
  EXPECT_FALSE(gvSceneDescLoad(noScene.c_str()));
  EXPECT_STREQ(gvSceneDescError(), "Scene: the file has no Scene node");
  EXPECT_FALSE(gvSceneDescLoad(valueScene.c_str()));
  EXPECT_FALSE(gvSceneDescLoad(notGF.c_str()));
  EXPECT_STREQ(gvSceneDescError(), "Scene: the file is not a GF file");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Error, file is not GF format\n\nError, Not a GF file\n\n");
  SceneDescPtr desc(gvSceneDescLoad(noCameras.c_str()));
  ASSERT_TRUE(desc);
  EXPECT_STREQ(gvSceneDescError(), "");
  EXPECT_TRUE(desc->cameras.empty());
}

// The same value text goes into a surface's Diffuse parameter, which lands in slot 2, and into an
// effect parameter, and both must get the same kind. Three FP numbers or a three-channel FP_C list
// give FLOAT3, while one number, four numbers or a single FP_C channel give FLOAT.
TEST(SceneDescTest, ParameterValueKinds) {
  struct Case {
    const char* value;
    EGvParamKind kind;
  } cases[] = {
      {"", EGVPK_NONE},
      {"value FP_C [\nRUN 1 1\nRUN 1 2\nRUN 1 3\n]\n", EGVPK_FLOAT3},
      {"value FP 1 2 3\n", EGVPK_FLOAT3},
      {"value FP 1\n", EGVPK_FLOAT},
      {"value FP 1 2 3 4\n", EGVPK_FLOAT},
      {"value FP_C RUN 2 5\n", EGVPK_FLOAT},
      {"value I4 7\n", EGVPK_INTEGER},
      {"value U4 7\n", EGVPK_INTEGER},
      {"value STR \"wood.png\"\n", EGVPK_TEXT},
  };
  for (const Case& c : cases) {
    SceneDescPtr desc = build(node(
        "SceneObjects",
        node("set", node("Surfaces", node("s", node("Parameters", node("Diffuse", c.value)) +
                                                   node("Shader", node("Effect", node("Parameters", node("p", c.value)))))))));
    ASSERT_TRUE(desc) << c.value;
    const SGvSurfaceDesc& surface = desc->surfaceSets[0].surfaces[0];
    EXPECT_EQ(surface.params[2].kind, c.kind) << c.value;
    ASSERT_TRUE(surface.hasEffect);
    EXPECT_EQ(surface.effect.params.at(0).kind, c.kind) << c.value;
  }
}

// Values are evaluated at time 0.5: BaseColor's first channel runs from 0 to 1 and gives 0.5, its
// second channel is a constant 0.5, and Luminosity's 0 to 4 gives 2.
TEST(SceneDescTest, EvaluatesSurfacesWithTheirParametersAndEffects) {
  SceneDescPtr desc = build(node(
      "SceneObjects",
      node("set", "filename STR \"cube.x\"\n" +
                      node("Surfaces",
                           node("a", "name STR \"Paint\"\n" +
                                         node("Parameters",
                                              node("BaseColor", "value FP_C [\nDAT 2 0 1\nRUN 2 0.5\nRUN 2 0\n]\n") +
                                              node("Luminosity", "value FP_C DAT 2 0 4\n") +
                                              node("Bump", "value STR \"bump.png\"\nimg_filename STR \"bump.png\"\n"
                                                           "img_colorspace I4 2\nimg_mipmap I4 0\n")) +
                                         node("Shader", "applyToSurface I4 0\n" +
                                                            node("Effect", "filename STR \"Forward.hlsl\"\n" +
                                                                               node("Parameters",
                                                                                    repeat(31, [](int i) {
                                                                                      return node("p" + std::to_string(i),
                                                                                                  "value I4 " + std::to_string(i) + "\n");
                                                                                    }))))) +
                               node("b", "")))));
  ASSERT_TRUE(desc);
  std::vector<SGvSurfaceValues> values;
  // The call returns the number of surfaces evaluated, two here, with one value record each.
  ASSERT_EQ(gvEvalSurfaceSet(desc->surfaceSets[0], 0.5f, values), 2);
  const SGvSurfaceValues& paint = values[0];
  EXPECT_EQ(paint.params[0].value.kind, EGVPK_FLOAT3);
  EXPECT_EQ(paint.params[0].value.value[0], 0.5f);
  EXPECT_EQ(paint.params[0].value.value[1], 0.5f);
  EXPECT_EQ(paint.params[1].value.value[0], 2.0f);
  // Bump sits in parameter slot 8.
  EXPECT_STREQ(paint.params[8].value.text, "bump.png");
  EXPECT_STREQ(paint.params[8].imgFilename, "bump.png");
  EXPECT_EQ(paint.params[8].imgColorSpace, 2);
  EXPECT_EQ(paint.params[8].imgMipmap, 0);
  ASSERT_TRUE(paint.effect);
  EXPECT_STREQ(paint.effect->filename, "Forward.hlsl");
  EXPECT_EQ(paint.effectParams.count, 30);  // of 31
  // Effect parameters stop at 30, so p29 is the last one kept and p30 is dropped.
  EXPECT_STREQ(paint.effectParams.params[29].name, "p29");
  EXPECT_EQ(paint.effectParams.params[29].integer, 29);
  // The second surface has no Shader record, so it has no effect and all its parameters have kind
  // NONE.
  EXPECT_EQ(values[1].effect, nullptr);
  EXPECT_EQ(values[1].params[0].value.kind, EGVPK_NONE);
}

// The list runs object .x files, point caches, images, effects, light projection images and then
// audio. The empty projImage is not listed, and names that differ only in case count once, under
// the first spelling met.
TEST(SceneDescTest, NamedFilesListEveryKindOnceInTheSceneSpelling) {
  SceneDescPtr desc = build(
      node("SceneInfo", "loadAudio STR \"song.mp3\"\n") +
      node("Lights", node("l", "projImage STR \"gobo.png\"\n") + node("l2", "projImage STR \"\"\n")) +
      node("Objects", node("a", "xfilename STR \"Rock.x\"\nfilename STR \"rock.lwo\"\n" +
                                    node("MDD", "filename STR \"rock.gmdd\"\n")) +
                          node("b", "xfilename STR \"rock.X\"\n")) +
      node("SceneObjects",
           node("set", "filename STR \"rock.lwo\"\n" +
                           node("Surfaces",
                                node("s", node("Parameters", node("Bump", "img_filename STR \"bump.png\"\n")) +
                                              node("Shader", node("Effect", "filename STR \"Stone.hlsl\"\n")))))));
  ASSERT_TRUE(desc);
  // The LightWave source (rock.lwo) is not loaded and not listed; "rock.X" is "Rock.x".
  EXPECT_EQ(gvSceneDescNamedFiles(*desc),
            (std::vector<std::string>{"Rock.x", "rock.gmdd", "bump.png", "Stone.hlsl", "gobo.png", "song.mp3"}));
}

// effectSource holds, per surface, the index of the surface whose Effect it uses, or -1. In the
// first row, 0 keeps a surface's own Effect; in the fourth row, surface 1's value 2 also serves
// surface 0; and in the second row, the last 2 takes over every surface, while a 3 leaves its own
// surface at -1. In the third row, the surfaces without an Effect take surface 3's, whose value is
// 1.
TEST(SceneDescTest, SurfacesTakeTheEffectThatAppliesToThem) {
  // applyToSurface per surface; -1 means the surface has no Effect of its own.
  struct Case {
    std::vector<int> apply;
    std::vector<int> source;
  } cases[] = {
      {{0, -1, 0}, {0, -1, 2}},
      {{0, 2, 0, 2, 3}, {3, 3, 3, 3, -1}},
      {{1, -1, 0, 1, -1}, {0, 3, 2, 3, 3}},
      {{-1, 2}, {1, 1}},
      {{3}, {-1}},
  };
  for (const Case& c : cases) {
    std::string surfaces;
    for (int apply : c.apply) {
      // A surface without its own Effect still gets an applyToSurface 0 line, so only the Effect
      // record differs between surfaces.
      std::string shader = "applyToSurface I4 " + std::to_string(apply < 0 ? 0 : apply) + "\n";
      if (apply >= 0) shader += node("Effect", "filename STR \"x.hlsl\"\n");
      surfaces += node("s", node("Shader", shader));
    }
    SceneDescPtr desc = build(node("SceneObjects", node("set", node("Surfaces", surfaces))));
    ASSERT_TRUE(desc);
    // effectSource has one entry per surface.
    EXPECT_EQ(desc->surfaceSets[0].effectSource, c.source);
  }
}

// Objects match surface sets by exact filename: both "ship.lwo" objects share set 1, and
// "Ship.lwo" finds none. Cube map uses and hide and show sets also match names exactly: "Probe"
// finds nothing, and "nobody" is dropped from the hide set.
TEST(SceneDescTest, ObjectsLinkToSurfaceSetsCubeMapsAndBack) {
  SceneDescPtr desc = build(
      node("CubeMaps", node("c", "name STR \"probe\"\nhideObject I4 1\n" +
                                     node("hideSet", "a STR \"ship\"\nb STR \"nobody\"\nc STR \"rock\"\n") +
                                     node("showSet", "a STR \"probe\"\n"))) +
      node("SceneObjects", node("s1", "filename STR \"rock.lwo\"\n") + node("s2", "filename STR \"ship.lwo\"\n")) +
      node("Objects",
           node("o", "name STR \"ship\"\nfilename STR \"ship.lwo\"\n" +
                         node("UseCubeMaps", node("u", "renderCubeMap STR \"probe\"\n") +
                                                 node("v", "renderCubeMap STR \"Probe\"\n")) +
                         node("Morphs", node("smile", "value FP_C DAT 2 0 1\n")) +
                         node("MDD", "filename STR \"ship.gmdd\"\nendBehavior I4 3\n")) +
               node("o", "name STR \"rock\"\nfilename STR \"ship.lwo\"\n") +
               node("o", "name STR \"probe\"\nfilename STR \"Ship.lwo\"\n")));
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->objects[0].surfaceSet, 1);
  EXPECT_EQ(desc->objects[1].surfaceSet, 1);  // shared
  EXPECT_EQ(desc->objects[2].surfaceSet, -1);
  ASSERT_EQ(desc->objects[0].cubeMapUses.size(), 2u);
  EXPECT_EQ(desc->objects[0].cubeMapUses[0].cubeMap, 0);
  EXPECT_EQ(desc->objects[0].cubeMapUses[1].cubeMap, -1);
  EXPECT_STREQ(desc->objects[0].morphs.at(0).name, "smile");
  EXPECT_EQ(GF_FP_Lerp(desc->objects[0].morphs[0].value, 0.5f), 0.5f);
  EXPECT_STREQ(desc->objects[0].mdd.filename, "ship.gmdd");
  EXPECT_EQ(desc->objects[0].mdd.endBehavior, 3);
  const SGvCubeMapDesc& cube = desc->cubeMaps[0];
  EXPECT_EQ(cube.hideSet, (std::vector<std::int32_t>{0, 1}));
  EXPECT_EQ(cube.showSet, (std::vector<std::int32_t>{2}));
  // With hideObject 1, hiddenObject is the index of the object named like the cube map, "probe".
  EXPECT_EQ(cube.hiddenObject, 2);
}

// A render command record with the given name and cmd "draw"; the light view cases below use it
// with the name "Render Objects".
std::string command(const std::string& name, const std::string& body) {
  return node("c", "name STR \"" + name + "\"\ncmd STR \"draw\"\n" + body);
}

// A parameter record with a name and the given body.
std::string param(const std::string& name, const std::string& body) {
  return node("p", "name STR \"" + name + "\"\n" + body);
}

// count integer parameters named p0 upward, each with the value 1.
std::string params(int count) {
  return repeat(count, [](int i) { return param("p" + std::to_string(i), "value I4 1\n"); });
}

// Every renderer scene has a light named "Key", so ViewSelect can name it; the commands go under
// GavoRenderCommands and then Commands.
std::string renderer(const std::string& commands) {
  return node("Lights", node("l", "name STR \"Key\"\n")) +
         node("GavoRenderCommands", node("Commands", commands));
}

// In this Render Objects command, View 2 with a ViewSelect that names a light adds a tenth
// parameter, ViewNode, of kind LIGHT, whose index is that light's position in the scene, 0 here.
// An Effect child makes a parameter of kind EFFECT that points into the scene's effect list.
TEST(SceneDescTest, RendererParametersGetTheirKinds) {
  SceneDescPtr desc = build(renderer(command(
      "Render Objects",
      node("Inputs", node("i", "name STR \"color\"\nvalue STR \"rt0\"\n")) +
          node("Parameters",
               param("a", "value FP 1 2 3\n") + param("b", "value FP 1\n") + param("c", "value FP 1 2 3 4\n") +
                   param("d", "value I4 7\n") + param("e", "value STR \"txt\"\n") + param("f", "") +
                   param("g", node("Effect", "filename STR \"Blur.hlsl\"\n")) +
                   param("View", "value I4 2\n") + param("ViewSelect", "value STR \"Key\"\n")))));
  ASSERT_TRUE(desc);
  EXPECT_TRUE(desc->hasRenderer);
  const SGvRenderCommandDesc& cmd = desc->renderCommands.at(0);
  EXPECT_STREQ(cmd.cmd, "draw");
  EXPECT_STREQ(cmd.inputs.at(0).value, "rt0");
  const EGvRenderParamKind kinds[] = {EGVRP_FLOAT3, EGVRP_FLOAT,   EGVRP_FLOAT,   EGVRP_INTEGER, EGVRP_TEXT,
                                      EGVRP_NONE,   EGVRP_EFFECT,  EGVRP_INTEGER, EGVRP_TEXT,    EGVRP_LIGHT};
  ASSERT_EQ(cmd.params.size(), 10u);
  for (std::size_t i = 0; i < 10; ++i) EXPECT_EQ(cmd.params[i].kind, kinds[i]) << i;
  // The three FP numbers are kept in order, and the four-number FLOAT keeps its first value.
  EXPECT_EQ(cmd.params[0].value[2], 3);
  EXPECT_EQ(cmd.params[2].value[0], 1);
  EXPECT_EQ(cmd.params[6].index, 0);
  EXPECT_STREQ(desc->effects.at(0).filename, "Blur.hlsl");
  EXPECT_STREQ(cmd.params[9].name, "ViewNode");
  EXPECT_EQ(cmd.params[9].index, 0);
  EXPECT_STREQ(gvSceneDescError(), "");
}

// A parameter whose value cannot be typed is kept with kind NONE, the scene still builds, and
// gvSceneDescError holds the message.
TEST(SceneDescTest, BadRendererParametersAreKeptWithoutAValue) {
  struct Case {
    std::string params;
    const char* error;
  } cases[] = {
      {param("a", "value FP_C RUN 1 1\n"), "Renderer: unknown param value type"},
      {param("a", node("value", "")), "Renderer: unknown param type"},
      {param("a", "value FP [\n1\n]\n"), "Renderer: unknown param type"},
      {param("a", "Effect STR \"x\"\n"), "Renderer: failed to create effect"},
  };
  for (const Case& c : cases) {
    SceneDescPtr desc = build(renderer(command("Draw", node("Parameters", c.params))));
    ASSERT_TRUE(desc) << c.error;
    EXPECT_EQ(desc->renderCommands[0].params.at(0).kind, EGVRP_NONE);
    EXPECT_STREQ(gvSceneDescError(), c.error);
  }
  // The scene's effect list holds 50 effects.
  std::string effects = repeat(3, [](int) {
    // Three commands of 20 effect parameters each ask for 60 effects. Only 50 are made, so the
    // third command's first ten parameters get one (40 + 10) and its eleventh does not.
    return command("Draw", node("Parameters", repeat(20, [](int) { return param("e", node("Effect", "")); })));
  });
  SceneDescPtr desc = build(renderer(effects));
  ASSERT_TRUE(desc);
  EXPECT_EQ(desc->effects.size(), 50u);
  EXPECT_EQ(desc->renderCommands[2].params[9].kind, EGVRP_EFFECT);
  EXPECT_EQ(desc->renderCommands[2].params[10].kind, EGVRP_NONE);
  // The build still succeeds; only the error text records the overflow.
  EXPECT_STREQ(gvSceneDescError(), "Renderer: too much shaders");
}

// Unlike bad parameters, a broken limit makes the build return null. The failing and the fine
// cases sit on each side of a limit: 51 commands fail and 50 pass, 21 parameters fail and 20 pass.
TEST(SceneDescTest, RendererLimitsFailTheLoad) {
  std::string lightView = param("View", "value I4 2\n") + param("ViewSelect", "value STR \"Key\"\n");
  struct Case {
    std::string commands;
    const char* error;
  } cases[] = {
      {repeat(51, [](int) { return command("Draw", ""); }), "Renderer: too much commands"},
      {command("Draw", node("Inputs", repeat(11, [](int) { return node("i", ""); }))), "Renderer: too much inputs"},
      {command("Draw", node("Outputs", repeat(6, [](int) { return node("o", ""); }))), "Renderer: too much outputs"},
      {command("Draw", node("Parameters", params(21))), "Renderer: too much parameters"},
      {command("Render Objects", node("Parameters", params(18) + lightView)),
       "Renderer: too much parameters to add extra"},
      {command("Render Objects", node("Parameters", param("View", "value I4 2\n") +
                                                        param("ViewSelect", "value STR \"key\"\n"))),
       "Renderer: cannot find light for Render Objects"},
  };
  // With 18 parameters plus the two light view ones, the added ViewNode would make 21, which
  // fails, while 17 plus two ends at 20. The light name match is case-sensitive, so "key" does not
  // find "Key".
  for (const Case& c : cases) {
    EXPECT_FALSE(build(renderer(c.commands))) << c.error;
    EXPECT_STREQ(gvSceneDescError(), c.error);
  }
  // Within the limits, and light views that name no light.
  struct Fine {
    std::string commands;
    std::size_t params;
  } fine[] = {
      {repeat(50, [](int) { return command("Draw", ""); }), 0},
      {command("Draw", node("Parameters", params(20))), 20},
      {command("Render Objects", node("Parameters", params(17) + lightView)), 20},
      {command("Render Objects", node("Parameters", param("View", "value I4 2\n") +
                                                        param("ViewSelect", "value STR \"(none)\"\n"))),
       2},
      {command("Render Objects", node("Parameters", param("View", "value I4 1\n") +
                                                        param("ViewSelect", "value STR \"Key\"\n"))),
       2},
  };
  // A ViewSelect of "(none)", or a View other than 2, adds no ViewNode, which leaves 2 parameters.
  for (const Fine& f : fine) {
    SceneDescPtr desc = build(renderer(f.commands));
    ASSERT_TRUE(desc) << gvSceneDescError();
    // The count includes any ViewNode added, so 17 parameters plus 2 light view parameters plus
    // ViewNode give 20.
    EXPECT_EQ(desc->renderCommands[0].params.size(), f.params);
  }
}

}  // namespace
}  // namespace gv::test
