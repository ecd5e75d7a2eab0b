// File and folder watches: what counts as a change, what the folder scan finds, the messages,
// and the shader reload they drive.
#include "entities/shader_watches.h"
#include "entities/watches.h"

#include "core/log.h"
#include "effects/shaders/gpu_programming_services.h"
#include "resources/files/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using gv::test::TempDir;
using irr::s32;

// Collects every log line the sink receives; SetUp clears it and installs keepLine as the sink, so
// the helpers below only see the current test's output.
std::vector<std::string> logLines;
void keepLine(const char* text) { logLines.push_back(text); }

// Counts the collected lines that contain part anywhere, so a test can check that a message was
// logged exactly once.
long countLines(const std::string& part) {
  return std::count_if(logLines.begin(), logLines.end(),
                       [&](const std::string& line) { return line.find(part) != std::string::npos; });
}

std::string lastError(std::int32_t* argument = nullptr) {
  const char* text = gvLogLastError(argument);
  return text ? text : "<none>";
}

// Polls until `changed` says yes or three seconds have passed: the watch thread needs a moment.
template <typename Check>
bool becomesTrue(Check changed) {
  // 300 tries with a 10 ms sleep each give up after about three seconds.
  for (int i = 0; i < 300; ++i) {
    if (changed()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

// Rewrites the file through a temporary file renamed over it, as many editors save.
void saveByRename(const TempDir& dir, const std::string& relative, const std::string& content) {
  // The temporary file sits in the same folder, so the rename replaces the target's entry in one
  // step instead of writing into the watched file.
  std::string temporary = dir.write(relative + ".tmp~", content);
  ASSERT_EQ(std::rename(temporary.c_str(), dir.file(relative).c_str()), 0);
}

class WatchTest : public testing::Test {
 protected:
  // Only warnings and worse reach the sink, message boxes are switched off, and files are read
  // from plain paths.
  void SetUp() override {
    gvLogReset();
    gvLogSetLevel(GVLOG_WARN);
    gvLogDisableBoxes();
    logLines.clear();
    gvLogSetSink(keepLine);
    gv::usePlainFiles();
  }
  // Destroying the watch tables first lets every test start its watch numbers from an empty table.
  void TearDown() override {
    gv::destroyWatchTables();
    gvLogSetSink(nullptr);
    gvLogReset();
  }
  // Lets the coarse file clock move past the last reset before the next write (and past the
  // last write before a reset): the reset time is the kernel's coarse clock, file times may
  // be finer.
  static void afterReset() { std::this_thread::sleep_for(20ms); }
  // A member, so the folder exists before SetUp and is removed only after TearDown has destroyed
  // the watches.
  TempDir dir;
};

TEST_F(WatchTest, AFileWatchLatchesRealChangesUntilReset) {
  std::string scene = dir.write("scene.gscn", "one");
  dir.write("other.txt", "x");
  // Start returns 0 on success and -1 on failure, as the invalid-number cases below show.
  ASSERT_EQ(gv::fileWatchStart(scene, 0), 0);
  EXPECT_FALSE(gv::fileWatchChanged(0));

  dir.write("other.txt", "y");  // a neighbour's save raises the folder's flag only
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(gv::fileWatchChanged(0));

  // The sleep puts the next write's time clearly after the watch's start time on the coarse clock.
  afterReset();
  dir.write("scene.gscn", "two");
  EXPECT_TRUE(becomesTrue([] { return gv::fileWatchChanged(0); }));
  // The flag latches: querying again without a reset still reports the change.
  EXPECT_TRUE(gv::fileWatchChanged(0)) << "stays true until reset";
  gv::fileWatchReset(0);
  EXPECT_FALSE(gv::fileWatchChanged(0));

  afterReset();
  // A replace by rename must count as a change, not only a write into the file.
  saveByRename(dir, "scene.gscn", "three");
  EXPECT_TRUE(becomesTrue([] { return gv::fileWatchChanged(0); })) << "rename over the file";
}

TEST_F(WatchTest, ASaveKeepingTheTimeIsNoChangeAndAVanishedFileIs) {
  std::string scene = dir.write("scene.gscn", "one");
  struct stat before;
  ASSERT_EQ(::stat(scene.c_str(), &before), 0);
  ASSERT_EQ(gv::fileWatchStart(scene, 1), 0);

  afterReset();
  dir.write("scene.gscn", "uno");
  // Puts back the original access and modification times after the content changed, so the file's
  // times look untouched and the watch must report no change.
  timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, scene.c_str(), times, 0), 0);
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(gv::fileWatchChanged(1));

  // After the move the watched path is gone; the next folder notification, from the neighbour's
  // write, makes the watch notice this and latch a change.
  ASSERT_EQ(std::rename(scene.c_str(), dir.file("moved.gscn").c_str()), 0);
  dir.write("scene.gscn.new", "x");  // a neighbour's write raises the flag; the scene is gone
  EXPECT_TRUE(becomesTrue([] { return gv::fileWatchChanged(1); }));
}

TEST_F(WatchTest, OpeningWaitsWhileAWriterHoldsTheFile) {
  std::string scene = dir.write("scene.gscn", "one");
  ASSERT_EQ(gv::fileWatchStart(scene, 2), 0);
  // An open write descriptor holds the file, so fileWatchOpen with a wait of 30 gives -1 while it
  // is open and 0 once it is closed.
  int writer = ::open(scene.c_str(), O_WRONLY);
  ASSERT_GE(writer, 0);
  EXPECT_EQ(gv::fileWatchOpen(2, 30), -1);
  ::close(writer);
  EXPECT_EQ(gv::fileWatchOpen(2, 30), 0);
  gv::fileWatchClose(2);
}

TEST_F(WatchTest, NumbersThatCannotBeTakenOrHoldNothing) {
  std::string scene = dir.write("scene.gscn", "one");
  // Each case pairs a call that must fail with the start of the expected last error and its
  // number: 2 for refused starts, 1 for unknown watch numbers.
  struct Case {
    std::function<int()> call;
    std::string message;
    std::int32_t argument;
  } cases[] = {
      {[&] { return gv::fileWatchStart(scene, 100); }, "invalid FileWatch ID 100 : ", 2},
      {[&] { return gv::folderWatchStart(dir.path(), -1); }, "invalid FileWatch ID -1 : ", 2},
      {[&] { return gv::folderWatchStart(dir.file("missing"), 4); },
       "invalid FileWatch ID 4 : Cannot create change notification handle", 2},
      {[] { return gv::fileWatchOpen(7, 0); }, "FileWatch ID 7 does not exist. ", 1},
      {[] { return gv::fileWatchChanged(7) ? 0 : -1; }, "FileWatch ID 7 does not exist. ", 1},
      {[] { return gv::folderWatchChanged(8) ? 0 : -1; }, "FolderWatch ID 8 does not exist. ", 1},
      {[] { return gv::folderWatchStop(8); }, "FolderWatch ID 8 does not exist. ", 1},
  };
  // Clearing before each call makes sure the checked error comes from that call and not from an
  // earlier case.
  for (const Case& c : cases) {
    gvLogClearLastError();
    EXPECT_EQ(c.call(), -1) << c.message;
    std::int32_t argument = 0;
    // Only the prefix is compared, because text may follow it, as the missing-folder case's reason
    // shows.
    EXPECT_EQ(lastError(&argument).substr(0, c.message.size()), c.message);
    EXPECT_EQ(argument, c.argument) << c.message;
  }
  ASSERT_EQ(gv::fileWatchStart(scene, 3), 0);
  // Starting twice on a number already in use fails.
  EXPECT_EQ(gv::fileWatchStart(scene, 3), -1) << "a number in use";
  // Number 4 was refused above for a missing folder; succeeding now shows a failed start does not
  // keep the number.
  EXPECT_EQ(gv::folderWatchStart(dir.path(), 4), 0) << "the failed start left the number free";
}

TEST_F(WatchTest, AFolderScanFindsRecentFilesTwoLevelsDownAndAtMostTen) {
  dir.write("old.hlsl", "old");
  dir.write("deep/a/b/old.hlsl", "old");
  afterReset();
  // The old files were written before the sleep, so they predate the watch start and must never be
  // listed.
  ASSERT_EQ(gv::folderWatchStart(dir.path(), 0), 0);
  EXPECT_FALSE(gv::folderWatchChanged(0));
  EXPECT_TRUE(gv::folderWatchChanges(0).empty()) << "nothing before a change";

  afterReset();
  dir.write("top.hlsl", "1");
  dir.write("deep/one.hlsl", "1");
  dir.write("deep/a/two.hlsl", "1");
  // The scan reaches at most two folder levels below the watched one, so this file raises the flag
  // but is left out of the list.
  dir.write("deep/a/b/three.hlsl", "1");  // three levels down: notified, not found
  // Files under .git are left out of the list as well.
  dir.write(".git/hidden.hlsl", "1");
  ASSERT_TRUE(becomesTrue([] { return gv::folderWatchChanged(0); }));
  std::vector<std::string> found = gv::folderWatchChanges(0);
  // Sorted because the scan gives no order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{dir.file("deep/a/two.hlsl"), dir.file("deep/one.hlsl"),
                                             dir.file("top.hlsl")}));

  // This sleep puts the earlier files more than a clock tick before the reset time, so they are
  // not listed again.
  afterReset();  // the files above are older than the reset by more than a clock tick
  gv::folderWatchReset(0);
  EXPECT_FALSE(gv::folderWatchChanged(0));
  afterReset();
  // Eleven new files exceed the limit: the scan returns ten and logs one warning.
  for (int i = 0; i < 11; ++i) dir.write("many/f" + std::to_string(i) + ".hlsl", "x");
  ASSERT_TRUE(becomesTrue([] { return gv::folderWatchChanged(0); }));
  // Clearing the log just before the query ensures the single counted warning comes from this
  // call.
  logLines.clear();
  EXPECT_EQ(gv::folderWatchChanges(0).size(), 10u);
  EXPECT_EQ(countLines("WARN : gvGetFolderWatchChanges too much changes"), 1);
}

TEST_F(WatchTest, AFolderRemovedWhileWatchedIsReportedOnce) {
  TempDir outer;
  std::string folder = outer.write("shaders/a.hlsl", "x");
  // outer.write returns the file's path, so the folder's own path is taken separately.
  folder = outer.file("shaders");
  ASSERT_EQ(gv::folderWatchStart(folder, 0), 0);
  ASSERT_EQ(std::remove((folder + "/a.hlsl").c_str()), 0);
  ASSERT_EQ(::rmdir(folder.c_str()), 0);
  ASSERT_TRUE(becomesTrue([] { return gv::folderWatchChanged(0); }));
  // A removed folder has nothing to scan, so the list is empty even though the flag was raised.
  EXPECT_TRUE(gv::folderWatchChanges(0).empty());
  gv::folderWatchReset(0);
  std::this_thread::sleep_for(50ms);
  // After the reset the ended watch raises no new flag, and its end is logged only once.
  EXPECT_FALSE(gv::folderWatchChanged(0)) << "an ended watch stays quiet";
  EXPECT_EQ(countLines("ended: the folder was removed"), 1);
}

// Services that only remember what they were asked to recompile.
class RecordingServices : public gv::IGvGPUProgrammingServices {
 public:
  // One entry per recompileShaders call, holding the files passed, so a test can count calls and
  // see which files were batched together.
  std::vector<std::vector<std::string>> recompiled;

  void setCacheDirectory(const std::string&, s32) override {}
  s32 addShaderMaterialFromFiles(const char*, const char*, irr::video::E_VERTEX_SHADER_TYPE, const char*,
                                 const char*, irr::video::E_PIXEL_SHADER_TYPE,
                                 irr::video::IShaderConstantSetCallBack*, irr::video::E_MATERIAL_TYPE, s32,
                                 const gv::CGvMacro*, std::string*) override {
    // Material creation and the constant and sampler lookups just fail; only recompilation is
    // recorded.
    return -1;
  }
  // Records the file list and always reports success.
  bool recompileShaders(const std::vector<std::string>& files, std::vector<s32>&, std::string*) override {
    recompiled.push_back(files);
    return true;
  }
  bool getPixelShaderConstant(s32, const char*, s32&, s32&) override { return false; }
  bool getVertexShaderConstant(s32, const char*, s32&, s32&) override { return false; }
  bool getPixelShaderSampler(s32, const char*, s32&) override { return false; }
  bool getVertexShaderSampler(s32, const char*, s32&) override { return false; }
  bool printConstants(s32) override { return false; }
  s32 createShaderMaterial(const char*, const char*, irr::video::E_VERTEX_SHADER_TYPE, const char*, const char*,
                           irr::video::E_PIXEL_SHADER_TYPE, irr::video::IShaderConstantSetCallBack*,
                           irr::video::E_MATERIAL_TYPE, s32, const gv::CGvMacro*, std::string*, s32&,
                           s32&) override {
    return -1;
  }
};

TEST_F(WatchTest, SavedShadersAreRecompiledOnceAndTheWatchesReset) {
  RecordingServices services;
  dir.write("shaders/Lpp.hlsl", "old");
  dir.write("shadersPP/Glow.hlsl", "old");
  // Sets up watches on the shaders and shadersPP folders under the root; the checks below find
  // them as folder watches 0 and 1.
  gv::startShaderWatches(dir.path());
  // A poll with nothing saved recompiles nothing.
  gv::pollShaderWatches(services);
  EXPECT_TRUE(services.recompiled.empty());

  afterReset();
  dir.write("shaders/Lpp.hlsl", "new");
  saveByRename(dir, "shadersPP/Glow.hlsl", "new");
  // Waiting for both watches lets a single poll see both saves.
  ASSERT_TRUE(becomesTrue([] { return gv::folderWatchChanged(0) && gv::folderWatchChanged(1); }));
  // INFO is enabled only now, so the completion message reaches the sink.
  gvLogSetLevel(GVLOG_INFO);
  gv::pollShaderWatches(services);
  // Both changed files go to one recompile call.
  ASSERT_EQ(services.recompiled.size(), 1u);
  std::vector<std::string> files = services.recompiled[0];
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{dir.file("shaders/Lpp.hlsl"), dir.file("shadersPP/Glow.hlsl")}));
  EXPECT_NE(std::find(logLines.begin(), logLines.end(), "INFO : updating shaders done\n"), logLines.end());

  // The first poll reset both watches, so polling again without new saves recompiles nothing.
  gv::pollShaderWatches(services);
  EXPECT_EQ(services.recompiled.size(), 1u) << "the watches were reset";
  gv::stopShaderWatches();
}

TEST_F(WatchTest, ReloadTurnsBackslashesAndIgnoresAnEmptyList) {
  RecordingServices services;
  // An empty list never reaches the services.
  gv::reloadShaders({}, services);
  EXPECT_TRUE(services.recompiled.empty());
  // Backslash separators become forward slashes before the list is passed on.
  gv::reloadShaders({"shaders\\sub\\x.hlsl"}, services);
  ASSERT_EQ(services.recompiled.size(), 1u);
  EXPECT_EQ(services.recompiled[0], std::vector<std::string>{"shaders/sub/x.hlsl"});
}

}  // namespace
