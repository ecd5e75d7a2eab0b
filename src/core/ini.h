#pragma once
// INI documents (the settings file, demo descriptions), read from bytes so that files inside
// packages read like any other. iniparser's rules hold: section and key names ignore case,
// integers take 0x hexadecimal and leading-0 octal, quotes are removed, ';' and '#' start
// comments, the last duplicate key wins. A UTF-8 byte-order mark, which Windows editors write,
// is skipped. A document that does not parse is simply absent: nothing is printed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct _dictionary_;

namespace gv {

class IniDocument {
 public:
  // The parsed document, or nullptr when the bytes do not parse.
  static std::unique_ptr<IniDocument> parse(const std::vector<std::uint8_t>& bytes);
  ~IniDocument();
  IniDocument(const IniDocument&) = delete;
  IniDocument& operator=(const IniDocument&) = delete;

  // Keys are "section:key".
  bool has(const std::string& key) const;
  // The value as written, or `absent` when the key is missing.
  const char* text(const std::string& key, const char* absent) const;
  std::int32_t integer(const std::string& key, std::int32_t absent) const;

  // Sections in file order, names lower-cased.
  int sectionCount() const;
  std::string sectionName(int index) const;

 private:
  explicit IniDocument(_dictionary_* dictionary) : dictionary_(dictionary) {}
  _dictionary_* dictionary_;
};

}  // namespace gv
