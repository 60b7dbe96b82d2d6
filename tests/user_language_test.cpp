// zelkor-cli's language: taken from the environment by the usual rules, from the catalogue
// beside the program, the one named or the installed one, English wherever there is none; and
// numbers written the same in every language.
#include "app/cli/user_language.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "app/cli/operator_words.h"
#include "app/cli/words.h"
#include "app/model/window_texts.h"
#include "app/shared/operator_texts.h"
#include "child_process.h"
#include "forked_case.h"
#include "line_protocol/line_protocol.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRussian = "ru_RU.UTF-8";
constexpr const char* kEnglish = "en_US.UTF-8";

// The window's words and zelkor-cli's English for a board that does not answer.
std::string WindowNotFound() {
  return WindowText({MessageKind::NoBoard});
}
std::string EnglishNotFound() {
  return cli::CliText({MessageKind::NoBoard}, cli::Words::English());
}

bool LocaleInstalled(const char* name) {
  const locale_t made = ::newlocale(LC_ALL_MASK, name, nullptr);
  if (made == nullptr) return false;
  ::freelocale(made);
  return true;
}

class UserLanguageTest : public TempDirTest {
 protected:
  void SetUp() override {
    for (const char* name : {kRussian, kEnglish}) {
      ASSERT_TRUE(LocaleInstalled(name))
          << "the locale " << name << " is not installed: tools/install-deps makes it";
    }
  }
};

struct LanguageCase {
  const char* what;
  std::map<std::string, std::string> env;
  bool russian;
};

TEST_F(UserLanguageTest, ZelkorCliSpeaksTheLanguageTheEnvironmentNames) {
  const std::string noCatalogue = PathOf("no-catalogue");
  std::filesystem::create_directories(noCatalogue);
  const std::vector<LanguageCase> cases = {
      {"nothing set: the C locale", {}, false},
      {"LANG=C", {{"LANG", "C"}}, false},
      {"LANG=POSIX", {{"LANG", "POSIX"}}, false},
      {"an English LANG", {{"LANG", kEnglish}}, false},
      {"a Russian LANG", {{"LANG", kRussian}}, true},
      {"LC_MESSAGES over LANG", {{"LANG", kEnglish}, {"LC_MESSAGES", kRussian}}, true},
      {"LC_MESSAGES=C over a Russian LANG", {{"LANG", kRussian}, {"LC_MESSAGES", "C"}}, false},
      {"LC_ALL over LANG", {{"LANG", "C"}, {"LC_ALL", kRussian}}, true},
      {"LC_ALL over LC_MESSAGES", {{"LC_MESSAGES", kRussian}, {"LC_ALL", kEnglish}}, false},
      {"LANGUAGE over an English locale", {{"LANG", kEnglish}, {"LANGUAGE", "ru"}}, true},
      {"LANGUAGE's first language with a catalogue",
       {{"LANG", kEnglish}, {"LANGUAGE", "de:ru"}},
       true},
      {"a language without a catalogue", {{"LANG", kRussian}, {"LANGUAGE", "de"}}, false},
      // glibc's rule: the C locale is not translated, whatever LANGUAGE says.
      {"LANGUAGE in the C locale", {{"LANG", "C"}, {"LANGUAGE", "ru"}}, false},
      {"the catalogue directory named",
       {{"LANG", kRussian}, {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}},
       true},
      {"a directory named that holds no catalogue",
       {{"LANG", kRussian}, {"ZELKOR_LOCALE_DIR", noCatalogue}},
       false},
  };
  for (const LanguageCase& c : cases) {
    // An empty value takes the variable out of the test's own environment.
    std::map<std::string, std::string> env = {{"LANGUAGE", ""},    {"LC_ALL", ""},
                                              {"LC_MESSAGES", ""}, {"LC_CTYPE", ""},
                                              {"LANG", ""},        {"ZELKOR_LOCALE_DIR", ""}};
    for (const auto& [name, value] : c.env) env[name] = value;
    ChildProcess cli(ZELKOR_CLI_PATH, {"--sim", "--no-board", "--chip", "27c256", "blank"}, env);
    const ProcessEnd end = cli.Wait(60s);
    ASSERT_TRUE(end.finished) << c.what;
    EXPECT_EQ(end.exitCode, 3) << c.what << "\n" << end.err;
    const std::string& said = c.russian ? WindowNotFound() : EnglishNotFound();
    const std::string& unsaid = c.russian ? EnglishNotFound() : WindowNotFound();
    EXPECT_NE(end.err.find(said), std::string::npos) << c.what << "\n" << end.err;
    EXPECT_EQ(end.err.find(unsaid), std::string::npos) << c.what << "\n" << end.err;
  }
}

// The user's locale in full, LC_NUMERIC included: the words are Russian, the numbers are not.
TEST_F(UserLanguageTest, NumbersKeepTheirFormUnderARussianLocale) {
  const ForkedEnd end = RunForked(
      [] {
        ::setenv("LC_ALL", kRussian, 1);
        ::setenv("ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR, 1);
        cli::SetUpUserLanguage();
        char number[32];
        std::snprintf(number, sizeof number, "%.1f %'d", 4.1, 65536);
        const cli::Words words = cli::LocaleWords();
        return std::string(number) + "|" + words.Text(EnglishNotFound().c_str()) + "|" +
               std::to_string(std::strtod("0.5", nullptr) == 0.5);
      },
      30s);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.text, "4.1 65536|" + WindowNotFound() + "|1");
}

// The catalogue's header is its empty entry: an empty text is not looked up.
TEST_F(UserLanguageTest, AnEmptyTextStaysEmpty) {
  const ForkedEnd end = RunForked(
      [] {
        ::setenv("LC_ALL", kRussian, 1);
        ::setenv("ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR, 1);
        cli::SetUpUserLanguage();
        return std::string("[").append(cli::LocaleWords().Text("")).append("]");
      },
      30s);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.text, "[]");
}

// A text of the window's, and zelkor-cli's English for the same: the catalogue's Russian for
// that English is the window's text, with {count} and {address} where the window puts them.
struct RepeatedText {
  std::string window;
  PluralText english;
};

std::vector<RepeatedText> TextsTheCliRepeats() {
  std::vector<RepeatedText> texts;
  for (const MessageRow& row : kMessageRows) {
    if (row.window != nullptr) texts.push_back({row.window, row.english});
  }
  for (const VoltageRow& row : kVoltageRows) texts.push_back({row.window, {row.english}});
  for (const StatusRow& row : kStatusRows) {
    if (row.window != nullptr) texts.push_back({row.window, {row.english}});
  }
  // The window shows the board tests' addresses without words: zelkor-cli has its own there.
  for (const PassRow& row : kPassRows) {
    if (*row.windowPrefix != '\0') {
      texts.push_back({std::string(row.windowPrefix) + "{address}", {row.english}});
    }
  }
  for (const QuestionRow& row : kQuestionRows) texts.push_back({row.window, {row.english}});
  return texts;
}

// Where zelkor-cli says what the window says, the Russian catalogue holds the window's own
// text: every row of the table, as the catalogue's form for many where the text takes a count
// (the form for 5, 11 and 28547; 1 and 2 take forms of their own). Compared in the parent, so
// that a difference names the entry.
TEST_F(UserLanguageTest, TheRussianCatalogueSaysWhatTheWindowSays) {
  constexpr unsigned long kMany[] = {5, 11, 28547};
  struct Asked {
    const RepeatedText* text;
    unsigned long count;  // for a text with a count
  };
  const std::vector<RepeatedText> texts = TextsTheCliRepeats();
  std::vector<Asked> asked;
  for (const RepeatedText& text : texts) {
    if (text.english.many == nullptr) {
      asked.push_back({&text, 0});
    } else {
      for (const unsigned long count : kMany) asked.push_back({&text, count});
    }
  }
  const ForkedEnd end = RunForked(
      [&] {
        ::setenv("LC_ALL", kRussian, 1);
        ::setenv("ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR, 1);
        cli::SetUpUserLanguage();
        const cli::Words words = cli::LocaleWords();
        std::string said;
        for (const Asked& each : asked) {
          const PluralText& english = each.text->english;
          said += (english.many ? words.Plural(english.one, english.many, each.count)
                                : words.Text(english.one)) +
                  '\0';
        }
        return said;
      },
      30s);
  ASSERT_TRUE(end.finished);
  std::vector<std::string> said;
  for (std::size_t start = 0, zero; (zero = end.text.find('\0', start)) != std::string::npos;
       start = zero + 1) {
    said.push_back(end.text.substr(start, zero - start));
  }
  ASSERT_EQ(said.size(), asked.size()) << end.text;
  for (std::size_t i = 0; i < said.size(); ++i) {
    std::string expected = asked[i].text->window;
    // The window's line breaks are a dialog box's; on a terminal a line ends with \n alone.
    for (std::size_t cr; (cr = expected.find("\n\r")) != std::string::npos;) {
      expected.erase(cr + 1, 1);
    }
    EXPECT_EQ(said[i], expected) << asked[i].text->english.one << " for " << asked[i].count;
  }
}

class CatalogueDirectoryTest : public TempDirTest {
 protected:
  void Make(const std::string& relative) {
    const std::filesystem::path file = dir_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << "x";
  }
};

TEST_F(CatalogueDirectoryTest, NamedThenBesideTheProgramThenInstalled) {
  const std::filesystem::path installed = "/installed/share/locale";
  struct Case {
    const char* what;
    std::vector<std::string> files;  // made under the program's directory
    std::string named;
    std::filesystem::path expected;  // relative: under the program's directory
  };
  const std::filesystem::path program = "bin";
  const std::vector<Case> cases = {
      {"a catalogue beside the program", {"bin/locale/ru/LC_MESSAGES/zelkor.mo"}, "", "bin/locale"},
      {"only another domain's catalogue", {"bin/locale/ru/LC_MESSAGES/other.mo"}, "", installed},
      {"a locale directory without catalogues", {"bin/locale/ru/LC_MESSAGES/"}, "", installed},
      // /usr/bin/locale is the program that lists locales.
      {"a file named locale", {"bin/locale"}, "", installed},
      {"nothing beside the program", {"bin/zelkor-cli"}, "", installed},
      {"a directory named, over the one beside the program",
       {"bin/locale/ru/LC_MESSAGES/zelkor.mo"},
       dir_ / "elsewhere",
       dir_ / "elsewhere"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir_ / program);
    for (const std::string& file : c.files) {
      if (file.back() == '/') {
        std::filesystem::create_directories(dir_ / file);
      } else {
        Make(file);
      }
    }
    const std::filesystem::path expected =
        c.expected.is_absolute() ? c.expected : dir_ / c.expected;
    EXPECT_EQ(cli::CatalogueDirectory(c.named, dir_ / program, installed), expected) << c.what;
  }
  // Where the program's own directory could not be found.
  EXPECT_EQ(cli::CatalogueDirectory("", "", installed), installed);
  // A relative name holds from where the program was started.
  EXPECT_EQ(cli::CatalogueDirectory("here", dir_, installed),
            std::filesystem::current_path() / "here");
}

}  // namespace
}  // namespace zelkor::testing
