/*
 * Reports whether the calling thread runs under a real-time policy, steps it down to the ordinary
 * policy and back, sleeps, and reads the thread's own processor time. LeaveRealTime stores the
 * policy and priority it read in the object, and ReturnToRealTime sets those stored values back,
 * so it must come after a successful LeaveRealTime.
 */
#include "timing/linux_pause_services.h"

#include <pthread.h>
#include <sched.h>
#include <time.h>

#include <cerrno>

namespace zelkor {

namespace {

constexpr std::uint64_t kNanosecondsPerSecond = 1'000'000'000;

std::uint64_t Read(clockid_t clock) {
  timespec now{};
  ::clock_gettime(clock, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * kNanosecondsPerSecond +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace

bool LinuxPauseServices::HoldsRealTime() {
  // The reset-on-fork flag may be set on top of the policy, so it is masked off before comparing.
  const int policy = ::sched_getscheduler(0) & ~SCHED_RESET_ON_FORK;
  return policy == SCHED_FIFO || policy == SCHED_RR;
}

bool LinuxPauseServices::LeaveRealTime() {
  sched_param param{};
  // If the read fails, nothing is kept and the thread stays where it was.
  if (::pthread_getschedparam(::pthread_self(), &keptPolicy_, &param) != 0) return false;
  keptPriority_ = param.sched_priority;
  const sched_param ordinary{0};
  return ::pthread_setschedparam(::pthread_self(), SCHED_OTHER, &ordinary) == 0;
}

void LinuxPauseServices::ReturnToRealTime() {
  const sched_param kept{keptPriority_};
  ::pthread_setschedparam(::pthread_self(), keptPolicy_, &kept);
}

std::uint64_t LinuxPauseServices::Pause(std::uint64_t nanoseconds) {
  const std::uint64_t start = Read(CLOCK_MONOTONIC);
  timespec remaining{static_cast<time_t>(nanoseconds / kNanosecondsPerSecond),
                     static_cast<long>(nanoseconds % kNanosecondsPerSecond)};
  // A signal cuts the sleep short; the rest is slept all the same.
  while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
  }
  // The elapsed monotonic time, which can be longer than asked for.
  return Read(CLOCK_MONOTONIC) - start;
}

std::uint64_t ThreadRunClock::Nanoseconds() {
  return Read(CLOCK_THREAD_CPUTIME_ID);
}

}  // namespace zelkor
