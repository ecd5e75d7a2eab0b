// The points of mesh files in file order, as point caches and morph maps number them.
#include "scene/mesh_file_points.h"

#include <gtest/gtest.h>

namespace {

// One input file and the points expected from it, three floats per point in file order.
struct Case {
  const char* what;
  const char* path;
  std::string text;
  std::vector<float> points;  // empty with `fails`
  bool fails = false;
};

TEST(MeshFilePointsTest, ReadsObjAndTextXPointListsAndRefusesWhatItCannotNumber) {
  const Case cases[] = {
      {"obj: x turned around, other lines skipped", "a.obj",
       "# comment\nv 1 2 3\nvt 0.5 0.5\nvn 0 0 1\nv\t-4 5.5 6\r\nf 1 2 1\n", {-1, 2, 3, 4, 5.5f, 6}},
      {"obj: a point line without numbers", "a.OBJ", "v 1 2\n", {}, true},
      {"x: every Mesh in file order, templates and other lists skipped", "a.x",
       "xof 0303txt 0032\n"
       "template Mesh { <3D82AB44-62DA-11cf-AB39-0020AF71E433> DWORD nVertices; }\n"
       "Frame F { // a frame\n Mesh One {\n  2;\n  1.0;2.0;3.0;,\n  -1;-2;-3.5;;\n  1;3;0,1,1;;\n"
       "  MeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n }\n}\n"
       "Mesh { 1; 7;8;9;; 0; }\n",
       {1, 2, 3, -1, -2, -3.5f, 7, 8, 9}},
      {"x: fewer points than announced", "a.x", "xof 0303txt 0032\nMesh M { 3; 0;0;0;, 1;0;0;; }", {}, true},
      {"x: a point count that is no number", "a.x", "xof 0303txt 0032\nMesh M { many; }", {}, true},
      {"x: a count larger than the file", "a.x", "xof 0303txt 0032\nMesh M { 99999999999; }", {}, true},
      {"x: binary", "a.x", "xof 0303bin 0032\x01\x02", {}, true},
      {"x: shorter than its header", "a.x", "xof 03", {}, true},
      {"other formats", "a.lwo", "FORM", {}, true},
  };
  for (const Case& c : cases) {
    std::vector<float> points;
    std::string error;
    // The text is passed as a byte pointer with its length, alongside the path the format is told
    // from.
    const bool read = gvParseMeshFilePoints(c.path, reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(),
                                            points, error);
    EXPECT_EQ(read, !c.fails) << c.what << ": " << error;
    // Points are compared only after a success, and a refusal must leave a non-empty error text.
    if (read) EXPECT_EQ(points, c.points) << c.what;
    else EXPECT_FALSE(error.empty()) << c.what;
  }
}

}  // namespace
