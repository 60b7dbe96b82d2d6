// Case folding for names a user may spell in any case: option values, file name extensions.
// Only A to Z fold, whatever the locale: under a Turkish one "I" must still be "i".
#pragma once

#include <string>

namespace zelkor {

constexpr char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string AsciiLower(std::string text) {
  for (char& c : text) c = AsciiLower(c);
  return text;
}

}  // namespace zelkor
