// The system's own words for a failed call, as zelkor-cli's lines give them: "no space left on
// device", "broken pipe".
#pragma once

#include <cctype>
#include <cstring>
#include <string>

namespace zelkor::cli {

inline std::string SystemReason(int errorNumber) {
  std::string text = std::strerror(errorNumber);
  if (!text.empty()) text.front() = static_cast<char>(std::tolower(text.front()));
  return text;
}

}  // namespace zelkor::cli
