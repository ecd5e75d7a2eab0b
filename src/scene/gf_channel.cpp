#include "scene/gf_channel.h"

#include "core/log.h"

#include <cmath>
#include <cstring>

namespace {

float wordAsFloat(std::uint32_t word) {
  float value;
  std::memcpy(&value, &word, sizeof value);
  return value;
}

// Element k of a constant, 0 past its end.
float element(const GFItem& data, std::uint32_t k) { return k < data.count ? data.floats()[k] : 0.0f; }

bool isConstant(const GFNode* node) { return node->kind == GF_VALUE && node->type == GF_FP; }

bool isSampledArray(const GFNode* node, std::uint32_t components) {
  return node->kind == GF_ARRAY && node->type == GF_FP_C && node->count == components;
}

// Sample i of a stream of n samples, clamped to the last; nothing to read in an empty one.
float sampleAt(const GFItem& samples, std::uint32_t i) {
  if (samples.count == 0) return 0.0f;
  GFCursor cursor;
  return GF_FP_C_Get(samples, i < samples.count - 1 ? i : samples.count - 1, cursor);
}

// Sample i of a stream, read in place when it lies in the block the cursor is at (a fresh
// cursor is at the first block, where exported channels keep all their samples), and by a
// walk through the blocks otherwise.
float sampleNear(const GFItem& samples, std::uint32_t i, GFCursor& cursor) {
  const std::uint32_t* words = samples.uints();
  const std::uint64_t at = cursor.word, offset = i - cursor.first;
  if (i >= cursor.first && at + 2 < samples.wordCount && offset < words[at + 1]) {
    if (words[at] == 0) return wordAsFloat(words[at + 2]);  // a run of one value
    if (at + 2 + offset < samples.wordCount) return wordAsFloat(words[at + 2 + offset]);
  }
  return GF_FP_C_Get(samples, i, cursor);
}

struct SamplePair {
  float a = 0;
  float b = 0;
  std::uint32_t index = 0;
  bool clamped = true;
};

// The samples around frame position t. Clamping moves t to the sample it read, and the
// caller's later components see the moved position.
SamplePair lookUp(const GFItem& samples, float& t) {
  SamplePair pair;
  std::uint32_t n = samples.count;
  if (n == 0) {
    // Nothing to read; keep the index such that t - index stays a fraction.
    pair.index = t > 0 && t < 4294967296.0f ? static_cast<std::uint32_t>(t) : 0;
    return pair;
  }
  GFCursor cursor;
  if (!(t > 0)) {
    t = 0;
    pair.a = pair.b = GF_FP_C_Get(samples, 0, cursor);
    return pair;
  }
  std::uint32_t i = t < 4294967296.0f ? static_cast<std::uint32_t>(t) : n;
  if (i < n - 1) {
    pair.a = sampleNear(samples, i, cursor);
    pair.b = sampleNear(samples, i + 1, cursor);
    pair.index = i;
    pair.clamped = false;
    return pair;
  }
  t = static_cast<float>(n - 1);
  pair.a = pair.b = GF_FP_C_Get(samples, n - 1, cursor);
  pair.index = n - 1;
  return pair;
}

float lerp(const GFItem& samples, float& t) {
  SamplePair pair = lookUp(samples, t);
  if (pair.clamped) return pair.a;
  return pair.a + (t - static_cast<float>(pair.index)) * (pair.b - pair.a);
}

using Quaternion = GFRotationChannel::Key;

// Single-precision trigonometry throughout: a channel is read for every animated node on every
// frame, and the results differ from double precision by a unit in the last place at most.
Quaternion fromAngles(float a, float b, float c) {
  float sa, ca, sb, cb, sc, cc;
  sincosf(a * 0.5f, &sa, &ca);
  sincosf(b * 0.5f, &sb, &cb);
  sincosf(c * 0.5f, &sc, &cc);
  return Quaternion{sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
                    ca * cb * cc + sa * sb * sc};
}

// The rotation as the engine's X, Y, Z Euler angles: the Euler angles of the quaternion with its
// x and y axes exchanged (LightWave's heading turns about Y, the engine's first angle about X).
// The quaternion need not be of unit length: the two outer angles come from ratios, and the
// middle one's sine is divided by the squared length, which is all a normalisation would do.
GFVec3 toEngineAngles(const Quaternion& q) {
  const float x = q.y, y = q.x, z = q.z, w = q.w;
  const float m = x * x + y * y + z * z + w * w;
  float s = 2.0f * (w * y - x * z);
  if (m > 0) s /= m;
  if (!(s < 1.0f))
    s = 1.0f;
  else if (s < -1.0f)
    s = -1.0f;
  return GFVec3{std::atan2(2.0f * (z * y + w * x), z * z - y * y - x * x + w * w), std::asin(s),
                std::atan2(2.0f * (z * w + x * y), w * w + x * x - y * y - z * z)};
}

using Arc = GFRotationChannel::ArcToNext;

Arc arcBetween(const Quaternion& q0, const Quaternion& q1) {
  const float d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  Arc arc{1, 0};
  if (d < 0) arc.sign = -1;
  if (1 - arc.sign * d >= 0.05f) arc.theta = std::acos(arc.sign * d);
  return arc;
}

Quaternion blend(const Quaternion& q0, const Quaternion& q1, const Arc& arc, float f) {
  float w0 = 1 - f;
  float w1 = f;
  if (arc.theta > 0) {
    // The weights' common factor 1/sin(theta) is left out: the angles do not depend on length.
    w0 = std::sin((1 - f) * arc.theta);
    w1 = std::sin(f * arc.theta);
  }
  w0 *= arc.sign;
  return Quaternion{w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z,
                    w0 * q0.w + w1 * q1.w};
}

Quaternion slerp(const Quaternion& q0, const Quaternion& q1, float f) {
  return blend(q0, q1, arcBetween(q0, q1), f);
}

GFVec3 slerpSamples(const GFNode* node, float t) {
  SamplePair heading = lookUp(node->items[0], t);
  SamplePair pitch = lookUp(node->items[1], t);
  SamplePair bank = lookUp(node->items[2], t);
  const float f = t - static_cast<float>(bank.index);
  const Quaternion q0 = fromAngles(heading.a, pitch.a, bank.a);
  if (f == 0.0f) return toEngineAngles(q0);
  return toEngineAngles(slerp(q0, fromAngles(heading.b, pitch.b, bank.b), f));
}

// Item k's sample at index i, for step reads of arrays.
float itemSample(const GFNode* node, std::uint32_t k, std::uint32_t i) {
  if (k >= node->count) return 0.0f;
  return node->type == GF_FP ? element(node->items[k], 0) : sampleAt(node->items[k], i);
}

// Component k of a step read at index i.
float stepComponent(const GFNode* node, std::uint32_t k, std::uint32_t i) {
  if (!node) return 0.0f;
  switch (node->kind) {
    case GF_VALUE: return isConstant(node) ? element(node->value(), k) : sampleAt(node->value(), i);
    case GF_ARRAY: return itemSample(node, k, i);
    default: return 0.0f;
  }
}

}  // namespace

float GF_FP_Lerp(const GFNode* node, float t) {
  if (!node || node->kind == GF_NODE) return 0.0f;
  if (node->kind == GF_ARRAY) {
    gvPrint("GF_FP_Lerp not supported on array\n");
    return 0.0f;
  }
  if (isConstant(node)) return element(node->value(), 0);
  return lerp(node->value(), t);
}

GFVec2 GF_FP2_Lerp(const GFNode* node, float t) {
  if (!node) return GFVec2{};
  if (isConstant(node)) return GFVec2{element(node->value(), 0), element(node->value(), 1)};
  if (!isSampledArray(node, 2)) {
    gvPrint("GF_FP2_Lerp: unsupported value/valtype/array size\n");
    return GFVec2{};
  }
  GFVec2 result;
  result.x = lerp(node->items[0], t);
  result.y = lerp(node->items[1], t);
  return result;
}

GFVec3 GF_FP3_Lerp(const GFNode* node, float t) {
  if (!node) return GFVec3{};
  if (isConstant(node))
    return GFVec3{element(node->value(), 0), element(node->value(), 1), element(node->value(), 2)};
  if (!isSampledArray(node, 3)) {
    gvPrint("GF_FP3_Lerp: unsupported value/valtype/array size\n");
    return GFVec3{};
  }
  GFVec3 result;
  result.x = lerp(node->items[0], t);
  result.y = lerp(node->items[1], t);
  result.z = lerp(node->items[2], t);
  return result;
}

GFVec3 GF_FP3_Slerp_HPB_To_XYZ(const GFNode* node, float t) {
  if (!node) return GFVec3{};
  if (isConstant(node)) {
    const GFItem hpb = node->value();
    return toEngineAngles(fromAngles(element(hpb, 0), element(hpb, 1), element(hpb, 2)));
  }
  if (!isSampledArray(node, 3)) {
    gvPrint("GF_FP3_Slerp_HPB_To_XYZ: unsupported value/valtype/array size\n");
    return GFVec3{};
  }
  return slerpSamples(node, t);
}

GFRotationChannel::GFRotationChannel(const GFNode* node) {
  if (!node || isConstant(node) || !isSampledArray(node, 3)) {
    keys_.push_back(Quaternion{0, 0, 0, 1});
    if (node && isConstant(node)) {
      const GFItem hpb = node->value();
      keys_[0] = fromAngles(element(hpb, 0), element(hpb, 1), element(hpb, 2));
    } else if (node) {
      node_ = node;  // not a rotation channel: each read prints what the direct read prints
    }
    return;
  }
  const std::uint32_t count = node->items[0].count;
  if (count == 0 || node->items[1].count != count || node->items[2].count != count) {
    node_ = node;
    return;
  }
  keys_.reserve(count);
  GFCursor heading, pitch, bank;
  for (std::uint32_t i = 0; i < count; ++i)
    keys_.push_back(fromAngles(GF_FP_C_Get(node->items[0], i, heading), GF_FP_C_Get(node->items[1], i, pitch),
                               GF_FP_C_Get(node->items[2], i, bank)));
  arcs_.reserve(count - 1);
  for (std::uint32_t i = 0; i + 1 < count; ++i) arcs_.push_back(arcBetween(keys_[i], keys_[i + 1]));
}

GFVec3 GFRotationChannel::read(float t) const {
  if (node_) return GF_FP3_Slerp_HPB_To_XYZ(node_, t);
  // The same clamping as a read of the samples: before the first key the first, at or past
  // the last key the last.
  const auto last = static_cast<std::uint32_t>(keys_.size() - 1);
  if (!(t > 0)) return toEngineAngles(keys_[0]);
  const std::uint32_t i = t < 4294967296.0f ? static_cast<std::uint32_t>(t) : last;
  if (i >= last) return toEngineAngles(keys_[last]);
  const float f = t - static_cast<float>(i);
  if (f == 0.0f) return toEngineAngles(keys_[i]);
  return toEngineAngles(blend(keys_[i], keys_[i + 1], arcs_[i], f));
}

float GF_FP_Get(const GFNode* node, std::int32_t i) {
  return stepComponent(node, 0, static_cast<std::uint32_t>(i));
}

GFVec2 GF_FP2_Get(const GFNode* node, std::int32_t i) {
  auto index = static_cast<std::uint32_t>(i);
  return GFVec2{stepComponent(node, 0, index), stepComponent(node, 1, index)};
}

GFVec3 GF_FP3_Get(const GFNode* node, std::int32_t i) {
  auto index = static_cast<std::uint32_t>(i);
  return GFVec3{stepComponent(node, 0, index), stepComponent(node, 1, index),
                stepComponent(node, 2, index)};
}
