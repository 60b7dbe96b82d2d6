/*
 * Checks the one-line pulse summary built from recorded write-pulse widths, and that a window
 * write prints that summary on standard error only when a clock timed its pulses. Figures feeds
 * widths into a PulseAudit at addresses counting up from 0x1230, and PulseReport formats the
 * result in English. The window test runs the same write twice, without and then with a clock, and
 * compares the stored figures with what reached standard error.
 */
#include "app/shared/pulse_report.h"

#include <gtest/gtest.h>

#include "app/model/zelkor_logic.h"
#include "board_fixture.h"
#include "support/recording_timing.h"
#include "support/stepping_clock.h"

namespace zelkor::testing {
namespace {

PulseFigures Figures(std::uint16_t units, std::vector<std::uint64_t> widths) {
  PulseAudit audit(units);
  // Widths are nanoseconds and the a-th pulse is put at 0x1230 + a, so in the five-pulse case the
  // stretched indices 1, 3 and 4 are reported as 0x1231, 0x1233 and 0x1234.
  for (std::uint32_t a = 0; a < widths.size(); ++a) audit.Record(0x1230 + a, widths[a]);
  return audit.Figures();
}

TEST(PulseReport, OneLineWhenAllWereInsideAndAWarningNamingTheStretchedOnesOtherwise) {
  // 20,012 pulses of 100,020 ns, shown as 100.0 µs, also test the thousands separator in the
  // count.
  std::vector<std::uint64_t> many(20'012, 100'020);
  // 104,940 ns is still inside the rapid window, so the line stays a summary and its range runs
  // from 100.0 to 104.9 µs.
  many[7] = 104'940;
  EXPECT_EQ(PulseReport(Figures(kRapidPulseUnits, many), Words::English()),
            "20,012 pulses, all 100.0–104.9 µs");
  // A single pulse takes the singular "pulse", and its lowest and highest widths are the same.
  EXPECT_EQ(PulseReport(Figures(kNormalPulseUnits, {2'000'300}), Words::English()),
            "1 pulse, all 2,000.3–2,000.3 µs");

  // 105,001 ns prints as 105.0 µs but still counts as outside, because it is above the 105,000 ns
  // edge.
  const std::string warning =
      PulseReport(Figures(kRapidPulseUnits, {100'000, 148'240, 100'000, 50'112'300, 105'001}),
                  Words::English());
  // rfind with position 0 can only match at the start, so this checks that the warning begins with
  // this text.
  EXPECT_EQ(warning.rfind("warning: 3 of 5 pulses were outside 95.0–105.0 µs, the longest "
                          "50,112.3 µs; the first at 0x1231 (148.2 µs), 0x1233 (50,112.3 µs), "
                          "0x1234 (105.0 µs). ",
                          0),
            0u)
      << warning;
  EXPECT_NE(warning.find("real-time priority"), std::string::npos);
  EXPECT_NE(warning.find("verify the chip again"), std::string::npos);
  EXPECT_EQ(warning.find('\n'), std::string::npos) << "one line";

  // Twenty pulses all outside the normal window: the report names eight addresses, 0x1230 to
  // 0x1237, and then counts the other 20 - 8 = 12.
  std::vector<std::uint64_t> stretched(20, 3'000'000);
  const std::string more = PulseReport(Figures(kNormalPulseUnits, stretched), Words::English());
  EXPECT_NE(more.find("0x1237 (3,000.0 µs) and 12 more. "), std::string::npos) << more;
}

using WindowPulseLine = BoardFixture;

TEST_F(WindowPulseLine, AWriteSaysItsPulsesOnStandardErrorOnlyWhereAClockMeasuredThem) {
  for (const bool clocked : {false, true}) {
    SCOPED_TRACE(clocked ? "waits on a clock" : "no clock");
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512));
    SteppingClock clock(5000);
    // With nullptr the link has no clock to wait on, so no pulse can be measured.
    link_.HoldWaitsTo(clocked ? &clock : nullptr);
    RecordingTiming timing;
    FileCalls files;
    ZelkorLogic logic(feedback_, link_, timing, files, "/usr/bin/zelkor-sim");
    logic.ImageBuffer.fill(kErasedByte);
    logic.ImageBuffer[0x0100] = 0x42;
    logic.ImageBuffer[0x0101] = 0x43;
    ::testing::internal::CaptureStderr();
    logic.bWriteClick(Sender::bWrite);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The clock is local to this pass of the loop, so the link must stop pointing at it before the
    // clock is destroyed.
    link_.HoldWaitsTo(nullptr);
    ASSERT_EQ(logic.LastWritePulses().has_value(), clocked);
    if (!clocked) {
      EXPECT_EQ(err, "");
      continue;
    }
    EXPECT_EQ(logic.LastWritePulses()->count, 2u);
    // The prefix is the last part of the program path given to ZelkorLogic, followed by exactly
    // one line.
    EXPECT_EQ(err, "zelkor-sim: " + PulseReport(*logic.LastWritePulses(), Words::English()) + "\n");
    EXPECT_EQ(err.rfind("zelkor-sim: 2 pulses, all 10", 0), 0u) << err;
    EXPECT_NE(std::find(feedback_.events.begin(), feedback_.events.end(),
                        "message:ПЗУ записана без ошибок."),
              feedback_.events.end())
        << "the window's own texts stay";
  }
}

}  // namespace
}  // namespace zelkor::testing
