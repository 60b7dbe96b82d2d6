#include "app/cli/production_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <sstream>

#include "app/cli/exit_codes.h"

namespace zelkor::cli {
namespace {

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

CommandReport Report(const std::string& outcome, int exitCode) {
  CommandReport report;
  report.command = "write";
  report.outcome = outcome;
  report.exitCode = exitCode;
  if (outcome == "mismatches") report.mismatches = std::vector<ChipMismatch>{{0x10, 0x00, 0xFF}};
  report.checksums = ChipChecksums{0x1234ABCD, 0};
  return report;
}

struct ScriptedRun {
  std::ostringstream results, messages, log;
  std::vector<std::vector<std::uint8_t>> images;  // what each chip was given
  ProductionSummary summary;

  ScriptedRun(std::deque<std::string> lines, std::vector<CommandReport> outcomes,
              std::optional<SerialField> serial) {
    ScriptedLines input(std::move(lines));
    ProductionSetup setup{input, false, results, messages, serial, &log};
    setup.now = [] { return std::chrono::system_clock::from_time_t(0); };
    summary = RunProduction(setup, std::vector<std::uint8_t>(8, 0xFF),
                            [&](std::span<const std::uint8_t> image, int chip) {
                              images.emplace_back(image.begin(), image.end());
                              return outcomes.at(static_cast<std::size_t>(chip - 1));
                            });
  }
};

TEST(ProductionRun, AFailedChipUsesUpNoSerialNumber) {
  ScriptedRun run({"", "", ""}, {Report("done", 0), Report("mismatches", 1), Report("done", 0)},
                  SerialField{2, 0x0101, 2});
  ASSERT_EQ(run.images.size(), 3u);
  EXPECT_EQ(run.images[0][2], 0x01);
  EXPECT_EQ(run.images[0][3], 0x01);
  EXPECT_EQ(run.images[1][2], 0x02) << "the second chip gets the next number";
  EXPECT_EQ(run.images[2][2], 0x02) << "and the third the same again: the second failed";
  EXPECT_EQ(run.summary.serialsGiven, (std::vector<std::uint32_t>{0x0101, 0x0102}));
  EXPECT_EQ(run.summary.chips, 3);
  EXPECT_EQ(run.summary.verified, 2);
  EXPECT_EQ(run.summary.exitCode, kExitDiffers);

  std::istringstream log(run.log.str());
  std::vector<nlohmann::json> lines;
  for (std::string line; std::getline(log, line);) lines.push_back(nlohmann::json::parse(line));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0]["time"], "1970-01-01T00:00:00Z");
  EXPECT_EQ(lines[1]["chip"], 2);
  EXPECT_EQ(lines[1]["serial"], nullptr) << "the failed chip used no number";
  EXPECT_EQ(lines[1]["serial_unused"], 0x0102);
  EXPECT_EQ(lines[1]["outcome"], "mismatches");
  EXPECT_EQ(lines[1]["mismatches"], 1);
  EXPECT_EQ(lines[2]["serial"], 0x0102);
  EXPECT_EQ(lines[2]["serial_unused"], nullptr);
  EXPECT_EQ(lines[2]["crc32"], 0x1234ABCD);
  // The failed chip's line names its number only as unused, the next chip's as given.
  EXPECT_NE(run.results.str().find("chip 2: failed, mismatches, 1 bytes differ; no serial used "
                                   "(258 goes to the next chip)\n"),
            std::string::npos)
      << run.results.str();
  EXPECT_NE(run.results.str().find("chip 3, serial 258: verified"), std::string::npos)
      << run.results.str();

  std::ostringstream summary;
  PrintSummary(summary, run.summary);
  EXPECT_EQ(summary.str(), "chips: 3, verified: 2, failed: 1, serials given: 257..258\n");
}

TEST(ProductionRun, QTheEndOfInputABoardFaultOrTheLastSerialEndTheRun) {
  ScriptedRun quit({"", "q", ""}, {Report("done", 0)}, std::nullopt);
  EXPECT_EQ(quit.summary.chips, 1);
  EXPECT_EQ(quit.summary.exitCode, 0);

  ScriptedRun fault({"", "", ""}, {Report("done", 0), Report("no_board", kExitBoardFault)},
                    std::nullopt);
  EXPECT_EQ(fault.summary.chips, 2);
  EXPECT_EQ(fault.summary.exitCode, kExitBoardFault);
  EXPECT_EQ(fault.summary.stoppedBy, "no_board");

  ScriptedRun used({"", "", ""}, {Report("done", 0), Report("done", 0)}, SerialField{0, 0xFE, 1});
  EXPECT_EQ(used.summary.serialsGiven, (std::vector<std::uint32_t>{0xFE, 0xFF}));
  EXPECT_EQ(used.summary.stoppedBy, "serial numbers used up");
  EXPECT_EQ(used.summary.exitCode, 0);

  ScriptedRun none({}, {}, std::nullopt);
  EXPECT_EQ(none.summary.chips, 0);
}

TEST(DescriptorLines, TakesLineAfterLineAndALastOneWithoutItsLineFeed) {
  int fds[2];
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

}  // namespace
}  // namespace zelkor::cli
