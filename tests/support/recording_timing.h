// Timing services that keep every call in order ("sleep:200", "tick", "get-class",
// "class:256", "get-thread", "thread:15") and keep the priorities they were given. The clock
// starts at firstTick and moves tickStep at each reading: the default makes the calibration
// come out at one loop iteration per delay unit, so that the board is driven at full speed.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "timing/timing_services.h"

namespace zelkor::testing {

class RecordingTiming final : public TimingServices {
 public:
  std::vector<std::string> calls;
  // Runs after each call is noted, to look at the program at that point.
  std::function<void(const std::string&)> onCall;

  std::uint32_t firstTick = 0;
  std::uint32_t tickStep = 1'000'000;  // a loop this slow gives the shortest delay unit
  std::uint32_t priorityClass = NORMAL_PRIORITY_CLASS;
  int threadPriority = THREAD_PRIORITY_NORMAL;
  // The system refuses a time-critical thread, as it does without the right to real time.
  bool refuseTimeCritical = false;

  void Sleep(std::uint32_t ms) override { Note("sleep:" + std::to_string(ms)); }
  std::uint32_t GetTickCount() override {
    Note("tick");
    const std::uint32_t now = firstTick + ticks_ * tickStep;
    ++ticks_;
    return now;
  }
  std::uint32_t GetPriorityClass() override {
    Note("get-class");
    return priorityClass;
  }
  void SetPriorityClass(std::uint32_t value) override {
    Note("class:" + std::to_string(value));
    priorityClass = value;
  }
  int GetThreadPriority() override {
    Note("get-thread");
    return threadPriority;
  }
  void SetThreadPriority(int priority) override {
    Note("thread:" + std::to_string(priority));
    if (!(refuseTimeCritical && priority == THREAD_PRIORITY_TIME_CRITICAL)) {
      threadPriority = priority;
    }
  }

 private:
  void Note(const std::string& call) {
    calls.push_back(call);
    if (onCall) onCall(call);
  }

  std::uint32_t ticks_ = 0;
};

}  // namespace zelkor::testing
