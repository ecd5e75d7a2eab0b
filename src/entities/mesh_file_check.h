#pragma once
// Bounded checks of mesh files before Irrlicht's readers see them. Irrlicht's .obj and .x
// readers take counts and indices on trust and write or read past their lists on damaged
// files; they cannot be changed, so the files they would mishandle are refused here.

#include <string>
#include <string_view>

namespace gv {

// False where the reader for `path` (chosen by its extension, as the mesh cache chooses it)
// could crash on the file; other formats and unreadable files pass (the reader reports those).
bool meshFileIsSafeToRead(const std::string& path);

// The checks on a file's bytes; `folder` is the file's folder ending in '/', where the
// readers look for the material and texture files a mesh names.
bool objTextIsSafe(std::string_view text, const std::string& folder);
bool xFileIsSafe(std::string_view bytes, const std::string& folder);

}  // namespace gv
