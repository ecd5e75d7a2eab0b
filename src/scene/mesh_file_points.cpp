/*
 * Reads the point positions of a mesh file from its text, and the path's extension (in any case)
 * picks the parser: .obj or .x. The whole file is read through the file layer first. Both parsers
 * append x, y, z triples in file order to one flat vector; the .obj parser negates x and the .x
 * parser does not. On failure they return false and `error` says why.
 */
#include "scene/mesh_file_points.h"

#include "resources/files/files.h"

#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

// `tail` must be lower case, because only the characters of `text` are lowered.
bool endsWithNoCase(const std::string& text, const char* tail) {
  const std::string end(tail);
  if (text.size() < end.size()) return false;
  for (std::size_t i = 0; i < end.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[text.size() - end.size() + i])) != end[i]) return false;
  return true;
}

// Only lines that start with "v " or "v\t" count, so lines such as vn, vt and f are skipped.
// Numbers after the first three are ignored. The line is copied into a string so that strtof stops
// at its end.
bool parseObj(const char* at, const char* end, std::vector<float>& points, std::string& error) {
  while (at < end) {
    const char* lineEnd = at;
    while (lineEnd < end && *lineEnd != '\n') ++lineEnd;
    if (lineEnd - at >= 2 && at[0] == 'v' && (at[1] == ' ' || at[1] == '\t')) {
      const std::string line(at + 2, lineEnd);
      const char* cursor = line.c_str();
      float xyz[3];
      for (float& value : xyz) {
        char* next = nullptr;
        value = std::strtof(cursor, &next);
        if (next == cursor) {
          error = "a point line without three numbers";
          return false;
        }
        cursor = next;
      }
      // x is negated, so .obj points differ from .x points in the sign of x.
      points.insert(points.end(), {-xyz[0], xyz[1], xyz[2]});
    }
    at = lineEnd + 1;
  }
  return true;
}

// Tokens of a text .x file: words and numbers, with separators and comments skipped.
class XTokens {
 public:
  XTokens(const char* at, const char* end) : at_(at), end_(end) {}
  // A brace is always a token of its own, even when it touches a word.
  bool next(std::string& token) {
    skip();
    if (at_ >= end_) return false;
    if (*at_ == '{' || *at_ == '}') {
      token.assign(at_++, 1);
      return true;
    }
    const char* start = at_;
    while (at_ < end_ && !separator(*at_) && *at_ != '{' && *at_ != '}') ++at_;
    token.assign(start, at_);
    return true;
  }

 private:
  static bool separator(char c) { return std::isspace(static_cast<unsigned char>(c)) || c == ';' || c == ','; }
  void skip() {
    for (;;) {
      while (at_ < end_ && separator(*at_)) ++at_;
      // "#" and "//" comments run to the end of the line.
      const bool comment = at_ < end_ && (*at_ == '#' || (*at_ == '/' && at_ + 1 < end_ && at_[1] == '/'));
      if (!comment) return;
      while (at_ < end_ && *at_ != '\n') ++at_;
    }
  }
  const char* at_;
  const char* end_;
};

// The whole token must be a number; "1.5x" fails.
bool number(const std::string& token, double& value) {
  char* end = nullptr;
  value = std::strtod(token.c_str(), &end);
  return !token.empty() && end == token.c_str() + token.size();
}

bool parseX(const char* at, const char* end, std::vector<float>& points, std::string& error) {
  // Only text .x files are accepted: "xof " at byte 0 and "txt " at byte 8. Tokens start after the
  // 16-byte header.
  if (end - at < 16 || std::string(at, 4) != "xof " || std::string(at + 8, 4) != "txt ") {
    error = "only text .x files carry point numbers in this build";
    return false;
  }
  XTokens tokens(at + 16, end);
  std::string token, previous;
  while (tokens.next(token)) {
    // "template Mesh" declarations are skipped. Every real Mesh adds its points, so several meshes
    // are joined in file order.
    const bool mesh = token == "Mesh" && previous != "template";
    previous = token;
    if (!mesh) continue;
    // Skips the mesh's name, if it has one, up to the opening brace.
    while (tokens.next(token) && token != "{") {
    }
    double count = 0;
    // The count may be no larger than the file length, which keeps a bad count from driving a huge
    // loop. A fractional count is truncated.
    if (!tokens.next(token) || !number(token, count) || count < 0 || count > double(end - at)) {
      error = "a Mesh without a point count";
      return false;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) * 3; ++i) {
      double value = 0;
      if (!tokens.next(token) || !number(token, value)) {
        error = "a Mesh with fewer points than it announces";
        return false;
      }
      points.push_back(static_cast<float>(value));
    }
  }
  return true;
}

}  // namespace

bool gvParseMeshFilePoints(const std::string& path, const std::uint8_t* bytes, std::size_t size,
                           std::vector<float>& points, std::string& error) {
  // `points` is emptied first; if parsing fails it keeps whatever was read before the failure.
  points.clear();
  const char* at = reinterpret_cast<const char*>(bytes);
  if (endsWithNoCase(path, ".obj")) return parseObj(at, at + size, points, error);
  if (endsWithNoCase(path, ".x")) return parseX(at, at + size, points, error);
  error = "point numbers are read from .x and .obj files only";
  return false;
}

bool gvReadMeshFilePoints(const std::string& path, std::vector<float>& points, std::string& error) {
  std::optional<std::vector<std::uint8_t>> bytes = gv::readWholeFile(path);
  if (!bytes) {
    error = "cannot read the file";
    return false;
  }
  return gvParseMeshFilePoints(path, bytes->data(), bytes->size(), points, error);
}
