/*
 * Loads the OpenGL shader and program-binary entry points once, then links vertex and fragment
 * GLSL pairs for GlProgramLinker. link first tries a kept binary file named by a hash of both
 * texts. It accepts that binary only if the file's header names the current driver and the driver
 * then reports the program linked. Otherwise it compiles and links the text and, when binaries are
 * written, saves the driver's binary through a temporary file that is then renamed. The binary
 * entry points are looked up only when the driver reports binary formats, and keepsBinaries gates
 * every use of them.
 */
#include "engine/hlsl/gl_program.h"

#include "engine/gl_access.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

namespace gv::engine {
namespace {

// Entry points looked up at run time; each starts null.
struct SProgramFunctions {
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLPROGRAMPARAMETERIPROC ProgramParameteri = nullptr;
  PFNGLGETPROGRAMBINARYPROC GetProgramBinary = nullptr;
  PFNGLPROGRAMBINARYPROC ProgramBinary = nullptr;

  // Every call that linking from text, or loading a kept binary, makes apart from the binary calls
  // themselves.
  bool linksText() const {
    return CreateShader && ShaderSource && CompileShader && GetShaderiv && GetShaderInfoLog &&
           DeleteShader && CreateProgram && AttachShader && LinkProgram && GetProgramiv &&
           GetProgramInfoLog && DeleteProgram && UseProgram;
  }
  // The three extra calls that keeping and loading binaries need.
  bool keepsBinaries() const { return ProgramParameteri && GetProgramBinary && ProgramBinary; }
};

const SProgramFunctions& gl() {
  // Built once, on the first call, from whatever context is current then.
  static const SProgramFunctions functions = [] {
    SProgramFunctions f;
    loadGl(f.CreateShader, "glCreateShader");
    loadGl(f.ShaderSource, "glShaderSource");
    loadGl(f.CompileShader, "glCompileShader");
    loadGl(f.GetShaderiv, "glGetShaderiv");
    loadGl(f.GetShaderInfoLog, "glGetShaderInfoLog");
    loadGl(f.DeleteShader, "glDeleteShader");
    loadGl(f.CreateProgram, "glCreateProgram");
    loadGl(f.AttachShader, "glAttachShader");
    loadGl(f.LinkProgram, "glLinkProgram");
    loadGl(f.GetProgramiv, "glGetProgramiv");
    loadGl(f.GetProgramInfoLog, "glGetProgramInfoLog");
    loadGl(f.DeleteProgram, "glDeleteProgram");
    loadGl(f.UseProgram, "glUseProgram");
    // With no binary formats the binary calls are never looked up, so keepsBinaries stays false
    // and link keeps no files.
    GLint formats = 0;
    glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
    if (formats > 0) {
      loadGl(f.ProgramParameteri, "glProgramParameteri");
      loadGl(f.GetProgramBinary, "glGetProgramBinary");
      loadGl(f.ProgramBinary, "glProgramBinary");
    }
    return f;
  }();
  return functions;
}

// The driver a binary was made by: binaries of another one are not even offered.
std::string driverName() {
  // glGetString may return null; that counts as empty text.
  auto text = [](GLenum name) {
    const GLubyte* value = glGetString(name);
    return value ? reinterpret_cast<const char*>(value) : "";
  };
  // Vendor, renderer and version joined by '|' open every kept file, so a binary from another
  // driver fails the header comparison before glProgramBinary sees it.
  return std::string(text(GL_VENDOR)) + "|" + text(GL_RENDERER) + "|" + text(GL_VERSION);
}

// Names a program pair: a 64-bit hash of both texts with their lengths.
std::string pairKey(const std::string& vertex, const std::string& pixel) {
  // Each text is hashed byte by byte and followed by one extra 0xff byte, so where one text ends
  // and the next begins changes the hash; both lengths are also added to the key.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  auto mix = [&](const std::string& text) {
    for (unsigned char c : text) {
      hash ^= c;
      hash *= 0x100000001b3ull;
    }
    hash ^= 0xff;
    hash *= 0x100000001b3ull;
  };
  mix(vertex);
  mix(pixel);
  char key[64];
  // 16 hex digits of the hash, then both lengths in hex: a 1200- and an 800-byte pair gives
  // '<hash>-4b0-320'.
  std::snprintf(key, sizeof key, "%016llx-%zx-%zx", static_cast<unsigned long long>(hash),
                vertex.size(), pixel.size());
  return key;
}

// On failure, appends up to 4095 characters of the compile log to errors.
bool compiled(GLuint shader, std::string& errors) {
  GLint ok = 0;
  gl().GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (ok) return true;
  char log[4096] = {};
  gl().GetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
  errors += log;
  return false;
}

// With null errors the log is not read; the binary path uses this because a refused binary is not
// an error.
bool linked(GLuint program, std::string* errors) {
  GLint ok = 0;
  gl().GetProgramiv(program, GL_LINK_STATUS, &ok);
  if (ok || !errors) return ok != 0;
  char log[4096] = {};
  gl().GetProgramInfoLog(program, sizeof log - 1, nullptr, log);
  *errors += log;
  return false;
}

GLuint linkText(const std::string& vertexGlsl, const std::string& pixelGlsl, bool retrievable,
                std::string& errors) {
  const GLuint program = gl().CreateProgram();
  bool ok = true;
  // Both stages are compiled even after the first fails, so errors collects the logs of both.
  for (const auto& [type, text] : {std::pair{GLenum(GL_VERTEX_SHADER), &vertexGlsl},
                                   std::pair{GLenum(GL_FRAGMENT_SHADER), &pixelGlsl}}) {
    const GLuint shader = gl().CreateShader(type);
    const GLchar* source = text->c_str();
    gl().ShaderSource(shader, 1, &source, nullptr);
    gl().CompileShader(shader);
    ok = ok && compiled(shader, errors);
    gl().AttachShader(program, shader);
    gl().DeleteShader(shader);  // freed with the program
  }
  // The hint has to be given before linking for the binary to be retrievable afterwards; it is
  // asked for only when the result will be written.
  if (retrievable) gl().ProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  // A failed compile skips linking; the program is deleted and 0 is returned, with the logs in
  // errors.
  if (ok) gl().LinkProgram(program);
  if (ok && linked(program, &errors)) return program;
  gl().DeleteProgram(program);
  return 0;
}

}  // namespace

void useGlProgram(std::uint32_t program) {
  // Does nothing when glUseProgram was not found.
  if (gl().UseProgram) gl().UseProgram(program);
}

void deleteGlProgram(std::uint32_t program) {
  // Program 0 is skipped, as is every call when glDeleteProgram was not found.
  if (program && gl().DeleteProgram) gl().DeleteProgram(program);
}

void GlProgramLinker::setBinaryDirectory(const std::string& directory, bool read, bool write) {
  directory_ = directory;
  read_ = read;
  write_ = write;
}

std::string GlProgramLinker::binaryPath(const std::string& key) const {
  return directory_ + "/" + key + ".glb";
}

std::uint32_t GlProgramLinker::link(const std::string& vertexGlsl, const std::string& pixelGlsl,
                                    std::string& errors) {
  // Without the text calls nothing can be linked, from binary or text.
  if (!gl().linksText()) {
    errors = "OpenGL program entry points are missing";
    return 0;
  }
  // Binaries need both the driver's binary calls and a directory; the key is computed only then.
  const bool binaries = gl().keepsBinaries() && !directory_.empty();
  const std::string key = binaries ? pairKey(vertexGlsl, pixelGlsl) : "";
  // A kept binary: "gavo-program-binary", the driver, the format, then the bytes.
  const std::string header = "gavo-program-binary\n" + driverName() + "\n";
  if (binaries && read_) {
    std::ifstream in(binaryPath(key), std::ios::binary | std::ios::ate);
    // A file that cannot be opened reads as empty, fails the header check and falls through to the
    // text.
    std::string file(in ? static_cast<std::size_t>(in.tellg()) : 0, '\0');
    in.seekg(0);
    in.read(file.data(), static_cast<std::streamsize>(file.size()));
    // The format number sits on the line after the header; the binary bytes start after its
    // newline.
    const std::size_t formatEnd = file.find('\n', header.size());
    if (file.compare(0, header.size(), header) == 0 && formatEnd != std::string::npos) {
      // strtoul stops at that newline, reading the format as decimal.
      const GLenum format = static_cast<GLenum>(std::strtoul(file.c_str() + header.size(), nullptr, 10));
      const GLuint program = gl().CreateProgram();
      gl().ProgramBinary(program, format, file.data() + formatEnd + 1,
                         static_cast<GLsizei>(file.size() - formatEnd - 1));
      // A refused binary leaves errors untouched and falls through to the text.
      if (linked(program, nullptr)) {
        ++fromBinary_;
        return program;
      }
      gl().DeleteProgram(program);  // refused: link the text
    }
  }
  // Ask for a retrievable binary only when it will be written back.
  const GLuint program = linkText(vertexGlsl, pixelGlsl, binaries && write_, errors);
  if (!program || !binaries || !write_) return program;
  GLint length = 0;
  gl().GetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
  // A zero binary length means the driver offers nothing to keep; the linked program is still
  // returned.
  if (length <= 0) return program;
  std::vector<char> bytes(static_cast<std::size_t>(length));
  GLenum format = 0;
  gl().GetProgramBinary(program, length, nullptr, &format, bytes.data());
  // Written beside and renamed, so that a reader never sees half a file.
  const std::string path = binaryPath(key), partial = path + ".part";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    // Header, decimal format and newline, then the raw bytes: the same layout the read path
    // parses.
    out << header << format << "\n";
    out.write(bytes.data(), length);
  }
  // When the partial file cannot be opened nothing is renamed; the program is returned either way.
  if (!std::ifstream(partial)) return program;
  // The result of rename is not checked; without the final file the next start links from text.
  std::rename(partial.c_str(), path.c_str());
  return program;
}

}  // namespace gv::engine
