// zelkor-cli run through the ends a bench technician meets, under the C, an English and a
// Russian locale: the Russian run says the window's own texts, the others English; the JSON
// object is the same in all three apart from its times; and the last line of standard error
// is the run's verdict, in the locale's language.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "app/cli/operator_words.h"
#include "app/model/window_texts.h"
#include "child_process.h"
#include "cli_locale.h"
#include "fifo_reader.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

constexpr std::chrono::seconds kRunLimit{60};

struct Locale {
  const char* lang;
  bool russian;
};
constexpr Locale kLocales[] = {{"C", false}, {"en_US.UTF-8", false}, {"ru_RU.UTF-8", true}};

struct Scenario {
  const char* what;
  std::vector<std::string> args;  // after --sim --json
  int exitCode;
  std::optional<OperatorMessage> told;  // what the operations tell on the way
};

// Cyrillic letters are two bytes in UTF-8, led by 0xD0 or 0xD1.
bool HasCyrillic(const std::string& text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0xD0 || byte == 0xD1) return true;
  }
  return false;
}

// A write's verdict ends on its time, which no two runs share.
std::string WithoutSeconds(const std::string& verdict) {
  static const std::regex seconds(R"([0-9]+\.[0-9] s$)");
  return std::regex_replace(verdict, seconds, "s");
}

struct LocaleRun {
  ProcessEnd end;
  nlohmann::json object;
};

class CliLanguagesTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    std::vector<char> pattern(32768);
    for (std::size_t a = 0; a < pattern.size(); ++a) {
      pattern[a] = static_cast<char>((a ^ (a >> 8)) * 3 + 0x5A);
    }
    std::ofstream(PathOf("fw.bin"), std::ios::binary).write(pattern.data(), pattern.size());
    std::ofstream(PathOf("notes.txt")) << ":020000040000FA\n:0100000041BE\n:00000001FF\n";
  }

  // The locale as the environment names it, the catalogue the build made.
  static std::map<std::string, std::string> Environment(const Locale& locale) {
    return {{"LANG", locale.lang},
            {"LANGUAGE", ""},
            {"LC_ALL", ""},
            {"LC_MESSAGES", ""},
            {"ZELKOR_LOCALE_DIR", ZELKOR_BUILD_LOCALE_DIR}};
  }

  LocaleRun Run(const std::vector<std::string>& args, const Locale& locale) {
    std::vector<std::string> all{"--sim", "--json"};
    all.insert(all.end(), args.begin(), args.end());
    ChildProcess cli(ZELKOR_CLI_PATH, all, Environment(locale));
    LocaleRun run{cli.Wait(kRunLimit), {}};
    run.object = nlohmann::json::parse(run.end.out, nullptr, false);
    return run;
  }

  // A write stopped by SIGINT in the middle of its programming: the trace goes into a pipe
  // that the test reads, so the write cannot run ahead of the signal.
  LocaleRun Interrupted(const Locale& locale) {
    const std::string fifo = PathOf(std::string("trace-") + locale.lang);
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const FifoReader trace(fifo);
    ChildProcess cli(
        ZELKOR_CLI_PATH,
        {"--sim", "--json", "--trace", fifo, "write", "--chip", "27c256", PathOf("fw.bin")},
        Environment(locale));
    std::vector<char> block(4096);
    std::size_t read = 0;
    constexpr std::size_t kIntoTheWrite = 12u << 20;
    while (read < kIntoTheWrite) {
      const std::size_t got = trace.Read(block.data(), block.size(), kRunLimit);
      if (got == 0) break;
      read += got;
    }
    cli.Signal(SIGINT);
    while (trace.Read(block.data(), block.size(), kRunLimit) > 0) {
    }
    LocaleRun run{cli.Wait(kRunLimit), {}};
    run.object = nlohmann::json::parse(run.end.out, nullptr, false);
    return run;
  }
};

// The object without what depends on the machine's clock or on when a signal landed.
nlohmann::json WithoutTimes(nlohmann::json object, bool interrupted) {
  object.erase("duration_s");
  if (interrupted) object.erase("pulses");
  return object;
}

void CheckRuns(const char* what, const std::vector<LocaleRun>& runs, int exitCode,
               const std::optional<OperatorMessage>& told, bool interrupted) {
  SCOPED_TRACE(what);
  std::string english;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const Locale& locale = kLocales[i];
    const ProcessEnd& end = runs[i].end;
    SCOPED_TRACE(locale.lang);
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, exitCode) << end.err;
    ASSERT_FALSE(runs[i].object.is_discarded()) << end.out;
    EXPECT_TRUE(runs[i].object["message"].is_object()) << end.out;
    const std::string verdict = WithoutSeconds(LastLine(end.err));
    EXPECT_FALSE(verdict.empty()) << end.err;
    if (locale.russian) {
      EXPECT_TRUE(HasCyrillic(verdict)) << "the verdict in Russian: " << end.err;
      EXPECT_NE(verdict, english);
      if (told) {
        EXPECT_NE(end.err.find(WindowText(*told)), std::string::npos) << end.err;
      }
    } else {
      EXPECT_FALSE(HasCyrillic(end.err)) << "English only: " << end.err;
      if (told) {
        EXPECT_NE(end.err.find(cli::CliText(*told, cli::Words::English())), std::string::npos)
            << end.err;
      }
      if (i > 0) {
        EXPECT_EQ(verdict, english) << "C and English say the same";
      }
      english = verdict;
    }
    EXPECT_EQ(WithoutTimes(runs[i].object, interrupted).dump(),
              WithoutTimes(runs[0].object, interrupted).dump())
        << "the object does not change with the locale";
  }
}

TEST_F(CliLanguagesTest, EachEndIsSaidInTheLocalesLanguageAndTheObjectStaysTheSame) {
  const std::string fw = PathOf("fw.bin");
  const Scenario scenarios[] = {
      {"no board", {"--no-board", "blank", "--chip", "27c256"}, 3, {{MessageKind::NoBoard}}},
      {"a latch fault",
       {"--fault", "latch-q0-stuck1", "blank", "--chip", "27c256"},
       3,
       {{MessageKind::LatchFault}}},
      {"a blank chip", {"blank", "--chip", "27c256"}, 0, {{MessageKind::Blank}}},
      {"a chip that is not blank",
       {"--image", fw, "blank", "--chip", "27c256"},
       1,
       {{MessageKind::NotBlank}}},
      {"a write that succeeds",
       {"write", "--chip", "27c256", fw},
       0,
       {{MessageKind::WrittenWithoutErrors}}},
      {"a write that gives up",
       {"--weak-byte", "0x100:30", "write", "--chip", "27c256", fw},
       1,
       {{MessageKind::NotProgrammable}}},
      // Five bytes: the count for which Russian says the window's own text.
      {"a write that fails verification",
       {"--dead-byte", "0x10:0x01", "--dead-byte", "0x18:0x01", "--dead-byte", "0x20:0x01",
        "--dead-byte", "0x28:0x01", "--dead-byte", "0x30:0x01", "write", "--algorithm", "normal",
        "--chip", "27c256", fw},
       1,
       {{MessageKind::Mismatches, 5}}},
      {"a refused image file", {"write", "--chip", "27c256", PathOf("notes.txt")}, 2, {}},
  };
  for (const Scenario& s : scenarios) {
    std::vector<LocaleRun> runs;
    for (const Locale& locale : kLocales) runs.push_back(Run(s.args, locale));
    CheckRuns(s.what, runs, s.exitCode, s.told, false);
  }
}

TEST_F(CliLanguagesTest, AnInterruptedWriteIsSaidInTheLocalesLanguage) {
  std::vector<LocaleRun> runs;
  for (const Locale& locale : kLocales) runs.push_back(Interrupted(locale));
  CheckRuns("an interrupted write", runs, 4, {}, true);
  EXPECT_EQ(runs[0].object["message"]["kind"], "interrupted");
}

}  // namespace
}  // namespace zelkor::testing
