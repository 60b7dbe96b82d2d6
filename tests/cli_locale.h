// What the tests that run zelkor-cli in a language share: the environment that gives it that
// language with the build's own catalogue, and its verdict, the last line it writes.
#pragma once

#include <map>
#include <string>

namespace zelkor::testing {

inline std::map<std::string, std::string> LocaleEnvironment(const char* lang) {
  return {{"LANG", lang},
          {"LANGUAGE", ""},
          {"LC_ALL", ""},
          {"LC_MESSAGES", ""},
          {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}};
}

inline std::string LastLine(const std::string& text) {
  const std::size_t end = text.size() - (text.ends_with('\n') ? 1 : 0);
  const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
  return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

}  // namespace zelkor::testing
