// The compiled-shader cache under the services: hits skip compiling, stale, conflicting and
// damaged files are recompiled and rewritten, and the modes decide what is read and written.
#include "effects/shaders/shader_cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <fstream>
#include <sstream>

#include "core/log.h"
#include "effects/shaders/gpu_programming_services.h"
#include "engine/hlsl/shader_cache_name.h"
#include "fake_shader_programming.h"
#include "support/temp_dir.h"
#include "support/zip_fixture.h"

namespace gv {
namespace {

// Reads the whole file as raw bytes; a file that cannot be opened inserts no characters, so the
// result is an empty string.
std::string contents(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The macro string: the information file's first line.
std::string cachedMacros(const std::string& codePath) {
  // The information file sits beside the code file under the same name plus ".inf".
  const std::string text = contents(codePath + ".inf");
  // With no newline, find gives npos and substr keeps the whole text; a missing or empty file
  // gives "".
  return text.substr(0, text.find('\n'));
}

// True for any path that stat can see, directories included.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// Access and modification times are both set to the same second count, so the cache compares fixed
// values rather than the clock.
void setTime(const std::string& path, time_t seconds) {
  const utimbuf times{seconds, seconds};
  // An ASSERT inside a void helper only returns from the helper, so the calling test carries on
  // after a failed utime.
  ASSERT_EQ(::utime(path.c_str(), &times), 0) << path;
}

// Each test gets a temporary tree: a vertex source that includes a file one directory down, a
// pixel source with no includes, and an empty shadersCache directory.
class CompiledShaderCache : public testing::Test {
 public:
  void SetUp() override {
    gvLogReset();
    device = irr::createDevice(irr::video::EDT_NULL);
    ASSERT_NE(device, nullptr);
    vs = dir.write("shaders/water.hlsl", "#include \"inc/waves.hlsl\"\nvs\n");
    include = dir.write("shaders/inc/waves.hlsl", "// waves\n");
    ps = dir.write("shaders/plain.hlsl", "ps\n");
    ::mkdir(dir.file("shadersCache").c_str(), 0755);
    // The cache name joins the source's last directory, its file stem, the entry point and a hash
    // text with '!'. The hash text here is the one the services produce for no macros, so this
    // path is the vertex program's entry in every test that passes none.
    cachedVs = dir.file("shadersCache/shaders!water!vsMain!3ZVJB5AZ5AKM63EVB1PCZVS9VHG93B7P.vso");
  }
  void TearDown() override {
    if (device) device->drop();
    gvLogReset();
  }

  // A new run: fresh services over the same files, counting its compiles.
  s32 run(s32 mode, const CGvMacro* macros = nullptr, std::string cacheDirectory = "") {
    // Clearing the log first means the compile count read after run belongs to this run alone.
    log = test::FakeProgrammingLog();
    // Assigning a new object destroys the previous services, so each run starts with nothing in
    // memory and only the files on disk carry over.
    services = std::make_unique<CGvGPUProgrammingServices>(
        device, std::make_unique<test::FakeShaderProgramming>(log));
    // An empty cacheDirectory selects the fixture's shadersCache; the mode is passed on unchanged.
    services->setCacheDirectory(cacheDirectory.empty() ? dir.file("shadersCache") : cacheDirectory,
                                mode);
    // Tests treat a negative material id as failure.
    return services->addShaderMaterialFromFiles(vs.c_str(), "vsMain", irr::video::EVST_VS_3_0,
                                                ps.c_str(), "psMain", irr::video::EPST_PS_3_0,
                                                nullptr, irr::video::EMT_SOLID, 0, macros, nullptr);
  }

  test::TempDir dir;
  std::string vs, include, ps, cachedVs;
  irr::IrrlichtDevice* device = nullptr;
  test::FakeProgrammingLog log;
  std::unique_ptr<CGvGPUProgrammingServices> services;
};

TEST_F(CompiledShaderCache, SecondRunTakesProgramsFromTheCache) {
  // The first run has no cache files, so both programs compile and the vertex program's entry is
  // written with an empty macro line.
  ASSERT_GE(run(7), 0);
  EXPECT_EQ(log.compiles, 2);
  ASSERT_TRUE(exists(cachedVs));
  EXPECT_EQ(cachedMacros(cachedVs), "");
  // After the macro line the information file holds, in this order, the source path, the target
  // and a checksum.
  EXPECT_NE(contents(cachedVs + ".inf").find("\nsource " + vs + "\ntarget 3\nchecksum "),
            std::string::npos);
  const std::string code = contents(cachedVs);
  ASSERT_GE(run(7), 0);
  EXPECT_EQ(log.compiles, 0);
  // A hit leaves the code file byte for byte as it was.
  EXPECT_EQ(contents(cachedVs), code);
  // The cache read records the includes, so an edit still finds the program.
  std::vector<s32> updated;
  // Only the vertex program includes waves.hlsl, so one compile and one updated material are
  // expected.
  services->recompileShaders({include}, updated, nullptr);
  EXPECT_EQ(log.compiles, 1);
  EXPECT_EQ(updated.size(), 1u);
}

TEST_F(CompiledShaderCache, MacroStringNamesTheFilesAndFillsTheInformationFile) {
  // A null name ends the list, and FOG has no value.
  const CGvMacro macros[] = {{"SHADOWS", "1"}, {"FOG", nullptr}, {nullptr, nullptr}};
  ASSERT_GE(run(7, macros), 0);
  // Each macro is written as its name, a space, its value and '~', sorted by name, with a null
  // value read as empty. FOG comes before SHADOWS, giving "FOG " + "~" + "SHADOWS 1" + "~".
  const std::string macroString = "FOG ~SHADOWS 1~";
  // The file can only be found if its name was built from the hash of this same string.
  const std::string inf = cachedMacros(dir.file(
      "shadersCache/shaders!water!vsMain!" +
      engine::shaderHashText(engine::shaderMacroHash(macroString)) + ".vso"));
  EXPECT_EQ(inf, macroString);
  // The same macros in another order hit the cache.
  const CGvMacro reordered[] = {{"FOG", ""}, {"SHADOWS", "1"}, {nullptr, nullptr}};
  ASSERT_GE(run(7, reordered), 0);
  EXPECT_EQ(log.compiles, 0);
}

TEST_F(CompiledShaderCache, StaleConflictingAndDamagedFilesAreRecompiledAndRewritten) {
  struct Case {
    const char* what;
    // spoil damages the cache after a good run. message is a printf format whose %s receives the
    // cache path.
    void (*spoil)(CompiledShaderCache&);
    const char* message;
  };
  const Case cases[] = {
      {"an include edited after the cache file",
       [](CompiledShaderCache& t) { setTime(t.include, time(nullptr) + 100); },
       "GvGPU: '%s' not up to date against shader files"},
      {"another macro string with the same name",
       [](CompiledShaderCache& t) { t.dir.write("shadersCache/" + t.cachedVs.substr(t.cachedVs.rfind('/') + 1) + ".inf", "OTHER 1~"); },
       "GvGPU: WARNING ! Conflict in Shader Cache on '%s' : Cached Macros : 'OTHER 1~' ; New Macros ''"},
      {"a truncated code file",
       [](CompiledShaderCache& t) { ::truncate(t.cachedVs.c_str(), 22); },
       "GvGPU: Cached Compiled Shader file cannot be read %s"},
      {"a code file that is not SPIR-V",
       [](CompiledShaderCache& t) {
         // Replaces the whole file, changing both its length and its leading bytes.
         std::ofstream(t.cachedVs, std::ios::binary) << "DXBC0123456789abcdefghijklmnop";
       },
       "GvGPU: Cached Compiled Shader file cannot be read %s"},
      {"an id out of range, the rest of the layout intact",
       [](CompiledShaderCache& t) {
         // Opening for input and output without trunc keeps the length, so only the four bytes
         // written change.
         std::fstream file(t.cachedVs, std::ios::binary | std::ios::in | std::ios::out);
         const std::uint32_t id = 99;
         // Byte 48 is the thirteenth 32-bit word of the file. The value is written in host byte
         // order.
         file.seekp(12 * 4);  // the entry point's function id
         file.write(reinterpret_cast<const char*>(&id), sizeof id);
       },
       "GvGPU: Cached Compiled Shader file cannot be read %s"},
  };
  for (const Case& c : cases) {
    // Every case starts from a freshly written cache, so damage from the case before has already
    // been rewritten.
    ASSERT_GE(run(7), 0);
    setTime(vs, 1000000);
    setTime(include, 1000000);
    // Sources at 1000000 and the cache at 2000000 make the entry current, so only the spoil can
    // make it stale. The include case moves the include to the present time plus 100 seconds,
    // which is later than 2000000.
    setTime(cachedVs, 2000000);
    c.spoil(*this);
    // The messages are printed only at DEBUG, and CaptureStdout collects them.
    gvLogSetLevel(GVLOG_DEBUG);
    testing::internal::CaptureStdout();
    ASSERT_GE(run(7), 0) << c.what;
    const std::string out = testing::internal::GetCapturedStdout();
    char expected[1024];
    std::snprintf(expected, sizeof expected, c.message, cachedVs.c_str());
    EXPECT_NE(out.find(expected), std::string::npos) << c.what << "\n" << out;
    // The pixel program's entry is untouched, so it still hits.
    EXPECT_EQ(log.compiles, 1) << c.what;  // the vertex program only
    // The rewrite stores this run's macro string, which is empty.
    EXPECT_EQ(cachedMacros(cachedVs), "") << c.what;
    EXPECT_EQ(log.materials.begin()->second.first, 1u) << c.what;
    // The level goes back down so the next case's first run prints nothing.
    gvLogSetLevel(GVLOG_INFO);
  }
}

// a/shaders/x.hlsl and b/shaders/x.hlsl (or two targets) share a cache name: each compile
// replaces the other's entry instead of receiving its program.
TEST_F(CompiledShaderCache, SameNamedSourcesAndOtherTargetsGetTheirOwnPrograms) {
  const std::string a = dir.write("a/shaders/x.hlsl", "a\n");
  const std::string b = dir.write("b/shaders/x.hlsl", "b\n");
  // The number of compiles a fresh run needs for the program.
  auto compile = [&](const std::string& file, s32 target) {
    // Each call builds fresh services, so the count returned is for that call alone.
    log = test::FakeProgrammingLog();
    services = std::make_unique<CGvGPUProgrammingServices>(
        device, std::make_unique<test::FakeShaderProgramming>(log));
    services->setCacheDirectory(dir.file("shadersCache"), 7);
    s32 id = -1;
    // A null result means neither the cache nor a compile produced a program.
    EXPECT_NE(services->getCompiledShader(file.c_str(), "psMain", false, target, nullptr, nullptr,
                                          id),
              nullptr);
    return log.compiles;
  };
  // Only the last directory and the stem enter the name, so a and b share this one path for either
  // target.
  const std::string cached = dir.file("shadersCache/shaders!x!psMain!3ZVJB5AZ5AKM63EVB1PCZVS9VHG93B7P.pso");
  EXPECT_EQ(compile(a, irr::video::EPST_PS_3_0), 1);
  EXPECT_EQ(compile(a, irr::video::EPST_PS_3_0), 0);
  // The entry holds a's program, but the recorded source is a's path, so b compiles and overwrites
  // it.
  EXPECT_EQ(compile(b, irr::video::EPST_PS_3_0), 1);  // a's program would be wrong
  // The rewritten information file now names b.
  EXPECT_NE(contents(cached + ".inf").find("source " + b + "\n"), std::string::npos);
  EXPECT_EQ(compile(b, irr::video::EPST_PS_3_0), 0);
  // Same source but another target: no hit, compile and replace.
  EXPECT_EQ(compile(b, irr::video::EPST_PS_2_0), 1);
  // The entry now holds b at 2.0, so a at 2.0 misses too.
  EXPECT_EQ(compile(a, irr::video::EPST_PS_2_0), 1);

  // A path matches when it ends with the other's whole path components. Backslashes count as
  // separators, so "myshaders" never matches "shaders".
  EXPECT_TRUE(sameShaderSource("/build/demo/shaders/x.hlsl", "shaders/x.hlsl"));
  EXPECT_TRUE(sameShaderSource("shaders\\x.hlsl", "shaders/x.hlsl"));
  EXPECT_FALSE(sameShaderSource("/build/a/shaders/x.hlsl", "/build/b/shaders/x.hlsl"));
  EXPECT_FALSE(sameShaderSource("/build/demo/myshaders/x.hlsl", "shaders/x.hlsl"));
  EXPECT_FALSE(sameShaderSource("shaders/x.fx", "shaders/x.hlsl"));  // the same cache name too
}

TEST_F(CompiledShaderCache, ModesAndTimes) {
  ASSERT_GE(run(7), 0);
  setTime(vs, 1000000);
  setTime(include, 1000000);
  // All three times are equal.
  setTime(cachedVs, 1000000);
  // Equal times count as up to date.
  ASSERT_GE(run(7), 0);
  EXPECT_EQ(log.compiles, 0);
  // Read only (a packaged demo): an older cache file is used and nothing is written.
  setTime(include, 3000000);
  ASSERT_GE(run(ESCM_READ), 0);
  EXPECT_EQ(log.compiles, 0);
  std::remove(cachedVs.c_str());
  ASSERT_GE(run(ESCM_READ), 0);
  // Only the vertex program is missing. It compiles, and nothing is written.
  EXPECT_EQ(log.compiles, 1);
  EXPECT_FALSE(exists(cachedVs));
  // Write only: compiles every time, writes what it compiled.
  ASSERT_GE(run(ESCM_WRITE), 0);
  // Both programs compile even though the pixel entry exists, so write-only mode never reads.
  EXPECT_EQ(log.compiles, 2);
  EXPECT_TRUE(exists(cachedVs));
  // A missing cache directory: every write fails, everything compiles.
  ASSERT_GE(run(7, nullptr, dir.file("noCache")), 0);
  EXPECT_EQ(log.compiles, 2);
  EXPECT_FALSE(exists(dir.file("noCache")));
}

TEST_F(CompiledShaderCache, EmptyDirectoryDisablesTheCache) {
  log = test::FakeProgrammingLog();
  services = std::make_unique<CGvGPUProgrammingServices>(
      device, std::make_unique<test::FakeShaderProgramming>(log));
  // With an empty path, mode 7 still leaves both reading and writing off; each is reported at
  // DEBUG.
  services->setCacheDirectory("", 7);
  gvLogSetLevel(GVLOG_DEBUG);
  testing::internal::CaptureStdout();
  ASSERT_GE(services->addShaderMaterialFromFiles(vs.c_str(), "vsMain", irr::video::EVST_VS_3_0,
                                                 ps.c_str(), "psMain", irr::video::EPST_PS_3_0,
                                                 nullptr, irr::video::EMT_SOLID, 0, nullptr, nullptr),
            0);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("GvGPU: Cache not read enabled"), std::string::npos);
  EXPECT_NE(out.find("GvGPU: Cache not write enabled"), std::string::npos);
  EXPECT_FALSE(exists(cachedVs));
}

// A packaged demo carries its cache inside the mounted archive.
TEST_F(CompiledShaderCache, ReadsFromAMountedArchive) {
  ASSERT_GE(run(7), 0);
  // The file name without its directory becomes the entry inside the archive.
  const std::string name = cachedVs.substr(cachedVs.rfind('/') + 1);
  std::vector<std::uint8_t> zip =
      test::makeZip({{"shadersCache/" + name, contents(cachedVs)},
                     {"shadersCache/" + name + ".inf", contents(cachedVs + ".inf")}});
  // With the disk copy gone, only the archive can supply the vertex program.
  std::remove(cachedVs.c_str());
  irr::io::IFileSystem* files = device->getFileSystem();
  irr::io::IReadFile* package =
      files->createMemoryReadFile(zip.data(), static_cast<irr::s32>(zip.size()), "package.zip");
  const bool mounted = files->addFileArchive(package, false, false);
  package->drop();
  ASSERT_TRUE(mounted);
  // The relative directory is resolved through the file system, where the mounted archive supplies
  // shadersCache.
  EXPECT_GE(run(ESCM_READ, nullptr, "shadersCache"), 0);
  EXPECT_EQ(log.compiles, 1);  // the pixel program only
  // The archive added last is the last in the list.
  files->removeFileArchive(files->getFileArchiveCount() - 1);  // before `zip` goes
}

TEST(ShaderIncludeScan, FollowsQuotedIncludesToTheGivenDepth) {
  test::TempDir dir;
  irr::IrrlichtDevice* device = irr::createDevice(irr::video::EDT_NULL);
  ASSERT_NE(device, nullptr);
  // Quoted includes are followed even inside a line comment; an angle-bracket include is not
  // followed, and a final line with no line end is not read.
  const std::string top = dir.write("top.hlsl",
                                    "#include \"a.hlsl\"\n"
                                    "// #include \"commented.hlsl\"\n"
                                    "#include <system.hlsl>\n"
                                    "#include \"last.hlsl\"");  // no line end: ignored
  // A CRLF line end still counts.
  dir.write("a.hlsl", "#include \"sub/b.hlsl\"\r\n");
  // c.hlsl is resolved against sub/, the directory of the file that names it.
  dir.write("sub/b.hlsl", "#include \"c.hlsl\"\n");
  dir.write("sub/c.hlsl", "");
  ShaderCache cache(device->getFileSystem());
  std::set<std::string> deep, shallow;
  testing::internal::CaptureStdout();
  // Depth 4 reaches c.hlsl three levels down. Depth 0 still takes top's own includes, but none of
  // theirs.
  cache.scanIncludes(top, 4, deep);
  cache.scanIncludes(top, 0, shallow);
  const std::string out = testing::internal::GetCapturedStdout();
  // commented.hlsl is listed even though it does not exist.
  EXPECT_EQ(deep, (std::set<std::string>{dir.file("a.hlsl"), dir.file("commented.hlsl"),
                                         dir.file("sub/b.hlsl"), dir.file("sub/c.hlsl")}));
  EXPECT_EQ(shallow, (std::set<std::string>{dir.file("a.hlsl"), dir.file("commented.hlsl")}));
  // The commented-out file does not exist: logged and skipped.
  EXPECT_NE(out.find("GvGPU: getShaderIncludes:read file '" + dir.file("commented.hlsl") +
                     "' FAILED"),
            std::string::npos);
  device->drop();
}

}  // namespace
}  // namespace gv
