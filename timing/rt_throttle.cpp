/*
 * Reads the throttle's period and runtime as whole numbers, dropping the pair when either is
 * unreadable or the period is not positive.
 */
#include "timing/rt_throttle.h"

#include <fstream>

namespace zelkor {

namespace {

std::optional<std::int64_t> ReadNumber(const std::string& path) {
  std::ifstream file(path);
  std::int64_t value = 0;
  if (!(file >> value)) return std::nullopt;
  return value;
}

}  // namespace

std::optional<RtThrottle> ReadRtThrottle(const std::string& dir) {
  const auto period = ReadNumber(dir + "/sched_rt_period_us");
  const auto runtime = ReadNumber(dir + "/sched_rt_runtime_us");
  // A negative runtime passes, since RtThrottle::Off reads it as no throttling.
  if (!period || !runtime || *period <= 0) return std::nullopt;
  return RtThrottle{*period, *runtime};
}

}  // namespace zelkor
