#pragma once
// GLSL program pairs linked by the engine itself, so that a linked program can be kept as a
// driver binary (GL_ARB_get_program_binary) and a later start links from that binary instead
// of compiling the text again. A binary the driver refuses (another driver or version) falls
// back to the text. Needs a current OpenGL context.
#include <cstdint>
#include <string>

namespace gv::engine {

class GlProgramLinker {
 public:
  // Binaries are read from and written to `directory` as "<hash>.glb" files; an empty
  // directory keeps none.
  void setBinaryDirectory(const std::string& directory, bool read, bool write);

  // The linked program's name, or 0 with the driver's message in `errors`.
  std::uint32_t link(const std::string& vertexGlsl, const std::string& pixelGlsl,
                     std::string& errors);

  // Programs linked from a kept binary since the start (tests).
  int linkedFromBinary() const { return fromBinary_; }

 private:
  std::string binaryPath(const std::string& key) const;

  std::string directory_;
  bool read_ = false, write_ = false;
  int fromBinary_ = 0;
};

// glUseProgram / glDeleteProgram (0 is no program: deleting it does nothing).
void useGlProgram(std::uint32_t program);
void deleteGlProgram(std::uint32_t program);

}  // namespace gv::engine
