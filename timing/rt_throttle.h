// The kernel's real-time throttling: a real-time thread may run for the runtime of every
// period and is then stopped until the period ends. Landing in a programming pulse, that stop
// stretches the pulse by the rest of the period, 50 ms with the kernel's own settings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace zelkor {

inline constexpr const char* kRtSettingsDir = "/proc/sys/kernel";
inline constexpr std::int64_t kDefaultRtPeriodUs = 1'000'000;
inline constexpr std::int64_t kDefaultRtRuntimeUs = 950'000;

struct RtThrottle {
  std::int64_t periodUs = kDefaultRtPeriodUs;
  std::int64_t runtimeUs = kDefaultRtRuntimeUs;  // -1: no throttling

  bool Off() const { return runtimeUs < 0 || runtimeUs >= periodUs; }
};

// sched_rt_period_us and sched_rt_runtime_us from the directory; none when either cannot be
// read as a number.
std::optional<RtThrottle> ReadRtThrottle(const std::string& dir = kRtSettingsDir);

}  // namespace zelkor
