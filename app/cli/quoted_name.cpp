#include "app/cli/quoted_name.h"

#include <fmt/format.h>

#include <string_view>

namespace zelkor::cli {

namespace {

constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;
// Characters the shell reads anywhere in a word; '#' and '~' only at its start.
constexpr std::string_view kShellCharacters = " !\"$&'()*;<=>?[\\]^`{|}";
constexpr std::string_view kShellAtStart = "#~";

bool IsControl(unsigned char c) {
  return c < kFirstPrintable || c == kDelete;
}

bool NeedsQuotes(const std::string& name) {
  if (name.empty()) return false;
  if (kShellAtStart.find(name.front()) != std::string_view::npos) return true;
  for (const char c : name) {
    if (IsControl(static_cast<unsigned char>(c)) ||
        kShellCharacters.find(c) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

// A control character as $'...' writes it: the C escape where there is one, else octal.
std::string Escaped(unsigned char c) {
  switch (c) {
    case '\a':
      return "\\a";
    case '\b':
      return "\\b";
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\v':
      return "\\v";
    case '\f':
      return "\\f";
    case '\r':
      return "\\r";
    default:
      return fmt::format("\\{:03o}", c);
  }
}

}  // namespace

std::string QuotedName(const std::string& name) {
  if (!NeedsQuotes(name)) return name;
  std::string quoted = "'";
  // Within $'...': control characters in a row share one.
  bool escaping = false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsControl(byte)) {
      if (!escaping) quoted += "'$'";
      escaping = true;
      quoted += Escaped(byte);
      continue;
    }
    if (escaping) quoted += "''";
    escaping = false;
    quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  }
  quoted += '\'';
  // The empty pairs that an escape or a quote leaves at either end say nothing.
  if (quoted.size() > 2 && quoted.starts_with("''")) quoted.erase(0, 2);
  if (quoted.size() > 2 && quoted.ends_with("''")) quoted.erase(quoted.size() - 2);
  return quoted;
}

}  // namespace zelkor::cli
