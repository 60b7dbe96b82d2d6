#include "timing/safe_point_pauses.h"

#include <gtest/gtest.h>

#include "app/model/window_texts.h"
#include "board_fixture.h"
#include "operations/diagnostics.h"
#include "operations/operation_frame.h"
#include "operations/write_verify.h"
#include "support/link_settings.h"
#include "support/pulse_tap.h"
#include "support/stepping_clock.h"
#include "temp_dir_test.h"
#include "timing/linux_timing_services.h"
#include "timing/rt_throttle.h"

namespace zelkor::testing {
namespace {

constexpr std::uint64_t kMs = 1'000'000;

// A thread that may or may not hold real-time priority, and may or may not be let step down
// from it; each step down, return and sleep is only noted, with whatever the test wants to
// know at that moment.
class FakePauseServices final : public PauseServices {
 public:
  bool HoldsRealTime() override { return realTime; }
  bool LeaveRealTime() override {
    if (onPause) onPause();
    ++left;
    if (canStepDown) realTime = false;
    return canStepDown;
  }
  void ReturnToRealTime() override {
    if (onReturn) onReturn();
    ++returned;
    realTime = true;
  }
  std::uint64_t Pause(std::uint64_t nanoseconds) override {
    asked.push_back(nanoseconds);
    return nanoseconds + 1;  // a sleep ends a little late
  }
  bool realTime = true;
  bool canStepDown = true;
  int left = 0;
  int returned = 0;
  std::vector<std::uint64_t> asked;
  std::function<void()> onPause;
  std::function<void()> onReturn;
};

TEST(SafePointPauses, StepDownOnlyAtRealTimeWithThrottlingOnAndOnlyOnceTheRunNearsTheRuntime) {
  struct Case {
    const char* what;
    RtThrottle throttle;
    bool realTime;
    bool canStepDown;
    AheadOfSafePoint ahead;
    std::uint64_t firstPauseAfterMs;  // 0: none in 5 s of run
    std::uint64_t pauseMs;
  };
  const Case cases[] = {
      {"kernel defaults, steps", {1'000'000, 950'000}, true, true, AheadOfSafePoint::Step, 915, 60},
      {"kernel defaults, setups",
       {1'000'000, 950'000},
       true,
       true,
       AheadOfSafePoint::Setup,
       690,
       60},
      {"a tighter runtime", {500'000, 400'000}, true, true, AheadOfSafePoint::Step, 365, 110},
      {"no step down allowed: a sleep",
       {1'000'000, 950'000},
       true,
       false,
       AheadOfSafePoint::Step,
       915,
       60},
      {"throttling off", {1'000'000, -1}, true, true, AheadOfSafePoint::Step, 0, 0},
      {"runtime the whole period",
       {1'000'000, 1'000'000},
       true,
       true,
       AheadOfSafePoint::Step,
       0,
       0},
      {"normal priority", {1'000'000, 950'000}, false, true, AheadOfSafePoint::Step, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SteppingClock wall(0);
    SteppingClock run(0);
    FakePauseServices services;
    services.realTime = c.realTime;
    services.canStepDown = c.canStepDown;
    SafePointPauses pauses(wall, run, c.throttle, services);
    std::vector<std::uint64_t> leftAt, returnedAt;
    services.onPause = [&] { leftAt.push_back(run.now); };
    services.onReturn = [&] { returnedAt.push_back(run.now); };
    const std::uint64_t start = run.now;
    for (int ms = 0; ms < 5000; ++ms) {  // a safe point every millisecond of run
      wall.now += kMs;
      run.now += kMs;
      pauses.AtSafePoint(c.ahead);
    }
    if (c.firstPauseAfterMs == 0) {
      EXPECT_EQ(pauses.Pauses(), 0u);
      EXPECT_EQ(services.left, 0);
      continue;
    }
    ASSERT_GE(leftAt.size(), 3u);
    EXPECT_EQ((leftAt.front() - start) / kMs, c.firstPauseAfterMs);
    EXPECT_EQ(pauses.Pauses(), leftAt.size());
    if (!c.canStepDown) {
      EXPECT_EQ(services.returned, 0);
      ASSERT_EQ(services.asked.size(), leftAt.size());
      EXPECT_EQ(services.asked.front(), c.pauseMs * kMs);
      EXPECT_EQ(pauses.PausedNs(), pauses.Pauses() * (c.pauseMs * kMs + 1));
      continue;
    }
    EXPECT_TRUE(services.asked.empty()) << "a thread that steps down never sleeps";
    // Back at the first safe point once the pause is over, and the real-time run counted
    // afresh from there.
    ASSERT_GE(returnedAt.size(), leftAt.size() - 1);
    for (std::size_t i = 0; i + 1 < leftAt.size(); ++i) {
      EXPECT_EQ(returnedAt[i] - leftAt[i], c.pauseMs * kMs);
      EXPECT_EQ(leftAt[i + 1] - returnedAt[i], c.firstPauseAfterMs * kMs);
    }
    EXPECT_EQ(pauses.PausedNs(), returnedAt.size() * c.pauseMs * kMs);
  }
}

// The window lowers its priority when it closes; a step down in course must not raise it
// again at a later safe point, and a raise for the next command starts a fresh run.
TEST(SafePointPauses, APriorityTheProgramSetsEndsAStepDownWithoutAReturn) {
  SteppingClock clock(kMs);
  FakePauseServices services;
  SafePointPauses pauses(clock, clock, RtThrottle{}, services);
  while (services.left == 0) pauses.AtSafePoint(AheadOfSafePoint::Step);
  ASSERT_TRUE(pauses.SteppedDown());
  pauses.PriorityChanged();
  services.realTime = true;  // raised again, for the next command
  EXPECT_FALSE(pauses.SteppedDown());
  for (int i = 0; i < 250; ++i) pauses.AtSafePoint(AheadOfSafePoint::Step);
  EXPECT_EQ(services.returned, 0);
  EXPECT_EQ(services.left, 1) << "the run since the change is still within the budget";

  // The program's own priority calls say so.
  for (int i = 0; i < 2000 && services.left == 1; ++i) pauses.AtSafePoint(AheadOfSafePoint::Step);
  ASSERT_TRUE(pauses.SteppedDown());
  LinuxTimingServices timing(&pauses);
  timing.SetThreadPriority(timing.GetThreadPriority());
  EXPECT_FALSE(pauses.SteppedDown());
}

TEST(SafePointPauses, ALinkWithoutPausesCostsNothingAtASafePointAndPacesOnlyItsOwn) {
  SteppingClock clock(kMs);
  FakePauseServices services;
  SafePointPauses pauses(clock, clock, RtThrottle{}, services);
  FloatingPort nothing;
  BoardLink paced(nothing);
  paced.PaceWith(&pauses);
  BoardLink unpaced(nothing);
  const int reads = clock.reads;
  for (int i = 0; i < 2000; ++i) unpaced.SafePoint(AheadOfSafePoint::Setup);
  EXPECT_EQ(clock.reads, reads);
  while (services.left == 0 && clock.reads < reads + 10'000) {
    paced.SafePoint(AheadOfSafePoint::Step);
  }
  EXPECT_EQ(services.left, 1) << "the paced link steps down when its run nears the runtime";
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
    link_.SelectBase(kFirstPortBase);
    link_.DataShadow() = 0;
    link_.ControlShadow() = 0;
    PulseTap tap(RecordedBoard(), clock_);
    const TappedLink tapped(link_, tap);
    const HeldWaits held(link_, clock_);
    paceStart_ = clock_.now;
    SafePointPauses pauses(clock_, clock_, RtThrottle{}, services_);
    std::optional<PacedLink> pacing;
    if (paced) pacing.emplace(link_, pauses);
    services_.onPause = [&] {
      pausedAt_.push_back({clock_.now, Accesses().size(), feedback_.events.size(), tap.InPulse()});
    };
    services_.onReturn = [&] {
      returnedAt_.push_back(
          {clock_.now, Accesses().size(), feedback_.events.size(), tap.InPulse()});
    };
    const WriteRequest request{image_, WriteAlgorithm::Rapid, OverwriteChoice::Ask};
    WriteChip(op_, request);
    return Accesses();
  }

  struct PausedAt {
    std::uint64_t clock;
    std::size_t accesses;
    std::size_t events;
    bool inPulse;
  };

  SteppingClock clock_{kClockStep};
  std::uint64_t paceStart_ = 0;
  FakePauseServices services_;
  std::vector<PausedAt> pausedAt_;
  std::vector<PausedAt> returnedAt_;
  ImageBytes image_{};
  bool lastStepChanged_ = false;
  OperationContext op_{line_, told_, chipType_, lastStepChanged_};
};

TEST_F(PausedWrite, StepsDownAndBackComeOnlyAtSafePointsBeforeTheRuntimeAndChangeNoPortAccess) {
  for (std::uint32_t a = 0; a < kBufferSize; a += 97) image_[a] = static_cast<std::uint8_t>(a);
  const std::vector<PortAccess> unpaced = Write(false);
  ASSERT_TRUE(pausedAt_.empty());
  const std::uint64_t boardTime = BoardUnits();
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

  ASSERT_GE(returnedAt_.size(), pausedAt_.size() - 1);
  // Right after a counter step (the clock up, the clock down, the feedback read), right
  // before one of the counter search (the feedback read, the clock up), or where an operation
  // opens, before its first access. A supply settle or a pulse never ends that way.
  const auto atSafePoint = [&](const PausedAt& p) {
    EXPECT_FALSE(p.inPulse);
    if (p.events < feedback_.events.size() &&
        feedback_.events[p.events] == "status:" + WindowText({StatusKind::Initialising})) {
      return;
    }
    if (p.accesses + 1 < paced.size() && paced[p.accesses].direction == Direction::Read &&
        IsControlRegister(paced[p.accesses + 1].port) &&
        (paced[p.accesses + 1].value & kC1CounterClock)) {
      return;
    }
    ASSERT_GE(p.accesses, 3u);
    const PortAccess& up = paced[p.accesses - 3];
    const PortAccess& down = paced[p.accesses - 2];
    const PortAccess& read = paced[p.accesses - 1];
    EXPECT_TRUE(IsControlRegister(up.port) && (up.value & kC1CounterClock)) << FormatAccess(up);
    EXPECT_TRUE(IsControlRegister(down.port) && !(down.value & kC1CounterClock))
        << FormatAccess(down);
    EXPECT_EQ(read.direction, Direction::Read);
  };
  std::uint64_t backAtRealTime = paceStart_;
  for (std::size_t i = 0; i < pausedAt_.size(); ++i) {
    const PausedAt& p = pausedAt_[i];
    SCOPED_TRACE(::testing::Message() << "step down " << i << " after access " << p.accesses);
    atSafePoint(p);
    // Late enough to be needed, and never so late that the throttle's runtime ran out.
    EXPECT_GE(p.clock - backAtRealTime, 690 * kMs);
    EXPECT_LT(p.clock - backAtRealTime, 940 * kMs);
    if (i == returnedAt_.size()) break;
    const PausedAt& back = returnedAt_[i];
    atSafePoint(back);
    // Away from real time for longer than the throttle keeps back, and back at the first safe
    // point after it: no later than the longest work between two safe points.
    EXPECT_GE(back.clock - p.clock, 60 * kMs);
    EXPECT_LT(back.clock - p.clock, 310 * kMs);
    backAtRealTime = back.clock;
  }
  EXPECT_TRUE(services_.asked.empty()) << "the write never slept";
}

// The delay test's ten seconds outrun the throttle's budget: the step aside comes between two
// periods of the square wave, never inside one, and the board sees the wave unchanged.
using PausedDelayTest = BoardFixture;

TEST_F(PausedDelayTest, StepsAsideOnlyBetweenTwoPeriods) {
  SteppingClock clock(5000);
  const HeldWaits held(link_, clock);
  FakePauseServices services;
  SafePointPauses pauses(clock, clock, RtThrottle{}, services);
  const PacedLink pacing(link_, pauses);
  std::optional<std::size_t> waveStart;
  std::vector<std::size_t> leftAt, returnedAt;
  told_.onMessage = [&](const OperatorMessage& message) {
    if (message.kind == MessageKind::DelayTest) waveStart = Accesses().size();
  };
  services.onPause = [&] {
    if (waveStart) leftAt.push_back(Accesses().size() - *waveStart);
  };
  services.onReturn = [&] {
    if (waveStart) returnedAt.push_back(Accesses().size() - *waveStart);
  };
  bool lastStepChanged = false;
  OperationContext op{line_, told_, chipType_, lastStepChanged};
  RunDiagnostics(op);
  ASSERT_TRUE(waveStart);
  const std::size_t waveEnd = 2 * kDelayTestPeriods;
  const auto inWave = [&](const std::vector<std::size_t>& at) {
    std::vector<std::size_t> found;
    for (const std::size_t a : at) {
      if (a < waveEnd) found.push_back(a);
    }
    return found;
  };
  ASSERT_GE(inWave(leftAt).size(), 5u);
  ASSERT_GE(inWave(returnedAt).size(), 5u);
  for (const std::size_t at : inWave(leftAt)) EXPECT_EQ(at % 2, 0u) << "wave access " << at;
  for (const std::size_t at : inWave(returnedAt)) EXPECT_EQ(at % 2, 0u) << "wave access " << at;
  const auto& accesses = Accesses();
  for (std::size_t i = *waveStart + 1; i < *waveStart + waveEnd; ++i) {
    ASSERT_EQ(accesses[i].boardTime - accesses[i - 1].boardTime, 1991u) << i - *waveStart;
  }
}

}  // namespace
}  // namespace zelkor::testing
