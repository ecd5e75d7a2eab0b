// The checks that stand between damaged mesh files and Irrlicht's readers: well-formed files of
// every part the checks know pass, and each damage the readers would write, read or allocate
// out of bounds on is refused.
#include "entities/mesh_file_check.h"

#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace gv::test {
namespace {

// A text .x file with every part the check reads: a template, a material defined on its own,
// frames, a mesh of a triangle and a quad with normals, texture coordinates, vertex colours,
// a material list with two materials and a texture, skin weights, and animation keys of
// rotations and matrices.
const std::string kRichX =
    "xof 0303txt 0032\n"
    "template Vector {\n"
    " <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n"
    " FLOAT x;\n"
    " FLOAT y;\n"
    " FLOAT z;\n"
    "}\n"
    "# a comment\n"
    "AnimTicksPerSecond { 24; }\n"
    "Material Shared {\n"
    " 1.0;0.5;0.5;1.0;;\n"
    " 20.0;\n"
    " 1.0;1.0;1.0;;\n"
    " 0.0;0.0;0.0;;\n"
    "}\n"
    "Frame Root {\n"
    " FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
    " Frame Bone {\n"
    "  FrameTransformMatrix { 1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;; }\n"
    " }\n"
    " Mesh Quad {\n"
    "  4;\n"
    "  0.0;0.0;0.0;,\n"
    "  1.0;0.0;0.0;,\n"
    "  1.0;1.0;0.0;,\n"
    "  0.0;1.0;-1.5e-1;;\n"
    "  2;\n"
    "  3;0,1,2;,\n"
    "  4;0,1,2,3;;\n"
    "  MeshNormals {\n"
    "   1;\n"
    "   0.0;0.0;1.0;;\n"
    "   2;\n"
    "   3;0,0,0;,\n"
    "   4;0,0,0,0;;\n"
    "  }\n"
    "  MeshTextureCoords {\n"
    "   4;\n"
    "   0.0;0.0;,\n"
    "   1.0;0.0;,\n"
    "   1.0;1.0;,\n"
    "   0.0;1.0;;\n"
    "  }\n"
    "  MeshVertexColors {\n"
    "   2;\n"
    "   0;1.0;0.0;0.0;1.0;;,\n"
    "   3;0.0;1.0;0.0;1.0;;;\n"
    "  }\n"
    "  MeshMaterialList {\n"
    "   2;\n"
    "   2;\n"
    "   0,\n"
    "   1;;\n"
    "   Material {\n"
    "    1.0;1.0;1.0;1.0;;\n"
    "    10.0;\n"
    "    1.0;1.0;1.0;;\n"
    "    0.0;0.0;0.0;;\n"
    "    TextureFilename { \"checker.bmp\"; }\n"
    "   }\n"
    "   Material Red {\n"
    "    1.0;0.0;0.0;1.0;;\n"
    "    10.0;\n"
    "    1.0;1.0;1.0;;\n"
    "    0.0;0.0;0.0;;\n"
    "   }\n"
    "  }\n"
    "  VertexDuplicationIndices {\n"
    "   4;\n"
    "   4;\n"
    "   0,1,2,3;\n"
    "  }\n"
    "  XSkinMeshHeader {\n"
    "   1;\n"
    "   1;\n"
    "   1;\n"
    "  }\n"
    "  SkinWeights {\n"
    "   \"Bone\";\n"
    "   2;\n"
    "   0,1;\n"
    "   1.0,0.5;\n"
    "   1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;\n"
    "  }\n"
    " }\n"
    "}\n"
    "AnimationSet Wave {\n"
    " Animation {\n"
    "  { Bone }\n"
    "  AnimationKey {\n"
    "   0;\n"
    "   2;\n"
    "   0;4;1.0,0.0,0.0,0.0;;,\n"
    "   10;4;0.7,0.7,0.0,0.0;;;\n"
    "  }\n"
    "  AnimationKey {\n"
    "   4;\n"
    "   1;\n"
    "   0;16;1.0,0.0,0.0,0.0, 0.0,1.0,0.0,0.0, 0.0,0.0,1.0,0.0, 0.0,0.0,0.0,1.0;;;\n"
    "  }\n"
    " }\n"
    "}\n";

const std::string kCubeObj =
    "# a cube\n"
    "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\nv -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
    "vt 0 0\nvn 0 0 1\n"
    "f 1/1/1 3/1/1 2/1/1\nf 5 6 7 8\nf -1 -2 -3\n";

// Returns `text` with only the first occurrence of `from` replaced by `to`. A `from` that is not
// found fails the test through EXPECT_NE, naming the missing piece, and the text comes back
// unchanged, so an edit that no longer matches kRichX is reported as such. For example, "  4;\n
// 0.0;0.0;0.0;," (two spaces) matches the Mesh's vertex count and not the texture coordinates' "
// 4;\n   0.0;0.0;,".
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Builds a text .x file whose one triangle sits inside `depth` nested frames named F0, F1 and so
// on. The distinct names keep the rule against frames sharing a name out of play, so only the
// depth decides. The test accepts 40 and refuses 70.
std::string nestedFrames(int depth) {
  std::string text = "xof 0303txt 0032\n";
  for (int i = 0; i < depth; ++i) text += "Frame F" + std::to_string(i) + " {\n";
  // Three vertices and one face of three corners, written on a single line, which the check
  // accepts as well as the spread-out form of kRichX.
  text += "Mesh { 3; 0;0;0;, 1;0;0;, 0;1;0;; 1; 3;0,1,2;; }\n";
  for (int i = 0; i < depth; ++i) text += "}\n";
  return text;
}

// Every refused case differs from the accepted kRichX by one edit through `replaced`, so each
// refusal is caused by that single damage.
TEST(MeshFileCheck, TextXFilesPassWholeAndAreRefusedForEachDamage) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  // The texture named in kRichX exists. Writing a file inside textures/inner makes both "textures"
  // and "textures\\inner" real folders, so the folder cases below name something that is actually
  // there.
  dir.write("checker.bmp", "BM");
  dir.write("textures/inner/keep", "");
  // If the whole file were refused, every refused case below would pass for the wrong reason; the
  // ASSERT stops the test here instead.
  ASSERT_TRUE(xFileIsSafe(kRichX, folder));
  // A texture file that is missing is accepted. Only the name itself is judged: empty, naming a
  // folder, or breaking the word.
  EXPECT_TRUE(xFileIsSafe(replaced(kRichX, "\"checker.bmp\"", "\"missing.bmp\""), folder));
  EXPECT_TRUE(xFileIsSafe(replaced(kRichX, "Material Red", "Material"), folder));
  // A // comment, and an unknown object whose braces balance and which holds a nested block and a
  // string, are both accepted and skipped.
  EXPECT_TRUE(xFileIsSafe(replaced(kRichX, "# a comment", "// a comment\nUnknown Thing { 1; { 2; } \"x\"; }"), folder));
  EXPECT_TRUE(xFileIsSafe(nestedFrames(40), folder));
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"short", "xof 0303txt"},
      {"not an .x file", replaced(kRichX, "xof ", "xog ")},
      {"compressed", replaced(kRichX, "txt ", "tzip")},
      {"float size", replaced(kRichX, "0032", "0016")},
      {"binary", "xof 0303bin 0032" + std::string("\x01\x00\x04\x00\x00\x00Mesh", 10)},
      {"NUL byte", replaced(kRichX, "Frame Root", std::string("Frame\0Root", 10))},
      {"more vertices stated than present", replaced(kRichX, "  4;\n  0.0;0.0;0.0;,", "  5;\n  0.0;0.0;0.0;,")},
      {"a billion vertices", replaced(kRichX, "  4;\n  0.0;0.0;0.0;,", "  999999999;\n  0.0;0.0;0.0;,")},
      {"face index past the vertices", replaced(kRichX, "4;0,1,2,3;;\n  MeshNormals", "4;0,1,2,4;;\n  MeshNormals")},
      {"face of two corners", replaced(kRichX, "3;0,1,2;,\n  4;", "2;0,1;,\n  4;")},
      {"normal face of other corners", replaced(kRichX, "3;0,0,0;,", "4;0,0,0,0;,")},
      {"normal index past the normals", replaced(kRichX, "4;0,0,0,0;;", "4;0,0,0,1;;")},
      {"more normal faces than faces", replaced(kRichX, "   2;\n   3;0,0,0;,", "   3;\n   3;0,0,0;,")},
      {"more texture coordinates than vertices", replaced(kRichX, "   4;\n   0.0;0.0;,", "   5;\n   0.0;0.0;,\n   0.0;0.0;,")},
      {"vertex colour past the vertices", replaced(kRichX, "   3;0.0;1.0", "   4;0.0;1.0")},
      {"material index past the materials", replaced(kRichX, "   0,\n   1;;", "   0,\n   2;;")},
      // The reader may skip a material spelled otherwise: index 1 would name no material.
      {"material spelled otherwise", replaced(kRichX, "   Material {", "   MAterial {")},
      {"more face materials than faces", replaced(kRichX, "   2;\n   2;\n   0,\n   1;;", "   2;\n   3;\n   0,\n   1,\n   1;;")},
      {"absurd material count", replaced(kRichX, "   2;\n   2;\n   0,", "   999999999;\n   2;\n   0,")},
      {"texture naming a folder", replaced(kRichX, "\"checker.bmp\"", "\"textures\"")},
      {"texture naming a folder with a backslash", replaced(kRichX, "\"checker.bmp\"", "\"textures\\inner\"")},
      {"texture naming nothing", replaced(kRichX, "\"checker.bmp\"", "\"\"")},
      {"texture name splitting words", replaced(kRichX, "\"checker.bmp\"", "\"a}b\"")},
      {"absurd bone count", replaced(kRichX, "   1;\n   1;\n   1;\n  }", "   1;\n   1;\n   999999999;\n  }")},
      {"skin weight past the vertices", replaced(kRichX, "   0,1;\n", "   0,4;\n")},
      {"fewer skin weights than stated", replaced(kRichX, "   1.0,0.5;\n", "   1.0;\n")},
      {"key type", replaced(kRichX, "   0;\n   2;\n   0;4;", "   5;\n   2;\n   0;4;")},
      {"key of the wrong size", replaced(kRichX, "0;4;1.0,0.0,0.0,0.0;;,", "0;3;1.0,0.0,0.0;;,")},
      {"more keys than present", replaced(kRichX, "   0;\n   2;\n   0;4;", "   0;\n   3;\n   0;4;")},
      {"missing semicolon", replaced(kRichX, "  1.0;0.0;0.0;,", "  1.0;0.0;0.0,")},
      {"numbers without separator", replaced(kRichX, "  1.0;1.0;0.0;,", "  1.0 1.0;0.0;,")},
      {"decimals past the reader's table", replaced(kRichX, "-1.5e-1", "0.12345678901234567")},
      {"integer where a count belongs", replaced(kRichX, "  2;\n  3;0,1,2;,", "  2.0;\n  3;0,1,2;,")},
      {"vertex declarations", replaced(kRichX, "  VertexDuplicationIndices", "  DeclData { 0; 0; }\n  VertexDuplicationIndices")},
      {"unbalanced unknown object", replaced(kRichX, "# a comment", "Unknown { {")},
      {"unknown object without braces", replaced(kRichX, "# a comment", "Unknown;")},
      {"template without identifier", replaced(kRichX, " <3D82AB5E-62DA-11cf-AB39-0020AF71E433>\n", "")},
      {"closing brace at the top", replaced(kRichX, "# a comment", "}")},
      {"frames nested too deep", nestedFrames(70)},
      {"frame inside its namesake", replaced(kRichX, "Frame Bone {", "Frame Root {")},
      {"frames of one name", replaced(kRichX, "AnimationSet Wave", "Frame Bone { }\nAnimationSet Wave")},
      {"cut off", kRichX.substr(0, kRichX.find("MeshMaterialList"))},
  };
  // Each case is checked on its own, and `what` names the damage in any failure, so one accepted
  // case does not hide the others.
  for (const Case& c : cases) EXPECT_FALSE(xFileIsSafe(c.text, folder)) << c.what;
}

// OBJ text is judged line by line against a folder that holds one real material library (cube.mtl)
// and one real folder (textures), so the mtllib cases below can tell a file from a folder.
TEST(MeshFileCheck, ObjFilesAreReadLineByLineAsTheReaderReadsThem) {
  TempDir dir;
  const std::string folder = dir.path() + "/";
  dir.write("cube.mtl", "newmtl a\n");
  dir.write("textures/keep", "");
  ASSERT_TRUE(objTextIsSafe(kCubeObj, folder));
  // mtllib naming a file is accepted whether the file exists or is missing; only names that are
  // folders, or no name at all, are refused below.
  EXPECT_TRUE(objTextIsSafe(replaced(kCubeObj, "# a cube\n", "mtllib cube.mtl\nmtllib missing.mtl\n"), folder));
  // A carriage return followed by a newline is accepted, unlike the lone carriage return refused
  // below.
  EXPECT_TRUE(objTextIsSafe(replaced(kCubeObj, "v 1 1 1\n", "v 1 1 1\r\n"), folder));
  // Here the first line is empty, so the indented and tabbed vertices count and "f 1 2 3" finds
  // its three vertices. The case "indented first line" below, whose very first line is indented,
  // is refused.
  EXPECT_TRUE(objTextIsSafe("\n  \nv 0 0 0\n  v 1 0 0\n\tv 0 1 0\nf 1 2 3\n", folder));  // indented lines count
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"index past the vertices", replaced(kCubeObj, "f 5 6 7 8", "f 5 6 7 9")},
      {"negative index past the vertices", replaced(kCubeObj, "f -1 -2 -3", "f -1 -2 -9")},
      {"position index 0", replaced(kCubeObj, "f 5 6 7 8", "f 5 6 7 0")},
      {"texture index past the list", replaced(kCubeObj, "3/1/1", "3/2/1")},
      {"four parts", replaced(kCubeObj, "3/1/1", "3/1/1/1")},
      {"face without corners", replaced(kCubeObj, "f 5 6 7 8", "f")},
      {"index of 16 digits", replaced(kCubeObj, "f 5 6 7 8", "f 5 6 7 0000000000000008")},
      {"word past the reader's buffer", replaced(kCubeObj, "f 5 6 7 8", "f 5 6 7 " + std::string(511, '/') + "8")},
      {"NUL byte", replaced(kCubeObj, "# a cube", std::string("#\0", 2))},
      // The reader ends a line at a lone carriage return and starts a face after it; found
      // by fuzzing: a face read against no vertices at all.
      {"lone carriage return", "v5t/27  v0\rf3:/!\r \n:"},
      {"indented first line", "  v 0 0 0\nf 1 1 1\n"},
      {"material library naming a folder", replaced(kCubeObj, "# a cube", "mtllib textures")},
      {"material library naming the current folder", replaced(kCubeObj, "# a cube", "mtllib .")},
      {"material library naming a folder by its last part", replaced(kCubeObj, "# a cube", "mtllib nowhere/..")},
      {"material library without a name", replaced(kCubeObj, "# a cube", "mtllib")},
      {"material library cut to a folder", replaced(kCubeObj, "# a cube", "mtllib " + std::string(511, '/') + "x")},
      {"other word starting with m", replaced(kCubeObj, "# a cube", "maplib cube.mtl")},
  };
  // Each case is checked on its own; `what` names the damage in the failure message.
  for (const Case& c : cases) EXPECT_FALSE(objTextIsSafe(c.text, folder)) << c.what;
}

// meshFileIsSafeToRead chooses the check from the extension, ignoring case: .obj and .X are
// checked, while .3ds passes unchecked. The damaged text has one vertex and a face naming vertices
// 2 and 3.
TEST(MeshFileCheck, FilesAreCheckedByTheirExtension) {
  TempDir dir;
  const std::string damaged = "v 0 0 0\nf 1 2 3\n";
  EXPECT_FALSE(meshFileIsSafeToRead(dir.write("a.obj", damaged)));
  EXPECT_FALSE(meshFileIsSafeToRead(dir.write("a.OBJ", damaged)));
  // Upper-case .X is checked like .x, and binary .x is refused.
  EXPECT_FALSE(meshFileIsSafeToRead(dir.write("a.X", "xof 0303bin 0032")));
  EXPECT_TRUE(meshFileIsSafeToRead(dir.write("a.3ds", damaged)));  // not ours to judge
  EXPECT_TRUE(meshFileIsSafeToRead(dir.file("missing.obj")));       // the reader reports it
  // The example files shipped with the source must pass the same checks that user files face.
  for (const char* shipped : {"/examples/scenes/cube.x", "/examples/intro/scenes/cube.x", "/examples/models/crate.obj"})
    EXPECT_TRUE(meshFileIsSafeToRead(GAVO_SOURCE_DIR + std::string(shipped))) << shipped;
}

}  // namespace
}  // namespace gv::test
