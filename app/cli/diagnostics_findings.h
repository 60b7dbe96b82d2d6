// What the board's self test found, check by check: the address counter and the data latch,
// which the program judges itself, and the voltage levels and the delay test's square wave,
// which it only sets on the board for the operator to measure.
#pragma once

#include <array>
#include <cstddef>

namespace zelkor::cli {

enum class BoardCheck { AddressCounter, DataLatch, VoltageLevels, DelayTest };
inline constexpr std::size_t kBoardChecks = static_cast<std::size_t>(BoardCheck::DelayTest) + 1;

enum class CheckResult {
  NotRun,
  Passed,  // the program's own check found the board as it must be
  Failed,
  Shown,  // set on the board for the operator to measure: the program judges nothing
  Interrupted,
};

struct DiagnosticsFindings {
  std::array<CheckResult, kBoardChecks> results{};  // each NotRun
  int counterCycles = 0;                            // the counter's cycles that came round
  int latchPasses = 0;                              // the latch's passes that read back every value

  CheckResult& operator[](BoardCheck check) { return results[static_cast<std::size_t>(check)]; }
  CheckResult operator[](BoardCheck check) const {
    return results[static_cast<std::size_t>(check)];
  }
  bool operator==(const DiagnosticsFindings&) const = default;
};

// The JSON's names: the checks' keys and their results' values.
constexpr const char* CheckName(BoardCheck check) {
  switch (check) {
    case BoardCheck::AddressCounter:
      return "address_counter";
    case BoardCheck::DataLatch:
      return "data_latch";
    case BoardCheck::VoltageLevels:
      return "voltage_levels";
    case BoardCheck::DelayTest:
      break;
  }
  return "delay_test";
}

constexpr const char* ResultName(CheckResult result) {
  switch (result) {
    case CheckResult::NotRun:
      return "not_run";
    case CheckResult::Passed:
      return "passed";
    case CheckResult::Failed:
      return "failed";
    case CheckResult::Shown:
      return "shown";
    case CheckResult::Interrupted:
      break;
  }
  return "interrupted";
}

}  // namespace zelkor::cli
