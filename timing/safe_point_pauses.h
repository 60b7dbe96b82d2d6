// Keeps the kernel's real-time throttling out of every pulse and settle. A thread at real-time
// priority that has run for most of a throttling period steps down to the ordinary policy at
// the next point between two address steps, and returns to real time at the first such point
// after more than the part of the period the throttle keeps back. The throttle counts only
// real-time running, so it never fires, and the work goes on meanwhile instead of sleeping;
// only where the thread cannot step down does it give up the processor for that long. The
// board sees at most a longer gap between two steps, and every gap of the protocol is a
// minimum.
#pragma once

#include <cstdint>
#include <optional>

#include "timing/rt_throttle.h"
#include "timing/wait_clock.h"

namespace zelkor {

// The longest run of work that may follow a safe point before the next one: one address step
// of a scan (four pulses of 2 ms with their accesses, or a byte's nine added pulses) or one
// period of the delay test (20 ms), or, after
// a counter search or a scan's end, up to two supply settles of 100 ms and their accesses.
enum class AheadOfSafePoint { Step, Setup };

class PauseServices {
 public:
  virtual ~PauseServices() = default;
  // Whether the calling thread runs on a real-time policy, the only one throttled.
  virtual bool HoldsRealTime() = 0;
  // Moves the calling thread to the ordinary policy, keeping its real-time settings for the
  // return; false when it could not.
  virtual bool LeaveRealTime() = 0;
  // Puts the settings kept by the last LeaveRealTime back.
  virtual void ReturnToRealTime() = 0;
  // Gives up the processor for at least the time; returns the nanoseconds it was away.
  virtual std::uint64_t Pause(std::uint64_t nanoseconds) = 0;
};

// Counts the processor time the thread has run since its last pause (runClock: a thread
// processor-time clock; a thread that waits for the operator runs nothing) and pauses where
// what may follow the safe point would reach the throttle's runtime.
class SafePointPauses {
 public:
  SafePointPauses(WaitClock& wallClock, WaitClock& runClock, RtThrottle throttle,
                  PauseServices& services);

  void AtSafePoint(AheadOfSafePoint ahead);
  // The program set the thread's priority itself (raised for a command, lowered after it):
  // a step down in course ends without a return to the settings it kept.
  void PriorityChanged();

  // Step-downs and sleeps, and the wall time they lasted.
  std::uint64_t Pauses() const { return pauses_; }
  std::uint64_t PausedNs() const { return pausedNs_; }
  bool SteppedDown() const { return steppedDownAt_.has_value(); }

 private:
  std::uint64_t ThresholdNs(AheadOfSafePoint ahead) const;
  void LookAgainAfter(std::uint64_t run);
  void Rested();
  void Pause();
  void EndStepDown();

  WaitClock& wallClock_;
  WaitClock& runClock_;
  PauseServices& services_;
  bool off_;
  // The longest real-time run between two pauses that keeps clear of the throttle, and the
  // shortest pause.
  std::uint64_t runBudgetNs_ = 0;
  std::uint64_t pauseNs_ = 0;
  std::uint64_t runAtRest_ = 0;
  std::uint64_t nextLookNs_ = 0;
  std::uint64_t pauses_ = 0;
  std::uint64_t pausedNs_ = 0;
  std::optional<std::uint64_t> steppedDownAt_;  // wall clock
};

}  // namespace zelkor
