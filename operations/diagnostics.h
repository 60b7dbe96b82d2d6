// The board's self test with an empty socket: the address counter and the data latch are
// judged by the program; the voltage levels and the 50 Hz delay square wave are set for the
// operator to measure while a message names what should be seen.
#pragma once

#include "operations/operation_frame.h"

namespace zelkor {

inline constexpr int kCounterTestPasses = 10;
inline constexpr int kLatchTestPasses = 10;
inline constexpr int kLatchTestValues = 255;  // 0 to 254: 0xFF is never sent
inline constexpr int kTestPassGaugeMax = 9;
inline constexpr int kVoltageGaugeMax = 6;
inline constexpr int kDelayTestPeriods = 500;
inline constexpr std::int32_t kDelayHalfPeriodUnits = 1990;

// Its outcome: done, or the first board fault; a board that fails the search made at the end,
// with the window enabled again, counts as well.
OperationResult RunDiagnostics(OperationContext& op);

}  // namespace zelkor
