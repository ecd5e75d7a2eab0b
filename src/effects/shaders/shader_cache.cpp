/*
 * Keeps compiled shader code on disk, one code file per shader file, entry point, stage and macro
 * string. Beside each code file sits a ".inf" text holding the macro string, source path, target
 * and a checksum of the code. write stores the code first and its information second. read accepts
 * a code file only when its information matches the request and, if times are checked, its sources
 * are no newer. The bytes must also be whole 32-bit words that either keep their checksum and
 * embedded translation or pass SPIR-V validation. Include lists come from a bounded textual scan
 * of #include directives, and all paths are compared with forward slashes.
 */
#include "effects/shaders/shader_cache.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "effects/shaders/engine_file.h"
#include "engine/hlsl/glsl_translation.h"
#include "engine/hlsl/shader_cache_name.h"
#include "platform/file_time.h"

namespace gv {
namespace {

std::string fileDir(irr::io::IFileSystem* files, const std::string& path) {
  return files->getFileDir(path.c_str()).c_str();
}

}  // namespace

std::string forwardSlashes(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::optional<std::string> ShaderCache::readText(const std::string& path) {
  std::string text;
  // Anything short of a whole read, whether the file was not opened or read short, yields nothing.
  if (readEngineFile(files_, path, text) != EFileRead::Read) return std::nullopt;
  return text;
}

std::string ShaderCache::codePath(const std::string& file, const std::string& entry,
                                  bool isVertex, const std::string& macroString) const {
  // The engine builds the name from the file, entry point, stage and macro string. The target is
  // not part of it; code made for another target is turned away by the information check instead.
  return directory_ + "/" + engine::shaderCacheFileName(file, entry, isVertex, macroString);
}

std::string shaderCodeChecksum(const engine::ShaderCode& code) {
  std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
  // Each 32-bit word feeds in its four bytes low byte first. The checksum therefore depends on the
  // word values, not on the host byte order. The result is 16 lower-case hex digits.
  for (std::uint32_t word : code)
    for (int byte = 0; byte < 4; ++byte) {
      hash ^= (word >> (8 * byte)) & 0xff;
      hash *= 0x100000001b3ull;
    }
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

std::string shaderCacheInformation(const std::string& macroString, const std::string& file,
                                   std::int32_t target, const engine::ShaderCode& code) {
  // The first line is the macro string as it stands, which informationMatches compares whole.
  // Every later line is "key value" followed by a line end.
  return macroString + "\nsource " + forwardSlashes(file) + "\ntarget " +
         std::to_string(target) + "\nchecksum " + shaderCodeChecksum(code) + "\n";
}

bool sameShaderSource(const std::string& recorded, const std::string& requested) {
  const std::string a = forwardSlashes(recorded), b = forwardSlashes(requested);
  const std::string& longer = a.size() >= b.size() ? a : b;
  const std::string& shorter = a.size() >= b.size() ? b : a;
  // A relative path matches a longer path that ends with it at a directory boundary. For example,
  // "shaders/a.hlsl" matches "/data/shaders/a.hlsl", but "a.hlsl" does not match "/data/ba.hlsl"
  // because the character before it is "b". A shorter path starting with "/" must be equal.
  if (longer == shorter) return true;
  return !shorter.empty() && shorter[0] != '/' &&
         longer.compare(longer.size() - shorter.size(), shorter.size(), shorter) == 0 &&
         longer[longer.size() - shorter.size() - 1] == '/';
}

namespace {

// The value of the line "key value" of an information text, or nothing.
std::optional<std::string> informationValue(const std::string& text, const std::string& key) {
  // The key is matched after a line end, so the first line, the macro string, is never read as a
  // key. A last line without a line end runs to the end of the text.
  const std::string prefix = "\n" + key + " ";
  const std::size_t at = text.find(prefix);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + prefix.size();
  return text.substr(start, text.find('\n', start) - start);
}

}  // namespace

bool ShaderCache::informationMatches(const std::string& macroString, const std::string& file,
                                     std::int32_t target, const std::string& codePath,
                                     std::string& checksum) {
  const std::string infoPath = codePath + ".inf";
  const std::optional<std::string> cached = readText(infoPath);
  if (!cached) {
    gvLog(GVLOG_ERROR, "GvGPU: isCachedShaderMatch:read file '%s' FAILED", infoPath.c_str());
    return false;
  }
  // The macro line must match exactly; a different one means the cached code was built with other
  // macros, and it is logged as a conflict.
  const std::string cachedMacros = cached->substr(0, cached->find('\n'));
  if (cachedMacros != macroString) {
    gvLog(GVLOG_WARN,
          "GvGPU: WARNING ! Conflict in Shader Cache on '%s' : Cached Macros : '%s' ; New "
          "Macros '%s'",
          codePath.c_str(), cachedMacros.c_str(), macroString.c_str());
    return false;
  }
  const std::optional<std::string> source = informationValue(*cached, "source");
  const std::optional<std::string> cachedTarget = informationValue(*cached, "target");
  if (!source || !cachedTarget || !sameShaderSource(*source, file) ||
      *cachedTarget != std::to_string(target)) {
    gvLog(GVLOG_INFO, "GvGPU: '%s' was made from '%s' (target %s), not from '%s' (target %d)",
          codePath.c_str(), source ? source->c_str() : "an unknown file",
          cachedTarget ? cachedTarget->c_str() : "unknown", file.c_str(), target);
    return false;
  }
  // A missing checksum line gives an empty checksum. It can never equal a computed one, so the
  // code then goes through validation.
  checksum = informationValue(*cached, "checksum").value_or("");
  return true;
}

bool ShaderCache::upToDate(const std::string& codePath, const std::vector<std::string>& includes) {
  std::int64_t cacheTime = 0;
  // A code file that cannot be stat'd counts as stale.
  if (!platform::fileModificationTime(codePath, cacheTime)) {
    gvLog(GVLOG_ERROR, "GvGPU: failed to stat '%s'", codePath.c_str());
    return false;
  }
  for (const std::string& path : includes) {
    std::int64_t sourceTime = 0;
    // A source that cannot be stat'd is skipped, not counted as newer.
    if (!platform::fileModificationTime(path, sourceTime)) {
      gvLog(GVLOG_ERROR, "GvGPU: failed to stat file '%s'", path.c_str());
      continue;
    }
    // Only a strictly newer source makes the entry stale; equal times pass.
    if (sourceTime > cacheTime) {
      gvLog(GVLOG_DEBUG, "GvGPU: file '%s' more recent", path.c_str());
      gvLog(GVLOG_DEBUG, "GvGPU: '%s' not up to date against shader files", codePath.c_str());
      return false;
    }
  }
  gvLog(GVLOG_DEBUG, "GvGPU: '%s' is up to date", codePath.c_str());
  return true;
}

void ShaderCache::scanIncludes(const std::string& file, int depth, std::set<std::string>& paths) {
  const std::optional<std::string> text = readText(file);
  if (!text) {
    gvLog(GVLOG_ERROR, "GvGPU: getShaderIncludes:read file '%s' FAILED", file.c_str());
    return;
  }
  // Every directive counts, commented out or not: a stale cache entry costs more than a
  // needless recompile.
  std::vector<std::string> names;
  for (std::size_t at = text->find("#include"); at != std::string::npos;
       at = text->find("#include", at + 1)) {
    const std::size_t lineEnd = text->find_first_of("\r\n", at);
    // A directive on the last line, with no line end after it, is not counted.
    if (lineEnd == std::string::npos) continue;
    const std::size_t open = text->find('"', at);
    // Both quotes must lie on the directive's own line. Angle-bracket includes have no quote there
    // and are skipped.
    if (open >= lineEnd) continue;
    const std::size_t close = text->find('"', open + 1);
    if (close >= lineEnd) continue;
    names.push_back(text->substr(open + 1, close - open - 1));
  }
  const std::string directory = fileDir(files_, file);
  for (const std::string& name : names) paths.insert(forwardSlashes(directory + "/" + name));
  // At depth 0 the file's includes are still recorded but not read. read starts at 4, so five
  // files deep are scanned.
  if (depth <= 0) return;
  for (const std::string& name : names) scanIncludes(directory + "/" + name, depth - 1, paths);
}

std::optional<engine::ShaderCode> ShaderCache::read(const std::string& file,
                                                    const std::string& entry, bool isVertex,
                                                    std::int32_t target,
                                                    const std::vector<SShaderMacro>& macros,
                                                    std::vector<std::string>& includes) {
  if (!files_) {
    gvLog(GVLOG_ERROR, "GvGPU: failed to get filesystem");
    return std::nullopt;
  }
  if (!enabled(ESCM_READ)) {
    gvLog(GVLOG_DEBUG, "GvGPU: Cache not read enabled");
    return std::nullopt;
  }
  const std::string macroString = engine::shaderMacroString(macros);
  const std::string path = codePath(file, entry, isVertex, macroString);
  gvLog(GVLOG_DEBUG, "GvGPU: Read from cache = '%s'", path.c_str());
  if (!files_->existFile(path.c_str())) {
    gvLog(GVLOG_DEBUG, "GvGPU: File does not exist in the cache '%s'", path.c_str());
    return std::nullopt;
  }
  std::string checksum;
  // The information check comes before the include scan and the code read, so a mismatched entry
  // costs only one small read.
  if (!informationMatches(macroString, file, target, path, checksum)) return std::nullopt;

  std::set<std::string> found;
  scanIncludes(file, 4, found);
  // The shader itself is in the list, so its own time is checked and recompileShaders can match a
  // change to it.
  found.insert(forwardSlashes(file));
  includes.assign(found.begin(), found.end());
  // Times are compared only when the mode asks for it; otherwise a matching information file is
  // enough.
  if ((mode_ & ESCM_CHECK_TIMES) && !upToDate(path, includes)) return std::nullopt;

  std::string bytes;
  const EFileRead read = readEngineFile(files_, path, bytes);
  if (read == EFileRead::NotOpened) {
    gvLog(GVLOG_ERROR, "GvGPU: Cached Compiled Shader cannot be opened '%s'", path.c_str());
    return std::nullopt;
  }
  // Only whole words are copied, and a trailing partial word is dropped. The size check below then
  // rejects such a file anyway.
  engine::ShaderCode code(bytes.size() / 4);
  std::memcpy(code.data(), bytes.data(), code.size() * 4);
  // Unchanged code that carries its translation is never given to the translator: the
  // validator is needed only for anything else.
  const bool trusted = shaderCodeChecksum(code) == checksum &&
                       engine::hasEmbeddedTranslation(code, isVertex);
  // A short read, or a size that is not a whole number of words, always fails, even for code the
  // checksum would accept.
  if (read == EFileRead::ShortRead || bytes.size() % 4 != 0 ||
      (!trusted && !engine::isValidSpirvModule(code))) {
    gvLog(GVLOG_ERROR, "GvGPU: Cached Compiled Shader file cannot be read %s", path.c_str());
    return std::nullopt;
  }
  return code;
}

bool ShaderCache::write(const std::string& file, const std::string& entry, bool isVertex,
                        std::int32_t target, const std::vector<SShaderMacro>& macros,
                        const engine::ShaderCode& code) {
  if (!files_) {
    gvLog(GVLOG_ERROR, "GvGPU: failed to get filesystem");
    return false;
  }
  if (!enabled(ESCM_WRITE)) {
    gvLog(GVLOG_DEBUG, "GvGPU: Cache not write enabled");
    return false;
  }
  const std::string macroString = engine::shaderMacroString(macros);
  const std::string path = codePath(file, entry, isVertex, macroString);
  gvLog(GVLOG_DEBUG, "GvGPU: Write to cache '%s'", path.c_str());

  // Any earlier file at this path is overwritten.
  irr::io::IWriteFile* out = files_->createAndWriteFile(path.c_str());
  if (!out) {
    gvLog(GVLOG_DEBUG, "GvGPU: Cached Compiled Shader cannot be opened for write '%s'",
          path.c_str());
    return false;
  }
  const irr::s32 codeBytes = static_cast<irr::s32>(code.size() * sizeof(code[0]));
  const bool codeWritten = out->write(code.data(), static_cast<irr::u32>(codeBytes)) == codeBytes;
  // The file is released whether or not the write succeeded.
  out->drop();
  if (!codeWritten) {
    gvLog(GVLOG_ERROR, "GvGPU: Cached Compiled Shader file cannot be write %s", path.c_str());
    return false;
  }

  const std::string infoPath = path + ".inf";
  out = files_->createAndWriteFile(infoPath.c_str());
  if (!out) {
    gvLog(GVLOG_ERROR, "GvGPU: Cached Shader Info cannot be opened for write '%s'",
          infoPath.c_str());
    return false;
  }
  // The checksum is taken of the code just written. read then skips SPIR-V validation for code
  // that still matches it and carries its translation.
  const std::string information = shaderCacheInformation(macroString, file, target, code);
  const irr::s32 infoBytes = static_cast<irr::s32>(information.size());
  const bool infoWritten =
      out->write(information.data(), static_cast<irr::u32>(infoBytes)) == infoBytes;
  out->drop();
  if (!infoWritten) {
    gvLog(GVLOG_ERROR, "GvGPU: Cached Shader Info cannot be write %s", infoPath.c_str());
    return false;
  }
  return true;
}

}  // namespace gv
