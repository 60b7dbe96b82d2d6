#include "app/shared/hardware_start_up.h"

#include "app/shared/priority_notice.h"
#include "line_protocol/port_settling.h"

namespace zelkor {

namespace {

// Each port at the safe levels as it is taken, before the next one is tried, on a link of its
// own that holds every wait on the clock: the delay unit is not measured yet.
std::unique_ptr<HardwarePortSpace> OpenSettled(Chip chip, WaitClock& clock,
                                               const std::optional<PlannedPort>& chosen) {
  const auto settle = [chip, &clock](Port& port, std::uint16_t base) {
    BoardLink taken(port);
    taken.HoldWaitsTo(&clock);
    SettlePortAt(taken, base, chip);
  };
  return chosen ? OpenChosenPort(*chosen, {}, settle) : OpenHardwarePortSpace({}, settle);
}

}  // namespace

HardwareStartUp::HardwareStartUp(const GateAnswer& gate, Chip chip, const std::string& program,
                                 const Words& words, std::ostream& err,
                                 const std::optional<PlannedPort>& chosen)
    : opened_(gate.allowed ? OpenSettled(chip, clock_, chosen) : nullptr), link_(Ports()) {
  link_.HoldWaitsTo(&clock_);
  if (!gate.allowed) return;
  link_.SearchThrough(opened_.get());
  discipline_.emplace(clock_, true);
  link_.PaceWith(&discipline_->Pauses());
  ReportRealTimeDiscipline(*discipline_, program, words, err);
}

std::optional<std::string> HardwareStartUp::DeviceAt(std::uint16_t base) const {
  if (!opened_) return std::nullopt;
  const PortWay way = opened_->WayTo(base);
  if (way.backend != PortBackend::kPpdev) return std::nullopt;
  return way.device;
}

Port& HardwareStartUp::Ports() {
  if (opened_) return *opened_;
  return floating_;
}

}  // namespace zelkor
