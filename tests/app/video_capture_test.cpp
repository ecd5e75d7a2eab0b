// The parts of video capture that need no display: which prefixes name videos, and the
// music mixed as heard.
#include "app/video_capture.h"

#include "core/log.h"
#include "platform/audio/mp3_decoder.h"
#include "resources/files/files.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace {

TEST(VideoCapture, APrefixNamesAVideoByItsExtension) {
  const std::pair<const char*, bool> cases[] = {
      {"intro.mp4", true}, {"out/intro.MKV", true}, {"a.webm", true}, {"a.mov", true},
      {"shots/intro", false}, {"intro.mp4/f", false}, {"intro.avi", false}, {".mp4", false},
  };
  for (const auto& [prefix, video] : cases) EXPECT_EQ(gvIsVideoCapture(prefix), video) << prefix;
}

constexpr const char* kMusic = GAVO_SOURCE_DIR "/examples/intro/music/intro.mp3";

std::vector<std::int16_t> decoded(int frames) {
  std::ifstream in(kMusic, std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  auto decoder = gv::audio::Mp3Decoder::open(std::move(bytes), error);
  std::vector<std::int16_t> samples(static_cast<std::size_t>(frames) * 2);
  if (decoder) samples.resize(static_cast<std::size_t>(decoder->read(samples.data(), frames)) * 2);
  return samples;
}

TEST(VideoCapture, EachMusicIsHeardFromItsStartUntilTheNextOneStarts) {
  gv::usePlainFiles();
  gvLogReset();
  gvLogSetLevel(GVLOG_NONE);
  // 0-500 ms the first music, 500-1000 ms a second one from its start, then 200 ms silence
  // after the capture ends at 1200 with nothing playing.
  std::vector<std::int16_t> mix;
  ASSERT_TRUE(gvMixHeardMusic({{kMusic, 0, 500}, {kMusic, 500, 1000}}, 1200, mix));
  ASSERT_EQ(mix.size(), 1200u * 441 / 10 * 2);
  const std::vector<std::int16_t> music = decoded(22050);
  ASSERT_EQ(music.size(), 44100u);
  const std::size_t half = 22050 * 2;
  EXPECT_TRUE(std::equal(music.begin(), music.end(), mix.begin()));
  EXPECT_TRUE(std::equal(music.begin(), music.end(), mix.begin() + half));
  EXPECT_TRUE(std::all_of(mix.begin() + 2 * half, mix.end(), [](std::int16_t s) { return s == 0; }));
  EXPECT_TRUE(std::any_of(music.begin(), music.end(), [](std::int16_t s) { return s != 0; }));

  testing::internal::CaptureStdout();
  gvLogSetLevel(GVLOG_ERROR);
  EXPECT_FALSE(gvMixHeardMusic({{"gone.mp3", 0, 500}}, 1000, mix));
  const std::string printed = testing::internal::GetCapturedStdout();
  EXPECT_NE(printed.find("Cannot mix the music 'gone.mp3' into the capture: cannot be read"), std::string::npos)
      << printed;
  gvLogReset();
}

TEST(VideoCapture, TheWavHeaderDescribesSixteenBitStereoAt44100) {
  gv::test::TempDir dir;
  const std::string path = dir.file("m.wav");
  ASSERT_TRUE(gvWriteWav(path, {1, -1, 300, -300}));
  std::ifstream in(path, std::ios::binary);
  std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 44u + 8u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[22], 2);                                   // channels
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);  // rate
  EXPECT_EQ(bytes[34], 16);                                  // bits
  EXPECT_EQ(bytes[40], 8);                                   // data bytes
  EXPECT_EQ(bytes[46] | bytes[47] << 8, 0xFFFF);             // -1
  EXPECT_FALSE(gvWriteWav(dir.file("missing/m.wav"), {0}));
}

}  // namespace
