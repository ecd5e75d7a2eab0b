// The gavo-gf tool on the example scene: dump and pack round-trip, the scene summary, and
// failures with the loader's message.
#include "gf_test_util.h"
#include "support/run_command.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace gv::test {
namespace {

// The tool path and the examples directory come from preprocessor macros.
const std::string kTool = GAVO_GF_TOOL;
const std::string kExample = std::string(GAVO_EXAMPLES_DIR) + "/scenes/first_light.gscn";

// stderrTo: where the tool's standard error goes ("&1" joins it to the output).
CommandResult run(const std::string& arguments, const std::string& stderrTo = "&1") {
  // The redirect is appended after the arguments: "&1" gives 2>&1 and merges stderr into the
  // output, while "&1 >/dev/null" first points stderr at the pipe and then discards stdout, so
  // only the error messages are captured.
  return runCommand(kTool + " " + arguments + " 2>" + stderrTo);
}

std::string readFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

TEST(GFToolTest, DumpAndPackRoundTripTheExampleScene) {
  TempDir dir;
  // Standard error is discarded, so the output holds only the text dump.
  CommandResult dump = run("dump " + kExample, "/dev/null");
  ASSERT_EQ(dump.status, 0);
  // The text dump is saved so that it can itself be packed.
  std::string dumped = dir.write("dumped.gscn", dump.output);
  std::string packed = dir.file("packed.gavo");
  ASSERT_EQ(run("pack " + kExample + " " + packed).status, 0);
  CommandResult dumpPacked = run("dump " + packed, "/dev/null");
  ASSERT_EQ(dumpPacked.status, 0);
  // Dumping the packed binary reproduces the original's text dump exactly.
  EXPECT_EQ(dumpPacked.output, dump.output);
  std::string repacked = dir.file("repacked.gavo");
  ASSERT_EQ(run("pack " + dumped + " " + repacked).status, 0);
  // Packing the dumped text gives a byte-identical binary, so the dump keeps everything the packer
  // reads.
  EXPECT_EQ(readFile(repacked), readFile(packed));

  GFDocumentPtr original(GF_Load(kExample.c_str()));
  GFDocumentPtr binary(GF_Load(packed.c_str()));
  ASSERT_TRUE(original);
  ASSERT_TRUE(binary);
  EXPECT_EQ(GF_Form(binary.get()), GFForm::Binary);
  // The trees are compared through describe, which does not depend on the GF writer.
  EXPECT_EQ(describe(GF_Root(binary.get())), describe(GF_Root(original.get())));
}

TEST(GFToolTest, SummarisesTheScene) {
  CommandResult scene = run("scene " + kExample);
  EXPECT_EQ(scene.status, 0);
  EXPECT_EQ(scene.output,
            "frames: 0 to 96, step 1\n"
            "frames per second: 24\n"
            "cameras: 1\n"
            "lights: 2\n"
            "objects: 2\n"
            "emitters: 1\n"
            "cube maps: 0\n"
            "post passes: 1\n"
            "render commands: 0\n"
            "audio: none\n");
}

TEST(GFToolTest, FailuresExitNonZeroWithTheLoadersMessage) {
  TempDir dir;
  std::string bad = dir.write("bad.gscn", "# a broken file\n}\n");
  // Only standard error is kept: the loader's line message, a blank line, then the tool's own
  // message.
  CommandResult dump = run("dump " + bad, "&1 >/dev/null");
  EXPECT_EQ(dump.status, 1);
  EXPECT_EQ(dump.output, "line 2: too many }\n\ngavo-gf: cannot read '" + bad + "' as a GF file\n");
  EXPECT_EQ(run("scene " + bad).status, 1);
  std::string empty = dir.write("empty.gscn", "# nothing but a comment\n");
  // A file holding nothing but a comment is refused by pack.
  EXPECT_EQ(run("pack " + empty + " " + dir.file("out.gavo")).status, 1);
  // Packing into a directory that does not exist fails with status 1.
  EXPECT_EQ(run("pack " + kExample + " " + dir.file("missing/out.gavo")).status, 1);
  // An unknown command exits with 2, apart from the failure status 1.
  EXPECT_EQ(run("frobnicate").status, 2);
}

// Two frames of two points as a plain MDD file.
std::string plainMdd() {
  // Two header words 2 and 2, then 14 floats: two frame times and 2 frames × 2 points × 3
  // components.
  Bytes mdd = bigEndian(2) + bigEndian(2);
  for (float v : {0.0f, 0.5f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 1.5f, 2.0f, 3.25f, 4.0f, 5.0f, 6.125f})
    mdd = mdd + floatWord(v);
  return std::string(mdd.begin(), mdd.end());
}

TEST(GFToolTest, PacksAndSummarisesPointCaches) {
  TempDir dir;
  std::string mdd = dir.write("wave.mdd", plainMdd());
  std::string gmdd = dir.file("wave.gmdd");
  CommandResult pack = run("gmdd-pack --step 0.001 --keyframes 4 " + mdd + " " + gmdd);
  EXPECT_EQ(pack.status, 0) << pack.output;
  CommandResult summary = run("gmdd " + gmdd);
  EXPECT_EQ(summary.status, 0);
  const std::size_t size = readFile(gmdd).size();
  // The decoded size 48 is 2 frames × 2 points × 3 floats × 4 bytes, and the ratio is 48 divided
  // by the packed file's size.
  char expected[400];
  std::snprintf(expected, sizeof expected,
                "frames: 2\npoints: 2\nquantisation step: 0.001\nframe times: 0 0.5\nfile size: %zu bytes\n"
                "decoded size: 48 bytes (2 frames of 2 points, x y z floats)\ncompression ratio: %.2f\n",
                size, 48.0 / static_cast<double>(size));
  EXPECT_EQ(summary.output, expected);

  // Dropping the last byte cuts the last frame's record, which the summary reports as frame 1.
  std::string cut = dir.write("cut.gmdd", readFile(gmdd).substr(0, size - 1));
  CommandResult broken = run("gmdd " + cut, "&1 >/dev/null");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.output, "gavo-gf: '" + cut + "' does not decode: frame 1: record is cut short\n");
  // The cut .gmdd is not plain MDD input, so packing it fails with status 1.
  CommandResult notMdd = run("gmdd-pack " + cut + " " + dir.file("x.gmdd"), "&1 >/dev/null");
  EXPECT_EQ(notMdd.status, 1);
  // A --step without a usable value and an unknown option are both usage errors with status 2.
  EXPECT_EQ(run("gmdd-pack --step " + mdd + " " + gmdd).status, 2);
  EXPECT_EQ(run("gmdd-pack --speed 1 " + mdd + " " + gmdd).status, 2);
}

TEST(GFToolTest, ListsMorphTargets) {
  TempDir dir;
  // Each target is a VMOR chunk holding a NAME chunk with a NUL-terminated name and an MMAP chunk
  // with the point count, the indices 0 to points-1, and then 24 zero bytes per point.
  auto target = [](const char* name, std::uint32_t points) {
    Bytes map = bigEndian(points);
    for (std::uint32_t p = 0; p < points; ++p) map = map + bigEndian(p);
    map = map + Bytes(24 * std::size_t{points}, 0);
    return chunk("VMOR", chunk("NAME", textBytes(name) + Bytes{0}) + chunk("MMAP", map));
  };
  // The two words after GMOR, 2 and 3, agree with the summary's 2 morphs of at most 3 points.
  Bytes file = chunk("FORM", textBytes("GMOR") + bigEndian(2) + bigEndian(3) + target("smile", 3) + target("blink", 1));
  std::string path = dir.write("face.gmorph", std::string(file.begin(), file.end()));
  CommandResult list = run("gmorph " + path);
  EXPECT_EQ(list.status, 0);
  EXPECT_EQ(list.output, "morphs: 2, at most 3 points each\n1 smile: 3 points\n2 blink: 1 points\n");
  // Dropping 30 bytes leaves the FORM size word claiming more data than the file holds.
  std::string cut = dir.write("cut.gmorph", std::string(file.begin(), file.end() - 30));
  CommandResult broken = run("gmorph " + cut, "&1 >/dev/null");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.output, "gavo-gf: cannot read '" + cut + "' as a morph map: FORM chunk is cut short\n");
}

}  // namespace
}  // namespace gv::test
