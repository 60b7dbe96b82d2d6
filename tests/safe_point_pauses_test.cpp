#include "link/safe_point_pauses.h"

#include <gtest/gtest.h>

#include "board_fixture.h"
#include "link/rt_throttle.h"
#include "operations/blank_check_read.h"
#include "operations/write_verify.h"
#include "support/pulse_tap.h"
#include "support/stepping_clock.h"
#include "temp_dir_test.h"

namespace zelkor::testing {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

// A thread that may or may not hold real-time priority; a pause is only noted, with whatever
// the test wants to know at that moment.
class FakePauseServices final : public PauseServices {
 public:
  bool HoldsRealTime() override { return realTime; }
  std::uint64_t Pause(std::uint64_t nanoseconds) override {
    if (onPause) onPause();
    asked.push_back(nanoseconds);
    return nanoseconds + 1;  // a sleep ends a little late
  }
  bool realTime = true;
  std::vector<std::uint64_t> asked;
  std::function<void()> onPause;
};

TEST(SafePointPauses, PauseOnlyAtRealTimeWithThrottlingOnAndOnlyOnceTheRunNearsTheRuntime) {
  struct Case {
    const char* what;
    RtThrottle throttle;
    bool realTime;
    AheadOfSafePoint ahead;
    std::uint64_t firstPauseAfterMs;  // 0: none in 5 s of run
    std::uint64_t pauseMs;
  };
  const Case cases[] = {
      {"kernel defaults, steps", {1'000'000, 950'000}, true, AheadOfSafePoint::Step, 915, 60},
      {"kernel defaults, setups", {1'000'000, 950'000}, true, AheadOfSafePoint::Setup, 690, 60},
      {"a tighter runtime", {500'000, 400'000}, true, AheadOfSafePoint::Step, 365, 110},
      {"throttling off", {1'000'000, -1}, true, AheadOfSafePoint::Step, 0, 0},
      {"runtime the whole period", {1'000'000, 1'000'000}, true, AheadOfSafePoint::Step, 0, 0},
      {"normal priority", {1'000'000, 950'000}, false, AheadOfSafePoint::Step, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppingClock wall(0);
    SteppingClock run(0);
    FakePauseServices services;
    services.realTime = c.realTime;
    SafePointPauses pauses(wall, run, c.throttle, services);
    std::uint64_t firstPauseAt = 0;
    services.onPause = [&] {
      if (firstPauseAt == 0) firstPauseAt = run.now;
    };
    const std::uint64_t start = run.now;
    for (int ms = 0; ms < 5000; ++ms) {  // a safe point every millisecond of run
      wall.now += kMs;
      run.now += kMs;
      pauses.AtSafePoint(c.ahead);
    }
    if (c.firstPauseAfterMs == 0) {
      EXPECT_EQ(pauses.Pauses(), 0u);
      continue;
    }
    EXPECT_EQ((firstPauseAt - start) / kMs, c.firstPauseAfterMs);
    ASSERT_FALSE(services.asked.empty());
    EXPECT_EQ(services.asked.front(), c.pauseMs * kMs);
    EXPECT_EQ(pauses.Pauses(), services.asked.size());
    EXPECT_EQ(pauses.PausedNs(), pauses.Pauses() * (c.pauseMs * kMs + 1));
  }
}

TEST(SafePointPauses, UnboundSafePointsDoNothing) {
  ASSERT_EQ(BoundSafePointPauses(), nullptr);
  SafePoint(AheadOfSafePoint::Setup);
  SteppingClock clock(kMs);
  FakePauseServices services;
  {
    SafePointPauses pauses(clock, clock, RtThrottle{}, services);
    SafePointPausesBinding bound(pauses);
    EXPECT_EQ(BoundSafePointPauses(), &pauses);
  }
  EXPECT_EQ(BoundSafePointPauses(), nullptr);
}

class RtThrottleFiles : public TempDirTest {
 protected:
  void Write(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name)) << text;
  }
};

TEST_F(RtThrottleFiles, ReadsPeriodAndRuntimeAndRefusesWhatIsNoNumber) {
  struct Case {
    const char* period;
    const char* runtime;
    std::optional<RtThrottle> expected;
  };
  const Case cases[] = {
      {"1000000\n", "950000\n", RtThrottle{1'000'000, 950'000}},
      {"1000000\n", "-1\n", RtThrottle{1'000'000, -1}},
      {"500000", "400000", RtThrottle{500'000, 400'000}},
      {nullptr, "950000\n", std::nullopt},
      {"1000000\n", "", std::nullopt},
      {"none\n", "950000\n", std::nullopt},
      {"0\n", "950000\n", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.period ? c.period : "(missing)") << " / " << c.runtime);
    std::filesystem::remove(PathOf("sched_rt_period_us"));
    if (c.period) Write("sched_rt_period_us", c.period);
    Write("sched_rt_runtime_us", c.runtime);
    const std::optional<RtThrottle> read = ReadRtThrottle(DirWithSlash());
    ASSERT_EQ(read.has_value(), c.expected.has_value());
    if (!read) continue;
    EXPECT_EQ(read->periodUs, c.expected->periodUs);
    EXPECT_EQ(read->runtimeUs, c.expected->runtimeUs);
    EXPECT_EQ(read->Off(), c.expected->runtimeUs < 0);
  }
}

// A whole write on the simulated board, its waits held on a stepping clock that is also the
// thread's processor time: a thread that never stops.
class PausedWrite : public BoardFixture {
 protected:
  static constexpr std::uint64_t kClockStep = 5000;

  std::vector<PortAccess> Write(bool paced) {
    Attach(std::make_unique<sim::ProgrammerBoard>());
    Board().InsertChip(std::make_unique<sim::Eprom>(sim::EpromType::C27C512));
    SelectPortBase(kFirstPortBase);
    DataShadow = 0;
    ControlShadow = 0;
    PulseTap tap(RecordedBoard(), clock_);
    const PortBinding tapped(tap);
    WaitClockBinding bound(clock_);
    paceStart_ = clock_.now;
    SafePointPauses pauses(clock_, clock_, RtThrottle{}, services_);
    std::optional<SafePointPausesBinding> pacing;
    if (paced) pacing.emplace(pauses);
    services_.onPause = [&] {
      pausedAt_.push_back({clock_.now, Accesses().size(), tap.InPulse()});
    };
    WriteRequest request{image_, [] { return WriteAlgorithm::Rapid; },
                         [this] { return BlankCheck(op_, BlankCheckMode::Silent, isBlank_); },
                         isBlank_};
    WriteChip(op_, request);
    return Accesses();
  }

  struct PausedAt {
    std::uint64_t clock;
    std::size_t accesses;
    bool inPulse;
  };

  SteppingClock clock_{kClockStep};
  std::uint64_t paceStart_ = 0;
  FakePauseServices services_;
  std::vector<PausedAt> pausedAt_;
  ImageBytes image_{};
  bool isBlank_ = false;
  bool lastStepChanged_ = false;
  OperationContext op_{line_, feedback_, chipType_, lastStepChanged_};
};

TEST_F(PausedWrite, PausesComeOnlyBetweenAddressStepsBeforeTheRuntimeAndChangeNoPortAccess) {
  for (std::uint32_t a = 0; a < kBufferSize; a += 97) image_[a] = static_cast<std::uint8_t>(a);
  const std::vector<PortAccess> unpaced = Write(false);
  ASSERT_TRUE(pausedAt_.empty());
  const std::uint64_t boardTime = BoardTime();
  const std::vector<PortAccess> paced = Write(true);
  ASSERT_GT(unpaced.size(), 1'000'000u);
  ASSERT_EQ(paced.size(), unpaced.size());
  for (std::size_t i = 0; i < paced.size(); ++i) {
    const PortAccess& a = paced[i];
    const PortAccess& b = unpaced[i];
    ASSERT_TRUE(a.direction == b.direction && a.port == b.port && a.value == b.value &&
                a.boardTime - paced.front().boardTime == b.boardTime - unpaced.front().boardTime)
        << "the board sees the same accesses at the same board times: " << FormatAccess(a)
        << " against " << FormatAccess(b) << " at " << i;
  }
  EXPECT_GT(boardTime, unpaced.front().boardTime);
  ASSERT_GE(pausedAt_.size(), 3u) << "the write ran for several throttling periods";

  std::uint64_t rest = paceStart_;
  for (std::size_t i = 0; i < pausedAt_.size(); ++i) {
    const PausedAt& p = pausedAt_[i];
    SCOPED_TRACE(::testing::Message() << "pause " << i << " after access " << p.accesses);
    EXPECT_FALSE(p.inPulse);
    // Right after a counter step: the clock up, the clock down, the feedback read. A supply
    // settle or a pulse never ends that way.
    ASSERT_GE(p.accesses, 3u);
    const PortAccess& up = paced[p.accesses - 3];
    const PortAccess& down = paced[p.accesses - 2];
    const PortAccess& read = paced[p.accesses - 1];
    EXPECT_TRUE(IsControlRegister(up.port) && (up.value & kC1CounterClock)) << FormatAccess(up);
    EXPECT_TRUE(IsControlRegister(down.port) && !(down.value & kC1CounterClock))
        << FormatAccess(down);
    EXPECT_EQ(read.direction, Direction::Read);
    // Late enough to be needed, and never so late that the throttle's runtime ran out.
    EXPECT_GE(p.clock - rest, 690 * kMs);
    EXPECT_LT(p.clock - rest, 940 * kMs);
    rest = p.clock;
  }
}

}  // namespace
}  // namespace zelkor::testing
