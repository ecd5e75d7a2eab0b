#pragma once
// The points of a mesh file in file order, at the positions its mesh loader gives them: what
// point caches and morph maps number. Irrlicht's loaders keep no record of which file point a
// vertex came from, so the engine floors find it by position (see gvMatchFilePoints).
//
// Read: Wavefront ".obj" ("v" lines; x negated, as the engine's reader turns the file into its
// left-handed space) and text DirectX ".x" (the vertex lists of every Mesh in file order).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// x, y, z per point. false with `error` set for other formats and damaged point lists.
bool gvParseMeshFilePoints(const std::string& path, const std::uint8_t* bytes, std::size_t size,
                           std::vector<float>& points, std::string& error);
// The same for a file, through the file layer.
bool gvReadMeshFilePoints(const std::string& path, std::vector<float>& points, std::string& error);
