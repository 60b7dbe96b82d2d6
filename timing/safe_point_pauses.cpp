#include "timing/safe_point_pauses.h"

#include <algorithm>

namespace zelkor {

namespace {

constexpr std::uint64_t kNanosecondsPerMicrosecond = 1000;
constexpr std::uint64_t kNanosecondsPerMillisecond = 1'000'000;
// The kernel notices an exhausted runtime at its next tick, and a sleep ends a little late.
constexpr std::uint64_t kThrottleMarginNs = 10 * kNanosecondsPerMillisecond;
constexpr std::uint64_t kStepAheadNs = 25 * kNanosecondsPerMillisecond;
constexpr std::uint64_t kSetupAheadNs = 250 * kNanosecondsPerMillisecond;

std::uint64_t Microseconds(std::int64_t us) {
  return static_cast<std::uint64_t>(std::max<std::int64_t>(us, 0)) * kNanosecondsPerMicrosecond;
}

}  // namespace

// Between two pauses the thread runs at real-time priority at most the budget; a pause is
// longer than the part of the period the throttle keeps back. Any period then either holds a
// whole pause, or lies within one run between two pauses: either way the thread runs at
// real-time priority for less than the runtime in it.
SafePointPauses::SafePointPauses(WaitClock& wallClock, WaitClock& runClock, RtThrottle throttle,
                                 PauseServices& services)
    : wallClock_(wallClock), runClock_(runClock), services_(services), off_(throttle.Off()) {
  const std::uint64_t runtime = Microseconds(throttle.runtimeUs);
  runBudgetNs_ = runtime > kThrottleMarginNs ? runtime - kThrottleMarginNs : 0;
  pauseNs_ = Microseconds(throttle.periodUs - throttle.runtimeUs) + kThrottleMarginNs;
  Rested();
}

std::uint64_t SafePointPauses::ThresholdNs(AheadOfSafePoint ahead) const {
  const std::uint64_t aheadNs = ahead == AheadOfSafePoint::Step ? kStepAheadNs : kSetupAheadNs;
  return runBudgetNs_ > aheadNs ? runBudgetNs_ - aheadNs : 0;
}

// Processor time never outruns the wall clock: until the wall clock has moved on by the
// lowest threshold less what has run, no safe point needs to read the thread's time.
void SafePointPauses::LookAgainAfter(std::uint64_t run) {
  const std::uint64_t lowest = ThresholdNs(AheadOfSafePoint::Setup);
  nextLookNs_ = wallClock_.Nanoseconds() + (lowest > run ? lowest - run : 0);
}

void SafePointPauses::Rested() {
  runAtRest_ = runClock_.Nanoseconds();
  LookAgainAfter(0);
}

void SafePointPauses::AtSafePoint(AheadOfSafePoint ahead) {
  if (off_ || wallClock_.Nanoseconds() < nextLookNs_) return;
  if (steppedDownAt_) {
    services_.ReturnToRealTime();
    EndStepDown();
    return;
  }
  const std::uint64_t run = runClock_.Nanoseconds() - runAtRest_;
  if (run < ThresholdNs(ahead)) {
    LookAgainAfter(run);
    return;
  }
  if (services_.HoldsRealTime()) {
    Pause();
    if (steppedDownAt_) return;
  }
  Rested();
}

void SafePointPauses::PriorityChanged() {
  if (steppedDownAt_) EndStepDown();
}

// Stepping down costs the work nothing; a sleep is the way left where it cannot be had.
void SafePointPauses::Pause() {
  ++pauses_;
  if (services_.LeaveRealTime()) {
    steppedDownAt_ = wallClock_.Nanoseconds();
    nextLookNs_ = *steppedDownAt_ + pauseNs_;
    return;
  }
  pausedNs_ += services_.Pause(pauseNs_);
}

// The real-time run is counted afresh from here: the throttle did not count the time below.
void SafePointPauses::EndStepDown() {
  pausedNs_ += wallClock_.Nanoseconds() - *steppedDownAt_;
  steppedDownAt_.reset();
  Rested();
}

}  // namespace zelkor
