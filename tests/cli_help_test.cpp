// zelkor-cli's --help, of the program and of each command, in English and in Russian: every
// word in the reader's language, none of the parser's own, and every description starting in
// one column, counted in characters.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "child_process.h"

namespace zelkor::testing {
namespace {

constexpr std::chrono::seconds kRunLimit{60};
constexpr std::size_t kLineWidth = 100;

struct Language {
  const char* what;
  std::map<std::string, std::string> env;
  bool russian;
};

std::map<std::string, std::string> Environment(const char* lang, const char* language) {
  return {{"LANG", lang},
          {"LANGUAGE", language},
          {"LC_ALL", ""},
          {"LC_MESSAGES", ""},
          {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}};
}

const Language kLanguages[] = {
    {"C", Environment("C", ""), false},
    {"en_US.UTF-8", Environment("en_US.UTF-8", ""), false},
    {"ru_RU.UTF-8", Environment("ru_RU.UTF-8", ""), true},
    {"LANGUAGE=ru under en_US.UTF-8", Environment("en_US.UTF-8", "ru"), true},
};

const char* const kCommands[] = {"",     "detect", "diag",   "blank",
                                 "read", "write",  "verify", "checksum"};

// What the parser would say of its own: its labels and type names, in English and as a
// catalogue might translate them, and the --state text that read as if locked for a while.
const char* const kEnglishParserWords[] = {"Needs",       "Excludes",   "REQUIRED",   "TEXT",
                                           "Positionals", "SUBCOMMAND", "Subcommands"};
const char* const kRussianParserWords[] = {"Требует", "Исключает", "ТЕКСТ", "Позиционные",
                                           "пока заблокировано"};

// What Russian help writes in the Latin alphabet: the option and program names, the commands,
// the values typed as they stand, the names of formats and of the port's devices, hexadecimal
// numbers, the keys the run asks for, single-letter numbers (N, K/M) and the trace's W|R.
const std::regex kLatinAllowed(
    R"((^|[\s,(«\[/])--?[a-z][a-z-]*)"
    R"(|zelkor-(cli|sim)|\b(detect|diag|blank|read|write|verify|checksum)\b)"
    R"(|27[cC](256|512)|\b(none|rapid|normal|raw|ihex|srec)\b)"
    R"(|JSON|CRC-32|Intel HEX|HEX|S-record|\.(hex|ihx|ihex|mcs|srec|s19|s28|s37|mot|s)\b)"
    R"(|0x[0-9A-Fa-f]*|\bFF\b|/dev/parport[0-9N]|\bparportN\b|\bEnter\b|\bq\b)"
    R"(|\b[NKM]\b|\bW\|R\b)");
const std::regex kLatinLetter("[A-Za-z]");

bool HasCyrillic(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0xD0 || byte == 0xD1) return true;
  }
  return false;
}

// Characters of UTF-8 text: every byte but those that continue a character.
std::size_t Characters(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The help's lists: a line two spaces in names an option, an argument or a command, and its
// description follows after two spaces or more; a line further in goes on with a description.
// Their descriptions start in one column, counted in characters, and no line of the help is
// longer than kLineWidth, so that on a terminal that wide no line breaks out of its column.
void CheckOneColumn(const std::string& help) {
  static const std::regex entry(R"(^  (\S+( \S+)*)( {2,})\S.*)");
  static const std::regex continued(R"(^( {3,})\S.*)");
  std::size_t column = 0;
  int entries = 0;
  for (const std::string& line : Lines(help)) {
    EXPECT_LE(Characters(line), kLineWidth) << line;
    std::smatch parts;
    std::size_t starts = 0;
    if (std::regex_match(line, parts, entry)) {
      starts = 2 + Characters(parts[1].str()) + parts[3].length();
      ++entries;
    } else if (std::regex_match(line, parts, continued)) {
      starts = parts[1].length();
    } else {
      EXPECT_FALSE(line.starts_with("  ")) << "a name without its description: " << line;
      continue;
    }
    if (column == 0) column = starts;
    EXPECT_EQ(starts, column) << line;
  }
  EXPECT_GT(entries, 1) << help;
}

void CheckAlphabet(const std::string& help, bool russian) {
  if (!russian) {
    EXPECT_FALSE(HasCyrillic(help)) << help;
    return;
  }
  EXPECT_TRUE(HasCyrillic(help)) << "no catalogue found";
  for (const std::string& line : Lines(help)) {
    const std::string rest = std::regex_replace(line, kLatinAllowed, "$1");
    EXPECT_FALSE(std::regex_search(rest, kLatinLetter))
        << "a Latin word in Russian help: " << line << "\n  left: " << rest;
  }
}

ProcessEnd Help(const char* command, const std::map<std::string, std::string>& env) {
  std::vector<std::string> args;
  if (*command != '\0') args.push_back(command);
  args.push_back("--help");
  ChildProcess cli(ZELKOR_CLI_PATH, args, env);
  return cli.Wait(kRunLimit);
}

void CheckHelp(const ProcessEnd& end, const std::string& help, bool russian) {
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 0);
  EXPECT_EQ(end.err, "");
  CheckAlphabet(help, russian);
  for (const char* word : kEnglishParserWords) {
    EXPECT_EQ(help.find(word), std::string::npos) << word << " in\n" << help;
  }
  for (const char* word : kRussianParserWords) {
    EXPECT_EQ(help.find(word), std::string::npos) << word << " in\n" << help;
  }
  CheckOneColumn(help);
}

std::string Trace(const char* language, const char* command) {
  return std::string(language) + ": zelkor-cli " + command + (*command != '\0' ? " " : "") +
         "--help";
}

TEST(CliHelp, EveryHelpIsInItsReadersLanguageWithOneColumnOfDescriptions) {
  for (const Language& language : kLanguages) {
    for (const char* command : kCommands) {
      SCOPED_TRACE(Trace(language.what, command));
      const ProcessEnd end = Help(command, language.env);
      CheckHelp(end, end.out, language.russian);
    }
  }
}

}  // namespace
}  // namespace zelkor::testing
