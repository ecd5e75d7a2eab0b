/*
 * Wraps GF parsing in an owning pointer, renders a parsed tree's children as compact text,
 * captures standard output, checks substrings and reads files for the scene tests. describe walks
 * the tree through describeNode, which recurses into groups and hands value data to describeData.
 * The byte helpers build big-endian binary input: bigEndian and floatWord make words, nameField
 * pads names, chunk and form wrap bodies in headers, and operator+ joins the pieces.
 */
#include "gf_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace gv::test {

GFDocumentPtr parseGF(const std::string& bytes) {
  // The size is passed along with the data, so embedded NUL bytes reach the parser, and
  // GFDocumentPtr's deleter later calls GF_Free on the result.
  return GFDocumentPtr(GF_Parse(bytes.data(), bytes.size()));
}

namespace {

// describeNode indexes this array with node.type, so its order must follow the numeric values of
// GFValueType.
const char* const kTypeNames[] = {"I4", "U4", "FP", "STR", "FP_C"};

// Strings print quoted whole; every other type prints its count elements comma-separated in
// parentheses, e.g. ints 1 and -2 give (1,-2), and a zero count gives ().
void describeData(std::ostringstream& out, GFValueType type, const GFItem& data) {
  if (type == GF_STR) {
    out << '"' << data.text() << '"';
    return;
  }
  out << '(';
  // One cursor is made per item and passed to every GF_FP_C_Get call for that item's elements.
  GFCursor cursor;
  for (std::uint32_t i = 0; i < data.count; ++i) {
    if (i) out << ',';
    if (type == GF_I4) out << data.ints()[i];
    if (type == GF_U4) out << data.uints()[i];
    if (type == GF_FP) out << data.floats()[i];
    if (type == GF_FP_C) out << GF_FP_C_Get(data, i, cursor);
  }
  out << ')';
}

// Groups recurse into their children inside braces, single values print '=' with type and data,
// and every other kind is treated as an array whose items print back to back, as in U4[(1)(2,3)].
void describeNode(std::ostringstream& out, const GFNode& node) {
  out << node.name;
  if (node.kind == GF_NODE) {
    out << '{';
    for (std::uint32_t i = 0; i < node.count; ++i) {
      if (i) out << ' ';
      describeNode(out, *node.children[i]);
    }
    out << '}';
  } else if (node.kind == GF_VALUE) {
    out << '=' << kTypeNames[node.type];
    describeData(out, node.type, node.value());
  } else {
    out << '=' << kTypeNames[node.type] << '[';
    for (std::uint32_t i = 0; i < node.count; ++i) describeData(out, node.type, node.items[i]);
    out << ']';
  }
}

}  // namespace

// Only the children are described, not the node's own name, so node must be non-null.
std::string describe(const GFNode* node) {
  std::ostringstream out;
  for (std::uint32_t i = 0; i < node->count; ++i) {
    if (i) out << ' ';
    describeNode(out, *node->children[i]);
  }
  return out.str();
}

std::string printedBy(const std::function<void()>& work) {
  testing::internal::CaptureStdout();
  work();
  return testing::internal::GetCapturedStdout();
}

::testing::AssertionResult contains(const std::string& text, const std::string& part) {
  // On failure the message shows the missing part and then the whole text.
  if (text.find(part) != std::string::npos) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "'" << part << "' is not in:\n" << text;
}

std::string readWholeText(const std::string& path) {
  // Binary mode keeps the bytes unchanged; a file that cannot be opened yields an empty string.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

Bytes bigEndian(std::uint32_t value) {
  // Most significant byte first: 0x01020304 gives 01 02 03 04.
  return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
          static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes floatWord(float value) {
  std::uint32_t bits;
  // memcpy takes the float's bit pattern without breaking aliasing rules; the copy assumes a
  // four-byte float.
  std::memcpy(&bits, &value, 4);
  return bigEndian(bits);
}

Bytes nameField(const std::string& name) {
  Bytes field(name.begin(), name.end());
  // Pads to the next multiple of four with at least one zero byte: "ab" becomes 4 bytes and "abcd"
  // becomes 8.
  field.resize(name.size() / 4 * 4 + 4, 0);
  return field;
}

Bytes chunk(const char* id, const Bytes& body) {
  // The size word counts only the body, not the four id bytes or itself; id must supply at least
  // four characters.
  return Bytes(id, id + 4) + bigEndian(static_cast<std::uint32_t>(body.size())) + body;
}

Bytes form(const Bytes& chunks) {
  // The size covers the "GMNF" type word plus the chunks, hence the extra 4.
  return textBytes("FORM") + bigEndian(static_cast<std::uint32_t>(chunks.size() + 4)) +
         textBytes("GMNF") + chunks;
}

// a is taken by value, so the caller's left operand is left unchanged.
Bytes operator+(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes textBytes(const std::string& text) { return Bytes(text.begin(), text.end()); }

}  // namespace gv::test
