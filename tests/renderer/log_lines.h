#pragma once
// The log lines printed while a test runs, at every level.
#include "core/log.h"

#include <string>
#include <vector>

namespace gv::test {

class LogLines {
 public:
  LogLines() {
    lines().clear();
    gvLogSetLevel(GVLOG_DEBUG);
    previous_ = gvLogSetSink([](const char* text) { lines().push_back(text); });
  }
  ~LogLines() {
    gvLogSetSink(previous_);
    gvLogSetLevel(GVLOG_NONE);
  }
  LogLines(const LogLines&) = delete;
  LogLines& operator=(const LogLines&) = delete;

  // How many lines contain `text`.
  int count(const std::string& text) const {
    int found = 0;
    for (const std::string& line : lines()) found += line.find(text) != std::string::npos;
    return found;
  }

 private:
  static std::vector<std::string>& lines() {
    static std::vector<std::string> kept;
    return kept;
  }
  GvLogSink previous_ = nullptr;
};

}  // namespace gv::test
