// Keyframe channels: clamping, the shared frame position, step reads, shapes that are not
// accepted, and rotations against hand-computed values and rotation matrices.
#include "gf_test_util.h"
#include "scene/gf_channel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

namespace gv::test {
namespace {

class ChannelTest : public testing::Test {
 protected:
  const GFNode* channel(const std::string& name) { return GF_Find(GF_Root(document_.get()), name.c_str()); }
  void load(const std::string& lines) {
    document_ = parseGF("# channels\n" + lines);
    ASSERT_TRUE(document_);
  }

 private:
  GFDocumentPtr document_;
};

TEST_F(ChannelTest, LinearReadsClampAtBothEnds) {
  load("s FP_C DAT 3 0 10 20\none FP_C RUN 1 4\nempty FP_C \n");
  struct Case {
    float t;
    float value;
  } cases[] = {{0.5f, 5}, {1.25f, 12.5f}, {2, 20}, {7, 20}, {-3, 0}, {0, 0}, {1e12f, 20}, {NAN, 0}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(GF_FP_Lerp(channel("s"), c.t), c.value) << c.t;
    EXPECT_EQ(GF_FP_Lerp(channel("one"), c.t), 4.0f) << c.t;
    EXPECT_EQ(GF_FP_Lerp(channel("empty"), c.t), 0.0f) << c.t;
  }
  EXPECT_EQ(GF_FP_Lerp(nullptr, 1), 0.0f);
}

TEST_F(ChannelTest, ConstantsGiveTheirFirstElements) {
  load("c FP 1 2 3\nshort FP 5\n");
  for (float t : {-1.0f, 0.0f, 3.5f}) {
    GFVec3 v = GF_FP3_Lerp(channel("c"), t);
    EXPECT_EQ(v.x, 1);
    EXPECT_EQ(v.y, 2);
    EXPECT_EQ(v.z, 3);
    EXPECT_EQ(GF_FP_Lerp(channel("c"), t), 1);
    EXPECT_EQ(GF_FP2_Lerp(channel("c"), t).y, 2);
  }
  GFVec3 padded = GF_FP3_Lerp(channel("short"), 0);
  EXPECT_EQ(padded.x, 5);
  EXPECT_EQ(padded.y, 0);
  EXPECT_EQ(padded.z, 0);
}

TEST_F(ChannelTest, AClampingComponentMovesThePositionForTheOnesAfterIt) {
  load("v FP_C [\nDAT 2 0 10\nDAT 5 0 1 2 3 4\nDAT 5 0 1 2 3 4\n]\n"
       "w FP_C [\nDAT 5 0 1 2 3 4\nDAT 2 0 10\n]\n");
  GFVec3 v = GF_FP3_Lerp(channel("v"), 3.5f);
  EXPECT_EQ(v.x, 10);
  EXPECT_EQ(v.y, 1);
  EXPECT_EQ(v.z, 1);
  GFVec2 w = GF_FP2_Lerp(channel("w"), 3.5f);
  EXPECT_EQ(w.x, 3.5f);
  EXPECT_EQ(w.y, 10);
}

TEST_F(ChannelTest, UnsupportedShapesPrintAndReadZero) {
  load("two FP_C [\nDAT 1 1\nDAT 1 2\n]\nstream FP_C DAT 2 1 2\nfp FP [\n1\n2\n3\n]\n"
       "{ node\n}\n");
  struct Case {
    const char* name;
    const char* printed;
  } cases[] = {
      {"two", "GF_FP3_Lerp: unsupported value/valtype/array size\n\n"},
      {"stream", "GF_FP3_Lerp: unsupported value/valtype/array size\n\n"},
      {"fp", "GF_FP3_Lerp: unsupported value/valtype/array size\n\n"},
      {"node", "GF_FP3_Lerp: unsupported value/valtype/array size\n\n"},
  };
  for (const Case& c : cases) {
    GFVec3 v{1, 1, 1};
    EXPECT_EQ(printedBy([&] { v = GF_FP3_Lerp(channel(c.name), 1); }), c.printed) << c.name;
    EXPECT_EQ(v.x + v.y + v.z, 0) << c.name;
  }
  EXPECT_EQ(printedBy([&] { EXPECT_EQ(GF_FP_Lerp(channel("two"), 0), 0); }),
            "GF_FP_Lerp not supported on array\n\n");
  EXPECT_EQ(printedBy([&] { EXPECT_EQ(GF_FP2_Lerp(channel("stream"), 0).x, 0); }),
            "GF_FP2_Lerp: unsupported value/valtype/array size\n\n");
  EXPECT_EQ(printedBy([&] { EXPECT_EQ(GF_FP3_Slerp_HPB_To_XYZ(channel("two"), 0).x, 0); }),
            "GF_FP3_Slerp_HPB_To_XYZ: unsupported value/valtype/array size\n\n");
  EXPECT_EQ(printedBy([&] {
              GF_FP3_Lerp(nullptr, 0);
              GF_FP3_Slerp_HPB_To_XYZ(nullptr, 0);
            }),
            "");
}

TEST_F(ChannelTest, StepReadsClampTheIndexUnsigned) {
  load("s FP_C DAT 3 0 10 20\nc FP 1 2 3\nfp FP [\n7 8\n9\n]\n"
       "arr FP_C [\nDAT 2 1 2\nDAT 3 4 5 6\nRUN 1 9\n]\nints I4 0 3 1065353216\nempty FP [\n]\n");
  EXPECT_EQ(GF_FP_Get(channel("s"), 1), 10);
  EXPECT_EQ(GF_FP_Get(channel("s"), 5), 20);
  EXPECT_EQ(GF_FP_Get(channel("s"), -1), 20);
  EXPECT_EQ(GF_FP_Get(channel("c"), 2), 1);
  EXPECT_EQ(GF_FP_Get(channel("fp"), 1), 7);
  EXPECT_EQ(GF_FP_Get(channel("arr"), 1), 2);
  EXPECT_EQ(GF_FP_Get(channel("ints"), 2), 1);  // an I4 stream read as RUN 3 of 1.0
  EXPECT_EQ(GF_FP_Get(channel("empty"), 0), 0);
  EXPECT_EQ(GF_FP_Get(nullptr, 0), 0);

  GFVec2 twice = GF_FP2_Get(channel("s"), 2);
  EXPECT_EQ(twice.x, 20);
  EXPECT_EQ(twice.y, 20);
  GFVec3 constant = GF_FP3_Get(channel("c"), 9);
  EXPECT_EQ(constant.z, 3);
  GFVec3 items = GF_FP3_Get(channel("fp"), 0);
  EXPECT_EQ(items.x, 7);
  EXPECT_EQ(items.y, 9);
  EXPECT_EQ(items.z, 0);  // no third item
  GFVec3 own = GF_FP3_Get(channel("arr"), 2);
  EXPECT_EQ(own.x, 2);  // each item clamps to its own last sample
  EXPECT_EQ(own.y, 6);
  EXPECT_EQ(own.z, 9);
}

constexpr float kDegree = 3.14159265358979f / 180;

TEST_F(ChannelTest, RotationsFollowTheShorterArc) {
  load("wrap FP_C [\nDAT 2 0 6.10865238\nRUN 2 0\nRUN 2 0\n]\n"
       "quarter FP_C [\nDAT 2 0 1.57079633\nRUN 2 0\nRUN 2 0\n]\n"
       "near FP_C [\nDAT 2 0 0.6\nRUN 2 0\nRUN 2 0\n]\n"
       "zero FP 0 0 0\nheading FP 0.5 0 0\npitch FP 0 0.4 0\nbank FP 0 0 0.3\n");
  struct Case {
    const char* name;
    float t;
    GFVec3 expected;
  } cases[] = {
      {"wrap", 0.5f, {0, -5 * kDegree, 0}},
      {"wrap", 1, {0, -10 * kDegree, 0}},
      {"quarter", 0.25f, {0, 0.39269908f, 0}},  // spherical: a quarter of 90 degrees
      {"near", 0.25f, {0, 0.14915148f, 0}},     // within 0.95: blended linearly, not 0.15
      {"zero", 0, {0, 0, 0}},
      {"heading", 0, {0, 0.5f, 0}},
      {"pitch", 0, {0.4f, 0, 0}},
      {"bank", 0, {0, 0, 0.3f}},
  };
  for (const Case& c : cases) {
    GFVec3 r = GF_FP3_Slerp_HPB_To_XYZ(channel(c.name), c.t);
    EXPECT_NEAR(r.x, c.expected.x, 2e-5) << c.name << " " << c.t;
    EXPECT_NEAR(r.y, c.expected.y, 2e-5) << c.name << " " << c.t;
    EXPECT_NEAR(r.z, c.expected.z, 2e-5) << c.name << " " << c.t;
  }
}

TEST_F(ChannelTest, PreparedRotationsReadAsTheChannelDoes) {
  // Keys on several turns with RUN blocks among them, components of unequal length (read
  // from the node), constants, shapes that are not rotations, and times before, between, on
  // and past the keys.
  load("keys FP_C [\nDAT 6 0.1 2.5 -3 4 4.2 9\nRUN 2 0.5 DAT 4 -1 6 0.2 0.25\nDAT 3 1 -2 3 RUN 3 7\n]\n"
       "uneven FP_C [\nDAT 2 0 1\nDAT 5 0 1 2 3 4\nDAT 4 3 2 1 0\n]\n"
       "one FP_C [\nRUN 1 1\nRUN 1 2\nRUN 1 3\n]\n"
       "constant FP 0.3 -1.2 2\nshort FP 0.7\ntwo FP_C [\nDAT 1 1\nDAT 1 2\n]\n");
  const float times[] = {-2, 0, 0.25f, 1, 1.5f, 2.75f, 3, 4.999f, 5, 5.5f, 12, 1e12f, INFINITY, NAN};
  for (const char* name : {"keys", "uneven", "one", "constant", "short", "two", "absent"}) {
    const GFNode* node = channel(name);
    const GFRotationChannel prepared(node);
    for (float t : times) {
      GFVec3 direct, read;
      const std::string printedDirect = printedBy([&] { direct = GF_FP3_Slerp_HPB_To_XYZ(node, t); });
      EXPECT_EQ(printedBy([&] { read = prepared.read(t); }), printedDirect) << name << " " << t;
      EXPECT_FLOAT_EQ(read.x, direct.x) << name << " " << t;
      EXPECT_FLOAT_EQ(read.y, direct.y) << name << " " << t;
      EXPECT_FLOAT_EQ(read.z, direct.z) << name << " " << t;
    }
  }
}

using Matrix = double[3][3];

void rotation(int axis, double angle, Matrix& m) {
  double c = std::cos(angle), s = std::sin(angle);
  int a = (axis + 1) % 3, b = (axis + 2) % 3;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j;
  m[a][a] = c;
  m[b][b] = c;
  m[a][b] = -s;
  m[b][a] = s;
}

void product(const Matrix& a, const Matrix& b, Matrix& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
}

// r(first) * r(second) * r(third), each a rotation about an axis (0 x, 1 y, 2 z).
void compose(const int axes[3], const double angles[3], Matrix& out) {
  Matrix a, b, c, ab;
  rotation(axes[0], angles[0], a);
  rotation(axes[1], angles[1], b);
  rotation(axes[2], angles[2], c);
  product(a, b, ab);
  product(ab, c, out);
}

TEST_F(ChannelTest, EulerAnglesDescribeTheHeadingPitchBankRotation) {
  // Heading turns about Y, pitch about X, bank about Z, bank first; the result applies X,
  // then Y, then Z.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> angle(-1.5f, 1.5f);
  for (int i = 0; i < 200; ++i) {
    float h = angle(random), p = angle(random), b = angle(random);
    std::string text = "# one rotation\nr FP " + std::to_string(h) + " " + std::to_string(p) + " " +
                       std::to_string(b) + "\n";
    GFDocumentPtr document = parseGF(text);
    const GFNode* r = GF_Find(GF_Root(document.get()), "r");
    const float* hpb = r->value().floats();
    GFVec3 xyz = GF_FP3_Slerp_HPB_To_XYZ(r, 0);
    Matrix expected, actual;
    const int lightwave[] = {1, 0, 2}, engine[] = {2, 1, 0};
    const double hpbAngles[] = {hpb[0], hpb[1], hpb[2]}, xyzAngles[] = {xyz.z, xyz.y, xyz.x};
    compose(lightwave, hpbAngles, expected);
    compose(engine, xyzAngles, actual);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) ASSERT_NEAR(actual[row][col], expected[row][col], 1e-5) << text;
  }
}

void transposedProduct(const Matrix& a, const Matrix& b, Matrix& out) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = a[0][i] * b[0][j] + a[1][i] * b[1][j] + a[2][i] * b[2][j];
}

TEST_F(ChannelTest, HalfwayBetweenTwoTurnsIsTheMiddleOfTheTurn) {
  // Samples close enough to be blended linearly, turning about all three axes at once: the
  // blend, once normalised, is the rotation halfway, so the turn from the first sample to it
  // equals the turn from it to the second.
  load("r FP_C [\nDAT 2 0.3 0.45\nDAT 2 0.2 0.35\nDAT 2 0.1 0.2\n]\n");
  GFVec3 xyz = GF_FP3_Slerp_HPB_To_XYZ(channel("r"), 0.5f);
  const int lightwave[] = {1, 0, 2}, engine[] = {2, 1, 0};
  const double first[] = {0.3, 0.2, 0.1}, second[] = {0.45, 0.35, 0.2}, middle[] = {xyz.z, xyz.y, xyz.x};
  Matrix a, b, m, toMiddle, fromMiddle;
  compose(lightwave, first, a);
  compose(lightwave, second, b);
  compose(engine, middle, m);
  transposedProduct(a, m, toMiddle);
  transposedProduct(m, b, fromMiddle);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(toMiddle[row][col], fromMiddle[row][col], 1e-5);
}

// The blend of two keys as the rotation read has always computed it, in double precision:
// quaternions from the half angles, slerp with the full weights (linear within 0.05 of the
// same rotation), normalised, then the engine's angles of the quaternion with x and y swapped.
struct Blend {
  double x, y, z, w;
};

Blend quaternionOf(double a, double b, double c) {
  const double sa = std::sin(a / 2), ca = std::cos(a / 2), sb = std::sin(b / 2), cb = std::cos(b / 2);
  const double sc = std::sin(c / 2), cc = std::cos(c / 2);
  return {sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc,
          ca * cb * cc + sa * sb * sc};
}

void referenceAngles(const double first[3], const double second[3], double f, double out[3]) {
  Blend q0 = quaternionOf(first[0], first[1], first[2]), q1 = quaternionOf(second[0], second[1], second[2]);
  double d = q0.x * q1.x + q0.y * q1.y + q0.z * q1.z + q0.w * q1.w;
  if (d < 0) {
    d = -d;
    q0 = {-q0.x, -q0.y, -q0.z, -q0.w};
  }
  double w0 = 1 - f, w1 = f;
  if (1 - d >= 0.05) {
    const double angle = std::acos(d);
    w0 = std::sin((1 - f) * angle) / std::sin(angle);
    w1 = std::sin(f * angle) / std::sin(angle);
  }
  Blend q{w0 * q0.x + w1 * q1.x, w0 * q0.y + w1 * q1.y, w0 * q0.z + w1 * q1.z, w0 * q0.w + w1 * q1.w};
  const double m = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
  const double x = q.y / m, y = q.x / m, z = q.z / m, w = q.w / m;
  out[0] = std::atan2(2 * (z * y + w * x), z * z - y * y - x * x + w * w);
  out[1] = std::asin(std::clamp(2 * (w * y - x * z), -1.0, 1.0));
  out[2] = std::atan2(2 * (z * w + x * y), w * w + x * x - y * y - z * z);
}

TEST_F(ChannelTest, BlendedRotationsMatchTheReferenceBlendOnRandomKeys) {
  // Keys anywhere on several turns (near and far apart, crossing the shorter-arc flip) and
  // fractions anywhere between them, compared as rotation matrices: near a pitch of 90
  // degrees the angles themselves are not determined.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> angle(-10, 10), nearby(-0.2f, 0.2f), fraction(0, 1);
  const int engine[] = {2, 1, 0};
  for (int i = 0; i < 3000; ++i) {
    float first[3], second[3];
    for (int k = 0; k < 3; ++k) {
      first[k] = angle(random);
      second[k] = i % 3 == 0 ? first[k] + nearby(random) : angle(random);
    }
    const float t = i % 7 == 0 ? 0.0f : fraction(random);
    char text[256];
    std::snprintf(text, sizeof text, "# two keys\nr FP_C [\nDAT 2 %.9g %.9g\nDAT 2 %.9g %.9g\nDAT 2 %.9g %.9g\n]\n",
                  first[0], second[0], first[1], second[1], first[2], second[2]);
    GFDocumentPtr document = parseGF(text);
    const GFVec3 read = GF_FP3_Slerp_HPB_To_XYZ(GF_Find(GF_Root(document.get()), "r"), t);
    const double a[] = {first[0], first[1], first[2]}, b[] = {second[0], second[1], second[2]};
    double reference[3];
    referenceAngles(a, b, t, reference);
    const double readAngles[] = {read.z, read.y, read.x}, referenceOrder[] = {reference[2], reference[1], reference[0]};
    Matrix expected, actual;
    compose(engine, referenceOrder, expected);
    compose(engine, readAngles, actual);
    for (int row = 0; row < 3; ++row)
      for (int col = 0; col < 3; ++col) ASSERT_NEAR(actual[row][col], expected[row][col], 2e-5) << text << " t " << t;
  }
}

}  // namespace
}  // namespace gv::test
