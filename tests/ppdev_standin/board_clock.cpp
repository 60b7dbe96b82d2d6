// The board's clock in the stand-in: the machine's own time in delay units since the library
// was loaded, so that the chip sees the pulse widths the program really made. It replaces the
// program's count of waited units, which the stand-in's copy of the board never sees.
#include <time.h>

#include <cstdint>

#include "link/delay_unit.h"

namespace zelkor {

namespace {

std::uint64_t MonotonicNanoseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1'000'000'000u +
         static_cast<std::uint64_t>(now.tv_nsec);
}

const std::uint64_t loadedAt = MonotonicNanoseconds();

}  // namespace

std::uint64_t BoardTime() {
  return (MonotonicNanoseconds() - loadedAt) / kNanosecondsPerUnit;
}

}  // namespace zelkor
