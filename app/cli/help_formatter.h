// zelkor-cli's --help: every heading and every value name in the user's words, and each option's
// description in one column, measured in characters of the locale, not bytes.
#pragma once

#include <CLI/CLI.hpp>
#include <memory>
#include <string>

#include "app/cli/words.h"

namespace zelkor::cli {

// The formatter for the program and, shared with them, its commands. A value name that the
// catalogue knows (FILE, ADDR) is said in the user's words; the values typed as they stand
// (27c256|27c512, rapid|normal) and single-letter numbers (N, K/M) stay as they are.
std::shared_ptr<CLI::Formatter> HelpFormatter(const Words& words);

// Characters in text as the locale's character set writes them (LC_CTYPE).
std::size_t CharacterCount(const std::string& text);

}  // namespace zelkor::cli
