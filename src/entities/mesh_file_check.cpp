#include "entities/mesh_file_check.h"

#include "core/log.h"
#include "resources/files/files.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <vector>

namespace gv {
namespace {

// The readers copy words into buffers of 512 characters, cutting longer ones.
constexpr std::size_t kMaxWordLength = 511;

bool blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string baseName(const std::string& name) {
  const std::size_t slash = name.find_last_of("/\\");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool missingOrRegular(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode);
}

// The readers open a file a mesh names (a material library, a texture) under its name, in the
// mesh's folder, and under its last part in both; each is read whole at the size the system
// reports. A folder or a device reports sizes like 2^63 (an allocation that fails), so the
// name must be a regular file or nothing wherever it is looked for. An empty name or last
// part would open the mesh's folder itself.
// Names are tried as written and with '\\' read as '/'.
bool referencedFileIsSafe(const std::string& name, const std::string& folder) {
  std::string forward = name;
  std::replace(forward.begin(), forward.end(), '\\', '/');
  const std::string last = baseName(name);
  return !last.empty() && missingOrRegular(name) && missingOrRegular(folder + name) && missingOrRegular(forward) &&
         missingOrRegular(folder + forward) && missingOrRegular(last) && missingOrRegular(folder + last);
}

// ---------------------------------------------------------------------------------------------
// .obj: Irrlicht's reader takes face indices on trust and reads past its vertex lists for
// indices that name no vertex read so far. This counts the lists the way it reads them (by
// the first two characters of a line) and refuses a face index outside them, or a position
// index of 0 (which it turns into -1).
class ObjCheck {
 public:
  explicit ObjCheck(std::string folder) : folder_(std::move(folder)) {}

  // One line from its first non-blank character.
  bool line(const char* at, const char* end) {
    if (*at == 'm') return materialLibrary(at, end);
    if (*at == 'v') {
      const char kind = end - at >= 2 ? at[1] : '\0';
      if (kind == ' ') ++counts_[0];
      if (kind == 't') ++counts_[1];
      if (kind == 'n') ++counts_[2];
      return true;
    }
    if (*at != 'f') return true;
    while (at < end && !blank(*at)) ++at;  // the line's first word
    int corners = 0;
    while (at < end) {
      while (at < end && blank(*at)) ++at;
      const char* wordEnd = at;
      while (wordEnd < end && !blank(*wordEnd)) ++wordEnd;
      if (at == wordEnd) break;
      if (static_cast<std::size_t>(wordEnd - at) > kMaxWordLength || !element(at, wordEnd)) return false;
      ++corners;
      at = wordEnd;
    }
    return corners > 0;  // the reader's triangle loop runs away on a face without corners
  }

 private:
  // The reader takes the word after any line starting with 'm' for a material file: only
  // "mtllib NAME" on one line, naming a regular file or nothing, passes.
  bool materialLibrary(const char* at, const char* end) const {
    const char* first = at;
    while (at < end && !blank(*at)) ++at;
    if (std::string_view(first, static_cast<std::size_t>(at - first)) != "mtllib") return false;
    while (at < end && blank(*at)) ++at;
    const char* name = at;
    while (at < end && !blank(*at)) ++at;
    const std::size_t length = std::min(static_cast<std::size_t>(at - name), kMaxWordLength);
    return referencedFileIsSafe(std::string(name, length), folder_);
  }

  // "v", "v/t", "v//n", "v/t/n".
  bool element(const char* at, const char* end) {
    for (int kind = 0; kind < 3 && at <= end; ++kind) {
      const char* partEnd = std::find(at, end, '/');
      if (partEnd != at || kind == 0) {
        // The reader keeps only the digits and minus signs of a number, in 15 characters.
        std::string number;
        for (const char* c = at; c < partEnd; ++c)
          if (std::isdigit(static_cast<unsigned char>(*c)) || *c == '-') number += *c;
        if (number.size() > kMaxIndexCharacters) return false;
        const long long value = std::strtoll(number.c_str(), nullptr, 10);
        const long long count = counts_[kind];
        if (kind == 0 && value == 0) return false;
        if (value > count || -value > count) return false;
      }
      if (partEnd == end) return true;
      at = partEnd + 1;
    }
    return false;  // more than three parts
  }

  static constexpr std::size_t kMaxIndexCharacters = 15;
  std::string folder_;
  long long counts_[3] = {0, 0, 0};
};

// ---------------------------------------------------------------------------------------------
// Text .x: Irrlicht's reader allocates every list at the count a file states, writes normals,
// texture coordinates and colours at indices it does not compare with its lists, sizes its
// buffers by material indices it does not check, recurses once per nested frame, and keeps what
// it parsed before an error. This accepts the format's plain layout (members closed by ';',
// list elements between ','), reads it token by token the way the reader splits tokens, and
// checks every count against the data present and every index against its list; whatever
// departs from that layout is refused rather than guessed at.
class XTextCheck {
 public:
  XTextCheck(std::string_view text, std::string folder) : text_(text), folder_(std::move(folder)) {}

  bool file() {
    while (true) {
      const Token token = next();
      if (token.kind == Token::kEnd) return true;
      if (token.kind != Token::kWord || !topObject(token.text)) return false;
    }
  }

 private:
  struct Token {
    enum Kind { kEnd, kDelimiter, kWord } kind = kEnd;
    std::string_view text;
  };
  struct Mesh {
    std::uint32_t vertices = 0;
    std::vector<std::uint32_t> corners;  // per face
  };

  static constexpr std::uint32_t kMaxCorners = 1000;
  static constexpr std::uint32_t kMaxMaterials = 4096;
  static constexpr std::uint32_t kMaxSkinHeaderValue = 65535;
  static constexpr int kMaxFrameDepth = 64;
  static constexpr int kMaxTextureLayers = 2;
  static constexpr std::size_t kMaxNumberLength = 64;
  static constexpr int kMaxDecimals = 16;  // the reader's table of decimal scales has 17 entries

  static bool delimiter(char c) { return c == ';' || c == ',' || c == '{' || c == '}'; }

  // Blanks, and comments from '#' or "//" to the end of the line.
  void skipBlanks() {
    while (at_ < text_.size()) {
      if (blank(text_[at_])) {
        ++at_;
      } else if (text_[at_] == '#' || text_.substr(at_, 2) == "//") {
        while (at_ < text_.size() && text_[at_] != '\n' && text_[at_] != '\r') ++at_;
      } else {
        return;
      }
    }
  }

  Token next() {
    skipBlanks();
    if (at_ >= text_.size()) return {};
    const std::size_t start = at_;
    if (delimiter(text_[at_])) return {Token::kDelimiter, text_.substr(at_++, 1)};
    while (at_ < text_.size() && !blank(text_[at_]) && !delimiter(text_[at_])) ++at_;
    return {Token::kWord, text_.substr(start, at_ - start)};
  }

  bool expect(char c) {
    const Token token = next();
    return token.kind == Token::kDelimiter && token.text[0] == c;
  }
  bool peekIs(char c) {
    const std::size_t saved = at_;
    const bool found = expect(c);
    at_ = saved;
    return found;
  }

  bool integer(std::uint32_t& value) {
    const Token token = next();
    if (token.kind != Token::kWord || token.text.size() > 9) return false;
    value = 0;
    for (char c : token.text) {
      if (!std::isdigit(static_cast<unsigned char>(c))) return false;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
    }
    return true;
  }

  static bool digits(std::string_view text, std::size_t& at, int& count) {
    count = 0;
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) ++at, ++count;
    return count > 0;
  }
  bool number() {
    const Token token = next();
    if (token.kind != Token::kWord || token.text.size() > kMaxNumberLength) return false;
    const std::string_view text = token.text;
    std::size_t at = text[0] == '-' || text[0] == '+' ? 1 : 0;
    int whole = 0, decimals = 0, exponent = 0;
    digits(text, at, whole);
    if (at < text.size() && text[at] == '.') digits(text, ++at, decimals);
    if (whole + decimals == 0 || decimals > kMaxDecimals) return false;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
      ++at;
      if (at < text.size() && (text[at] == '-' || text[at] == '+')) ++at;
      if (!digits(text, at, exponent)) return false;
    }
    return at == text.size();
  }

  // `count` numbers between `separator`s, then the closing ';'.
  bool numbers(std::uint32_t count, char separator) {
    for (std::uint32_t i = 0; i < count; ++i)
      if (!number() || !expect(i + 1 < count ? separator : ';')) return false;
    return true;
  }
  // `count` integers below `limit` between ','s, then ';'.
  bool indices(std::uint32_t count, std::uint32_t limit) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint32_t index = 0;
      if (!integer(index) || index >= limit || !expect(i + 1 < count ? ',' : ';')) return false;
    }
    return true;
  }
  // A count closed by ';'.
  bool count(std::uint32_t& value) { return integer(value) && expect(';'); }
  // After an element of a list: ',' before the next one, ';' after the last.
  bool listSeparator(std::uint32_t i, std::uint32_t count) { return expect(i + 1 < count ? ',' : ';'); }
  // A list of `count` vectors of `size` numbers each closed by ';'.
  bool vectors(std::uint32_t count, std::uint32_t size) {
    for (std::uint32_t i = 0; i < count; ++i)
      if (!numbers(size, ';') || !listSeparator(i, count)) return false;
    return true;
  }

  // "[name] {"; the name, where there is one, is a word.
  bool head(std::string_view* name = nullptr) {
    Token token = next();
    if (token.kind == Token::kWord) {
      if (name) *name = token.text;
      token = next();
    }
    return token.kind == Token::kDelimiter && token.text[0] == '{';
  }
  // An object the reader skips: "[name] {" and balanced braces.
  bool skipped() {
    if (!head()) return false;
    for (int depth = 1; depth > 0;) {
      const Token token = next();
      if (token.kind == Token::kEnd) return false;
      if (token.kind == Token::kDelimiter && token.text[0] == '{') ++depth;
      if (token.kind == Token::kDelimiter && token.text[0] == '}') --depth;
    }
    return true;
  }
  // A quoted name closed by ';' at once. The reader takes it whole, but skips it as words
  // where the object around it is skipped: nothing in it may change how words split.
  bool quoted(std::string& value) {
    skipBlanks();
    if (at_ >= text_.size() || text_[at_] != '"') return false;
    const std::size_t close = text_.find('"', at_ + 1);
    if (close == std::string_view::npos || close + 1 >= text_.size() || text_[close + 1] != ';') return false;
    const std::string_view inside = text_.substr(at_ + 1, close - at_ - 1);
    if (inside.find_first_of(";,{}#\n\r") != std::string_view::npos || inside.find("//") != std::string_view::npos)
      return false;
    value.assign(inside);
    at_ = close + 2;
    return true;
  }
  bool is(std::string_view word, std::string_view name) { return equalsIgnoringCase(word, name); }

  bool topObject(std::string_view type) {
    if (is(type, "template")) return templateObject();
    if (is(type, "Frame")) return frame(1);
    if (is(type, "Mesh")) return mesh();
    if (is(type, "AnimationSet")) return animationSet();
    if (is(type, "AnimTicksPerSecond")) {
      std::uint32_t ticks = 0;
      return head() && count(ticks) && expect('}');
    }
    if (is(type, "Material")) return material();
    return skipped();
  }

  // "template NAME { <GUID> ... }": the reader stops at the first '}'.
  bool templateObject() {
    if (next().kind != Token::kWord || !expect('{')) return false;
    const Token guid = next();
    if (guid.kind != Token::kWord || guid.text[0] != '<') return false;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kEnd) return false;
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
    }
  }
  // The reader joins frames of the same name into one joint: a frame inside a namesake
  // would be its own child, and the reader's walk over the joints would never end (found by
  // fuzzing). Names are unique here.
  bool frame(int depth) {
    std::string_view name;
    if (depth > kMaxFrameDepth || !head(&name)) return false;
    if (!name.empty() && !frameNames_.emplace(name).second) return false;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
      if (token.kind != Token::kWord) return false;
      bool good = false;
      if (is(token.text, "Frame"))
        good = frame(depth + 1);
      else if (is(token.text, "FrameTransformMatrix"))
        good = head() && numbers(16, ',') && expect(';') && expect('}');
      else if (is(token.text, "Mesh"))
        good = mesh();
      else
        good = skipped();
      if (!good) return false;
    }
  }

  bool mesh() {
    Mesh mesh;
    std::uint32_t faces = 0;
    if (!head() || !count(mesh.vertices) || mesh.vertices == 0 || !vectors(mesh.vertices, 3)) return false;
    if (!count(faces) || faces == 0) return false;
    for (std::uint32_t i = 0; i < faces; ++i) {
      std::uint32_t corners = 0;
      if (!count(corners) || corners < 3 || corners > kMaxCorners) return false;
      if (!indices(corners, mesh.vertices) || !listSeparator(i, faces)) return false;
      mesh.corners.push_back(corners);
    }
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
      if (token.kind != Token::kWord || !meshPart(token.text, mesh)) return false;
    }
  }

  bool meshPart(std::string_view type, const Mesh& mesh) {
    if (is(type, "MeshNormals")) return normals(mesh);
    if (is(type, "MeshTextureCoords")) {
      std::uint32_t coordinates = 0;
      return head() && count(coordinates) && coordinates > 0 && coordinates <= mesh.vertices &&
             vectors(coordinates, 2) && expect('}');
    }
    if (is(type, "MeshVertexColors")) return vertexColours(mesh);
    if (is(type, "MeshMaterialList")) return materialList(mesh);
    if (is(type, "XSkinMeshHeader")) return skinHeader();
    if (is(type, "SkinWeights")) return skinWeights(mesh);
    // Vertex declarations are read by rules of their own: not vouched for.
    if (is(type, "DeclData") || is(type, "FVFData")) return false;
    return skipped();
  }

  // Weights per vertex and face and the bone count: small numbers, whatever the reader
  // sizes by them.
  bool skinHeader() {
    if (!head()) return false;
    for (int i = 0; i < 3; ++i) {
      std::uint32_t value = 0;
      if (!count(value) || value > kMaxSkinHeaderValue) return false;
    }
    return expect('}');
  }

  bool normals(const Mesh& mesh) {
    std::uint32_t normals = 0, faces = 0;
    if (!head() || !count(normals) || normals == 0 || !vectors(normals, 3)) return false;
    if (!count(faces) || faces == 0 || faces > mesh.corners.size()) return false;
    for (std::uint32_t i = 0; i < faces; ++i) {
      std::uint32_t corners = 0;
      if (!count(corners) || corners != mesh.corners[i]) return false;
      if (!indices(corners, normals) || !listSeparator(i, faces)) return false;
    }
    return expect('}');
  }

  bool vertexColours(const Mesh& mesh) {
    std::uint32_t colours = 0;
    if (!head() || !count(colours) || colours == 0) return false;
    for (std::uint32_t i = 0; i < colours; ++i) {
      std::uint32_t index = 0;
      if (!count(index) || index >= mesh.vertices || !numbers(4, ';') || !expect(';') || !listSeparator(i, colours))
        return false;
    }
    return expect('}');
  }

  // Materials in the list, and the material of each face. A reference to a material defined
  // elsewhere ("{ NAME }") is not counted: where the reader finds it, the list only grows.
  bool materialList(const Mesh& mesh) {
    std::uint32_t stated = 0, faces = 0;
    if (!head() || !count(stated) || stated > kMaxMaterials || !count(faces) || faces > mesh.corners.size())
      return false;
    std::uint32_t highest = 0;
    for (std::uint32_t i = 0; i < faces; ++i) {
      std::uint32_t index = 0;
      if (!integer(index) || !expect(i + 1 < faces ? ',' : ';')) return false;
      highest = std::max(highest, index);
    }
    std::uint32_t materials = 0;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') break;
      if (token.kind == Token::kDelimiter && token.text[0] == ';') continue;
      bool good = false;
      if (token.kind == Token::kDelimiter && token.text[0] == '{')
        good = next().kind == Token::kWord && expect('}');
      else if (token.kind == Token::kWord && is(token.text, "Material"))
        // The reader may take the name in its exact spelling only and skip the others: they
        // are checked, but only the exact one is counted (found by fuzzing: "MAterial").
        good = material() && (token.text != "Material" || ++materials <= kMaxMaterials);
      else if (token.kind == Token::kWord)
        good = skipped();
      if (!good) return false;
    }
    // Without materials the reader gives the mesh one of its own.
    return highest < std::max<std::uint32_t>(materials, 1);
  }

  bool material() {
    if (!head() || !numbers(4, ';') || !expect(';') || !numbers(1, ';')) return false;
    if (!numbers(3, ';') || !expect(';') || !numbers(3, ';') || !expect(';')) return false;
    int textures = 0;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
      if (token.kind != Token::kWord) return false;
      bool good = false;
      if (is(token.text, "TextureFilename") || is(token.text, "NormalmapFilename")) {
        std::string name;
        good = ++textures <= kMaxTextureLayers && head() && quoted(name) && expect('}') &&
               referencedFileIsSafe(name, folder_);
      } else {
        good = skipped();
      }
      if (!good) return false;
    }
  }

  bool skinWeights(const Mesh& mesh) {
    std::string joint;
    std::uint32_t weights = 0;
    if (!head() || !quoted(joint) || !count(weights)) return false;
    if (weights > 0 && (!indices(weights, mesh.vertices) || !numbers(weights, ','))) return false;
    while (weights == 0 && peekIs(';')) next();
    return numbers(16, ',') && expect(';') && expect('}');
  }

  bool animationSet() {
    if (!head()) return false;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
      if (token.kind != Token::kWord) return false;
      if (!(is(token.text, "Animation") ? animation() : skipped())) return false;
    }
  }

  bool animation() {
    if (!head()) return false;
    while (true) {
      const Token token = next();
      if (token.kind == Token::kDelimiter && token.text[0] == '}') return true;
      bool good = false;
      if (token.kind == Token::kDelimiter && token.text[0] == '{')
        good = next().kind == Token::kWord && expect('}');
      else if (token.kind == Token::kWord)
        good = is(token.text, "AnimationKey") ? animationKey() : skipped();
      if (!good) return false;
    }
  }

  // Keys of rotations (4 numbers), scales and positions (3) or matrices (16).
  bool animationKey() {
    static constexpr std::uint32_t kKeySizes[] = {4, 3, 3, 16, 16};
    std::uint32_t type = 0, keys = 0;
    if (!head() || !count(type) || type > 4 || !count(keys)) return false;
    for (std::uint32_t i = 0; i < keys; ++i) {
      std::uint32_t time = 0, size = 0;
      if (!count(time) || !count(size) || size != kKeySizes[type]) return false;
      if (!numbers(size, ',') || !expect(';') || !listSeparator(i, keys)) return false;
    }
    while (keys == 0 && peekIs(';')) next();
    return expect('}');
  }

  std::string_view text_;
  std::string folder_;
  std::size_t at_ = 0;
  std::set<std::string, std::less<>> frameNames_;
};

constexpr std::size_t kXHeaderLength = 16;

bool xHeaderIsSafe(std::string_view bytes, bool& text) {
  if (bytes.size() < kXHeaderLength || bytes.substr(0, 4) != "xof ") return false;
  const std::string_view format = bytes.substr(8, 4), floats = bytes.substr(12, 4);
  text = format == "txt ";
  return (text || format == "bin ") && (floats == "0032" || floats == "0064");
}

bool hasExtension(const std::string& path, std::string_view extension) {
  const std::size_t dot = path.find_last_of('.');
  return dot != std::string::npos && equalsIgnoringCase(std::string_view(path).substr(dot), extension);
}

}  // namespace

bool objTextIsSafe(std::string_view text, const std::string& folder) {
  // A text file holds no NUL; where there is one, the reader and this count part ways.
  if (text.find('\0') != std::string_view::npos) return false;
  // The reader ends lines at '\r' in one place and reads across it in another: only
  // "\r\n" is taken.
  for (std::size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 == text.size() || text[at + 1] != '\n') return false;
  ObjCheck check(folder);
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    std::size_t first = start;
    while (first < end && blank(text[first])) ++first;
    // The reader starts at the first byte: an indented first line is not read as it reads.
    if (start == 0 && first > 0 && first < end) return false;
    if (first < end && !check.line(text.data() + first, text.data() + end)) return false;
    start = end + 1;
  }
  return true;
}

bool xFileIsSafe(std::string_view bytes, const std::string& folder) {
  bool text = false;
  if (!xHeaderIsSafe(bytes, text)) return false;
  // The binary reader trusts its counts as much as the text reader does (a stated list of
  // 3 billion vertices is allocated at once), and there is no check of it yet.
  if (!text) {
    gvLog(GVLOG_WARN, "Binary .x mesh files are not available in this build");
    return false;
  }
  if (bytes.find('\0') != std::string_view::npos) return false;
  // The reader skips the rest of the header's line.
  std::size_t body = bytes.find_first_of("\n\r", kXHeaderLength);
  body = body == std::string_view::npos ? bytes.size() : body + 1;
  return XTextCheck(bytes.substr(body), folder).file();
}

bool meshFileIsSafeToRead(const std::string& path) {
  const bool obj = hasExtension(path, ".obj"), x = hasExtension(path, ".x");
  if (!obj && !x) return true;
  const std::optional<std::vector<std::uint8_t>> bytes = readWholeFile(path);
  if (!bytes) return true;  // the mesh loader reports what it cannot read
  const std::string_view view(reinterpret_cast<const char*>(bytes->data()), bytes->size());
  const std::string folder = path.substr(0, path.find_last_of('/') + 1);
  return obj ? objTextIsSafe(view, folder) : xFileIsSafe(view, folder);
}

}  // namespace gv
