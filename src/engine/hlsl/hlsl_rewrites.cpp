/*
 * Rewrites preprocessed HLSL text so the front end can parse it, and maps a text offset back to a
 * file and line. Each pass builds a Tokens view over its input string, collects Edits as byte
 * ranges with replacement text, and applyEdits builds the result, keeping the replaced range's
 * line breaks and directive lines so later line numbers and "#line" directives still hold.
 * prepareForFrontEnd runs the passes in a fixed order, each re-tokenising the previous pass's
 * output, and stops at the first SRewriteProblem. describeLocation follows "#line" directives to
 * turn an offset into "file:line".
 */
#include "engine/hlsl/hlsl_rewrites.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

namespace gv::engine {
namespace {

constexpr size_t npos = std::string::npos;

bool isIdentifierStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool isIdentifierChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

// The text as tokens: words, numbers, strings and punctuation (two-character operators kept
// whole). Comments and directive lines ("#line", "#pragma") are stepped over.
struct Token {
  // Each token stores its kind and its byte offset and length in the source string; text() and
  // is() read the characters back from that string.
  enum Kind { Word, Number, String, Punct } kind;
  size_t at, size;
};

// Keeps a reference to the string it tokenised, so that string must outlive the Tokens object;
// every pass builds one over a string it owns for the whole pass.
class Tokens {
 public:
  explicit Tokens(const std::string& s) : s_(s) {
    // lineStart stays true until a non-space character appears on the line, so '#' begins a
    // directive only as the line's first non-blank character; the directive is skipped to its line
    // end.
    bool lineStart = true;
    size_t i = 0;
    while (i < s.size()) {
      const char c = s[i];
      if (c == '\n') {
        lineStart = true;
        ++i;
      } else if (std::isspace(static_cast<unsigned char>(c))) {
        ++i;
      } else if (c == '#' && lineStart) {
        // find returns npos on the last line, so min clamps to the end; the '\n' itself is left
        // for the next round, which sets lineStart again.
        i = std::min(s.find('\n', i), s.size());
      } else if (s.compare(i, 2, "//") == 0) {
        i = std::min(s.find('\n', i), s.size());
      } else if (s.compare(i, 2, "/*") == 0) {
        const size_t end = s.find("*/", i + 2);
        // An unterminated block comment swallows the rest of the text.
        i = end == npos ? s.size() : end + 2;
      } else {
        lineStart = false;
        i = add(i);
      }
    }
    matchBrackets();
  }

  size_t size() const { return tokens_.size(); }
  const Token& operator[](size_t i) const { return tokens_[i]; }
  // Out-of-range indices give an empty string, and is() and isWord() return false, so callers may
  // probe i + 1 or i + 2 past the last token.
  std::string text(size_t i) const {
    return i < tokens_.size() ? s_.substr(tokens_[i].at, tokens_[i].size) : std::string();
  }
  bool is(size_t i, const char* text) const {
    return i < tokens_.size() && tokens_[i].size == std::strlen(text) &&
           s_.compare(tokens_[i].at, tokens_[i].size, text) == 0;
  }
  bool isWord(size_t i) const { return i < tokens_.size() && tokens_[i].kind == Token::Word; }
  // The index of the bracket closing the one at `i` ("(", "[", "{"), or size() when unmatched.
  size_t closing(size_t i) const { return partner_[i]; }
  // The byte offset just after token i, the usual end of an Edit range.
  size_t end(size_t i) const { return tokens_[i].at + tokens_[i].size; }

 private:
  size_t add(size_t i) {
    const char c = s_[i];
    size_t j = i + 1;
    // Anything not a word, number or string is punctuation of one character unless a two-character
    // pair below matches.
    Token::Kind kind = Token::Punct;
    if (isIdentifierStart(c)) {
      kind = Token::Word;
      while (j < s_.size() && isIdentifierChar(s_[j])) ++j;
    } else if (std::isdigit(static_cast<unsigned char>(c)) ||
               (c == '.' && i + 1 < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i + 1])))) {
      // Digits, identifier characters, dots and a sign right after 'e' or 'E' stay in one number,
      // so "1.5e-3f" and "0x1F" are single tokens.
      kind = Token::Number;
      while (j < s_.size() && (isIdentifierChar(s_[j]) || s_[j] == '.' ||
                               ((s_[j] == '-' || s_[j] == '+') && (s_[j - 1] == 'e' || s_[j - 1] == 'E'))))
        ++j;
    } else if (c == '"') {
      kind = Token::String;
      while (j < s_.size() && s_[j] != '"' && s_[j] != '\n') j += s_[j] == '\\' ? 2 : 1;
      j = std::min(j + 1, s_.size());
    } else {
      // Only these pairs are joined; a single '<' or '>' stays its own token, which lets
      // afterDeclaration count annotation brackets.
      static const char* const kPairs[] = {"==", "!=", "<=", ">=", "+=", "-=", "*=", "/=", "%=",
                                           "&=", "|=", "^=", "++", "--", "&&", "||", "<<", ">>", "::"};
      for (const char* pair : kPairs)
        if (s_.compare(i, 2, pair) == 0) j = i + 2;
    }
    tokens_.push_back({kind, i, j - i});
    return j;
  }

  // A stack pairs each closer with the most recent opener whatever its kind, so "( ]" counts as a
  // pair; a closer with an empty stack is ignored and an opener never closed keeps size() as its
  // partner.
  void matchBrackets() {
    partner_.assign(tokens_.size(), tokens_.size());
    std::vector<size_t> open;
    for (size_t i = 0; i < tokens_.size(); ++i) {
      if (tokens_[i].kind != Token::Punct || tokens_[i].size != 1) continue;
      const char c = s_[tokens_[i].at];
      if (c == '(' || c == '[' || c == '{') {
        open.push_back(i);
      } else if ((c == ')' || c == ']' || c == '}') && !open.empty()) {
        partner_[open.back()] = i;
        open.pop_back();
      }
    }
  }

  const std::string& s_;
  std::vector<Token> tokens_;
  std::vector<size_t> partner_;
};

// A replacement of text[From, To). The line breaks and directive lines of the range stay.
struct Edit {
  // Byte offsets into the text; From == To is an insertion.
  size_t From, To;
  std::string Text;
};

std::string layoutOf(const std::string& s, size_t from, size_t to) {
  std::string kept;
  for (size_t i = from; i < to; ++i) {
    if (s[i] != '\n') continue;
    kept += '\n';
    const size_t first = s.find_first_not_of(" \t", i + 1);
    if (first < to && s[first] == '#') {
      const size_t lineEnd = std::min(s.find('\n', first), to);
      kept.append(s, first, lineEnd - first);
      // Stepping back one puts the loop's increment on the newline that ends the directive, which
      // is then kept as well.
      i = lineEnd - 1;
    }
  }
  return kept;
}

// Sorts edits by From, stably so insertions at one offset keep the order they were pushed; an edit
// that starts inside an already applied range is dropped whole. Each replacement is followed by
// the layout of the range it replaces.
std::string applyEdits(const std::string& s, std::vector<Edit> edits) {
  if (edits.empty()) return s;
  std::stable_sort(edits.begin(), edits.end(),
                   [](const Edit& a, const Edit& b) { return a.From < b.From; });
  std::string out;
  size_t copied = 0;
  for (const Edit& edit : edits) {
    if (edit.From < copied) continue;  // overlaps an earlier edit
    out.append(s, copied, edit.From - copied);
    out += edit.Text;
    out += layoutOf(s, edit.From, edit.To);
    copied = edit.To;
  }
  return out.append(s, copied, npos);
}

// The text from token `first` to token `last` on one line: the edit that holds it keeps the
// line breaks of its range after it.
std::string span(const std::string& s, const Tokens& t, size_t first, size_t last) {
  std::string text = s.substr(t[first].at, t.end(last) - t[first].at);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return text;
}

// An empty replacement: applyEdits still puts back the range's line breaks and directive lines.
Edit blank(const Tokens& t, size_t first, size_t last) { return {t[first].at, t.end(last), ""}; }

bool isTechniqueKeyword(const std::string& word) {
  return word == "technique" || word == "Technique" || word == "technique10" ||
         word == "technique11";
}

// "texture" matches in any letter case (Texture, TEXTURE); the dimensioned forms must match
// exactly.
bool isTextureKeyword(const std::string& word) {
  std::string lower = word;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "texture" || word == "texture1D" || word == "texture2D" ||
         word == "texture3D" || word == "textureCUBE";
}

bool isSamplerKeyword(const std::string& word) {
  return word == "sampler" || word == "sampler1D" || word == "sampler2D" ||
         word == "sampler3D" || word == "samplerCUBE" || word == "samplerRECT";
}

// The token after the declaration that starts at `i` ends (its ';'); '<' '>' annotations and
// brackets may hold ';'.
size_t afterDeclaration(const Tokens& t, size_t i) {
  // Brackets are jumped via closing(), and angles counts open '<' annotations so a ';' inside "<
  // string n = "a"; >" does not end the declaration; an unmatched bracket jumps to size() and ends
  // the scan.
  int angles = 0;
  for (; i < t.size(); ++i) {
    if (t.is(i, "{") || t.is(i, "(") || t.is(i, "[")) i = t.closing(i);
    else if (t.is(i, "<")) ++angles;
    else if (t.is(i, ">") && angles > 0) --angles;
    else if (t.is(i, ";") && angles == 0) return i + 1;
  }
  return t.size();
}

// Components of a scalar, vector or matrix type word (float 1, half3 3, float4x4 16); 0 for
// anything else.
unsigned componentsOf(const std::string& word) {
  // The first scalar that is a prefix of the word decides: the rest must be empty, one digit 1 to
  // 4, or "NxM". "float4x4" gives 16, "int2x3" 6, "float5" 0.
  static const char* const kScalars[] = {"min16float", "min10float", "double", "float",
                                         "half", "uint", "bool", "int", "dword"};
  for (const char* scalar : kScalars) {
    const size_t length = std::strlen(scalar);
    if (word.compare(0, length, scalar) != 0) continue;
    const std::string shape = word.substr(length);
    auto size = [](char c) { return c >= '1' && c <= '4' ? unsigned(c - '0') : 0u; };
    if (shape.empty()) return 1;
    if (shape.size() == 1) return size(shape[0]);
    if (shape.size() == 3 && shape[1] == 'x') return size(shape[0]) * size(shape[2]);
    return 0;
  }
  return 0;
}

// Top-level items of the text: function definitions and everything else (declarations,
// structs, prototypes), each from its first to its last token.
struct Item {
  // Indices of the item's first and last tokens.
  size_t First = 0, Last = 0;
  bool IsFunction = false;
  std::string Name;      // the function's name
  size_t BodyOpen = 0;   // the function's '{'
};

// Items starting with these words are never functions, even when "name(...)" is followed by '{':
// "cbuffer C : register(b0) {" would otherwise look like a function named register.
bool startsTypeBlock(const Tokens& t, size_t first) {
  for (const char* keyword : {"struct", "cbuffer", "tbuffer", "typedef", "namespace", "class"})
    if (t.is(first, keyword)) return true;
  return false;
}

// An item ends at a ';' outside brackets or at the closing '}' of a function body. A '{' that is
// not a body, such as a struct's, is jumped and the item runs on to its ';'. For "float4
// main(float2 uv : TEXCOORD0) : COLOR {", the ')' is three tokens before '{' with ": COLOR"
// between, so the item is function "main".
std::vector<Item> topLevelItems(const Tokens& t) {
  std::vector<Item> items;
  size_t i = 0;
  while (i < t.size()) {
    Item item;
    item.First = i;
    size_t firstParen = npos;
    for (; i < t.size(); ++i) {
      if (t.is(i, "(")) {
        if (firstParen == npos) firstParen = i;
        // Nested parentheses are skipped whole; only the item's first '(' is kept as the candidate
        // parameter list.
        i = t.closing(i);
      } else if (t.is(i, "[")) {
        i = t.closing(i);
      } else if (t.is(i, "{")) {
        // A function body follows "name(...)" or "name(...) : SEMANTIC".
        const size_t close = firstParen == npos ? npos : t.closing(firstParen);
        const bool function =
            close != npos && firstParen > item.First && t.isWord(firstParen - 1) &&
            !startsTypeBlock(t, item.First) &&
            (close + 1 == i || (close + 3 == i && t.is(close + 1, ":") && t.isWord(close + 2)));
        i = t.closing(i);
        if (function) {
          item.IsFunction = true;
          item.Name = t.text(firstParen - 1);
          item.BodyOpen = t.is(close + 1, "{") ? close + 1 : close + 3;
          break;
        }
      } else if (t.is(i, ";")) {
        break;
      }
    }
    // When the scan runs off the end without a ';', the item ends at the last token.
    item.Last = std::min(i, t.size() - 1);
    items.push_back(item);
    i = item.Last + 1;
  }
  return items;
}

// Names called (a word before "(") between two tokens.
std::set<std::string> callsIn(const Tokens& t, size_t from, size_t to) {
  // The set also takes keywords and constructors such as "if(" and "float4("; only names that
  // match a function item change what removeUnreachableFunctions keeps. A word at `to` itself is
  // not taken.
  std::set<std::string> calls;
  for (size_t i = from; i + 1 <= to && i + 1 < t.size(); ++i)
    if (t.isWord(i) && t.is(i + 1, "(")) calls.insert(t.text(i));
  return calls;
}

// Returns the first definition; overloads share the name, and removeUnreachableFunctions visits
// every one of them.
const Item* findFunction(const std::vector<Item>& items, const std::string& name) {
  for (const Item& item : items)
    if (item.IsFunction && item.Name == name) return &item;
  return nullptr;
}

bool isAssignment(const Tokens& t, size_t i) {
  // "++" and "--" after the access are postfix writes.
  for (const char* op : {"=", "+=", "-=", "*=", "/=", "%=", "&=", "|=", "^=", "++", "--"})
    if (t.is(i, op)) return true;
  return false;
}

// The token after a use of a variable at `i` with its members and indices (`x.y[2].z`).
size_t afterAccess(const Tokens& t, size_t i) {
  // Starts after the name, then skips each "[...]" and ".member"; for x.y[2].z it returns the
  // index after z.
  ++i;
  while (i < t.size()) {
    if (t.is(i, "[")) i = t.closing(i) + 1;
    else if (t.is(i, ".") && t.isWord(i + 1)) i += 2;
    else break;
  }
  return i;
}

// A global variable declared alone: its type words and array part.
struct Global {
  // Type holds each word with a trailing space ("float4 "), so "static " + Type + name needs no
  // extra space; Array is the bracket part without spaces, such as "[4]".
  std::string Type, Array;
  size_t End = 0;  // its ';'
};

// Keeps top-level ';' items that declare one variable after any uniform/extern/shared/volatile:
// the words before the last word form the type. "uniform float4x4 World;" gives World with type
// "float4x4 "; static or const globals, samplers, textures and "float a, b;" are left out.
std::map<std::string, Global> plainGlobals(const Tokens& t, const std::vector<Item>& items) {
  static const std::set<std::string> kSkipped = {"static", "const", "struct", "typedef",
                                                 "cbuffer", "tbuffer", "groupshared"};
  static const std::set<std::string> kQualifiers = {"uniform", "extern", "shared", "volatile"};
  std::map<std::string, Global> globals;
  for (const Item& item : items) {
    if (item.IsFunction || !t.is(item.Last, ";")) continue;
    size_t i = item.First;
    while (kQualifiers.count(t.text(i))) ++i;
    std::string type;
    while (t.isWord(i) && t.isWord(i + 1) && !kSkipped.count(t.text(i))) {
      type += t.text(i) + " ";
      ++i;
    }
    if (type.empty() || !t.isWord(i) || kSkipped.count(t.text(i)) ||
        t.text(i).compare(0, 7, "sampler") == 0 || isTextureKeyword(type.substr(0, type.find(' '))))
      continue;
    const std::string name = t.text(i);
    std::string array;
    size_t next = i + 1;
    while (t.is(next, "[") && t.closing(next) < t.size()) {
      const size_t close = t.closing(next);
      for (size_t k = next; k <= close; ++k) array += t.text(k);
      next = close + 1;
    }
    // One declarator only: a comma at this level declares several.
    bool single = true;
    // Brackets are jumped so commas inside "float2 v = {1, 2};" do not count as extra declarators.
    for (size_t k = next; k < item.Last; ++k) {
      if (t.is(k, "{") || t.is(k, "(") || t.is(k, "[")) k = t.closing(k);
      else if (t.is(k, ",")) single = false;
    }
    if (single) globals[name] = {type, array, item.Last};
  }
  return globals;
}

// True when the body of `function` declares a local of that name (a type word before it).
bool declaresLocal(const Tokens& t, const Item& function, const std::string& name) {
  // Any use of the name after a word other than return, else or do counts as a local declaration
  // ("float4 Color = ..."), anywhere in the body; any mention before the body, including the
  // function's own name, counts as a parameter.
  for (size_t i = function.BodyOpen; i < function.Last; ++i)
    if (t.is(i, name.c_str()) && i > 0 && t.isWord(i - 1) && !t.is(i - 1, "return") &&
        !t.is(i - 1, "else") && !t.is(i - 1, "do"))
      return true;
  // A parameter of that name.
  for (size_t i = function.First; i < function.BodyOpen; ++i)
    if (t.is(i, name.c_str())) return true;
  return false;
}

}  // namespace

// Blanks effect-file constructs: top-level technique blocks, texture declarations, sampler_state
// blocks and the state block of an immediate sampler. "sampler2D S = sampler_state { ... };"
// becomes "sampler2D S ;" with its lines kept. Jumping i past a blanked block skips both braces,
// so depth stays balanced.
std::string blankEffectConstructs(const std::string& text) {
  const Tokens t(text);
  std::vector<Edit> edits;
  int depth = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t.is(i, "{")) ++depth;
    if (t.is(i, "}")) --depth;
    if (!t.isWord(i)) continue;
    const std::string word = t.text(i);
    size_t last = npos;
    size_t first = i;
    if (depth == 0 && isTechniqueKeyword(word)) {
      size_t open = i;
      while (open < t.size() && !t.is(open, "{")) ++open;
      // From the keyword through the first '{' after it and its closer; with no '{' the rest of
      // the text is blanked.
      last = open < t.size() ? t.closing(open) : t.size() - 1;
    } else if (depth == 0 && isTextureKeyword(word) && t.isWord(i + 1)) {
      // The whole declaration through its ';', annotations and initialiser included.
      last = afterDeclaration(t, i) - 1;
    } else if (word == "sampler_state" && t.is(i + 1, "{")) {
      if (i > 0 && t.is(i - 1, "=")) first = i - 1;
      last = t.closing(i + 1);
    } else if (depth == 0 && isSamplerKeyword(word) && t.isWord(i + 1)) {
      // The immediate form: "sampler2D S [: register(s0)] { ... };" keeps "sampler2D S".
      size_t open = i + 2;
      if (t.is(open, ":") && t.is(open + 1, "register") && t.is(open + 2, "("))
        open = t.closing(open + 2) + 1;
      if (!t.is(open, "{")) continue;
      // Only the state block goes, so "sampler2D S : register(s0) { ... };" keeps "sampler2D S :
      // register(s0) ;".
      first = open;
      last = t.closing(open);
    } else {
      continue;
    }
    // closing() gives size() for an unmatched bracket, so last is clamped to the final token.
    last = std::min(last, t.size() - 1);
    edits.push_back(blank(t, first, last));
    i = last;
  }
  return applyEdits(text, std::move(edits));
}

// Blanks each function not reachable by calls from the entry, leaving declarations and prototypes;
// the text is returned unchanged when it has no entry function.
std::string removeUnreachableFunctions(const std::string& text, const std::string& entry) {
  const Tokens t(text);
  if (t.size() == 0) return text;
  const std::vector<Item> items = topLevelItems(t);
  if (!findFunction(items, entry)) return text;
  // Calls in global initialisers count as reached; a prototype's own name does not.
  std::set<std::string> reached = {entry};
  std::vector<std::string> pending = {entry};
  for (const Item& item : items) {
    if (item.IsFunction) continue;
    // Only tokens from '=' on are searched; an item with no '=' (a prototype) gives a one-token
    // range in which callsIn finds nothing.
    size_t equals = item.First;
    while (equals < item.Last && !t.is(equals, "=")) ++equals;
    for (const std::string& name : callsIn(t, equals, item.Last))
      if (reached.insert(name).second) pending.push_back(name);
  }
  // A worklist: each name enters pending once because reached rejects duplicates, and every
  // function item of that name, overloads included, adds its calls.
  while (!pending.empty()) {
    const std::string name = pending.back();
    pending.pop_back();
    for (const Item& item : items)
      if (item.IsFunction && item.Name == name)
        for (const std::string& called : callsIn(t, item.BodyOpen, item.Last))
          if (reached.insert(called).second) pending.push_back(called);
  }
  std::vector<Edit> edits;
  for (const Item& item : items)
    if (item.IsFunction && !reached.count(item.Name)) edits.push_back(blank(t, item.First, item.Last));
  return applyEdits(text, std::move(edits));
}

// Turns a flat initialiser of a vector or matrix array into constructors: "float4 a[2] =
// {1,2,3,4,5,6,7,8};" becomes "{float4(1, 2, 3, 4), float4(5, 6, 7, 8)}". Only the braces are
// replaced.
std::string groupFlatInitialisers(const std::string& text) {
  const Tokens t(text);
  std::vector<Edit> edits;
  // TYPE NAME [ N? ] = { a, b, ... }
  for (size_t i = 0; i + 6 < t.size(); ++i) {
    const unsigned components = t.isWord(i) ? componentsOf(t.text(i)) : 0;
    if (components < 2 || !t.isWord(i + 1) || !t.is(i + 2, "[")) continue;
    const size_t closeBracket = t.closing(i + 2);
    // A closer more than two tokens after '[' means the size is not one token ("[N+1]") and the
    // array is left; "[]" is accepted.
    if (closeBracket >= t.size() || closeBracket > i + 4 || !t.is(closeBracket + 1, "=") ||
        !t.is(closeBracket + 2, "{"))
      continue;
    const size_t open = closeBracket + 2, close = t.closing(open);
    if (close >= t.size()) continue;
    std::vector<std::string> values;
    size_t valueStart = open + 1;
    bool flat = true;
    for (size_t k = open + 1; k <= close && flat; ++k) {
      // A nested '{' means the values are already grouped, so the array is left; parentheses and
      // brackets are jumped so commas inside calls do not split values.
      if (t.is(k, "{")) flat = false;
      if (t.is(k, "(") || t.is(k, "[")) {
        k = t.closing(k);
      } else if (t.is(k, ",") || k == close) {
        // An empty value, as after a trailing comma, adds nothing.
        if (k > valueStart) values.push_back(span(text, t, valueStart, k - 1));
        valueStart = k + 1;
      }
    }
    // strtoul with base 0 also reads hex or octal sizes; for "[]" the length is values /
    // components, so 8 values of float4 give 2, and 3 values give 0, which is rejected.
    const size_t length = closeBracket == i + 4 ? std::strtoul(t.text(i + 3).c_str(), nullptr, 0)
                                                : values.size() / components;
    if (!flat || values.size() != length * components || length == 0) continue;
    std::string grouped = "{";
    for (size_t k = 0; k < values.size(); ++k) {
      if (k % components == 0) grouped += (k ? "), " : "") + t.text(i) + "(";
      else grouped += ", ";
      grouped += values[k];
    }
    grouped += ")}";
    edits.push_back({t[open].at, t.end(close), grouped});
    i = close;
  }
  return applyEdits(text, std::move(edits));
}

// For each global that some function writes, declares "static TYPE gv_copy_NAME" after the
// global's ';', renames uses in every function body that has no local or parameter of that name,
// and starts the entry body with "gv_copy_NAME = NAME;", so the global itself is only read.
// "float4 Tint;" becomes "float4 Tint; static float4 gv_copy_Tint;".
std::string copyWrittenGlobals(const std::string& text, const std::string& entry) {
  const Tokens t(text);
  const std::vector<Item> items = topLevelItems(t);
  const Item* entryFunction = findFunction(items, entry);
  if (!entryFunction) return text;
  const std::map<std::string, Global> globals = plainGlobals(t, items);
  // The globals some function writes to.
  std::set<std::string> written;
  for (const Item& function : items) {
    if (!function.IsFunction) continue;
    for (size_t i = function.BodyOpen; i < function.Last; ++i) {
      // A word after '.' is a member name, not the global.
      if (!t.isWord(i) || (i > 0 && t.is(i - 1, ".")) || !globals.count(t.text(i))) continue;
      // afterAccess lets "x.y[2] += 1" count as a write to x.
      const bool writes = isAssignment(t, afterAccess(t, i)) && !t.is(afterAccess(t, i), "==");
      const bool incremented = t.is(i - 1, "++") || t.is(i - 1, "--");
      if ((writes || incremented) && !declaresLocal(t, function, t.text(i))) written.insert(t.text(i));
    }
  }
  if (written.empty()) return text;
  std::vector<Edit> edits;
  std::string copies;
  // The set is ordered by name, so declarations and the copy statements come in name order.
  for (const std::string& name : written) {
    const Global& global = globals.at(name);
    const std::string copy = "gv_copy_" + name;
    edits.push_back({t.end(global.End), t.end(global.End),
                     " static " + global.Type + copy + global.Array + ";"});
    copies += " " + copy + " = " + name + ";";
    for (const Item& function : items) {
      if (!function.IsFunction || declaresLocal(t, function, name)) continue;
      for (size_t i = function.BodyOpen; i < function.Last; ++i)
        if (t.is(i, name.c_str()) && !t.is(i - 1, ".")) edits.push_back({t[i].at, t.end(i), copy});
    }
  }
  // The copies are inserted right after the entry's '{', so they run once at the start of the
  // entry.
  const size_t open = entryFunction->BodyOpen;
  edits.push_back({t.end(open), t.end(open), copies});
  return applyEdits(text, std::move(edits));
}

// Rewrites two forms and rejects others of the same shape. "float a[3] = (float[3]) b;" becomes
// "float a[3] = {(b)[0], (b)[1], (b)[2]};", and "float2(a, b) = v;" becomes "{float2 gv_parts = v;
// a = gv_parts[0]; b = gv_parts[1];}". A rejected form sets problem with the token's offset and
// returns the text unchanged.
std::string rewriteArrayCasts(const std::string& text, SRewriteProblem& problem) {
  const Tokens t(text);
  std::vector<Edit> edits;
  for (size_t i = 0; i + 5 < t.size(); ++i) {
    // ( TYPE [ N ] ) operand
    if (t.is(i, "(") && t.isWord(i + 1) && componentsOf(t.text(i + 1)) == 1 && t.is(i + 2, "[") &&
        t[i + 3].kind == Token::Number && t.is(i + 4, "]") && t.is(i + 5, ")")) {
      const size_t operand = i + 6;
      size_t end = operand;
      if (t.is(operand, "(")) end = t.closing(operand) + 1;
      else if (t.isWord(operand)) end = afterAccess(t, operand);
      // Accepted only right after "] =" of an array declaration and followed by ';' or ','; "x =
      // (float[2]) v;" fails because the token before '=' is not ']'.
      const bool initialiser = i >= 2 && t.is(i - 1, "=") && t.is(i - 2, "]") &&
                               end > operand && end < t.size() && (t.is(end, ";") || t.is(end, ","));
      if (!initialiser) {
        problem = {t[i].at, "an array cast (" + t.text(i + 1) + "[" + t.text(i + 3) +
                                "]) is supported only as the initialiser of an array declaration"};
        return text;
      }
      const std::string value = span(text, t, operand, end - 1);
      const unsigned long count = std::strtoul(t.text(i + 3).c_str(), nullptr, 0);
      std::string list = "{";
      for (unsigned long k = 0; k < count; ++k)
        list += (k ? ", (" : "(") + value + ")[" + std::to_string(k) + "]";
      edits.push_back({t[i].at, t.end(end - 1), list + "}"});
      i = end - 1;
      continue;
    }
    // A constructor as assignment target at the start of a statement: TYPE ( a, b ) = value ;
    const unsigned components = t.isWord(i) ? componentsOf(t.text(i)) : 0;
    // Only at the start of the text or after ';', '{' or '}', so a constructor inside an
    // expression is not taken as a target.
    if (components < 2 || !t.is(i + 1, "(") || (i > 0 && !t.is(i - 1, ";") && !t.is(i - 1, "{") &&
                                                 !t.is(i - 1, "}")))
      continue;
    const size_t close = t.closing(i + 1);
    if (close >= t.size() || !t.is(close + 1, "=")) continue;
    std::vector<std::string> targets;
    for (size_t k = i + 2; k < close; k += 2)
      if (t.isWord(k) && (t.is(k + 1, ",") || k + 1 == close)) targets.push_back(t.text(k));
    const size_t end = afterDeclaration(t, close + 1) - 1;
    // close == i + 2 * components + 1 demands strict word, comma alternation: for float2 the
    // tokens are "(", a, ",", b, ")".
    if (targets.size() != components || close != i + 2 * components + 1 || end >= t.size()) {
      problem = {t[i].at, "a constructor used as an assignment target (" + t.text(i) +
                              "(...) = ...) is supported only with one plain variable per "
                              "component"};
      return text;
    }
    const std::string value = span(text, t, close + 2, end - 1);
    // The braces give gv_parts its own scope, so several such statements in one body do not clash.
    std::string statement = "{" + t.text(i) + " gv_parts = " + value + ";";
    for (size_t k = 0; k < targets.size(); ++k)
      statement += " " + targets[k] + " = gv_parts[" + std::to_string(k) + "];";
    edits.push_back({t[i].at, t.end(end), statement + "}"});
    i = end;
  }
  return applyEdits(text, std::move(edits));
}

// Reports only the first construct found: a "noise(" call not after '.', or an asm/ASM block.
bool findUnsupportedConstruct(const std::string& text, SRewriteProblem& problem) {
  const Tokens t(text);
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t.is(i, "noise") && t.is(i + 1, "(") && !(i > 0 && t.is(i - 1, "."))) {
      problem = {t[i].at, "noise() exists only in texture fill functions, not in vertex or "
                          "pixel programs"};
      return true;
    }
    if ((t.is(i, "asm") || t.is(i, "ASM")) && t.is(i + 1, "{")) {
      problem = {t[i].at, "assembly blocks (asm { ... }) are not supported"};
      return true;
    }
  }
  return false;
}

std::string rewriteLitCalls(const std::string& text) {
  const Tokens t(text);
  std::vector<Edit> edits;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (!t.is(i, "lit") || !t.is(i + 1, "(") || (i > 0 && t.is(i - 1, "."))) continue;
    // A word before "lit(" other than return is taken as the text's own declaration of lit, and
    // then no call is renamed.
    if (i > 0 && t.isWord(i - 1) && !t.is(i - 1, "return")) return text;  // the file's own lit
    edits.push_back({t[i].at, t.end(i), "gv_lit"});
  }
  return applyEdits(text, std::move(edits));
}

// x and w are 1, y is max(n_dot_l, 0), and z is 0 when either dot product is negative, otherwise
// pow(n_dot_h, m).
const char* litDefinition() {
  return "float4 gv_lit(float n_dot_l, float n_dot_h, float m) {\n"
         "  return float4(1.0, max(n_dot_l, 0.0),\n"
         "                (n_dot_l < 0.0 || n_dot_h < 0.0) ? 0.0 : pow(n_dot_h, m), 1.0);\n"
         "}\n";
}

bool prepareForFrontEnd(const std::string& preprocessed, const std::string& entry,
                        std::string& rewritten, std::string& helpers, SRewriteProblem& problem) {
  // Effect constructs are blanked before the entry lookup so technique and sampler blocks do not
  // disturb topLevelItems.
  std::string text = blankEffectConstructs(preprocessed);
  {
    const Tokens t(text);
    if (!findFunction(topLevelItems(t), entry)) {
      // Offset npos tells compileStage to report only the source name.
      problem = {std::string::npos, "the entry function " + entry +
                                        " is not defined (with these macros)"};
      return false;
    }
  }
  // Removing unreachable functions first means copyWrittenGlobals counts only writes in functions
  // that stay.
  text = removeUnreachableFunctions(text, entry);
  text = groupFlatInitialisers(text);
  text = copyWrittenGlobals(text, entry);
  // problem is cleared because the two checks below report through it; rewriteArrayCasts signals
  // failure by a non-empty Message.
  problem = {};
  if (findUnsupportedConstruct(text, problem)) return false;
  text = rewriteArrayCasts(text, problem);
  if (!problem.Message.empty()) return false;
  const std::string withLit = rewriteLitCalls(text);
  // helpers holds the gv_lit definition only when some call was renamed; compileStage passes it as
  // the parse preamble.
  helpers = withLit != text ? litDefinition() : "";
  rewritten = withLit;
  return true;
}

std::string describeLocation(const std::string& text, size_t offset,
                             const std::string& sourceName) {
  std::string file = sourceName;
  long line = 1;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == npos) end = text.size();
    if (offset <= end) break;
    const size_t first = text.find_first_not_of(" \t", start);
    if (first < end && text.compare(first, 5, "#line") == 0) {
      // strtol skips the spaces after "#line".
      const long number = std::strtol(text.c_str() + first + 5, nullptr, 10);
      const size_t quote = text.find('"', first);
      if (quote < end) file = text.substr(quote + 1, text.find('"', quote + 1) - quote - 1);
      line = number;
    } else {
      ++line;
    }
    start = end + 1;
  }
  return file + ":" + std::to_string(line);
}

}  // namespace gv::engine
