/*
 * Tests PulseAudit, which gathers programming-pulse widths by chip address into PulseFigures:
 * count, extremes, percentiles, the pulses outside the ±5% window and those ten times the width or
 * more. The PulseAuditWrite fixture then drives real pulses through a PulseTap on a stepping
 * clock. It checks that ProgramPulse measures each width from the start write to the end write,
 * and that a whole WriteChip reports the stretched pulses by address. Stalls are injected per
 * pulse number through the tap's stretch map.
 */
#include "timing/pulse_audit.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "board_fixture.h"
#include "operations/write_verify.h"
#include "support/link_settings.h"
#include "support/pulse_tap.h"
#include "support/stepping_clock.h"
#include "timing/wait_clock.h"

namespace zelkor::testing {
namespace {

using sim::Eprom;
using sim::EpromType;

// Nanoseconds in a microsecond.
constexpr std::uint64_t kUs = 1000;

TEST(PulseAudit, CountsChosenWidthsInAndOutOfTheWindowAndNamesTheFirstOutside) {
  struct Case {
    std::uint16_t units;
    std::vector<std::uint64_t> widthsNs;  // given to addresses 0, 1, 2, ...
    std::uint64_t outside;
    std::vector<std::uint32_t> firstOutside;
  };
  // For 20 units, 95 µs and 105 µs are inside the window, and 94,999 ns and 105,001 ns are one
  // nanosecond outside it. For 400 units, 2,101 µs and 1,899 µs fall outside, 1,900 µs and 2,100
  // µs do not.
  const std::vector<Case> cases{
      {20, {100 * kUs, 95 * kUs, 105 * kUs, 100'070}, 0, {}},  // both edges are inside
      {20, {100 * kUs, 94'999, 105'001, 50'000 * kUs, 101 * kUs}, 3, {1, 2, 3}},
      {400, {2000 * kUs, 1900 * kUs, 2100 * kUs, 2101 * kUs, 1899 * kUs}, 2, {3, 4}},
      {400, {100 * kUs}, 1, {0}},  // a RAPID width is far too short for NORMAL
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.units << " units, " << c.widthsNs.size() << " pulses");
    PulseAudit audit(c.units);
    for (std::uint32_t a = 0; a < c.widthsNs.size(); ++a) audit.Record(a, c.widthsNs[a]);
    const PulseFigures f = audit.Figures();
    EXPECT_EQ(f.count, c.widthsNs.size());
    EXPECT_EQ(f.outside, c.outside);
    EXPECT_EQ(f.AllInside(), c.outside == 0);
    EXPECT_EQ(f.maxNs, *std::max_element(c.widthsNs.begin(), c.widthsNs.end()));
    EXPECT_EQ(f.minNs, *std::min_element(c.widthsNs.begin(), c.widthsNs.end()));
    std::vector<std::uint32_t> named;
    for (const StretchedPulse& p : f.firstOutside) {
      named.push_back(p.address);
      EXPECT_EQ(p.widthNs, c.widthsNs[p.address]) << "each is named with its own width";
    }
    EXPECT_EQ(named, c.firstOutside);
  }
}

TEST(PulseAudit, WindowsAreFivePercentEitherSideOfBothPulses) {
  EXPECT_EQ(WindowFor(kRapidPulseUnits).lowNs, 95 * kUs);
  EXPECT_EQ(WindowFor(kRapidPulseUnits).highNs, 105 * kUs);
  EXPECT_EQ(WindowFor(kNormalPulseUnits).lowNs, 1900 * kUs);
  EXPECT_EQ(WindowFor(kNormalPulseUnits).highNs, 2100 * kUs);
}

TEST(PulseAudit, KeepsOnlyTheFirstOutsideButCountsThemAllAndTheLongest) {
  PulseAudit audit(kRapidPulseUnits);
  // Odd addresses get 100 µs, which is inside. Even addresses get (200 + a) µs, which is outside,
  // so 50 are outside. The longest is at address 98, 298 µs. Only even addresses are kept, so the
  // last kept is at 2 × (kept − 1).
  for (std::uint32_t a = 0; a < 100; ++a) audit.Record(a, a % 2 ? 100 * kUs : (200 + a) * kUs);
  const PulseFigures f = audit.Figures();
  EXPECT_EQ(f.outside, 50u);
  ASSERT_EQ(f.firstOutside.size(), kStretchedPulsesKept);
  EXPECT_EQ(f.firstOutside.front().address, 0u);
  EXPECT_EQ(f.firstOutside.back().address, 2 * (kStretchedPulsesKept - 1));
  EXPECT_EQ(f.maxNs, 298 * kUs);
}

// A pulse held ten times its width is named on its own, also after many a little too long: a
// stop inside a pulse must not hide behind a loaded machine's small stretches.
TEST(PulseAudit, NamesOverlongPulsesFromTenTimesTheWidthWhereverTheyCome) {
  struct Case {
    std::uint16_t units;
    std::vector<std::uint64_t> widthsNs;  // given to addresses 0, 1, 2, ...
    std::vector<std::uint32_t> overlong;
  };
  std::vector<std::uint64_t> lateStop(20, 120 * kUs);
  lateStop.push_back(2'016'763 * kUs);
  // For 20 units, 999,999 ns is just under the 1 ms threshold and 1,000 µs is on it. For 400
  // units, 19,999 µs is under 20 ms. In the lateStop case, twenty 120 µs pulses are outside the
  // window but not overlong, and the overlong one after them is still named.
  const std::vector<Case> cases{
      {20, {100 * kUs, 999'999, 1000 * kUs, 2'016'763 * kUs}, {2, 3}},
      {400, {2000 * kUs, 19'999 * kUs, 1000 * kUs}, {}},
      {400, {20'000 * kUs}, {0}},
      {20, lateStop, {20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.units << " units, " << c.widthsNs.size() << " pulses");
    PulseAudit audit(c.units);
    for (std::uint32_t a = 0; a < c.widthsNs.size(); ++a) audit.Record(a, c.widthsNs[a]);
    const PulseFigures f = audit.Figures();
    EXPECT_EQ(f.overlongFromNs, c.units * kNanosecondsPerUnit * kOverlongFactor);
    EXPECT_EQ(f.overlong, c.overlong.size());
    std::vector<std::uint32_t> named;
    for (const StretchedPulse& p : f.firstOverlong) {
      named.push_back(p.address);
      EXPECT_EQ(p.widthNs, c.widthsNs[p.address]);
    }
    EXPECT_EQ(named, c.overlong);
  }
}

TEST(PulseAudit, PercentilesFollowTheDistributionWithinATenthOfAPercent) {
  PulseAudit audit(kRapidPulseUnits);
  // 989 pulses at 100.07 us, 9 at 150 us, one at 2 ms and one at 75 ms.
  std::uint32_t address = 0;
  for (int i = 0; i < 989; ++i) audit.Record(address++, 100'070);
  for (int i = 0; i < 9; ++i) audit.Record(address++, 150 * kUs);
  audit.Record(address++, 2000 * kUs);
  audit.Record(address++, 75'000 * kUs);
  const PulseFigures f = audit.Figures();
  // Each tolerance is a tenth of a percent of the expected width.
  EXPECT_NEAR(static_cast<double>(f.p50Ns), 100'070, 100);
  EXPECT_NEAR(static_cast<double>(f.p99Ns), 150'000, 150) << "the 990th of 1000";
  EXPECT_NEAR(static_cast<double>(f.p999Ns), 2'000'000, 2'000) << "the 999th of 1000";
  EXPECT_EQ(f.maxNs, 75'000 * kUs);
}

TEST(PulseAudit, NoPulsesGiveEmptyFigures) {
  const PulseFigures f = PulseAudit(kNormalPulseUnits).Figures();
  EXPECT_EQ(f.count, 0u);
  EXPECT_EQ(f.maxNs, 0u);
  EXPECT_TRUE(f.AllInside());
  EXPECT_EQ(f.units, kNormalPulseUnits);
}

class PulseAuditWrite : public BoardFixture {
 protected:
  // Every clock read advances 2,500 ns, so a measured width can exceed the pulse by up to two
  // steps.
  static constexpr std::uint64_t kClockStep = 2500;

  void SetUp() override {
    BoardFixture::SetUp();
    Board().InsertChip(std::make_unique<Eprom>(EpromType::C27C512));
    image_.fill(kErasedByte);
  }

  std::optional<PulseFigures> Write(WriteAlgorithm algorithm) {
    // The tap times each pulse on clock_ and lengthens pulse N by stretch_[N]. Its recorded start
    // and end times are copied out before it goes out of scope.
    PulseTap tap(RecordedBoard(), clock_);
    tap.stretch = stretch_;
    const TappedLink tapped(link_, tap);
    const WriteRequest request{image_, algorithm, OverwriteChoice::Ask};
    const std::optional<PulseFigures> figures = WriteChip(op_, request).pulseWidths;
    starts_ = tap.starts;
    ends_ = tap.ends;
    return figures;
  }

  SteppingClock clock_{kClockStep};
  std::map<std::size_t, std::uint64_t> stretch_;
  std::vector<std::uint64_t> starts_;
  std::vector<std::uint64_t> ends_;
  ImageBytes image_{};
  bool lastStepChanged_ = false;
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
};

TEST_F(PulseAuditWrite, ProgramPulseMeasuresFromItsStartWriteToItsEndWriteAndAbsorbsShortStalls) {
  struct Case {
    std::uint64_t jumpNs;
    std::uint64_t lowestNs;  // the width cannot be less, nor more than two clock steps above
  };
  const HeldWaits held(link_, clock_);
  ASSERT_TRUE(line_.DetectProgrammer());
  line_.SetVcc(kVolts6);
  // Stalls of 7 µs and 99 µs at the pulse's start are made up by the wait, so the width stays near
  // 100 µs. Stalls of 300 µs and 60 ms outlast the pulse and become its width.
  for (const Case c : {Case{0, 100 * kUs}, Case{7 * kUs, 100 * kUs}, Case{99 * kUs, 100 * kUs},
                       Case{300 * kUs, 300 * kUs}, Case{60'000 * kUs, 60'000 * kUs}}) {
    SCOPED_TRACE(::testing::Message() << "stalled " << c.jumpNs << " ns");
    PulseTap tap(RecordedBoard(), clock_);
    tap.stretch[0] = c.jumpNs;
    const TappedLink tapped(link_, tap);
    ASSERT_TRUE(line_.LoadDataLatch(0x3C));
    const std::optional<std::uint64_t> width = line_.ProgramPulse(kRapidPulseUnits);
    ASSERT_TRUE(width);
    ASSERT_EQ(tap.ends.size(), 1u);
    EXPECT_EQ(*width, tap.ends[0] - tap.starts[0]) << "as long as the chip saw it";
    EXPECT_GE(*width, c.lowestNs);
    EXPECT_LE(*width, c.lowestNs + 2 * kClockStep);
  }
}

// No HeldWaits and no tap, so the link has no clock. Both the single pulse and the whole write
// report no widths.
TEST_F(PulseAuditWrite, WithoutAClockOnTheLinkNoPulseIsMeasured) {
  ASSERT_TRUE(line_.DetectProgrammer());
  line_.SetVcc(kVolts6);
  ASSERT_TRUE(line_.LoadDataLatch(0x3C));
  EXPECT_FALSE(line_.ProgramPulse(kRapidPulseUnits));
  image_[0x1234] = 0x12;
  EXPECT_FALSE(Write(WriteAlgorithm::Rapid)) << "the write has no figures either";
  EXPECT_EQ(Board().Chip()->Pulses().size(), 1u);
}

TEST_F(PulseAuditWrite, AWriteCountsEveryPulseAndNamesTheStretchedOnesByChipAddress) {
  struct Case {
    WriteAlgorithm algorithm;
    std::map<std::size_t, std::uint64_t> stretch;
  };
  // In the RAPID cases, a 6 µs stall is absorbed, while 200 µs and 50 ms leave the 95–105 µs
  // window. In the NORMAL case, 2,500 µs leaves the 1,900–2,100 µs window and 90 µs is absorbed.
  const std::vector<Case> cases{
      {WriteAlgorithm::Rapid, {}},
      {WriteAlgorithm::Rapid, {{1, 50'000 * kUs}, {2, 6 * kUs}, {3, 200 * kUs}}},
      {WriteAlgorithm::Normal, {{0, 2'500 * kUs}, {2, 90 * kUs}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "NORMAL " << (c.algorithm == WriteAlgorithm::Normal)
                                      << ", " << c.stretch.size() << " stretched");
    Board().InsertChip(std::make_unique<Eprom>(EpromType::C27C512));
    image_.fill(kErasedByte);
    // Four bytes differ from erased, spread across the chip and including the top address, so the
    // write gives pulses at more than one address.
    for (std::uint32_t offset : {0x0010u, 0x4321u, 0x8000u, 0xFFFEu}) image_[offset] = 0x5A;
    stretch_ = c.stretch;
    const HeldWaits held(link_, clock_);
    const std::optional<PulseFigures> figures = Write(c.algorithm);
    ASSERT_TRUE(figures);
    const auto pulses = Board().Chip()->Pulses();
    ASSERT_EQ(figures->count, pulses.size());
    ASSERT_EQ(starts_.size(), pulses.size());
    // A stall shorter than what was left of the pulse is absorbed by the wait.
    std::vector<std::size_t> stretched;
    // With no stall above it, the longest pulse is the nominal width of units × ns per unit.
    std::uint64_t longest = figures->units * kNanosecondsPerUnit;
    for (const auto& [number, jump] : c.stretch) {
      if (jump > WindowFor(figures->units).highNs) stretched.push_back(number);
      longest = std::max(longest, jump);
    }
    EXPECT_EQ(figures->outside, stretched.size());
    EXPECT_GE(figures->maxNs, longest);
    EXPECT_LE(figures->maxNs, longest + 2 * kClockStep);
    ASSERT_EQ(figures->firstOutside.size(), stretched.size());
    for (std::size_t i = 0; i < stretched.size(); ++i) {
      const std::size_t number = stretched[i];
      // Stretch keys count pulses, not bytes, so the expected address is read from the chip's own
      // record of that pulse.
      EXPECT_EQ(figures->firstOutside[i].address, pulses[number].address);
      EXPECT_EQ(figures->firstOutside[i].widthNs, ends_[number] - starts_[number]);
    }
  }
}

}  // namespace
}  // namespace zelkor::testing
