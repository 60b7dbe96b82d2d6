/*
 * Carries out the link's register accesses and waits: each write or status read goes to the
 * attached port, followed by one delay unit's wait. A wait counts down its prepared iterations,
 * holds on the clock when one is set, and tells any listener its units. Safe points reach the
 * pauses only when some are set.
 */
#include "line_protocol/board_link.h"

namespace zelkor {

void BoardLink::OutData() {
  port_->Out(registers_.data, dataShadow_);
}

void BoardLink::WriteData() {
  OutData();
  WaitUnits(kUnitsPerAccess);
}

void BoardLink::WriteAt(std::uint16_t port, std::uint8_t value) {
  port_->Out(port, value);
  WaitUnits(kUnitsPerAccess);
}

void BoardLink::WriteControl() {
  port_->Out(registers_.control, controlShadow_);
  WaitUnits(kUnitsPerAccess);
}

std::uint8_t BoardLink::ReadStatus() {
  const std::uint8_t value = port_->In(registers_.status);
  WaitUnits(kUnitsPerAccess);
  return value;
}

void BoardLink::RunWaitFrom(WaitClock& clock, std::uint64_t start, const PreparedWait& wait) {
  if (hold_ == ClockHold::AfterLoop) CountDown(wait.iterations);
  HoldFrom(clock, start, wait.units);
  Waited(wait.units);
}

// With no clock the wait is the countdown alone; with one, the countdown runs first only under
// ClockHold::AfterLoop.
void BoardLink::RunWait(const PreparedWait& wait) {
  if (clock_) {
    RunWaitFrom(*clock_, clock_->Nanoseconds(), wait);
    return;
  }
  CountDown(wait.iterations);
  Waited(wait.units);
}

void BoardLink::WaitUnits(std::int32_t units) {
  RunWait(PrepareWait(units));
}

void BoardLink::SafePoint(AheadOfSafePoint ahead) {
  if (pauses_) pauses_->AtSafePoint(ahead);
}

void BoardLink::Waited(std::uint32_t units) {
  if (listener_) listener_->Waited(units);
}

}  // namespace zelkor
