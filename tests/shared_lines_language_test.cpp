// The lines zelkor-cli shares with the window: in zelkor-cli's words they follow the user's
// catalogue, in English they stay the window's English whatever the locale, and their numbers
// read the same in both.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <functional>
#include <locale>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/cli/user_language.h"
#include "app/cli/words.h"
#include "app/shared/platform_gate.h"
#include "app/shared/priority_notice.h"
#include "app/shared/pulse_report.h"
#include "app/shared/words.h"
#include "forked_case.h"
#include "line_protocol/line_protocol.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

constexpr const char* kRussian = "ru_RU.UTF-8";

struct SharedLine {
  const char* what;
  std::function<std::string(const Words&)> say;
  const char* english;  // words of the English line that no part of a translation keeps
};

PulseFigures Pulses(std::uint16_t units, const std::vector<std::uint64_t>& widths) {
  PulseAudit audit(units);
  for (std::uint32_t a = 0; a < widths.size(); ++a) audit.Record(0x1230 + a, widths[a]);
  return audit.Figures();
}

std::vector<SharedLine> Lines() {
  std::vector<std::uint64_t> inside(20'012, 100'020);
  std::vector<std::uint64_t> stretched(20, 3'000'000);
  stretched[0] = 2'000'000;
  std::vector<PortAttempt> attempts(2);
  attempts[0] = {0x378, "/dev/parport0", EACCES, false, true, EPERM, false, {}, "lp"};
  attempts[1] = {0x278, "/dev/parport1", 0, true, false, 0, false, {"lp"}, {}};
  return {
      {"the pulses all inside",
       [=](const Words& w) { return PulseReport(Pulses(kRapidPulseUnits, inside), w); },
       "pulses, all"},
      {"stretched pulses, more than are listed",
       [=](const Words& w) { return PulseReport(Pulses(kNormalPulseUnits, stretched), w); },
       "warning:"},
      {"the gate's hint", [=](const Words& w) { return PortAccessHint("zelkor", attempts, w); },
       "cannot reach"},
      {"the throttling settings unread",
       [](const Words& w) {
         std::ostringstream out;
         ReportRealTimeDiscipline(std::nullopt, false, "/usr/bin/zelkor", w, out);
         return out.str();
       },
       "could not be read"},
  };
}

// Every number of a line as it is written, sorted: a translation may move them, not change them.
std::vector<std::string> Numbers(const std::string& line) {
  static const std::regex number(R"(\b(0x[0-9A-F]+|[0-9][0-9,]*(\.[0-9]+)?)\b)");
  std::vector<std::string> found;
  for (std::sregex_iterator i(line.begin(), line.end(), number), end; i != end; ++i) {
    found.push_back(i->str());
  }
  std::sort(found.begin(), found.end());
  return found;
}

bool HasCyrillic(const std::string& text) {
  // U+0400..U+04FF: UTF-8 lead bytes 0xD0..0xD3.
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0xD0 && byte <= 0xD3;
  });
}

TEST(SharedLinesLanguage, RussianInZelkorCliWordsEnglishInTheWindowsNumbersAlike) {
  const locale_t russian = ::newlocale(LC_ALL_MASK, kRussian, nullptr);
  ASSERT_NE(russian, nullptr) << "the locale " << kRussian << " is not installed";
  ::freelocale(russian);

  const std::vector<SharedLine> lines = Lines();
  // Said in the child under the Russian locale in full, numbers included, as the window runs
  // once Qt has taken the locale: each line in zelkor-cli's words, then in English.
  const ForkedEnd end = RunForked(
      [&] {
        ::setenv("LC_ALL", kRussian, 1);
        ::setenv("ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR, 1);
        cli::SetUpUserLanguage();
        std::setlocale(LC_ALL, "");
        std::locale::global(std::locale(""));
        std::string said;
        for (const SharedLine& line : lines) {
          said += line.say(cli::LocaleWords()) + '\0' + line.say(Words::English()) + '\0';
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
  ASSERT_EQ(said.size(), 2 * lines.size()) << end.text;

  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(lines[i].what);
    const std::string& translated = said[2 * i];
    const std::string& english = said[2 * i + 1];
    // The window's English, the same as under the C locale of this process.
    EXPECT_EQ(english, lines[i].say(Words::English()));
    EXPECT_TRUE(HasCyrillic(translated)) << translated;
    EXPECT_NE(english.find(lines[i].english), std::string::npos) << english;
    EXPECT_EQ(translated.find(lines[i].english), std::string::npos) << translated;
    EXPECT_FALSE(HasCyrillic(english)) << english;
    EXPECT_EQ(Numbers(translated), Numbers(english)) << translated << "\n" << english;
    EXPECT_EQ(std::count(translated.begin(), translated.end(), '\n'),
              std::count(english.begin(), english.end(), '\n'));
  }
  // The numbers looked for are there to compare.
  EXPECT_NE(said[3].find("and 11 more"), std::string::npos) << said[3];
  EXPECT_NE(said[3].find("3,000.0"), std::string::npos) << said[3];
  EXPECT_NE(said[5].find("0x378: /dev/parport0: Permission denied (only the group lp may open "
                         "it); ioperm refused: Operation not permitted\n  0x278: "
                         "/dev/parport1 is held by lp"),
            std::string::npos)
      << said[5];
  EXPECT_NE(said[7].find("(950000 of every 1000000 us)"), std::string::npos) << said[7];
}

// Under a locale whose character set has no dash and no micro sign, the pulse lines show their
// stand-ins: ASCII under the C locale, the Russian words in KOI8-R under ru_RU.KOI8-R. The
// window's English keeps them.
TEST(SharedLinesLanguage, ACharacterSetWithoutTheDashOrMicroShowsTheirStandIns) {
  const struct {
    const char* locale;
    const char* charset;  // the bytes the line must be, as iconv names the set
    const char* range;    // the window's range as that set shows it
  } cases[] = {
      {"C", "ASCII", "95.0-105.0 us"},
      {"ru_RU.KOI8-R", "KOI8-R", "95.0-105.0 \xCD\xCB\xD3"},  // "мкс"
  };
  std::vector<std::uint64_t> widths(3, 100'000);
  widths[1] = 60'000'000;
  const PulseFigures stretched = Pulses(kRapidPulseUnits, widths);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.locale);
    const locale_t made = ::newlocale(LC_ALL_MASK, c.locale, nullptr);
    if (made == nullptr) GTEST_SKIP() << c.locale << " is not installed (tools/install-deps)";
    ::freelocale(made);
    const ForkedEnd end = RunForked(
        [&] {
          ::setenv("LC_ALL", c.locale, 1);
          ::setenv("ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR, 1);
          cli::SetUpUserLanguage();
          return PulseReport(stretched, cli::LocaleWords()) + '\0' +
                 PulseReport(stretched, Words::English());
        },
        30s);
    ASSERT_TRUE(end.finished);
    const std::size_t zero = end.text.find('\0');
    ASSERT_NE(zero, std::string::npos) << end.text;
    const std::string shown = end.text.substr(0, zero), english = end.text.substr(zero + 1);
    EXPECT_NE(shown.find(c.range), std::string::npos) << shown;
    const iconv_t check = ::iconv_open("UTF-8", c.charset);
    ASSERT_NE(check, reinterpret_cast<iconv_t>(-1));
    std::string out(shown.size() * 4, '\0');
    char* in = const_cast<char*>(shown.data());
    std::size_t inLeft = shown.size(), outLeft = out.size();
    char* put = out.data();
    EXPECT_NE(::iconv(check, &in, &inLeft, &put, &outLeft), static_cast<std::size_t>(-1))
        << "not " << c.charset << ": " << shown;
    ::iconv_close(check);
    EXPECT_NE(english.find("95.0–105.0 µs"), std::string::npos) << english;
  }
}

}  // namespace
}  // namespace zelkor::testing
