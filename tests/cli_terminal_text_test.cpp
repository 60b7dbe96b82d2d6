// What zelkor-cli writes on a terminal, whatever the locale: an option value or an extension in
// any case is the same name also where the locale folds "I" otherwise (Turkish); the words come
// in the locale's own character set (KOI8-R, the C locale's ASCII); and a file name that would
// break a line is quoted as ls quotes it, while the JSON object keeps the name exact.
#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <chrono>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/cli/quoted_name.h"
#include "child_process.h"
#include "image_files/image_formats.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

constexpr std::chrono::seconds kRunLimit{60};

// A locale the test needs; tools/install-deps makes every one named here.
bool Installed(const char* locale) {
  const locale_t made = ::newlocale(LC_ALL_MASK, locale, nullptr);
  if (made == nullptr) return false;
  ::freelocale(made);
  return true;
}

std::map<std::string, std::string> Locale(const std::string& name) {
  return {{"LC_ALL", name}, {"LANGUAGE", ""}, {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}};
}

// text from UTF-8 into charset; empty when a character has no place there.
std::string Converted(const std::string& text, const char* charset) {
  const iconv_t cd = ::iconv_open(charset, "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  std::string out(text.size() * 4, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size();
  char* put = out.data();
  std::size_t putLeft = out.size();
  const std::size_t done = ::iconv(cd, &in, &inLeft, &put, &putLeft);
  ::iconv_close(cd);
  if (done == static_cast<std::size_t>(-1)) return {};
  out.resize(out.size() - putLeft);
  return out;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
  }
  return lines;
}

class CliTerminalText : public TempDirTest {
 protected:
  void SetUp() override {
    image_.resize(65536);
    for (std::size_t a = 0; a < image_.size(); ++a) {
      image_[a] = static_cast<std::uint8_t>(a * 13 + (a >> 8));
    }
    SaveImage(files_, PathOf("fw.bin"), ImageFormat::Raw, image_);
  }

  static ProcessEnd Run(const std::vector<std::string>& args,
                        const std::map<std::string, std::string>& env = {}) {
    ChildProcess cli(ZELKOR_CLI_PATH, args, env);
    return cli.Wait(kRunLimit);
  }

  std::vector<std::uint8_t> image_;
};

TEST_F(CliTerminalText, NamesInAnyCaseAreTheSameNamesUnderATurkishLocale) {
  constexpr const char* kTurkish = "tr_TR.UTF-8";
  if (!Installed(kTurkish)) GTEST_SKIP() << kTurkish << " is not installed (tools/install-deps)";
  SaveImage(files_, PathOf("FW.IHX"), ImageFormat::IntelHex, image_);
  SaveImage(files_, PathOf("fw.dat"), ImageFormat::IntelHex, image_);
  const ProcessEnd raw = Run({"checksum", PathOf("fw.bin")});
  ASSERT_EQ(raw.exitCode, 0) << raw.err;
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {"an extension in capitals", {"checksum", PathOf("FW.IHX"), "--chip", "27C512"}, 0},
      {"--format in capitals",
       {"checksum", PathOf("fw.dat"), "--format", "IHEX", "--chip", "27c512"},
       0},
      // Taken, so that the run goes on to find no board.
      {"--algorithm in capitals",
       {"--sim", "--no-board", "--algorithm", "RAPID", "--chip", "27c512", "write",
        PathOf("fw.bin")},
       3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessEnd end = Run(c.args, Locale(kTurkish));
    EXPECT_EQ(end.exitCode, c.exitCode) << end.err;
    if (c.args.front() == "checksum") {
      EXPECT_EQ(end.out, raw.out);
    }
  }
}

// Russian under KOI8-R reads as the same words as under UTF-8, each in its set; the Russian
// catalogue's lines are whole words in both.
TEST_F(CliTerminalText, TheWordsComeInTheLocalesOwnCharacterSet) {
  constexpr const char* kKoi8 = "ru_RU.KOI8-R";
  if (!Installed(kKoi8) || !Installed("ru_RU.UTF-8")) {
    GTEST_SKIP() << kKoi8 << " or ru_RU.UTF-8 is not installed (tools/install-deps)";
  }
  const struct {
    const char* what;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {"a blank chip", {"--sim", "--chip", "27c512", "blank"}, 0},
      {"a file that is there already", {"--sim", "--chip", "27c512", "read", PathOf("fw.bin")}, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessEnd utf8 = Run(c.args, Locale("ru_RU.UTF-8"));
    const ProcessEnd koi8 = Run(c.args, Locale(kKoi8));
    EXPECT_EQ(koi8.exitCode, c.exitCode) << koi8.err;
    const std::string verdict = LinesOf(utf8.err).back();
    ASSERT_FALSE(verdict.empty()) << utf8.err;
    ASSERT_FALSE(Converted(verdict, "KOI8-R").empty()) << "no KOI8-R for: " << verdict;
    EXPECT_EQ(LinesOf(koi8.err).back(), Converted(verdict, "KOI8-R")) << koi8.err;
  }
}

// A verdict with a name that holds a line feed or a tab stays one line; a name with a space
// is quoted as ls quotes it; a name that needs no quoting is printed as it is.
TEST_F(CliTerminalText, ANameThatWouldBreakTheLineIsQuotedAndTheObjectKeepsItExact) {
  const struct {
    const char* what;
    std::string name;
    std::string shown;  // after the directory
  } cases[] = {
      {"an ordinary name", "fw.bin", "fw.bin"},
      {"a line feed", "a\nb.bin", "a'$'\\n''b.bin'"},
      {"a tab and an escape", "x\t\x1b.bin", "x'$'\\t\\033''.bin'"},
      {"a space", "my fw.bin", "my fw.bin'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.name != "fw.bin") SaveImage(files_, PathOf(c.name), ImageFormat::Raw, image_);
    // The directory holds nothing to quote: the quotes, where there are any, open before it.
    std::string shown(c.shown.ends_with('\'') ? "'" : "");
    shown += DirWithSlash();
    shown += c.shown;
    const ProcessEnd end = Run({"--json", "checksum", PathOf(c.name)});
    ASSERT_EQ(end.exitCode, 0) << end.err;
    // The checksums' two lines, then the verdict: three, whatever the name holds.
    const std::vector<std::string> lines = LinesOf(end.err);
    EXPECT_EQ(lines.size(), 3u) << end.err;
    EXPECT_TRUE(lines.back().starts_with(shown + ": CRC-32 0x")) << lines.back();
    const nlohmann::json json = nlohmann::json::parse(end.out, nullptr, false);
    EXPECT_EQ(json["file"], PathOf(c.name)) << end.out;
  }
  // A refusal names the file the same way.
  const ProcessEnd refused = Run({"checksum", PathOf("gone\n.bin"), "--chip", "27c512"});
  EXPECT_EQ(refused.err,
            "zelkor-cli: '" + DirWithSlash() + "gone'$'\\n''.bin': no such file or directory\n");
}

TEST(QuotedName, NeedsQuotesOnlyWhereTheShellOrTheLineWould) {
  const struct {
    const char* name;
    const char* shown;
  } cases[] = {
      {"fw.bin", "fw.bin"},
      {"/tmp/27C512-v1.2_final+fix,2.hex", "/tmp/27C512-v1.2_final+fix,2.hex"},
      {"прошивка.bin", "прошивка.bin"},
      {"", ""},
      {"my fw.bin", "'my fw.bin'"},
      {"a\nb", "'a'$'\\n''b'"},
      {"\nb", "$'\\n''b'"},
      {"a\n", "'a'$'\\n'"},
      {"a\rb\x7f", "'a'$'\\r''b'$'\\177'"},
      {"x\t\x1b", "'x'$'\\t\\033'"},
      {"it's", "'it'\\''s'"},
      {"#1", "'#1'"},
      {"a#1", "a#1"},
      {"$HOME", "'$HOME'"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cli::QuotedName(c.name), c.shown) << c.name;
  }
}

}  // namespace
}  // namespace zelkor::testing
