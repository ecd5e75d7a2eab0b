// The GMDD encoder. It runs the decoder's history and arithmetic (gmdd_format.h) on the
// positions it has written, so its predictions are exactly the decoder's.
#include "scene/gmdd_encode.h"

#include "scene/gmdd_format.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace gv::gmdd {
namespace {

// Appends big-endian integers and floats to the vector it refers to, in the byte order that
// readU16, readU32 and readF32 in gmdd_format.h read back. The vector must outlive the writer.
class ByteWriter {
 public:
  explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  void u16(std::uint16_t v) { bytes(v, 2); }
  void u32(std::uint32_t v) { bytes(v, 4); }
  // Writes the float's bit pattern unchanged as a big-endian u32, so readF32 rebuilds exactly the
  // same float, NaN and infinity included.
  void f32(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    u32(bits);
  }
  void put(std::uint8_t v) { out_.push_back(v); }

 private:
  // Writes the top byte first. For v = 0x01020304 and count 4 the shifts are 24, 16, 8 and 0,
  // giving 01 02 03 04. With count 2 only the low two bytes are written.
  void bytes(std::uint32_t v, int count) {
    for (int shift = 8 * (count - 1); shift >= 0; shift -= 8) out_.push_back(static_cast<std::uint8_t>(v >> shift));
  }
  std::vector<std::uint8_t>& out_;
};

// Packs bits most significant first into whole bytes. The destructor flushes a partial last byte,
// so a block's bits are complete only once the writer goes out of scope. Each coder case in
// writeBlock gives its BitWriter its own braces so that this happens before the next block starts.
class BitWriter {
 public:
  explicit BitWriter(std::vector<std::uint8_t>& out) : out_(out) {}
  ~BitWriter() {
    // Pads the unfinished byte with zeros on the right. For example, three pending bits 101 become
    // 10100000.
    if (count_ > 0) out_.push_back(static_cast<std::uint8_t>(pending_ << (8 - count_)));
  }
  // The low `n` bits of `value`, most significant first.
  void bits(std::uint64_t value, int n) {
    for (int i = n - 1; i >= 0; --i) bit((value >> i) & 1);
  }
  void repeat(bool one, std::uint64_t n) {
    for (std::uint64_t i = 0; i < n; ++i) bit(one);
  }

 private:
  // Between calls pending_ holds at most seven bits, because it is emptied as soon as the eighth
  // bit arrives.
  void bit(std::uint64_t b) {
    pending_ = (pending_ << 1) | b;
    if (++count_ == 8) {
      out_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ = 0;
      count_ = 0;
    }
  }
  std::vector<std::uint8_t>& out_;
  std::uint32_t pending_ = 0;
  int count_ = 0;
};

// The unsigned numbers the two bit coders write for a residual.
std::uint64_t expGolombCode(std::int32_t v) { return v > 0 ? 2 * std::uint64_t(v) : 1 + 2 * std::uint64_t(-std::int64_t{v}); }
// Zero and negative residuals map to even codes and positive ones to odd codes: 0 gives 0, 1 gives
// 1, -1 gives 2, 2 gives 3. decodeRice undoes this. expGolombCode instead maps 0 to 1, 1 to 2 and
// -1 to 3, so its codes are never zero.
std::uint64_t riceCode(std::int32_t v) { return v > 0 ? 2 * std::uint64_t(v) - 1 : 2 * std::uint64_t(-std::int64_t{v}); }
// Gives the number of significant bits, for example 5 (101) gives 3. __builtin_clzll is undefined
// for 0, so callers pass only nonzero values: Exp-Golomb codes are at least 1, and the Rice
// estimate adds 1.
int bitLength(std::uint64_t v) { return 64 - __builtin_clzll(v); }

// size is the block's predicted byte length, which bestBlock compares across predictors. base is
// the smallest residual, which the offset coders store before the offsets.
struct CoderChoice {
  Coder coder = kWords;
  std::size_t size = 0;
  int riceK = 0;
  std::int32_t base = 0;
};

// Estimates the byte size of every coder the residuals allow and keeps the smallest. r must not be
// empty, because the bounds are dereferenced and the Rice guess divides by n. gvGMDDEncode refuses
// a cache with no points, so this holds.
CoderChoice chooseCoder(const std::vector<std::int32_t>& r) {
  const std::size_t n = r.size();
  const auto bounds = std::minmax_element(r.begin(), r.end());
  const std::int32_t low = *bounds.first;
  const std::int64_t range = std::int64_t{*bounds.second} - low;
  // Plain words at 4n bytes always fit, so a choice always exists. consider replaces the choice
  // only on a strictly smaller size, so on a tie the coder tried first wins.
  CoderChoice best{kWords, 4 * n, 0, low};
  auto consider = [&](Coder coder, std::size_t size, int k = 0) {
    if (size < best.size) best = CoderChoice{coder, size, k, low};
  };
  // For residuals {-3, 0, 5, 12} the range is 15 and n is 4. Nibbles take 4 + 2 = 6 bytes, bytes
  // take 8, shorts 12 and words 16. Constant applies only when the range is 0 and then costs just
  // the 4-byte value.
  if (range == 0) consider(kConstant, 4);
  if (range <= 15) consider(kNibbles, 4 + (n + 1) / 2);
  if (range <= 255) consider(kBytes, 4 + n);
  if (range <= 65535) consider(kShorts, 4 + 2 * n);
  std::uint64_t golombBits = 0, riceSum = 0;
  for (std::int32_t v : r) {
    // An Exp-Golomb code of b takes bitLength(b) - 1 zeros and then b itself. For b = 5 (101) that
    // is 2 + 3 = 5 bits, the same count writeBlock produces.
    golombBits += 2 * static_cast<std::uint64_t>(bitLength(expGolombCode(v))) - 1;
    riceSum += riceCode(v);
  }
  // The Exp-Golomb block has no header, so its size is just the bits rounded up to whole bytes.
  consider(kExpGolomb, (golombBits + 7) / 8);
  // Guesses k as floor(log2(mean code + 1)). For riceSum 40 and n 4 the mean is 10, bitLength(11)
  // is 4, so the guess is 3 and k = 2, 3 and 4 are costed. k stays at most 32 because decodeRice
  // refuses larger values.
  int guess = bitLength(riceSum / n + 1) - 1;
  for (int k = std::max(0, guess - 1); k <= std::min(32, guess + 1); ++k) {
    std::uint64_t bits = 0;
    // Each value costs its quotient in ones, one terminating zero and k remainder bits. The 1
    // added on the next line is the byte that holds k.
    for (std::int32_t v : r) bits += (riceCode(v) >> k) + 1 + static_cast<std::uint64_t>(k);
    consider(kRice, 1 + (bits + 7) / 8, k);
  }
  return best;
}

// Appends the residuals in the layout decodeResiduals reads for the same coder. The offset coders
// store residual minus base, and the range checks in chooseCoder guarantee that each offset fits
// in 4, 8 or 16 bits.
void writeBlock(const CoderChoice& choice, const std::vector<std::int32_t>& r, std::vector<std::uint8_t>& out) {
  ByteWriter bytes(out);
  // Subtracts in 64 bits so that a wide spread of residuals cannot overflow int32. The lambda is
  // used only by the offset coders, where the result is at most 65535.
  auto offset = [&](std::size_t i) { return static_cast<std::uint32_t>(std::int64_t{r[i]} - choice.base); };
  switch (choice.coder) {
    case kExpGolomb: {
      BitWriter bits(out);
      for (std::int32_t v : r) {
        std::uint64_t b = expGolombCode(v);
        // Writes the zero prefix, then the code with its leading 1. For v = -1 the code is b = 3
        // (11), written as 0 11.
        bits.repeat(false, static_cast<std::uint64_t>(bitLength(b) - 1));
        bits.bits(b, bitLength(b));
      }
      break;
    }
    case kRice: {
      // k is a plain byte. The BitWriter is created after it, so the coded bits start on the next
      // byte, where decodeRice starts its BitReader.
      bytes.put(static_cast<std::uint8_t>(choice.riceK));
      BitWriter bits(out);
      for (std::int32_t v : r) {
        std::uint64_t c = riceCode(v);
        // For v = 3 and k = 1 the code is c = 5. That gives quotient 2 as 11, the terminator 0,
        // and the low bit 1, so the bits are 1101.
        bits.repeat(true, c >> choice.riceK);
        bits.bits(0, 1);
        bits.bits(c, choice.riceK);
      }
      break;
    }
    // The first value of each pair goes in the high nibble, and an odd count pads the last low
    // nibble with 0. Offsets 3, 7, 2 become 0x37 and 0x20.
    case kNibbles:
      bytes.u32(static_cast<std::uint32_t>(choice.base));
      for (std::size_t i = 0; i < r.size(); i += 2)
        bytes.put(static_cast<std::uint8_t>((offset(i) << 4) | (i + 1 < r.size() ? offset(i + 1) : 0)));
      break;
    case kBytes:
      bytes.u32(static_cast<std::uint32_t>(choice.base));
      for (std::size_t i = 0; i < r.size(); ++i) bytes.put(static_cast<std::uint8_t>(offset(i)));
      break;
    case kShorts:
      bytes.u32(static_cast<std::uint32_t>(choice.base));
      for (std::size_t i = 0; i < r.size(); ++i) bytes.u16(static_cast<std::uint16_t>(offset(i)));
      break;
    case kWords:
      for (std::int32_t v : r) bytes.u32(static_cast<std::uint32_t>(v));
      break;
    case kConstant:
      // Constant is chosen only when the range is 0, so r[0] stands for every residual.
      bytes.u32(static_cast<std::uint32_t>(r[0]));
      break;
  }
}

// One component's block of one frame.
struct Block {
  // decoded holds the positions the decoder will rebuild from these residuals. It is copied into
  // the history only if this block is the one chosen.
  std::uint16_t predictor = 0;
  CoderChoice coder;
  std::vector<std::int32_t> residuals;
  std::vector<float> decoded;
};

// Residuals of `target` under one predictor, computed against the positions the decoder will
// rebuild. false when a residual does not fit (or a position is not a finite number).
bool residualsFor(std::uint16_t predictor, const Previous& previous, const std::vector<float>& target, float q,
                  Block& block) {
  // For each point, predicts from the rebuilt positions, quantises the difference and reconstructs
  // at once. This way the residuals and decoded values follow the decoder's arithmetic step for
  // step.
  const std::size_t n = target.size();
  block.predictor = predictor;
  block.residuals.resize(n);
  block.decoded.resize(n);
  constexpr double kLimit = std::numeric_limits<std::int32_t>::max();
  bool fits = true;
  withPredictor(predictor, [&](auto p) {
    float* decoded = block.decoded.data();
    for (std::size_t i = 0; i < n && fits; ++i) {
      float prediction = predict<p()>(i, previous, decoded);
      // q is the step times 1000, so units is the difference measured in steps. With step 0.0001
      // (q 0.1), a difference of 0.00034 gives 3.4, which llround turns into 3.
      double units = (double{target[i]} - prediction) * 1000.0 / q;
      // A NaN or infinite difference fails this comparison, which stops the loop and makes the
      // whole predictor unusable for this frame.
      fits = std::fabs(units) < kLimit;
      block.residuals[i] = fits ? static_cast<std::int32_t>(std::llround(units)) : 0;
      // The rebuilt value, not the target, goes into decoded. Predictors 4 and 5 read out[i - 1],
      // so they must see what the decoder will see there.
      decoded[i] = reconstruct(prediction, block.residuals[i], q);
    }
  });
  if (!fits) return false;
  block.coder = chooseCoder(block.residuals);
  return true;
}

// The smallest block for a component whose history has just advanced; false when no
// predictor can describe it.
bool bestBlock(const History& history, const std::vector<float>& target, float q, Block& best) {
  // The history must already have been advanced, so before(1) is the last written frame and
  // current() is free for this one.
  Previous previous{history.before(1), history.before(2), history.before(3)};
  const float* have[3] = {previous.p1, previous.p2, previous.p3};
  Block trial;
  bool found = false;
  for (std::uint16_t predictor = 0; predictor < kPredictorCount; ++predictor) {
    int needed = historyNeeded(predictor);
    // Skips predictors that read more frames than the history has since the base frame or the last
    // raw frame. For example, predictor 3 needs three earlier frames.
    if (needed > 0 && !have[needed - 1]) continue;
    if (!residualsFor(predictor, previous, target, q, trial)) continue;
    // Swapping hands the winner's vectors to best and reuses the old best as scratch for the next
    // trial. On equal sizes the lower predictor number stays.
    if (!found || trial.coder.size < best.coder.size) std::swap(best, trial);
    found = true;
  }
  return found;
}

// Keeps one History per component, mirroring the decoder's. Calls must go writeHeader, then
// writeBase, then writeFrame for frames 0, 1, 2 in order, because each frame predicts from the
// histories the earlier calls left behind.
class Encoder {
 public:
  Encoder(const SGvPointCache& cache, float q, std::vector<std::uint8_t>& out)
      : cache_(cache), n_(cache.pointCount), q_(q), out_(out), histories_(3, History(cache.pointCount)) {}

  void writeHeader(std::uint32_t frames) {
    out_.insert(out_.end(), kMagic, kMagic + 4);
    ByteWriter bytes(out_);
    bytes.u32(kVersion);
    bytes.u32(frames);
    bytes.u32(n_);
    bytes.f32(q_);
    for (std::uint32_t f = 0; f < frames; ++f) bytes.f32(cache_.times[f]);
    // The header takes 20 bytes (magic, version, frames, points, q), then 4 bytes of time per
    // frame. The resize to 20 + 9 * frames leaves 4 bytes of offset and 1 flag byte per frame. The
    // base record follows immediately, where baseRecordOffset finds it.
    out_.resize(baseRecordOffset(frames), 0);  // offsets and keyframe flags come later
  }

  // The base frame: every point at 0, the only record a cleared history can rebuild cheaply.
  void writeBase() {
    std::vector<Block> blocks(3);
    for (int c = 0; c < kComponents; ++c) {
      History& history = histories_[static_cast<std::size_t>(c)];
      history.clear();
      history.advance();
      std::fill(history.current(), history.current() + n_, 0.0f);
      blocks[static_cast<std::size_t>(c)].residuals.assign(n_, 0);
      blocks[static_cast<std::size_t>(c)].coder = CoderChoice{kConstant, 4, 0, 0};
    }
    writeRecord(blocks);
  }

  // Writes frame f; returns whether it was stored raw.
  bool writeFrame(std::uint32_t f, bool keyframe) {
    std::vector<Block> blocks(3);
    if (!keyframe) {
      // Advancing and copying change the histories. If a later component fails, they are restored,
      // because writeRaw advances all three itself and a component advanced twice would drift from
      // the decoder's one advance per record.
      std::vector<History> saved = histories_;
      for (int c = 0; c < kComponents && !keyframe; ++c) {
        History& history = histories_[static_cast<std::size_t>(c)];
        history.advance();
        Block& block = blocks[static_cast<std::size_t>(c)];
        // The next frame must predict from what the decoder holds, so the rebuilt values are
        // stored rather than the originals.
        if (bestBlock(history, component(f, c), q_, block))
          std::copy(block.decoded.begin(), block.decoded.end(), history.current());
        else
          keyframe = true;
      }
      if (keyframe) histories_ = std::move(saved);
    }
    if (keyframe) {
      writeRaw(f);
    } else {
      writeRecord(blocks);
    }
    return keyframe;
  }

 private:
  // The cache interleaves x, y, z per point, so component c of point i is at index 3i + c.
  std::vector<float> component(std::uint32_t f, int c) const {
    std::vector<float> values(n_);
    const float* frame = cache_.frame(f);
    for (std::size_t i = 0; i < n_; ++i) values[i] = frame[3 * i + static_cast<std::size_t>(c)];
    return values;
  }

  // Writes three block headers with predictor 0, coder 0 and length 4n. The decoder ignores
  // predictor and coder when the frame's keyframe flag is set, and reads the floats exactly.
  // Advance followed by restart matches the decoder's keyframe path, leaving only this frame
  // available for later predictions.
  void writeRaw(std::uint32_t f) {
    ByteWriter bytes(out_);
    for (int c = 0; c < kComponents; ++c) {
      bytes.u16(0);
      bytes.u16(0);
      bytes.u32(4 * n_);
    }
    for (int c = 0; c < kComponents; ++c) {
      History& history = histories_[static_cast<std::size_t>(c)];
      history.advance();
      history.restart();
      std::vector<float> values = component(f, c);
      std::copy(values.begin(), values.end(), history.current());
      for (float v : values) bytes.f32(v);
    }
  }

  // Each block is written into a separate buffer first, so the 24-byte header (predictor, coder,
  // length for x, y, z) can precede all block data. The decoder walks the blocks in that order by
  // their lengths.
  void writeRecord(const std::vector<Block>& blocks) {
    std::vector<std::uint8_t> header, data;
    ByteWriter fields(header);
    for (const Block& block : blocks) {
      std::size_t start = data.size();
      writeBlock(block.coder, block.residuals, data);
      fields.u16(block.predictor);
      fields.u16(block.coder.coder);
      fields.u32(static_cast<std::uint32_t>(data.size() - start));
    }
    out_.insert(out_.end(), header.begin(), header.end());
    out_.insert(out_.end(), data.begin(), data.end());
  }

  const SGvPointCache& cache_;
  std::uint32_t n_;
  float q_;
  std::vector<std::uint8_t>& out_;
  std::vector<History> histories_;
};

}  // namespace
}  // namespace gv::gmdd

// Parses a big-endian frame count and point count, then one time per frame, then the x, y, z
// floats of every frame.
bool gvMDDParse(const std::uint8_t* bytes, std::size_t size, SGvPointCache& cache, std::string& error) {
  using gv::gmdd::readF32;
  using gv::gmdd::readU32;
  if (size < 8) {
    error = "too short for an MDD header";
    return false;
  }
  // The counts are read as signed values, so a count of 2^31 or more comes out as zero or negative
  // and is refused below.
  std::int32_t frames = static_cast<std::int32_t>(readU32(bytes));
  std::int32_t points = static_cast<std::int32_t>(readU32(bytes + 4));
  if (frames <= 0 || points <= 0) {
    error = "no frames or no points";
    return false;
  }
  // Each count is below 2^31, so frames × points × 3 stays below 2^64.
  std::uint64_t values = std::uint64_t(frames) * std::uint64_t(points) * 3;
  // Dividing the remaining bytes by 4 avoids an overflowing multiplication. The data must hold one
  // time per frame plus every position, and trailing bytes are ignored.
  if ((size - 8) / 4 < std::uint64_t(frames) + values) {
    error = "the frames are cut short";
    return false;
  }
  cache.pointCount = static_cast<std::uint32_t>(points);
  cache.times.resize(static_cast<std::size_t>(frames));
  cache.positions.resize(values);
  for (std::size_t f = 0; f < cache.times.size(); ++f) cache.times[f] = readF32(bytes + 8 + 4 * f);
  const std::uint8_t* data = bytes + 8 + 4 * cache.times.size();
  for (std::size_t i = 0; i < values; ++i) cache.positions[i] = readF32(data + 4 * i);
  return true;
}

bool gvGMDDEncode(const SGvPointCache& cache, const SGvGMDDEncodeOptions& options, std::vector<std::uint8_t>& out,
                  std::string& error) {
  using namespace gv::gmdd;
  out.clear();
  const std::uint32_t frames = cache.frameCount();
  if (frames == 0 || cache.pointCount == 0 || cache.positions.size() != std::size_t{frames} * cache.pointCount * 3) {
    error = "the cache has no frames or no points";
    return false;
  }
  // q is what the header stores. With the default step of 0.0001 it is 0.1.
  const float q = options.step * 1000.0f;
  // Written as !(q > 0), the test also refuses a NaN step. isfinite catches an infinite q,
  // including one that arises from multiplying a huge step by 1000.
  if (!(q > 0.0f) || !std::isfinite(q)) {
    error = "the quantisation step must be a positive number";
    return false;
  }
  Encoder encoder(cache, q, out);
  encoder.writeHeader(frames);
  encoder.writeBase();
  std::vector<std::uint32_t> offsets(frames);
  std::vector<std::uint8_t> keyframes(frames);
  // An interval of 0 becomes 1, which makes every frame raw. Frame 0 is always a keyframe because
  // 0 % interval is 0.
  const std::uint32_t interval = std::max<std::uint32_t>(1, options.keyframeInterval);
  for (std::uint32_t f = 0; f < frames; ++f) {
    // Checked before each frame is written, so every offset stored in the table fits in 32 bits.
    if (out.size() > std::numeric_limits<std::uint32_t>::max()) {
      error = "the cache is too large for a GMDD file";
      out.clear();
      return false;
    }
    offsets[f] = static_cast<std::uint32_t>(out.size());
    // The flag records whether the frame was actually stored raw. That also covers frames off the
    // interval whose residuals did not fit.
    keyframes[f] = encoder.writeFrame(f, f % interval == 0) ? 1 : 0;
  }
  // The offsets follow the 4-byte times and the flags follow the offsets, the positions
  // createFromFile reads them from.
  std::uint8_t* tables = out.data() + kHeaderSize + 4 * std::size_t{frames};
  for (std::uint32_t f = 0; f < frames; ++f) {
    // Stores the offset big-endian. For example, 0x00012345 becomes 00 01 23 45.
    for (int b = 0; b < 4; ++b) tables[4 * std::size_t{f} + static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(offsets[f] >> (24 - 8 * b));
    tables[4 * std::size_t{frames} + f] = keyframes[f];
  }
  return true;
}
