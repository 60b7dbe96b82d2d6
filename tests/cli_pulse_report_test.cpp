// zelkor-cli's word on a write's pulses, with the link's waits on a stepping clock as on a real
// board.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/cli/cli_commands.h"
#include "app/cli/command_outcome.h"
#include "app/cli/json_report.h"
#include "app/cli/terminal_feedback.h"
#include "app/cli/text_report.h"
#include "board_fixture.h"
#include "support/link_settings.h"
#include "support/pulse_tap.h"
#include "support/recording_timing.h"
#include "support/stepping_clock.h"

namespace zelkor::testing {
namespace {

// Runs the CLI's write command in process against a simulated 27C256 and checks how it reports the
// widths of its programming pulses: in the text, in the warning and verdict on standard error, and
// in the JSON object. WriteWithStall builds a new board and image and wraps the fixture's link in
// a PulseTap and HeldWaits on the stepping clock. It then runs the command, renders the text and
// the verdict into out_ and err_, and keeps the report and the chip's own pulse record for the
// test to inspect. The last test leaves out the tap and the waits, and its JSON has no pulse
// widths.
class CliPulseReport : public BoardFixture {
 protected:
  void TearDown() override {
    // std::filesystem::remove only returns false for a file that is not there, so a test that
    // never wrote the image does not fail here.
    std::filesystem::remove(imagePath_);
    BoardFixture::TearDown();
  }

  // A 27C256 image of 0xFF with three bytes to program, written with the given pulse stalled
  // by the given time.
  int WriteWithStall(std::optional<std::size_t> stalledPulse, std::uint64_t stallNs = 60'000'000) {
    // A new board and chip on every call, so the second write in a test goes to a newly inserted
    // chip, not to the chip the first write programmed.
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C256));
    // Only three bytes differ from the erased fill, so the write gives exactly three pulses, a
    // count the tests check against the chip's record.
    std::vector<std::uint8_t> image(ChipSize(Chip::C27C256), kErasedByte);
    image[0x0010] = 0x01;
    image[0x2345] = 0x02;
    image[0x7FFF] = 0x03;
    std::ofstream(imagePath_, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
    PulseTap tap(RecordedBoard(), clock_);
    // stretch is keyed by the pulse's zero-based order, so 1 lengthens the second of the three
    // pulses, and nullopt leaves every pulse at its width.
    if (stalledPulse) tap.stretch[*stalledPulse] = stallNs;
    // Both wrappers live until the function returns, so they are in place for the whole of
    // RunCommand.
    const TappedLink tapped(link_, tap);
    const HeldWaits held(link_, clock_);
    cli::CliRequest request;
    request.command = cli::Command::Write;
    request.chip = Chip::C27C256;
    request.file = imagePath_;
    // Cleared on each call because one test makes two writes, and each write's checks must see
    // only its own output.
    out_.str("");
    err_.str("");
    cli::TerminalFeedback feedback(err_, false);
    // Kept in report_ so a test can turn it into JSON after the call.
    report_ = cli::RunCommand({request, feedback, link_, timing_, files_, false});
    // The text goes out before the verdict, and the second test searches for the overlong note
    // only past the verdict's position.
    cli::WriteText(report_, {out_, err_, "zelkor-cli"});
    cli::WriteVerdict(report_, {out_, err_, "zelkor-cli"});
    // The chip's record gives the stretched pulse's address, so the tests do not assume the order
    // in which the bytes were pulsed.
    chipPulses_ = Board().Chip()->Pulses();
    return cli::ExitCodeOf(report_.outcome);
  }

  // The process id keeps test binaries that run at the same time from sharing one image file.
  const std::string imagePath_ = std::filesystem::temp_directory_path() /
                                 ("zelkor-cli-pulses-" + std::to_string(::getpid()) + ".bin");
  SteppingClock clock_{5000};
  RecordingTiming timing_;
  FileCalls files_;
  std::ostringstream out_;
  std::ostringstream err_;
  std::vector<sim::ChipEvent> chipPulses_;
  cli::CommandReport report_;
};

TEST_F(CliPulseReport, AWriteSaysItsPulsesInOneLineOrWarnsOfTheStretchedOneByAddress) {
  ASSERT_EQ(WriteWithStall(std::nullopt), cli::kExitDone) << err_.str();
  // Matched as a prefix, so the width figure that follows is not pinned here.
  EXPECT_NE(out_.str().find("3 pulses, all 10"), std::string::npos) << out_.str();
  EXPECT_EQ(err_.str().find("warning"), std::string::npos) << err_.str();

  // A stalled pulse still programs its byte, so the write still verifies, and only the report of
  // widths changes.
  ASSERT_EQ(WriteWithStall(1), cli::kExitDone) << "the chip still verifies";
  ASSERT_EQ(chipPulses_.size(), 3u);
  char address[8];
  std::snprintf(address, sizeof address, "0x%04X", chipPulses_[1].address);
  const std::string err = err_.str();
  EXPECT_NE(err.find("zelkor-cli: warning: 1 of 3 pulses were outside 95.0–105.0 µs"),
            std::string::npos)
      << err;
  EXPECT_NE(err.find(std::string("the first at ") + address + " (60,0"), std::string::npos) << err;
  // Once a pulse falls outside the window, the one-line summary is no longer printed.
  EXPECT_EQ(out_.str().find("pulses, all"), std::string::npos);

  // A script reads the same figures from the JSON object.
  const nlohmann::ordered_json widths = cli::ToJson(report_)["pulse_widths"];
  EXPECT_EQ(widths["count"], 3);
  EXPECT_EQ(widths["outside_window"], 1);
  EXPECT_EQ(widths["window_us"], nlohmann::ordered_json({95.0, 105.0}));
  ASSERT_EQ(widths["first_outside"].size(), 1u);
  EXPECT_EQ(widths["first_outside"][0]["address"], chipPulses_[1].address);
  // The stall of 60,000,000 ns is 60,000 µs, and it adds to the pulse's own width, so the maximum
  // is at least that.
  EXPECT_GE(widths["max_us"].get<double>(), 60'000.0);
}

// A pulse ten times its width or more is not "written and verified" without a word: the
// verdict names it and the JSON lists it; one a little too long is only warned of.
TEST_F(CliPulseReport, AVerdictNamesTheOverlongPulsesAndOnlyThem) {
  struct Case {
    const char* what;
    std::uint64_t stallNs;  // added to the second pulse of 100 us
    bool overlong;
  };
  // At a nominal 100 µs, a stall of 100,000 ns makes 200 µs and 800,000 ns makes 900 µs, both
  // outside the window but below 1000 µs. A stall of 1,000,000 ns makes 1100 µs, which reaches the
  // overlong mark.
  const Case cases[] = {
      {"a little too long", 100'000, false},
      {"short of ten times", 800'000, false},
      {"ten times", 1'000'000, true},
      {"as long as a stop", 2'000'000'000, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(WriteWithStall(1, c.stallNs), cli::kExitDone) << "the chip verifies: " << err_.str();
    ASSERT_EQ(chipPulses_.size(), 3u);
    char named[24];
    std::snprintf(named, sizeof named, ": 0x%04X (", chipPulses_[1].address);
    const std::string err = err_.str();
    EXPECT_NE(err.find("zelkor-cli: warning: 1 of 3 pulses were outside"), std::string::npos)
        << err;
    const std::size_t verdict = err.find("27C256 written and verified");
    ASSERT_NE(verdict, std::string::npos) << err;
    const std::string note = "; but 1 pulse lasted 10 times its width or more";
    // The note and the address must follow each other with no gap, and the search starts at the
    // verdict, so the earlier warning line cannot satisfy it.
    EXPECT_EQ(err.find(note + named, verdict) != std::string::npos, c.overlong) << err;
    EXPECT_EQ(err.find("the chip may not keep its data", verdict) != std::string::npos, c.overlong)
        << err;
    const nlohmann::ordered_json widths = cli::ToJson(report_)["pulse_widths"];
    // The threshold is ten times the 100 µs width, and it is reported whether or not any pulse
    // reached it.
    EXPECT_EQ(widths["overlong_from_us"], 1000.0);
    EXPECT_EQ(widths["overlong"], c.overlong ? 1 : 0);
    ASSERT_EQ(widths["first_overlong"].size(), c.overlong ? 1u : 0u);
    if (c.overlong) {
      EXPECT_EQ(widths["first_overlong"][0]["address"], chipPulses_[1].address);
    }
  }
}

TEST_F(CliPulseReport, WithoutAClockTheJsonHasNoPulseWidths) {
  Attach(std::make_unique<sim::ProgrammerBoard>());
  Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C256));
  std::vector<std::uint8_t> image(ChipSize(Chip::C27C256), kErasedByte);
  image[0x0100] = 0x5A;
  std::ofstream(imagePath_, std::ios::binary)
      .write(reinterpret_cast<const char*>(image.data()), static_cast<long>(image.size()));
  cli::CliRequest request;
  request.command = cli::Command::Write;
  request.chip = Chip::C27C256;
  request.file = imagePath_;
  cli::TerminalFeedback feedback(err_, false);
  // Unlike WriteWithStall, this run uses the bare link, with no PulseTap or HeldWaits on it.
  const cli::CommandReport report =
      cli::RunCommand({request, feedback, link_, timing_, files_, false});
  cli::WriteText(report, {out_, err_, "zelkor-cli"});
  ASSERT_EQ(report.outcome, cli::CommandOutcome::Done) << err_.str();
  EXPECT_TRUE(cli::ToJson(report)["pulse_widths"].is_null());
  EXPECT_EQ(out_.str().find("pulses, all"), std::string::npos);
}

}  // namespace
}  // namespace zelkor::testing
