/*
 * Tests the production run, which prompts for chip after chip, programs each one through a
 * callback, numbers the verified chips and writes a JSON log line per chip. ScriptedLines feeds
 * the operator's answers, Report builds each chip's outcome, and ScriptedRun wires both into
 * RunProduction, with the chips' lines written to in-memory streams and a clock fixed at time
 * zero. The tests check serial numbering across failed chips, each way a run can end, failing log
 * and results output, the chip lines' wording and the prompts.
 */
#include "app/cli/production_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <functional>
#include <sstream>

#include "app/cli/json_report.h"
#include "app/cli/text_report.h"
#include "app/cli/verdict_line.h"

namespace zelkor::cli {
namespace {

// Gives the run its operator's lines in order. Once they run out, Next returns none, which the run
// takes as the end of input.
class ScriptedLines final : public OperatorLines {
 public:
  explicit ScriptedLines(std::deque<std::string> lines) : lines_(std::move(lines)) {}
  std::optional<std::string> Next() override {
    if (lines_.empty()) return std::nullopt;
    std::string line = lines_.front();
    lines_.pop_front();
    return line;
  }

 private:
  std::deque<std::string> lines_;
};

// Every report is a write with a checksum of 0x1234ABCD. Only a Mismatches outcome carries a
// mismatch, exactly one.
CommandReport Report(CommandOutcome outcome) {
  CommandReport report;
  report.command = Command::Write;
  report.outcome = outcome;
  if (outcome == CommandOutcome::Mismatches) {
    report.mismatches = std::vector<ChipMismatch>{{0x10, 0x00, 0xFF}};
  }
  report.checksums = ChipChecksums{0x1234ABCD, 0};
  return report;
}

// Each chip as zelkor-cli shows it.
ChipShow ShowOn(std::ostream& results, std::ostream& faults) {
  // The lambda keeps references to both streams, so they must outlive every call of the returned
  // function.
  return [&results, &faults](const ChipDone& chip) {
    return WriteChipText(chip, {results, faults, "zelkor-cli"});
  };
}

struct ScriptedRun {
  std::ostringstream results, messages, log;
  std::vector<std::vector<std::uint8_t>> images;  // what each chip was given
  ProductionSummary summary;

  // The 8-byte blank image is what each chip starts from. The callback numbers chips from 1, so
  // chip N gets outcomes[N-1]. at() throws if the run programs more chips than the case supplies.
  ScriptedRun(std::deque<std::string> lines, std::vector<CommandReport> outcomes,
              std::optional<SerialField> serial,
              std::function<std::optional<CliMessage>(const std::string&)> appendLog = {}) {
    ScriptedLines input(std::move(lines));
    ProductionSetup setup{input, nullptr, serial, ShowOn(results, messages)};
    // By default, each log line goes to the log stream and the append reports no failure.
    setup.log = appendLog ? appendLog : [this](const std::string& line) {
      log << line << '\n';
      return std::optional<CliMessage>();
    };
    // The time is fixed, so each log line's "time" field is known in advance.
    setup.now = [] { return std::chrono::system_clock::from_time_t(0); };
    summary = RunProduction(setup, std::vector<std::uint8_t>(8, 0xFF),
                            [&](std::span<const std::uint8_t> image, int chip) {
                              images.emplace_back(image.begin(), image.end());
                              return outcomes.at(static_cast<std::size_t>(chip - 1));
                            });
  }
};

// The serial field is at byte 2 and starts at 0x0101. Chip 1 gets 0x0101 and chip 2 is offered
// 0x0102. Chip 2 fails, so chip 3 gets 0x0102 again. Bytes 2 and 3 show the number low byte first:
// 0x0102 puts 0x02 at byte 2.
TEST(ProductionRun, AFailedChipUsesUpNoSerialNumber) {
  ScriptedRun run({"", "", ""},
                  {Report(CommandOutcome::Done), Report(CommandOutcome::Mismatches),
                   Report(CommandOutcome::Done)},
                  SerialField{2, 0x0101, 2});
  ASSERT_EQ(run.images.size(), 3u);
  EXPECT_EQ(run.images[0][2], 0x01);
  EXPECT_EQ(run.images[0][3], 0x01);
  EXPECT_EQ(run.images[1][2], 0x02) << "the second chip gets the next number";
  EXPECT_EQ(run.images[2][2], 0x02) << "and the third the same again: the second failed";
  EXPECT_EQ(run.summary.serialsGiven, (std::vector<std::uint32_t>{0x0101, 0x0102}));
  EXPECT_EQ(run.summary.chips, 3);
  EXPECT_EQ(run.summary.verified, 2);
  EXPECT_EQ(RunOutcome(run.summary), CommandOutcome::ChipsFailed);

  std::istringstream log(run.log.str());
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["time"], "1970-01-01T00:00:00Z");
  EXPECT_EQ(lines[1]["chip"], 2);
  EXPECT_EQ(lines[1]["serial"], nullptr) << "the failed chip used no number";
  // 0x0102 is 258, which the chip's line names as going to the next chip.
  EXPECT_EQ(lines[1]["serial_unused"], 0x0102);
  EXPECT_EQ(lines[1]["outcome"], "mismatches");
  EXPECT_EQ(lines[1]["mismatches"], 1);
  EXPECT_EQ(lines[2]["serial"], 0x0102);
  EXPECT_EQ(lines[2]["serial_unused"], nullptr);
  EXPECT_EQ(lines[2]["crc32"], 0x1234ABCD) << "the number stored logs and scripts read";
  // The CRC-32 as the chip's line shows it, so that a search of the log finds that text.
  EXPECT_EQ(lines[2]["crc32_hex"], "0x1234ABCD");
  EXPECT_NE(run.results.str().find("CRC-32 0x1234ABCD"), std::string::npos) << run.results.str();
  // The failed chip's line names its number only as unused, the next chip's as given.
  EXPECT_NE(run.results.str().find("chip 2: failed, did not verify, 1 byte differs; no serial used "
                                   "(258 goes to the next chip)\n"),
            std::string::npos)
      << run.results.str();
  EXPECT_NE(run.results.str().find("chip 3, serial 258: verified"), std::string::npos)
      << run.results.str();

  // Three chips, two verified: the serials given are 0x0101 and 0x0102, shown as 257..258.
  EXPECT_EQ(SummaryLine(run.summary, Words::English()),
            "chips: 3, verified: 2, failed: 1, serials given: 257..258");
}

// RAPID's first phase gave every byte its pulse before it gave up on one: the operator must
// not put that chip back with the blank ones.
TEST(ProductionRun, AChipRapidGaveUpOnIsSaidToBeNoLongerBlank) {
  // The reason says 9 pulses, and the line counts 8 that were checked and the last one that went
  // unchecked.
  CommandReport givenUp = Report(CommandOutcome::NotProgrammable);
  givenUp.givenUp = GivenUp{0x1234, 0x37, 0xFF, 9};
  CliMessage& why = givenUp.reason.emplace(CliMessage{CliMessageKind::RapidGaveUp});
  why.address = 0x1234;
  why.expected = 0x37;
  why.value = 0xFF;
  why.pulses = 9;
  // No serial field, so neither chip's line names a number.
  ScriptedRun run({"", ""}, {givenUp, Report(CommandOutcome::Mismatches)}, std::nullopt);
  EXPECT_NE(run.results.str().find(
                "chip 1: failed, does not take programming (the byte at 0x1234 should hold "
                "0x37, and still read 0xFF after 8 pulses; one more went unchecked); no longer "
                "blank\n"),
            std::string::npos)
      << run.results.str();
  // A chip that did not verify says which bytes differ; nothing claims its state beyond that.
  EXPECT_NE(run.results.str().find("chip 2: failed, did not verify, 1 byte differs\n"),
            std::string::npos)
      << run.results.str();
}

// A chip that verified after a pulse far beyond its datasheet is still a verified chip, with
// its serial number, but its line and its log line name the pulse.
TEST(ProductionRun, AChipWithAnOverlongPulseSaysSoInItsLineAndItsLogLine) {
  // The threshold of 1,000,000 ns is ten times a 100 µs pulse. The single overlong pulse lasted
  // 2,016,763,000 ns, shown as 2,016,763.0 µs.
  CommandReport stretched = Report(CommandOutcome::Done);
  PulseFigures& widths = stretched.pulseWidths.emplace();
  widths.count = 9;
  widths.overlongFromNs = 1'000'000;
  widths.outside = widths.overlong = 1;
  widths.firstOutside = widths.firstOverlong = {{0x0123, 2'016'763'000}};
  // Measured but with nothing overlong, so its log line has a count of 0 and an empty list rather
  // than nulls.
  CommandReport measured = Report(CommandOutcome::Done);
  measured.pulseWidths.emplace().count = 9;
  ScriptedRun run({"", "", ""}, {stretched, measured, Report(CommandOutcome::Done)},
                  SerialField{2, 0x0101, 2});
  EXPECT_EQ(run.summary.verified, 3);
  EXPECT_NE(run.results.str().find("chip 1, serial 257: verified, CRC-32 0x1234ABCD; but 1 pulse "
                                   "lasted 10 times its width or more: 0x0123 (2,016,763.0 µs): "
                                   "the chip may not keep its data\n"),
            std::string::npos)
      << run.results.str();
  EXPECT_NE(run.results.str().find("chip 2, serial 258: verified, CRC-32 0x1234ABCD\n"),
            std::string::npos)
      << run.results.str();

  std::istringstream log(run.log.str());
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["overlong_pulses"], 1);
  EXPECT_EQ(lines[0]["first_overlong"],
            nlohmann::json::parse(R"([{"address": 291, "width_us": 2016763.0}])"));
  EXPECT_EQ(lines[1]["overlong_pulses"], 0) << "measured, none overlong";
  EXPECT_EQ(lines[1]["first_overlong"], nlohmann::json::array());
  EXPECT_EQ(lines[2]["overlong_pulses"], nullptr) << "no clock measured the pulses";
  EXPECT_EQ(lines[2]["first_overlong"], nullptr);
}

// One way a run ends: the operator's lines, each chip's report, the serial field, and the chip
// count, stop name and outcome the run must end with.
struct EndCase {
  const char* what;
  std::deque<std::string> lines;
  std::vector<CommandReport> chips;
  std::optional<SerialField> serial;
  int chipsProgrammed;
  const char* stoppedBy;
  CommandOutcome outcome;
};

TEST(ProductionRun, EveryEndOfARunIsNamedAndGivesTheRunItsOutcome) {
  const CommandReport done = Report(CommandOutcome::Done);
  const CommandReport differs = Report(CommandOutcome::Mismatches);
  // "Q" shows that the quit answer is taken in either case. With a one-byte field starting at
  // 0xFE, two chips take 0xFE and 0xFF, and the run stops as serials_used_up although a third line
  // is waiting. A chip that reports no board or a latch fault still counts as a chip.
  const EndCase cases[] = {
      {"q", {"", "q", ""}, {done}, std::nullopt, 1, "quit", CommandOutcome::Done},
      {"the end of input",
       {"", ""},
       {done, done},
       std::nullopt,
       2,
       "end_of_input",
       CommandOutcome::Done},
      {"a failed chip, then q",
       {"", "Q"},
       {differs},
       std::nullopt,
       1,
       "quit",
       CommandOutcome::ChipsFailed},
      {"q before any chip", {"q"}, {}, std::nullopt, 0, "quit", CommandOutcome::NoChips},
      {"no input at all", {}, {}, std::nullopt, 0, "end_of_input", CommandOutcome::NoChips},
      {"no board at the second chip",
       {"", "", ""},
       {done, Report(CommandOutcome::NoBoard)},
       std::nullopt,
       2,
       "no_board",
       CommandOutcome::NoBoard},
      {"a faulty latch",
       {""},
       {Report(CommandOutcome::LatchFault)},
       std::nullopt,
       1,
       "latch_fault",
       CommandOutcome::LatchFault},
      {"an interrupted chip",
       {"", ""},
       {Report(CommandOutcome::Interrupted)},
       std::nullopt,
       1,
       "interrupted",
       CommandOutcome::Interrupted},
      {"the last serial number",
       {"", "", ""},
       {done, done},
       SerialField{0, 0xFE, 1},
       2,
       "serials_used_up",
       CommandOutcome::Done},
  };
  for (const EndCase& c : cases) {
    ScriptedRun run(c.lines, c.chips, c.serial);
    EXPECT_EQ(run.summary.chips, c.chipsProgrammed) << c.what;
    EXPECT_STREQ(StopName(run.summary.stoppedBy), c.stoppedBy) << c.what;
    EXPECT_EQ(RunOutcome(run.summary), c.outcome) << c.what;
    // The JSON summary must name the stop with the same text as StopName.
    EXPECT_EQ(SummaryJson(run.summary)["stopped_by"], c.stoppedBy) << c.what;
  }
}

TEST(ProductionRun, ALineTheLogCannotTakeStopsTheRunAtOnceWithItsReason) {
  CliMessage full = FileMessage(CliMessageKind::LogNotWritten, "run.jsonl");
  full.systemError = ENOSPC;
  // The first append succeeds and the second reports a full disk. The run stops after chip 2,
  // whose line was lost, and does not prompt for chip 3.
  int asked = 0;
  ScriptedRun run({"", "", ""}, {Report(CommandOutcome::Done), Report(CommandOutcome::Done)},
                  SerialField{0, 7, 1}, [&](const std::string&) {
                    return ++asked == 1 ? std::nullopt : std::optional<CliMessage>(full);
                  });
  EXPECT_EQ(run.summary.chips, 2) << "no chip after the one whose line was lost";
  EXPECT_EQ(run.summary.stoppedBy, RunStop(CommandOutcome::LogFailed));
  EXPECT_EQ(run.summary.failure, full);
  EXPECT_EQ(CliText(full, Words::English()),
            "run.jsonl: cannot write the log: no space left on device");
  EXPECT_EQ(RunOutcome(run.summary), CommandOutcome::LogFailed);
  // Chip 2 verified before its line was refused, so it keeps serial 8.
  EXPECT_EQ(run.summary.serialsGiven, (std::vector<std::uint32_t>{7, 8}))
      << "the second chip verified and holds its number";
}

TEST(ProductionRun, ResultsThatCannotBeWrittenEndTheRunAfterTheChipsLogLine) {
  ScriptedLines input({"", "", ""});
  std::ostringstream results, messages, log;
  // The badbit makes the first chip's line fail to show, which ends the run after one chip.
  results.setstate(std::ios::badbit);  // as standard output is once its reader has gone
  ProductionSetup setup{input, nullptr, std::nullopt, ShowOn(results, messages)};
  setup.log = [&](const std::string& line) {
    log << line << '\n';
    return std::optional<CliMessage>();
  };
  int programmed = 0;
  const ProductionSummary summary = RunProduction(setup, std::vector<std::uint8_t>(8, 0xFF),
                                                  [&](std::span<const std::uint8_t>, int) {
                                                    ++programmed;
                                                    return Report(CommandOutcome::Done);
                                                  });
  EXPECT_EQ(programmed, 1);
  const std::string logged = log.str();
  // The chip's log line is written although its results line was not.
  EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << "its line is kept";
  EXPECT_EQ(summary.stoppedBy, RunStop(CommandOutcome::OutputFailed));
  EXPECT_EQ(RunOutcome(summary), CommandOutcome::OutputFailed);
  ASSERT_TRUE(summary.failure);
  EXPECT_EQ(summary.failure->kind, CliMessageKind::ResultsNotWritten);
  const std::string said = CliText(*summary.failure, Words::English());
  EXPECT_EQ(said.rfind("cannot write the results: ", 0), 0u) << said;
}

TEST(DescriptorLines, TakesLineAfterLineAndALastOneWithoutItsLineFeed) {
  int fds[2];
  // The write end is closed after writing, so the reader sees the end of the data after "last"
  // instead of blocking.
  ASSERT_EQ(::pipe(fds), 0);
  const std::string text = "\nq\nlast";
  ASSERT_EQ(::write(fds[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fds[1]);
  DescriptorLines lines(fds[0]);
  EXPECT_EQ(lines.Next(), "");
  EXPECT_EQ(lines.Next(), "q");
  EXPECT_EQ(lines.Next(), "last");
  EXPECT_EQ(lines.Next(), std::nullopt);
  ::close(fds[0]);
}

// In a pipe or a log the chips' lines would run together: each chip starts with its heading,
// and the prompt names the chip it asks for and the serial that chip will get.
TEST(ProductionRun, EachChipHasItsHeadingAndThePromptNamesTheNextChipAndItsSerial) {
  struct Case {
    std::optional<SerialField> serial;
    std::string said;
  };
  // Input is Enter, Enter, q. Two chips are programmed and a third is prompted for before q stops
  // the run. Chip 2 fails, so chip 3 is offered serial 258 again.
  for (const Case& c : {
           Case{SerialField{2, 0x0101, 2},
                "insert chip 1, serial 257, and press Enter (q or end of input stops)\n"
                "-- chip 1, serial 257 --\n"
                "insert chip 2, serial 258, and press Enter (q or end of input stops)\n"
                "-- chip 2, serial 258 --\n"
                "insert chip 3, serial 258, and press Enter (q or end of input stops)\n"},
           Case{std::nullopt,
                "insert chip 1 and press Enter (q or end of input stops)\n"
                "-- chip 1 --\n"
                "insert chip 2 and press Enter (q or end of input stops)\n"
                "-- chip 2 --\n"
                "insert chip 3 and press Enter (q or end of input stops)\n"},
       }) {
    ScriptedLines input({"", "", "q"});
    std::ostringstream said;
    // No chip display is given. Prompts go to said, and the heading callback writes there too, so
    // the order of prompts and headings can be compared.
    ProductionSetup setup{input, &said, c.serial};
    setup.heading = [&said](const std::string& line) { said << line << '\n'; };
    const std::vector<CommandReport> outcomes{Report(CommandOutcome::Done),
                                              Report(CommandOutcome::Mismatches)};
    RunProduction(setup, std::vector<std::uint8_t>(8, 0xFF),
                  [&](std::span<const std::uint8_t>, int chip) {
                    return outcomes.at(static_cast<std::size_t>(chip - 1));
                  });
    EXPECT_EQ(said.str(), c.said) << "the failed chip 2 gives its serial to chip 3";
  }
}

}  // namespace
}  // namespace zelkor::cli
