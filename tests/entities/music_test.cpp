// Music by number: loading from files and from a mounted package, the operations and their
// messages.
#include "entities/music.h"

#include "core/log.h"
#include "resources/files/files.h"
#include "support/zip_fixture.h"

#include <gtest/gtest.h>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <irrlicht.h>
#include <thread>

namespace {

using namespace std::chrono_literals;

// A real track from the examples is used for the successful loads; a file with an .mp3 name but no
// music in it is used for the decode failure.
const std::string kExampleTrack = GAVO_SOURCE_DIR "/examples/intro/music/intro.mp3";
const std::string kNotMusic = GAVO_TEST_DATA_DIR "/music/not-music.mp3";

std::string lastError(std::int32_t* argument) {
  const char* text = gvLogLastError(argument);
  return text ? text : "<none>";
}

class MusicTest : public testing::Test {
 protected:
  void SetUp() override {
    // The dummy SDL audio driver lets the music code open and play without a sound device. It is
    // set before the table is made and cleared in TearDown.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    gvLogReset();
    gvLogSetLevel(GVLOG_NONE);
    gvLogDisableBoxes();
    gv::usePlainFiles();
    gv::createMusicTable();
  }
  void TearDown() override {
    // The table is destroyed before the driver variable is removed, so every music is freed under
    // the same driver that opened it.
    gv::destroyMusicTable();
    unsetenv("SDL_AUDIODRIVER");
    gvLogReset();
  }
  // The load fails and records a message beginning with `message` against the argument.
  void expectLoadFailure(const std::string& path, std::int32_t id, const std::string& message, std::int32_t argument) {
    // Clears any earlier message first, so a message left over from a previous call cannot satisfy
    // the check.
    gvLogClearLastError();
    EXPECT_EQ(gv::loadMusic(path, id), -1) << message;
    std::int32_t recorded = 0;
    // Only a prefix is compared, which lets the long-name case check just the start of a message
    // that holds the whole name.
    EXPECT_EQ(lastError(&recorded).substr(0, message.size()), message);
    EXPECT_EQ(recorded, argument) << message;
  }
};

TEST_F(MusicTest, LoadFailuresLeaveTheNumberFree) {
  // The recorded argument depends on the failure: 2 for a missing file, a bad number or a taken
  // number, and -1 for a file that fails to decode.
  expectLoadFailure("missing.mp3", 3, "LoadMusic ID 3 : Cannot load file 'missing.mp3'", 2);
  expectLoadFailure(kNotMusic, 3, "Failed to load mp3", -1);
  // Valid numbers run from 0 to 49: 50 and -1 are refused, and DestroyingTheTableFreesEveryMusic
  // uses both ends.
  expectLoadFailure(kExampleTrack, 50, "invalid Music ID 50 : invalid ID 50 greater or equals than 50", 2);
  expectLoadFailure(kExampleTrack, -1, "invalid Music ID -1 : invalid negative ID -1", 2);
  expectLoadFailure(std::string(2048, 'm'), 4, "LoadMusic ID 4 : Cannot load file 'mmm", 2);
  EXPECT_FALSE(gv::musicExists(3));
  EXPECT_FALSE(gv::musicExists(4));
  // All the failed loads above left number 3 free, so this load takes it; the next load then fails
  // on the taken number and keeps the first music.
  ASSERT_EQ(gv::loadMusic(kExampleTrack, 3), 0);
  expectLoadFailure(kExampleTrack, 3, "invalid Music ID 3 : id 3 already exist", 2);
  EXPECT_TRUE(gv::musicExists(3)) << "the music already there stays";
}

TEST_F(MusicTest, PlayPauseResumeStopAndPosition) {
  ASSERT_EQ(gv::loadMusic(kExampleTrack, 1), 0);
  // A freshly loaded music starts at position 0 and stays there until played.
  EXPECT_EQ(gv::getMusicPosition(1), 0);
  EXPECT_EQ(gv::pauseMusic(1), 0);
  std::this_thread::sleep_for(30ms);
  EXPECT_EQ(gv::getMusicPosition(1), 0) << "pausing a stopped music does nothing";
  EXPECT_EQ(gv::resumeMusic(1), 0);
  std::this_thread::sleep_for(60ms);
  // 60 ms of sleep means at least 60 ms of play, since position is in milliseconds.
  EXPECT_GE(gv::getMusicPosition(1), 60) << "resume starts a stopped music";

  EXPECT_EQ(gv::setMusicPosition(1, 2500), 0);
  // Right after a seek the position lies inside a 100 ms window starting at the new position: 2500
  // to 2599.
  EXPECT_GE(gv::getMusicPosition(1), 2500);
  EXPECT_LT(gv::getMusicPosition(1), 2600);
  EXPECT_EQ(gv::pauseMusic(1), 0);
  std::int32_t paused = gv::getMusicPosition(1);
  std::this_thread::sleep_for(30ms);
  // While paused, the position does not advance across the 30 ms sleep.
  EXPECT_EQ(gv::getMusicPosition(1), paused);
  EXPECT_EQ(gv::playMusic(1), 0) << "play on a paused music stops it and runs it again";
  std::this_thread::sleep_for(30ms);
  EXPECT_GE(gv::getMusicPosition(1), paused + 30);
  EXPECT_EQ(gv::stopMusic(1), 0);
  EXPECT_EQ(gv::setMusicPosition(1, 12345), 0);
  // On a stopped music the position set is returned exactly, with no play time added.
  EXPECT_EQ(gv::getMusicPosition(1), 12345) << "a position set reads back unchanged";

  EXPECT_EQ(gv::setMusicVolume(1, 50), 0);
  EXPECT_EQ(gv::getMusicVolume(1), 50);
  EXPECT_EQ(gv::setMusicVolume(1, 90), 0);
  // 50 reads back as 50 but 90 reads back as 89; the test pins this conversion loss.
  EXPECT_EQ(gv::getMusicVolume(1), 89);
  EXPECT_EQ(gv::deleteMusic(1), 0);
  EXPECT_FALSE(gv::musicExists(1));
}

// Number 7 is never loaded. Each operation returns -1, except get volume, which returns 0, and
// each records "Music ID 7 does not exist. " with argument 1.
TEST_F(MusicTest, OperationsOnAFreeNumberSaySo) {
  struct Case {
    const char* what;
    std::function<std::int32_t()> call;
    std::int32_t result;
  } cases[] = {
      {"play", [] { return gv::playMusic(7); }, -1},
      {"stop", [] { return gv::stopMusic(7); }, -1},
      {"pause", [] { return gv::pauseMusic(7); }, -1},
      {"resume", [] { return gv::resumeMusic(7); }, -1},
      {"set position", [] { return gv::setMusicPosition(7, 10); }, -1},
      {"get position", [] { return gv::getMusicPosition(7); }, -1},
      {"set volume", [] { return gv::setMusicVolume(7, 10); }, -1},
      {"get volume", [] { return gv::getMusicVolume(7); }, 0},
  };
  for (const Case& c : cases) {
    gvLogClearLastError();
    EXPECT_EQ(c.call(), c.result) << c.what;
    std::int32_t argument = 0;
    EXPECT_EQ(lastError(&argument).rfind("Music ID 7 does not exist. ", 0), 0u) << c.what;
    EXPECT_EQ(argument, 1) << c.what;
  }
  gvLogClearLastError();
  EXPECT_EQ(gv::deleteMusic(7), -1);
  EXPECT_FALSE(gv::musicExists(7));
  // Delete returns -1 on a free number but records nothing, and musicExists records nothing
  // either.
  EXPECT_EQ(gvLogLastError(nullptr), nullptr) << "delete and exists never report";
}

// The track is packed into an in-memory zip and mounted, then applied to a NULL-driver Irrlicht
// device's file system, so loadMusic finds "music/intro.mp3" inside the package rather than on
// disk.
TEST_F(MusicTest, MusicInsideAMountedPackagePlays) {
  std::ifstream in(kExampleTrack, std::ios::binary);
  std::string track((std::istreambuf_iterator<char>(in)), {});
  std::vector<std::uint8_t> zip = gv::test::makeZip({{"music/intro.mp3", track}});
  ASSERT_EQ(gv::mountArchiveMemory(zip.data(), zip.size()), 0);
  irr::SIrrlichtCreationParameters params;
  params.DriverType = irr::video::EDT_NULL;
  params.LoggingLevel = irr::ELL_NONE;
  irr::IrrlichtDevice* device = irr::createDeviceEx(params);
  ASSERT_TRUE(device);
  ASSERT_EQ(gv::reapplyArchive(device->getFileSystem()), 0);
  EXPECT_EQ(gv::loadMusic("music/intro.mp3", 2), 0) << lastError(nullptr);
  EXPECT_EQ(gv::playMusic(2), 0);
  // Engine files are released and the archive forgotten before the device is dropped, the reverse
  // of the order they were set up in.
  gv::releaseEngineFiles();
  gv::forgetArchive();
  device->drop();
}

// Numbers 0 and 49 are the two ends of the valid range; 49 is left playing when the table goes.
TEST_F(MusicTest, DestroyingTheTableFreesEveryMusic) {
  ASSERT_EQ(gv::loadMusic(kExampleTrack, 0), 0);
  ASSERT_EQ(gv::loadMusic(kExampleTrack, 49), 0);
  ASSERT_EQ(gv::playMusic(49), 0);
  gv::destroyMusicTable();
  EXPECT_FALSE(gv::musicExists(0));
  EXPECT_FALSE(gv::musicExists(49)) << "an operation after the table went finds a fresh one";
}

}  // namespace
