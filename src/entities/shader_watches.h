#pragma once
// Shader hot reload for the scene viewer: the shader folders under the base directory are
// watched, and files saved there recompile the programs that use them in place, so that no
// effect needs rebuilding. Nothing is watched or reloaded while an archive is mounted.
#include <string>
#include <vector>

namespace gv {

class IGvGPUProgrammingServices;

// Folder watches 0, 1, ... on the shader folders that exist under the base directory.
void startShaderWatches(const std::string& baseDirectory);
// Once per frame: when a shader folder changed, waits for the save to settle, reloads what
// changed (at most 100 files) and resets the watches.
void pollShaderWatches(IGvGPUProgrammingServices& services);
void reloadShaders(const std::vector<std::string>& files, IGvGPUProgrammingServices& services);
void stopShaderWatches();

}  // namespace gv
