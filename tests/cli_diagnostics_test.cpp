// zelkor-cli diag on the simulated board, sound and with each kind of board fault, in English
// and in Russian: the verdict says what each check came to and where to look on the board, the
// JSON object says the same by name, and an interrupt names the check it stopped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "cli_locale.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

using namespace std::chrono_literals;

constexpr std::chrono::seconds kRunLimit{120};

struct DiagRun {
  ProcessEnd end;
  nlohmann::json object;
  std::string verdict;
};

DiagRun Diag(const std::vector<std::string>& board, const char* lang = "C") {
  std::vector<std::string> args{"--sim", "--json"};
  args.insert(args.end(), board.begin(), board.end());
  args.push_back("diag");
  ChildProcess cli(ZELKOR_CLI_PATH, args, LocaleEnvironment(lang));
  DiagRun run{cli.Wait(kRunLimit), {}, {}};
  run.object = nlohmann::json::parse(run.end.out, nullptr, false);
  run.verdict = LastLine(run.end.err);
  return run;
}

// The object's diagnostics; null where it has none.
nlohmann::json Findings(const nlohmann::json& object) {
  return object.is_object() ? object.value("diagnostics", nlohmann::json()) : nlohmann::json();
}

// The four checks' results in the object, in their order.
std::vector<std::string> Results(const nlohmann::json& object) {
  const nlohmann::json d = Findings(object);
  if (!d.is_object()) return {};
  std::vector<std::string> results;
  for (const char* check : {"address_counter", "data_latch", "voltage_levels", "delay_test"}) {
    results.push_back(d.value(check, ""));
  }
  return results;
}

struct Case {
  const char* what;
  std::vector<std::string> board;
  int exitCode;
  std::vector<std::string> results;
  int counterCycles, latchPasses;
  std::vector<std::string> english, russian;  // in the verdict, in this order
};

const Case kCases[] = {
    {"a sound board",
     {},
     0,
     {"passed", "passed", "shown", "shown"},
     10,
     10,
     {"diagnostics: address counter passed; data latch passed: every value from 00 to FE read "
      "back; the 6 voltage levels and the 50 Hz square wave were set for you to measure"},
     {"Диагностика: счётчик адреса прошёл проверку; регистр данных прошёл проверку: каждое "
      "значение от 00 до FE считано верно; все 6 уровней напряжения и меандр 50 Гц были "
      "выставлены для измерения"}},
    {"a counter that skips a position",
     {"--fault", "counter-short-cycle"},
     3,
     {"failed", "not_run", "not_run", "not_run"},
     0,
     0,
     {"zelkor-cli: diagnostics: address counter failed: it did not come round at the end of "
      "cycle 1 of 10",
      "not run: the latch test, the voltage check, the delay test",
      "check the board's address counter, its clock and feedback lines, the cable and the "
      "board's power"},
     {"zelkor-cli: Диагностика: счётчик адреса не прошёл проверку: в конце цикла 1 из 10",
      "не проводились: проверка регистра данных, проверка напряжений, проверка задержки",
      "проверьте на плате счётчик адреса"}},
    {"a latch output stuck low",
     {"--fault", "latch-q3-stuck0"},
     3,
     {"passed", "failed", "not_run", "not_run"},
     10,
     0,
     {"zelkor-cli: diagnostics: address counter passed; data latch failed: a value loaded into it "
      "did not read back",
      "not run: the voltage check, the delay test",
      "check the board's data latch (595) and read-back selector (157)"},
     {"zelkor-cli: Диагностика: счётчик адреса прошёл проверку; регистр данных не прошёл "
      "проверку",
      "не проводились: проверка напряжений, проверка задержки",
      "проверьте на плате регистр данных (595) и селектор обратного чтения (157)"}},
    // The latch fails at the opening already, and again in its own test.
    {"a read-back output stuck high",
     {"--fault", "readback-y1-stuck1"},
     3,
     {"passed", "failed", "not_run", "not_run"},
     10,
     0,
     {"address counter passed; data latch failed", "read-back selector (157)"},
     {"счётчик адреса прошёл проверку; регистр данных не прошёл проверку",
      "селектор обратного чтения (157)"}},
    // The latch fails when the power-down after the counting error loads it.
    {"a counter and a latch both faulty",
     {"--fault", "counter-short-cycle", "--fault", "latch-q0-stuck1"},
     3,
     {"failed", "failed", "not_run", "not_run"},
     0,
     0,
     {"address counter failed", "data latch failed", "not run: the voltage check, the delay test",
      "with both failing, check the cable and the board's power first, then the address "
      "counter and the data latch"},
     {"счётчик адреса не прошёл проверку", "регистр данных не прошёл проверку",
      "раз неисправны оба, проверьте сначала кабель и питание программатора"}},
};

void ExpectInOrder(const std::string& line, const std::vector<std::string>& parts,
                   const std::string& what) {
  std::size_t from = 0;
  for (const std::string& part : parts) {
    const std::size_t at = line.find(part, from);
    EXPECT_NE(at, std::string::npos) << what << ": \"" << part << "\" not in order in\n" << line;
    if (at != std::string::npos) from = at + part.size();
  }
}

TEST(CliDiagnosticsTest, TheVerdictSaysWhatEachCheckCameToAndWhereToLookOnTheBoard) {
  for (const Case& c : kCases) {
    const DiagRun english = Diag(c.board);
    ASSERT_TRUE(english.end.finished) << c.what;
    EXPECT_EQ(english.end.exitCode, c.exitCode) << c.what << "\n" << english.end.err;
    ASSERT_TRUE(english.object.is_object()) << c.what << "\n" << english.end.out;
    EXPECT_EQ(Results(english.object), c.results) << c.what;
    const nlohmann::json findings = Findings(english.object);
    EXPECT_EQ(findings.is_object() ? findings.value("counter_cycles", -1) : -1, c.counterCycles)
        << c.what;
    EXPECT_EQ(findings.is_object() ? findings.value("latch_passes", -1) : -1, c.latchPasses)
        << c.what;
    ExpectInOrder(english.verdict, c.english, c.what);
    // A fault diag found is the board's: running diag again finds it again.
    EXPECT_EQ(english.verdict.find("run diag"), std::string::npos) << c.what;

    const DiagRun russian = Diag(c.board, "ru_RU.UTF-8");
    EXPECT_EQ(russian.end.exitCode, c.exitCode) << c.what << "\n" << russian.end.err;
    EXPECT_EQ(Results(russian.object), c.results) << c.what << ": the object stays English";
    ExpectInOrder(russian.verdict, c.russian, c.what);
    EXPECT_EQ(russian.verdict.find("запустите diag"), std::string::npos) << c.what;
  }
}

// Outside diag a board fault is met by chance, in the middle of a chip's command: there diag
// is what finds out more.
TEST(CliDiagnosticsTest, TheOtherCommandsStillSendABoardFaultToDiag) {
  ChildProcess cli(ZELKOR_CLI_PATH,
                   {"--sim", "--fault", "counter-short-cycle", "--chip", "27c512", "blank"},
                   LocaleEnvironment("C"));
  const ProcessEnd end = cli.Wait(kRunLimit);
  EXPECT_EQ(end.exitCode, 3) << end.err;
  EXPECT_EQ(LastLine(end.err),
            "zelkor-cli: the board's address counter failed its check: run diag with an empty "
            "socket");
}

// A pipe the test writes the operator's lines into.
class InputPipe {
 public:
  InputPipe() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) == 0) {
      read_ = ends[0];
      write_ = ends[1];
    }
  }
  ~InputPipe() {
    for (const int fd : {read_, write_}) {
      if (fd >= 0) ::close(fd);
    }
  }
  InputPipe(const InputPipe&) = delete;
  InputPipe& operator=(const InputPipe&) = delete;

  int ReadEnd() const { return read_; }
  void Send(const std::string& text) const {
    [[maybe_unused]] const ssize_t put = ::write(write_, text.data(), text.size());
  }

 private:
  int read_ = -1;
  int write_ = -1;
};

TEST(CliDiagnosticsTest, AnInterruptNamesTheCheckItStoppedAndWhatWasNotRun) {
  InputPipe input;
  ChildProcess cli(ZELKOR_CLI_PATH, {"--sim", "--json", "diag"}, LocaleEnvironment("C"),
                   {ChildStreams::Input::Descriptor, input.ReadEnd()});
  // Enter for the empty socket and for the first level: the second level waits for its own.
  input.Send("\n\n");
  const auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  while (cli.ErrorsSoFar().find("supply voltage VCC is now 5 V") == std::string::npos &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(5ms);
  }
  cli.Signal(SIGINT);
  const ProcessEnd end = cli.Wait(kRunLimit);
  ASSERT_TRUE(end.finished);
  EXPECT_EQ(end.exitCode, 4) << end.err;
  const nlohmann::json object = nlohmann::json::parse(end.out, nullptr, false);
  EXPECT_EQ(object["outcome"], "interrupted");
  EXPECT_EQ(Results(object),
            (std::vector<std::string>{"passed", "passed", "interrupted", "not_run"}));
  EXPECT_EQ(LastLine(end.err),
            "zelkor-cli: diagnostics: address counter passed; data latch passed: every value "
            "from 00 to FE read back; the voltage check was interrupted; not run: the delay test; "
            "the board is left in its safe state");
}

class CliEmptySocketTest : public TempDirTest {};

// The board cannot see its socket: an empty one reads FF as an erased chip does, and diag's
// checks come out the same with a chip in it or without. The simulated chip taken out keeps
// its state file as it was.
TEST_F(CliEmptySocketTest, TheSimulatedSocketReadsAsARealEmptyOne) {
  const std::string state = PathOf("chip.bin");
  const std::vector<char> content(65536, 0x5A);
  std::ofstream(state, std::ios::binary).write(content.data(), content.size());
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"--sim", "--json"});
    ChildProcess cli(ZELKOR_CLI_PATH, args, LocaleEnvironment("C"));
    const ProcessEnd end = cli.Wait(kRunLimit);
    return nlohmann::json::parse(end.out, nullptr, false);
  };

  EXPECT_EQ(run({"--state", state, "--chip", "27c512", "blank"})["outcome"], "not_blank")
      << "the chip in the socket holds the state's data";
  const nlohmann::json empty =
      run({"--state", state, "--empty-socket", "--chip", "27c512", "read", PathOf("read.bin")});
  EXPECT_EQ(empty["outcome"], "done");
  EXPECT_EQ(empty["counts"]["bytes_not_ff"], 0) << "FF throughout";
  std::ifstream kept(state, std::ios::binary);
  EXPECT_EQ(std::vector<char>(std::istreambuf_iterator<char>(kept), {}), content)
      << "the state file is left as it was";
  EXPECT_EQ(run({"--empty-socket", "--chip", "27c512", "blank"})["outcome"], "done")
      << "an empty socket passes for a blank chip";

  const DiagRun withChip = Diag({});
  const DiagRun withoutChip = Diag({"--empty-socket"});
  ASSERT_TRUE(Findings(withChip.object).is_object()) << withChip.end.out;
  EXPECT_EQ(Findings(withChip.object), Findings(withoutChip.object));
  EXPECT_EQ(withChip.verdict, withoutChip.verdict);
}

}  // namespace
}  // namespace zelkor::testing
