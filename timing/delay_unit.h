// The delay unit of about 5 microseconds: DelayCount iterations of one count-down loop,
// measured once at start-up. Where a board's link holds its waits on a clock
// (line_protocol/board_link.h) every wait holds on that clock instead; elsewhere it runs the loop.
#pragma once

#include <cstdint>

#include "timing/timing_services.h"

namespace zelkor {

// Waits in delay units used by the line operations and the commands.
inline constexpr std::int32_t kUnitsPerAccess = 1;
inline constexpr std::int32_t kSupplySettleUnits = 20000;  // about 100 ms
inline constexpr std::uint32_t kCalibrationIterations = 100'000'000;
inline constexpr std::uint32_t kUnitsPerMillisecond = 200;
inline constexpr std::uint32_t kCalibrationSleepMs = 200;

extern std::uint32_t DelayCount;

// A wait worked out ahead of time, so that a pulse starts counting right after its write.
struct PreparedWait {
  std::uint32_t iterations;
  std::uint32_t units;
};

PreparedWait PrepareWait(std::int32_t units);

// The count-down loop itself; iterations of 0 would wrap to 2^32, so callers never pass 0.
void CountDown(std::uint32_t iterations);

// DelayCount for a calibration loop that took the given milliseconds; never below 1.
std::uint32_t DelayCountFor(std::uint32_t elapsedMs);

void CalibrateDelay(TimingServices& os);

}  // namespace zelkor
