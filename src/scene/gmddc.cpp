// The GMDD decoder. The file is held in memory; every read is checked against the bytes that
// are there, so a cut or corrupted cache fails its frame instead of reading past the data.
#include "scene/gmddc.h"

#include "resources/files/files.h"
#include "scene/gmdd_format.h"

#include <cstdio>
#include <limits>
#include <new>
#include <optional>
#include <vector>

namespace gv::gmdd {
namespace {

// Bits most significant first, across byte boundaries, never past the block's end.
class BitReader {
 public:
  // Reads only the block's own bytes. The caller passes the block's size from the record header,
  // so one block's bits never run into the next block.
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  // Counts the bits equal to `bit` before the first bit that differs, and skips them; false
  // when the block ends first or the run is longer than `limit`.
  bool run(bool bit, std::uint64_t limit, std::uint64_t& length) {
    // A mask of equal bits is made by inverting the cache when counting ones, and clz counts the
    // equal bits. If cache starts 0001 and count_ is at least 4, same is 3. When the run covers
    // every cached bit, those bits are consumed, the cache is refilled and the count continues.
    length = 0;
    for (;;) {
      refill();
      if (count_ == 0) return false;
      std::uint64_t bits = bit ? ~cache_ : cache_;
      // All 64 cache bits are equal when bits is 0. clz is undefined for 0, hence the explicit 64,
      // which the check below then caps at count_.
      int same = bits == 0 ? 64 : __builtin_clzll(bits);
      if (same < count_) {
        length += static_cast<std::uint64_t>(same);
        skip(same);
        // After the run ends, the bit that differs is still unread, so callers read it themselves:
        // Exp-Golomb as the code's leading 1, Rice as the terminating 0.
        return length <= limit;
      }
      length += static_cast<std::uint64_t>(count_);
      skip(count_);
      if (length > limit) return false;
    }
  }
  // The next `n` (0 to 56) bits as a number.
  bool read(int n, std::uint64_t& value) {
    refill();
    if (count_ < n) return false;
    // A failed read returns before skip, so nothing is consumed.
    value = n == 0 ? 0 : cache_ >> (64 - n);
    skip(n);
    return true;
  }

  // Fast paths for codes that lie wholly in the cache; false when the code reaches past the
  // cached bits, and the slow path (run and read) takes over.
  bool expGolomb(std::uint64_t& code) {
    refill();
    if (cache_ == 0) return false;
    int length = 2 * __builtin_clzll(cache_) + 1;
    if (length > count_) return false;
    code = cache_ >> (64 - length);
    skip(length);
    return true;
  }
  // The code is the number of leading ones shifted left by k, joined with the k bits after the
  // zero. With k = 1, the bits 1101 give ones = 2, remainder 1 and code 5. ones + 1 reaches 64
  // only when length exceeds count_, so the shift below is never by 64.
  bool rice(int k, std::uint64_t& code) {
    refill();
    if (~cache_ == 0) return false;
    int ones = __builtin_clzll(~cache_);
    int length = ones + 1 + k;
    if (length > count_) return false;
    std::uint64_t remainder = k == 0 ? 0 : (cache_ << (ones + 1)) >> (64 - k);
    code = (static_cast<std::uint64_t>(ones) << k) | remainder;
    skip(length);
    return true;
  }

 private:
  // Keeps at least 57 bits cached while the data lasts. Eight bytes are loaded at once where
  // they are there; the bits loaded beyond the count are the same data a later load puts there.
  void refill() {
    // Loads eight bytes below the cached bits and advances by the whole bytes that fit, (63 -
    // count_) >> 3. At count_ 10 that is 6 bytes, giving count_ 58. Near the block's end, bytes
    // are added one at a time instead.
    if (count_ <= 56 && size_ - next_ >= 8) {
      std::uint64_t word = 0;
      for (int i = 0; i < 8; ++i) word = (word << 8) | data_[next_ + static_cast<std::size_t>(i)];
      cache_ |= word >> count_;
      int bytes = (63 - count_) >> 3;
      next_ += static_cast<std::size_t>(bytes);
      count_ += 8 * bytes;
      return;
    }
    while (count_ <= 56 && next_ < size_) {
      cache_ |= std::uint64_t{data_[next_++]} << (56 - count_);
      count_ += 8;
    }
  }
  // n can be 64 when run consumes a full cache. A 64-bit shift by 64 is undefined, hence the
  // explicit 0.
  void skip(int n) {
    cache_ = n >= 64 ? 0 : cache_ << n;
    count_ -= n;
  }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::uint64_t cache_ = 0;  // unread bits at the top
  int count_ = 0;
};

// Residuals are decoded in 64 bits, and any value outside int32 makes the block corrupt.
bool toResidual(std::int64_t value, std::int32_t& residual) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return false;
  residual = static_cast<std::int32_t>(value);
  return true;
}

// Tries the fast path first, then the slow path. The slow path reads at most 32 zeros, then zeros
// + 1 bits that include the leading 1. That keeps each read within 33 bits, enough for the largest
// code the encoder makes (2^32).
bool decodeExpGolomb(const std::uint8_t* block, std::size_t size, std::int32_t* out, std::uint32_t n) {
  BitReader bits(block, size);
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t zeros, rest;
    if (!bits.expGolomb(rest) && (!bits.run(false, 32, zeros) || !bits.read(static_cast<int>(zeros) + 1, rest)))
      return false;
    std::int64_t b = static_cast<std::int64_t>(rest);
    // Even codes are positive and odd codes zero or negative: 1 gives 0, 2 gives 1, 3 gives -1.
    if (!toResidual(b % 2 == 0 ? b / 2 : -(b - 1) / 2, out[i])) return false;
  }
  return true;
}

bool decodeRice(const std::uint8_t* block, std::size_t size, std::int32_t* out, std::uint32_t n) {
  // The first byte is k, and values above 32 are refused. The bits start on the byte after it.
  if (size < 1 || block[0] > 32) return false;
  int k = block[0];
  BitReader bits(block + 1, size - 1);
  // Limits the run of ones to 2^32 >> k, which keeps the quotient shifted by k within 2^32. For k
  // = 0 the limit is 2^32.
  const std::uint64_t maxQuotient = (std::uint64_t{1} << 32) >> k;
  for (std::uint32_t i = 0; i < n; ++i) {
    std::uint64_t code, ones, zero, remainder;
    if (bits.rice(k, code)) {
      // found in the cache: below 2^63, and refused below when out of range
    } else if (bits.run(true, maxQuotient, ones) && bits.read(1, zero) && bits.read(k, remainder)) {
      code = (ones << k) | remainder;
    } else {
      return false;
    }
    std::int64_t c = static_cast<std::int64_t>(code);
    // Odd codes are positive and even codes zero or negative: 1 gives 1, 2 gives -1, 0 gives 0.
    if (!toResidual(c % 2 == 1 ? (c + 1) / 2 : -c / 2, out[i])) return false;
  }
  return true;
}

// Coders 2 to 4: a signed base followed by unsigned offsets of 4, 8 or 16 bits.
bool decodeOffsets(const std::uint8_t* block, std::size_t size, std::int32_t* out, std::uint32_t n, int bits) {
  // The block is a 4-byte base plus the offsets. For three nibbles that is 4 + 2 = 6 bytes.
  std::size_t needed = 4 + (bits == 4 ? (std::size_t{n} + 1) / 2 : std::size_t{n} * static_cast<std::size_t>(bits / 8));
  if (size < needed) return false;
  // The base is read as signed int32 and widened, so base + offset is summed in 64 bits before the
  // range check.
  std::int64_t base = static_cast<std::int32_t>(readU32(block));
  const std::uint8_t* data = block + 4;
  for (std::uint32_t i = 0; i < n; ++i) {
    // An even index takes the high nibble of byte i / 2 and an odd index the low nibble.
    std::uint32_t offset = bits == 4 ? (i % 2 == 0 ? data[i / 2] >> 4 : data[i / 2] & 15u)
                           : bits == 8 ? data[i]
                                       : readU16(data + 2 * std::size_t{i});
    if (!toResidual(base + offset, out[i])) return false;
  }
  return true;
}

// Dispatches on the coder number stored in the record header. Any number outside 0 to 6 fails the
// block.
bool decodeResiduals(std::uint16_t coder, const std::uint8_t* block, std::size_t size, std::int32_t* out,
                     std::uint32_t n) {
  switch (coder) {
    case kExpGolomb:
      return decodeExpGolomb(block, size, out, n);
    case kRice:
      return decodeRice(block, size, out, n);
    case kNibbles:
      return decodeOffsets(block, size, out, n, 4);
    case kBytes:
      return decodeOffsets(block, size, out, n, 8);
    case kShorts:
      return decodeOffsets(block, size, out, n, 16);
    case kWords:
      if (size < 4 * std::size_t{n}) return false;
      for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<std::int32_t>(readU32(block + 4 * std::size_t{i}));
      return true;
    case kConstant:
      if (size < 4) return false;
      // Constant repeats its one stored value for every point.
      for (std::uint32_t i = 0; i < n; ++i) out[i] = static_cast<std::int32_t>(readU32(block));
      return true;
    default:
      return false;
  }
}

// One coordinate's state. residuals is scratch sized once to the point count and reused each
// frame. history holds the rebuilt positions the predictors read.
struct Component {
  explicit Component(std::uint32_t points) : residuals(points), history(points) {}
  std::vector<std::int32_t> residuals;
  History history;
};

}  // namespace
}  // namespace gv::gmdd

using namespace gv::gmdd;

// Owns the whole file and the tables read from it. position is -1 once the base record is decoded.
// It is -2 before the first decode and after any failed one, which forces the next request to
// start again from a keyframe or the base.
struct gmddc_stream {
  std::vector<std::uint8_t> file;
  std::uint32_t frames = 0;
  std::uint32_t points = 0;
  float step = 0;
  std::vector<float> times;
  std::vector<std::uint32_t> offsets;
  std::vector<std::uint8_t> keyframes;
  long position = -2;  // the frame the buffers hold; -2 before the first decode
  std::vector<Component> components;
  std::string error;

  bool decodeRecord(long frame, bool clear);
  bool decodeComponent(Component& component, bool keyframe, std::uint16_t predictor, std::uint16_t coder,
                       const std::uint8_t* block, std::size_t size, char name);
  // Formats take %ld for the frame and then %c for the name. A format without %c ignores the extra
  // argument, and the text is cut to 159 characters.
  bool fail(const char* format, long frame, char name = ' ');
  // Frame -1 stands for the base record, which is never a keyframe.
  bool isKeyframe(long frame) const { return frame >= 0 && keyframes[static_cast<std::size_t>(frame)] != 0; }
};

bool gmddc_stream::fail(const char* format, long frame, char name) {
  char text[160];
  std::snprintf(text, sizeof text, format, frame, name);
  error = text;
  return false;
}

// Advances the history first on both paths, as the encoder does once per component per record. A
// raw block is read as floats, and restart then hides the frames before it.
bool gmddc_stream::decodeComponent(Component& component, bool keyframe, std::uint16_t predictor,
                                   std::uint16_t coder, const std::uint8_t* block, std::size_t size, char name) {
  History& history = component.history;
  history.advance();
  long frame = position;
  if (keyframe) {
    if (size < 4 * std::size_t{points}) return fail("frame %ld: raw %c block is cut short", frame, name);
    history.restart();
    float* out = history.current();
    for (std::uint32_t i = 0; i < points; ++i) out[i] = readF32(block + 4 * std::size_t{i});
    return true;
  }
  int needed = historyNeeded(predictor);
  if (needed < 0) return fail("frame %ld: unknown predictor in %c", frame, name);
  Previous previous{history.before(1), history.before(2), history.before(3)};
  const float* have[3] = {previous.p1, previous.p2, previous.p3};
  // Every frame the predictor reads must be in the history. For example, predictor 2 directly
  // after a keyframe fails here.
  for (int back = 0; back < needed; ++back)
    if (!have[back]) return fail("frame %ld: %c predicts from frames that are not decoded", frame, name);
  if (coder >= kCoderCount) return fail("frame %ld: unknown coder in %c", frame, name);
  std::int32_t* residuals = component.residuals.data();
  if (!decodeResiduals(coder, block, size, residuals, points))
    return fail("frame %ld: %c block is cut short or corrupt", frame, name);
  float* out = history.current();
  withPredictor(predictor, [&](auto p) {
    // out is passed to predict, so predictors 4 and 5 read point i - 1 already rebuilt in this
    // frame. The points must therefore be processed in ascending order.
    for (std::uint32_t i = 0; i < points; ++i) out[i] = reconstruct(predict<p()>(i, previous, out), residuals[i], step);
  });
  return true;
}

// Sets position first, so error messages and decodeComponent see the frame being decoded.
bool gmddc_stream::decodeRecord(long frame, bool clear) {
  position = frame;
  // Frame -1 is the base record that follows the tables. Other frames use their stored offset.
  std::size_t at = frame < 0 ? baseRecordOffset(frames) : offsets[static_cast<std::size_t>(frame)];
  // Checking at against the file size first handles an offset past the end, and also keeps the
  // subtraction from wrapping.
  if (at > file.size() || file.size() - at < kRecordHeaderSize) return fail("frame %ld: record is cut short", frame);
  const std::uint8_t* header = file.data() + at;
  std::uint64_t total = 0;
  // The lengths are summed in 64 bits, so three large values cannot wrap. The sum is compared with
  // the capacity and then with the bytes left after the 24-byte header.
  for (int c = 0; c < kComponents; ++c) total += readU32(header + 8 * c + 4);
  if (total > recordCapacity(points)) return fail("frame %ld: record is larger than any record can be", frame);
  if (total > file.size() - at - kRecordHeaderSize) return fail("frame %ld: record is cut short", frame);
  const std::uint8_t* block = header + kRecordHeaderSize;
  for (int c = 0; c < kComponents; ++c) {
    Component& component = components[static_cast<std::size_t>(c)];
    // Starting again from a keyframe or the base clears the history. The advance in
    // decodeComponent then puts the frame in buffer 0 with nothing before it.
    if (clear) component.history.clear();
    std::size_t size = readU32(header + 8 * c + 4);
    if (!decodeComponent(component, isKeyframe(frame), readU16(header + 8 * c), readU16(header + 8 * c + 2), block,
                         size, "xyz"[c]))
      return false;
    block += size;
  }
  return true;
}

namespace {

// Validates the header and the size of the tables, then copies the times, offsets and keyframe
// flags out of the tables. Per-frame records are checked only when they are decoded.
gmddc_stream* createFromFile(std::vector<std::uint8_t> file, std::string* error) {
  auto refuse = [error](const char* why) -> gmddc_stream* {
    if (error) *error = why;
    return nullptr;
  };
  if (file.size() < kHeaderSize || std::memcmp(file.data(), kMagic, 4) != 0) return refuse("not a GMDD file");
  if (readU32(file.data() + 4) != kVersion) return refuse("unknown GMDD version");
  std::uint32_t frames = readU32(file.data() + 8);
  std::uint32_t points = readU32(file.data() + 12);
  float step = readF32(file.data() + 16);
  if (frames == 0 || points == 0 || step == 0.0f) return refuse("zero frames, points or quantisation step");
  // The header and tables take 20 + 9 * frames bytes. This check comes before any of them is read.
  if (file.size() < baseRecordOffset(frames)) return refuse("the frame tables are cut short");
  // Every frame needs at least a record header: a point count that no file of this size
  // could describe is refused before the buffers are made.
  if (std::uint64_t{points} * 4 > file.size() * std::uint64_t{64} + 1024) return refuse("the point count does not fit the file");
  // Each component allocates four history buffers of points floats plus a residual buffer, so a
  // large point count can throw. That failure is reported as an error.
  try {
    auto stream = std::make_unique<gmddc_stream>();
    stream->frames = frames;
    stream->points = points;
    stream->step = step;
    const std::uint8_t* tables = file.data() + kHeaderSize;
    for (std::uint32_t i = 0; i < frames; ++i) {
      stream->times.push_back(readF32(tables + 4 * std::size_t{i}));
      stream->offsets.push_back(readU32(tables + 4 * (std::size_t{frames} + i)));
      stream->keyframes.push_back(tables[8 * std::size_t{frames} + i]);
    }
    for (int c = 0; c < kComponents; ++c) stream->components.emplace_back(points);
    // The file is moved in only after every allocation has succeeded. release hands ownership to
    // the caller, who frees it with gmddc_uncompress_free.
    stream->file = std::move(file);
    return stream.release();
  } catch (const std::bad_alloc&) {
    return refuse("not enough memory for the decoder");
  }
}

}  // namespace

// An empty optional from readWholeFile becomes the error text.
gmddc_stream* gmddc_uncompress_create(const char* path, std::string* error) {
  std::optional<std::vector<std::uint8_t>> file = gv::readWholeFile(path);
  if (!file) {
    if (error) *error = "cannot open the file";
    return nullptr;
  }
  return createFromFile(std::move(*file), error);
}

// The bytes are copied, so the caller's buffer need not outlive the stream.
gmddc_stream* gmddc_uncompress_create_memory(const void* bytes, std::size_t size, std::string* error) {
  const auto* begin = static_cast<const std::uint8_t*>(bytes);
  return createFromFile(std::vector<std::uint8_t>(begin, begin + size), error);
}

void gmddc_uncompress_free(gmddc_stream* stream) { delete stream; }

std::uint32_t gmddc_frame_count(const gmddc_stream* stream) { return stream->frames; }
std::uint32_t gmddc_point_count(const gmddc_stream* stream) { return stream->points; }
float gmddc_quantisation(const gmddc_stream* stream) { return stream->step; }
std::size_t gmddc_file_size(const gmddc_stream* stream) { return stream->file.size(); }

// A frame out of range gives 0 instead of failing.
float gmddc_frame_time(const gmddc_stream* stream, std::uint32_t frame) {
  return frame < stream->frames ? stream->times[frame] : 0.0f;
}

// Returns the text of the last failure. gmddc_uncompress_frame empties it at the start of each
// call.
const char* gmddc_error(const gmddc_stream* stream) { return stream->error.c_str(); }

// Going backward, or on the first call, decoding restarts at the nearest keyframe at or before the
// frame, or at the base. Going more than kSeekKeyframeDistance ahead, it jumps to a keyframe in
// between if there is one. Either way it then decodes record by record. From position 5, frame 40
// with a keyframe at 32 decodes 32, then 33 to 40. Frame 12 decodes 6 to 12.
int gmddc_uncompress_frame(gmddc_stream* s, int frame, const float** x, const float** y, const float** z) {
  s->error.clear();
  // Frame -1 is allowed and yields the base frame, where every position is 0.
  if (frame < -1 || frame >= static_cast<long>(s->frames)) {
    s->fail("frame %ld is out of range", frame);
    return -1;
  }
  bool decoded = true;
  if (frame < s->position || s->position == -2) {
    long start = frame;
    while (start >= 0 && !s->isKeyframe(start)) --start;
    decoded = s->decodeRecord(start, true);
  } else if (frame > s->position && s->position + kSeekKeyframeDistance < frame &&
             s->position + kSeekKeyframeDistance < static_cast<long>(s->frames)) {
    long key = s->position + kSeekKeyframeDistance;
    while (key <= frame && !s->isKeyframe(key)) ++key;
    // If no keyframe lies between position + 10 and the frame, decoding simply continues from the
    // current position.
    if (key <= frame) decoded = s->decodeRecord(key, true);
  }
  while (decoded && s->position != frame) decoded = s->decodeRecord(s->position + 1, false);
  if (!decoded) {
    // A failure can leave histories advanced part of the way. Setting -2 makes the next call clear
    // them and start again.
    s->position = -2;
    return -1;
  }
  *x = s->components[0].history.current();
  *y = s->components[1].history.current();
  *z = s->components[2].history.current();
  // The pointers refer to the stream's history buffers, which later decodes write into, so they
  // must not be kept across calls.
  return 0;
}
