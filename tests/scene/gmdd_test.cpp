// GMDD point caches: every coder and predictor on hand-built files, the history rules around
// keyframes, seeking, refused and corrupted files, and the encoder's round trip.
#include "gf_test_util.h"
#include "scene/gmdd_encode.h"
#include "scene/gmddc.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace gv::test {
namespace {

// Lets StreamPtr free streams with gmddc_uncompress_free.
struct StreamDeleter {
  void operator()(gmddc_stream* stream) const { gmddc_uncompress_free(stream); }
};
using StreamPtr = std::unique_ptr<gmddc_stream, StreamDeleter>;

// The inverse of bigEndian: four bytes, most significant first.
std::uint32_t bigEndianAt(const std::uint8_t* bytes) {
  return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) | bytes[3];
}
// Big-endian 16-bit value, the width of a block's predictor and coder fields.
Bytes u16(std::uint16_t v) { return {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)}; }
// Each value is written as its 32-bit two's complement, so -1 becomes FF FF FF FF.
Bytes words(std::initializer_list<std::int32_t> values) {
  Bytes out;
  for (std::int32_t v : values) out = out + bigEndian(static_cast<std::uint32_t>(v));
  return out;
}
Bytes floats(std::initializer_list<float> values) {
  Bytes out;
  for (float v : values) out = out + floatWord(v);
  return out;
}

// One component's block: predictor, coder and data.
struct Block {
  // By default the block is predictor 0 with coder 6 over a single zero word, which fills every
  // point with zero, as the constant case of the coder test shows with -3.
  std::uint16_t predictor = 0;
  std::uint16_t coder = 6;
  Bytes data = words({0});
};
struct Record {
  Block x, y, z;
};
// The predictor and coder fields are zero and the data holds plain floats; every use here puts
// raw() in a frame whose keyframe flag is set.
Record raw(const Bytes& x, const Bytes& y, const Bytes& z) { return Record{{0, 0, x}, {0, 0, y}, {0, 0, z}}; }
Record same(Block block) { return Record{block, block, block}; }

// Three 8-byte headers (predictor u16, coder u16, data size u32) for x, y and z, followed by the
// three data blocks in that order.
Bytes recordBytes(const Record& r) {
  Bytes out;
  for (const Block* b : {&r.x, &r.y, &r.z})
    out = out + u16(b->predictor) + u16(b->coder) + bigEndian(static_cast<std::uint32_t>(b->data.size()));
  return out + r.x.data + r.y.data + r.z.data;
}

struct CacheFile {
  std::uint32_t points = 3;
  float step = 1000.0f;  // residuals in whole units
  Record base;           // all zero
  std::vector<Record> frames;
  // Frames past the end of this vector get flag 0.
  std::vector<bool> keyframes;
};

// Layout: a 20-byte header ("GMDD", version 0, frame count, point count, step), then per frame a
// time float, a record offset word and a flag byte, then the base record and the frame records.
Bytes build(const CacheFile& file) {
  const std::uint32_t frames = static_cast<std::uint32_t>(file.frames.size());
  Bytes head = textBytes("GMDD") + bigEndian(0) + bigEndian(frames) + bigEndian(file.points) + floatWord(file.step);
  Bytes times, offsets, flags, records = recordBytes(file.base);
  // The first frame record starts after the header, 9 table bytes per frame and the base record;
  // with two default frames that is 20 + 18 + 36 = 74, since a default record is 24 header bytes
  // plus three 4-byte words.
  std::size_t at = head.size() + 9 * std::size_t{frames} + records.size();
  for (std::uint32_t f = 0; f < frames; ++f) {
    Bytes record = recordBytes(file.frames[f]);
    // Frame f is at time f × 0.5, so frame 1 reads back as 0.5.
    times = times + floatWord(static_cast<float>(f) * 0.5f);
    offsets = offsets + bigEndian(static_cast<std::uint32_t>(at));
    // Flag 1 marks a keyframe.
    flags.push_back(f < file.keyframes.size() && file.keyframes[f] ? 1 : 0);
    records = records + record;
    at += record.size();
  }
  return head + times + offsets + flags + records;
}

// error is optional; when given, it receives the reason creation failed.
StreamPtr open(const Bytes& bytes, std::string* error = nullptr) {
  return StreamPtr(gmddc_uncompress_create_memory(bytes.data(), bytes.size(), error));
}

struct Frame {
  std::vector<float> x, y, z;
};

// Decodes one frame; fails the test when it does not decode.
Frame decode(gmddc_stream* stream, int frame) {
  const float *x = nullptr, *y = nullptr, *z = nullptr;
  // EXPECT rather than ASSERT, so the test goes on and gets an empty Frame when the decode fails.
  EXPECT_EQ(gmddc_uncompress_frame(stream, frame, &x, &y, &z), 0) << "frame " << frame << ": " << gmddc_error(stream);
  Frame out;
  if (!x) return out;
  // Each component array holds one value per point.
  std::uint32_t n = gmddc_point_count(stream);
  out.x.assign(x, x + n), out.y.assign(y, y + n), out.z.assign(z, z + n);
  return out;
}

TEST(GmddDecoderTest, EveryCoderGivesItsResiduals) {
  struct Case {
    const char* what;
    std::uint16_t coder;
    Bytes data;
    std::vector<float> expected;
  };
  // Each case puts its data in the base record's x block; y and z keep the default constant-zero
  // block.
  const Case cases[] = {
      // 1 010 011 00100
      {"exp-golomb", 0, {0xA6, 0x40}, {0, 1, -1, 2}},
      // k = 1: 00 01 100 and then c = 3 as 101
      {"rice", 1, {0x01, 0x19, 0x40}, {0, 1, -1, 2}},
      {"nibbles, odd count", 2, words({10}) + Bytes{0x12, 0x30}, {11, 12, 13}},
      {"bytes", 3, words({-5}) + Bytes{0, 255, 7}, {-5, 250, 2}},
      {"shorts", 4, words({100000}) + u16(0) + u16(65535) + u16(1), {100000, 165535, 100001}},
      {"words", 5, words({-7, 0, 2147483647}), {-7, 0, 2147483647.0f}},
      {"constant", 6, words({-3}), {-3, -3, -3}},
  };
  for (const Case& c : cases) {
    CacheFile file;
    // The point count equals the number of expected values, so each coder reads exactly that many
    // residuals.
    file.points = static_cast<std::uint32_t>(c.expected.size());
    file.base = Record{{0, c.coder, c.data}, {}, {}};
    // One default frame is needed because a file with zero frames is refused.
    file.frames = {Record{}};
    StreamPtr stream = open(build(file));
    ASSERT_TRUE(stream) << c.what;
    // Frame -1 selects the base record.
    Frame base = decode(stream.get(), -1);
    EXPECT_EQ(base.x, c.expected) << c.what;
    EXPECT_EQ(base.y, std::vector<float>(c.expected.size(), 0.0f)) << c.what;
  }
}

// Frames 0 to 2 build a history (raw A, then B = A + 1, then C = B + (0, 2, -1)); frame 3
// adds the residuals (1, -1, 2) to each predictor's guess.
TEST(GmddDecoderTest, EveryPredictorUsesItsHistory) {
  struct Case {
    std::uint16_t predictor;
    float step;
    std::vector<float> expected;
  };
  const Case cases[] = {
      {0, 1000, {1, -1, 2}},          {1, 1000, {3, 4, 6}},       {2, 1000, {3, 6, 5}},
      {3, 1000, {2.5f, 6.5f, 4}},     {4, 1000, {1, 0, 2}},       {5, 1000, {3, 5, 6}},
      {1, 0.5f, {2.0005f, 4.9995f, 4.001f}},
  };
  for (const Case& c : cases) {
    CacheFile file;
    file.step = c.step;
    Bytes a = floats({1, 2, 4});
    auto step = [&](std::int32_t x, std::int32_t y, std::int32_t z) {
      // Each residual counts step/1000 units, so the history words are scaled by 1000/step to stay
      // whole units: step 1000 gives scale 1 and step 0.5 gives 2000, while frame 3's residuals
      // stay unscaled and add only 0.0005 each at step 0.5.
      std::int32_t scale = static_cast<std::int32_t>(std::lround(1000 / c.step));
      return words({x * scale, y * scale, z * scale});
    };
    // Frame 0 is raw and flagged as a keyframe; frames 1 and 2 use predictor 1 with coder 5. For
    // predictor 1 the guess is C = (2, 5, 4), and adding (1, -1, 2) gives the expected (3, 4, 6).
    file.frames = {raw(a, a, a), same({1, 5, step(1, 1, 1)}), same({1, 5, step(0, 2, -1)}),
                   same({c.predictor, 5, words({1, -1, 2})})};
    file.keyframes = {true};
    StreamPtr stream = open(build(file));
    ASSERT_TRUE(stream);
    Frame third = decode(stream.get(), 3);
    ASSERT_EQ(third.x.size(), 3u);
    for (int i = 0; i < 3; ++i) {
      EXPECT_FLOAT_EQ(third.x[i], c.expected[i]) << "predictor " << c.predictor << " point " << i;
      // same() repeats the block, so z must match x.
      EXPECT_EQ(third.x[i], third.z[i]);
    }
  }
}

TEST(GmddDecoderTest, ReadsHeaderAndTimes) {
  CacheFile file;
  file.frames = {Record{}, Record{}};
  StreamPtr stream = open(build(file));
  ASSERT_TRUE(stream);
  EXPECT_EQ(gmddc_frame_count(stream.get()), 2u);
  EXPECT_EQ(gmddc_point_count(stream.get()), 3u);
  EXPECT_EQ(gmddc_quantisation(stream.get()), 1000.0f);
  EXPECT_EQ(gmddc_frame_time(stream.get(), 1), 0.5f);
  // A time outside the frames reads as 0.
  EXPECT_EQ(gmddc_frame_time(stream.get(), 2), 0.0f);
  const float *x, *y, *z;
  // Only frames -1 to 1 exist, so 2 and -2 are both refused.
  EXPECT_EQ(gmddc_uncompress_frame(stream.get(), 2, &x, &y, &z), -1);
  EXPECT_EQ(gmddc_uncompress_frame(stream.get(), -2, &x, &y, &z), -1);
  EXPECT_STREQ(gmddc_error(stream.get()), "frame -2 is out of range");
}

TEST(GmddDecoderTest, RefusesBadHeaders) {
  CacheFile good;
  good.frames = {Record{}};
  const Bytes valid = build(good);
  // Overwrites bytes at a header offset: 0 magic, 4 version, 8 frames, 12 points, 16 step.
  auto with = [&](std::size_t at, const Bytes& bytes) {
    Bytes changed = valid;
    std::copy(bytes.begin(), bytes.end(), changed.begin() + static_cast<long>(at));
    return changed;
  };
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  };
  const Case cases[] = {
      {"magic", with(0, textBytes("GMDX")), "not a GMDD file"},
      {"version 1", with(4, bigEndian(1)), "unknown GMDD version"},
      {"zero frames", with(8, bigEndian(0)), "zero frames, points or quantisation step"},
      {"zero points", with(12, bigEndian(0)), "zero frames, points or quantisation step"},
      {"zero step", with(16, floatWord(0.0f)), "zero frames, points or quantisation step"},
      {"tables cut", Bytes(valid.begin(), valid.begin() + 25), "the frame tables are cut short"},
      {"header cut", Bytes(valid.begin(), valid.begin() + 19), "not a GMDD file"},
      {"points past the file", with(12, bigEndian(0x7FFFFFFF)), "the point count does not fit the file"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(open(c.file, &error)) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
  }
  std::string error;
  EXPECT_FALSE(gmddc_uncompress_create("/nonexistent/cache.gmdd", &error));
  EXPECT_EQ(error, "cannot open the file");
}

// Frames whose data the decoder must refuse, each with the reason it gives.
TEST(GmddDecoderTest, CorruptFramesFailWithTheirReason) {
  Bytes a = floats({1, 2, 4});
  struct Case {
    const char* what;
    std::vector<Record> frames;
    std::vector<bool> keyframes;
    int frame;
    const char* error;
  };
  const Case cases[] = {
      {"keyframe resets history", {raw(a, a, a), same({1, 6, words({0})}), raw(a, a, a), same({2, 6, words({0})})},
       {true, false, true}, 3, "frame 3: x predicts from frames that are not decoded"},
      {"predictor 3 two frames after a keyframe", {raw(a, a, a), same({1, 6, words({0})}), same({3, 6, words({0})})},
       {true}, 2, "frame 2: x predicts from frames that are not decoded"},
      {"unknown predictor", {Record{{6, 6, words({0})}, {}, {}}}, {}, 0, "frame 0: unknown predictor in x"},
      {"unknown coder", {Record{{}, {0, 7, words({0})}, {}}}, {}, 0, "frame 0: unknown coder in y"},
      {"raw block cut", {raw(a, a, floats({1, 2}))}, {true}, 0, "frame 0: raw z block is cut short"},
      {"nibbles cut", {Record{{0, 2, words({1}) + Bytes{0x12}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
      {"constant cut", {Record{{0, 6, Bytes{0, 0}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
      {"golomb runs off the block", {Record{{0, 0, Bytes{0x01}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
      {"golomb value too large", {Record{{0, 0, Bytes(6, 0) + Bytes{0x80}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
      {"rice parameter too large", {Record{{0, 1, Bytes{33, 0, 0, 0, 0, 0}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
      {"base plus offset overflows", {Record{{0, 3, words({2147483647}) + Bytes{1, 0, 0}}, {}, {}}}, {}, 0, "frame 0: x block is cut short or corrupt"},
  };
  for (const Case& c : cases) {
    CacheFile file;
    file.frames = c.frames;
    file.keyframes = c.keyframes;
    StreamPtr stream = open(build(file));
    ASSERT_TRUE(stream) << c.what;
    const float *x, *y, *z;
    EXPECT_EQ(gmddc_uncompress_frame(stream.get(), c.frame, &x, &y, &z), -1) << c.what;
    EXPECT_STREQ(gmddc_error(stream.get()), c.error) << c.what;
  }
  // The base frame is decoded with a cleared history: it cannot predict from earlier frames.
  CacheFile file;
  // Even predictor 1, which needs only one earlier frame, fails in the base record, and the error
  // names it frame -1.
  file.base = same({1, 6, words({0})});
  file.frames = {Record{}};
  StreamPtr stream = open(build(file));
  const float *x, *y, *z;
  EXPECT_EQ(gmddc_uncompress_frame(stream.get(), 0, &x, &y, &z), -1);
  EXPECT_STREQ(gmddc_error(stream.get()), "frame -1: x predicts from frames that are not decoded");
}

TEST(GmddDecoderTest, RefusesRecordsOutsideTheFile) {
  CacheFile file;
  file.frames = {Record{}, Record{}};
  Bytes valid = build(file);
  // The offset entry of frame 1 sits after the header (20), two time floats (8) and frame 0's
  // offset (4), at byte 32.
  const std::size_t offsetOfFrame1 = 20 + 4 * 2 + 4;
  struct Case {
    const char* what;
    Bytes file;
    const char* error;
  };
  Bytes pastEnd = valid;
  // Setting its high byte to 0x7F points the offset far past the end of the file.
  pastEnd[offsetOfFrame1] = 0x7F;
  Bytes tooLong = valid;  // the base record's x block claims 2^31 bytes
  // The base record follows the header and 9 × 2 table bytes; byte base + 4 is the top byte of the
  // x block's size word, so 0x80 makes that size at least 2^31.
  const std::size_t base = 20 + 9 * 2;
  tooLong[base + 4] = 0x80;
  Bytes cut(valid.begin(), valid.end() - 1);
  const Case cases[] = {
      {"offset past the end", pastEnd, "frame 1: record is cut short"},
      {"record larger than the format allows", tooLong, "frame -1: record is larger than any record can be"},
      {"last record cut", cut, "frame 1: record is cut short"},
  };
  for (const Case& c : cases) {
    StreamPtr stream = open(c.file);
    ASSERT_TRUE(stream) << c.what;
    const float *x, *y, *z;
    int result = gmddc_uncompress_frame(stream.get(), -1, &x, &y, &z);
    // The base record and then frames 0 and 1 are decoded until the first failure, so the checked
    // error is that failure's.
    for (int f = 0; result == 0 && f < 2; ++f) result = gmddc_uncompress_frame(stream.get(), f, &x, &y, &z);
    EXPECT_EQ(result, -1) << c.what;
    EXPECT_STREQ(gmddc_error(stream.get()), c.error) << c.what;
  }
}

// A smooth animation with a jump no residual can hold, so that both raw and predicted frames
// appear away from the scheduled keyframes.
SGvPointCache sampleCache(std::uint32_t frames, std::uint32_t points) {
  SGvPointCache cache;
  cache.pointCount = points;
  for (std::uint32_t f = 0; f < frames; ++f) {
    // Times step by 1/24 per frame.
    cache.times.push_back(static_cast<float>(f) / 24.0f);
    for (std::uint32_t i = 0; i < points; ++i) {
      float t = static_cast<float>(f) * 0.1f, p = static_cast<float>(i);
      // Only point 1 jumps, and only in the middle frame.
      bool jump = f == frames / 2 && i == 1;
      cache.positions.push_back(std::sin(t + p) * 2.0f + (jump ? 1e9f : 0.0f));
      cache.positions.push_back(p * 0.01f);                       // still
      cache.positions.push_back(std::cos(t * 0.5f) * p + 0.25f * t);  // moves with the point
    }
  }
  return cache;
}

TEST(GmddEncoderTest, RoundTripsWithinHalfAStep) {
  SGvPointCache cache = sampleCache(40, 25);
  SGvGMDDEncodeOptions options;
  options.step = 0.001f;
  options.keyframeInterval = 16;
  std::vector<std::uint8_t> packed;
  std::string error;
  ASSERT_TRUE(gvGMDDEncode(cache, options, packed, error)) << error;
  // 40 frames × 25 points × 3 floats × 4 bytes is 12000 bytes, so the packed file must be under
  // 6000.
  EXPECT_LT(packed.size(), cache.positions.size() * 4 / 2);
  StreamPtr stream = open(packed);
  ASSERT_TRUE(stream);
  ASSERT_EQ(gmddc_frame_count(stream.get()), 40u);
  for (std::uint32_t f = 0; f < 40; ++f) {
    EXPECT_EQ(gmddc_frame_time(stream.get(), f), cache.times[f]);
    Frame frame = decode(stream.get(), static_cast<int>(f));
    ASSERT_EQ(frame.x.size(), 25u);
    const float* original = cache.frame(f);
    for (std::size_t i = 0; i < 25; ++i) {
      const float decoded[3] = {frame.x[i], frame.y[i], frame.z[i]};
      for (int c = 0; c < 3; ++c) {
        float want = original[3 * i + c];
        // The allowance is half a step plus a relative term for float rounding of large values.
        EXPECT_LE(std::fabs(decoded[c] - want), options.step * 0.5f + std::fabs(want) * 1e-6f)
            << "frame " << f << " point " << i << " component " << c;
      }
    }
  }
}

// Motion from invisible to wild, frame by frame: the encoder must reach for every predictor
// and every coder, and each must round-trip.
TEST(GmddEncoderTest, UsesEveryPredictorAndCoder) {
  const std::uint32_t frames = 72, points = 50;
  SGvPointCache cache;
  cache.pointCount = points;
  // The scale cycles every six frames, from barely moving to the wild case.
  const float scales[] = {0.00001f, 0.001f, 0.05f, 1.0f, 100.0f, 10000.0f};
  for (std::uint32_t f = 0; f < frames; ++f) {
    cache.times.push_back(static_cast<float>(f));
    float scale = scales[f % 6];
    for (std::uint32_t i = 0; i < points; ++i) {
      std::uint32_t hash = (i * 2654435761u) ^ (f * 40503u);
      // The wildest frames spread their residuals over the whole 32-bit range.
      bool wild = scale == 10000.0f;
      float x = wild ? static_cast<float>(hash % 400001) - 200000.0f
                     : std::sin(0.1f * f + i) * scale * static_cast<float>((i * 7919) % 13);
      cache.positions.push_back(x);
      cache.positions.push_back(0.01f * i);
      // z is i on every seventh frame and quadratic in the frame number otherwise.
      cache.positions.push_back(f % 7 ? 0.001f * f * f * i : static_cast<float>(i));
    }
  }
  std::vector<std::uint8_t> packed;
  std::string error;
  ASSERT_TRUE(gvGMDDEncode(cache, SGvGMDDEncodeOptions{}, packed, error)) << error;
  std::set<int> predictors, coders;
  // Skips the 20-byte header and the time floats to reach the offsets; the flag bytes follow at
  // tables + 4 × frames, the same layout build writes.
  const std::uint8_t* tables = packed.data() + 20 + 4 * frames;
  for (std::uint32_t f = 0; f < frames; ++f) {
    // Flagged frames are left out, so only predicted frames count towards the sets.
    if (tables[4 * frames + f]) continue;  // raw
    const std::uint8_t* record = packed.data() + bigEndianAt(tables + 4 * f);
    for (int c = 0; c < 3; ++c) {
      // In each record header, block c's predictor is at byte 8c and its coder at 8c + 2.
      predictors.insert(record[8 * c] << 8 | record[8 * c + 1]);
      coders.insert(record[8 * c + 2] << 8 | record[8 * c + 3]);
    }
  }
  EXPECT_EQ(predictors, (std::set<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(coders, (std::set<int>{0, 1, 2, 3, 4, 5, 6}));
  StreamPtr stream = open(packed);
  ASSERT_TRUE(stream);
  for (std::uint32_t f = 0; f < frames; ++f) {
    Frame frame = decode(stream.get(), static_cast<int>(f));
    ASSERT_EQ(frame.x.size(), points);
    for (std::uint32_t i = 0; i < points; ++i) {
      float want = cache.frame(f)[3 * i];
      // Only x is checked, since only x carries the varied motion.
      EXPECT_LE(std::fabs(frame.x[i] - want), 0.00005f + std::fabs(want) * 1e-6f) << "frame " << f << " point " << i;
    }
  }
}

TEST(GmddEncoderTest, SeekingGivesTheSameFramesAsPlayingInOrder) {
  SGvPointCache cache = sampleCache(60, 7);
  SGvGMDDEncodeOptions options;
  options.keyframeInterval = 8;
  std::vector<std::uint8_t> packed;
  std::string error;
  ASSERT_TRUE(gvGMDDEncode(cache, options, packed, error)) << error;
  StreamPtr stream = open(packed);
  ASSERT_TRUE(stream);
  std::vector<Frame> inOrder;
  // inOrder starts at the base record, so frame f sits at index f + 1.
  for (int f = -1; f < 60; ++f) inOrder.push_back(decode(stream.get(), f));
  // The order jumps backwards, repeats frame 3, revisits the base record and crosses the 8-frame
  // keyframe intervals.
  for (int f : {59, 3, 3, 40, 12, 58, -1, 0, 31, 30, 45}) {
    Frame frame = decode(stream.get(), f);
    EXPECT_EQ(frame.x, inOrder[static_cast<std::size_t>(f + 1)].x) << "frame " << f;
    EXPECT_EQ(frame.z, inOrder[static_cast<std::size_t>(f + 1)].z) << "frame " << f;
  }
}

TEST(GmddEncoderTest, EveryCutOfAFileFailsCleanly) {
  SGvPointCache cache = sampleCache(6, 5);
  SGvGMDDEncodeOptions options;
  options.keyframeInterval = 4;
  std::vector<std::uint8_t> packed;
  std::string error;
  ASSERT_TRUE(gvGMDDEncode(cache, options, packed, error)) << error;
  // For every strict prefix, either creation refuses the file or some frame decode fails.
  for (std::size_t size = 0; size < packed.size(); ++size) {
    StreamPtr stream(gmddc_uncompress_create_memory(packed.data(), size, &error));
    if (!stream) continue;
    const float *x, *y, *z;
    int result = 0;
    // Decoding stops at the first failure.
    for (int f = -1; f < 6 && result == 0; ++f) result = gmddc_uncompress_frame(stream.get(), f, &x, &y, &z);
    EXPECT_EQ(result, -1) << "cut at " << size;
  }
}

TEST(GmddEncoderTest, ReadsPlainMddAndRefusesBadInput) {
  // Frame count 2, point count 1, two times, then 2 frames × 1 point × 3 floats.
  Bytes mdd = bigEndian(2) + bigEndian(1) + floats({0, 0.5f}) + floats({1, 2, 3, 4, 5, 6});
  SGvPointCache cache;
  std::string error;
  ASSERT_TRUE(gvMDDParse(mdd.data(), mdd.size(), cache, error)) << error;
  EXPECT_EQ(cache.frameCount(), 2u);
  EXPECT_EQ(cache.pointCount, 1u);
  EXPECT_EQ(cache.positions, (std::vector<float>{1, 2, 3, 4, 5, 6}));
  // One byte short of the last frame.
  EXPECT_FALSE(gvMDDParse(mdd.data(), mdd.size() - 1, cache, error));
  EXPECT_EQ(error, "the frames are cut short");
  // A frame count with the top bit set is refused with the same message as zero.
  Bytes negative = bigEndian(0xFFFFFFFF) + bigEndian(1);
  EXPECT_FALSE(gvMDDParse(negative.data(), negative.size(), cache, error));
  EXPECT_EQ(error, "no frames or no points");

  std::vector<std::uint8_t> packed;
  SGvGMDDEncodeOptions zeroStep;
  // A zero step is refused by the encoder before anything is written.
  zeroStep.step = 0;
  EXPECT_FALSE(gvGMDDEncode(cache, zeroStep, packed, error));
  EXPECT_EQ(error, "the quantisation step must be a positive number");
}

}  // namespace
}  // namespace gv::test
