/*
 * Wraps an iniparser dictionary. parse writes the bytes, minus any UTF-8 byte-order mark, to a
 * named memory file, loads that file with iniparser's error printing silenced, and the object owns
 * the dictionary until it is destroyed. The lookups pass keys straight to iniparser.
 */
#include "core/ini.h"

#include "platform/memory_file.h"

#include <iniparser.h>

namespace gv {
namespace {

int silentIniErrors(const char*, ...) { return 0; }

std::size_t byteOrderMarkSize(const std::vector<std::uint8_t>& bytes) {
  // Example: bytes EF BB BF 5B give 3, so parsing starts at the '['; fewer than three bytes give
  // 0.
  return bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
}

}  // namespace

std::unique_ptr<IniDocument> IniDocument::parse(const std::vector<std::uint8_t>& bytes) {
  std::size_t skip = byteOrderMarkSize(bytes);
  // iniparser reads only named files.
  std::optional<platform::MemoryFile> file =
      platform::MemoryFile::create(bytes.data() + skip, bytes.size() - skip, "gavo-ini");
  if (!file) return nullptr;
  iniparser_set_error_callback(silentIniErrors);
  dictionary* parsed = iniparser_load(file->path().c_str());
  // Only this load runs silent; nullptr puts back iniparser's default error output.
  iniparser_set_error_callback(nullptr);
  if (!parsed) return nullptr;
  return std::unique_ptr<IniDocument>(new IniDocument(parsed));
}

IniDocument::~IniDocument() { iniparser_freedict(dictionary_); }

bool IniDocument::has(const std::string& key) const { return iniparser_find_entry(dictionary_, key.c_str()) != 0; }

const char* IniDocument::text(const std::string& key, const char* absent) const {
  return iniparser_getstring(dictionary_, key.c_str(), absent);
}

std::int32_t IniDocument::integer(const std::string& key, std::int32_t absent) const {
  return iniparser_getint(dictionary_, key.c_str(), absent);
}

int IniDocument::sectionCount() const { return iniparser_getnsec(dictionary_); }

std::string IniDocument::sectionName(int index) const {
  const char* name = iniparser_getsecname(dictionary_, index);
  // A bad index yields an empty name rather than null.
  return name ? name : "";
}

}  // namespace gv
