#include "app/shared/hardware_start_up.h"

#include "app/shared/priority_notice.h"

namespace zelkor {

HardwareStartUp::HardwareStartUp(const GateAnswer& gate, const std::string& program,
                                 const Words& words, std::ostream& err)
    : opened_(gate.allowed ? OpenHardwarePortSpace() : nullptr), link_(Ports()) {
  link_.HoldWaitsTo(&clock_);
  if (!gate.allowed) return;
  discipline_.emplace(clock_, true);
  link_.PaceWith(&discipline_->Pauses());
  ReportRealTimeDiscipline(*discipline_, program, words, err);
}

Port& HardwareStartUp::Ports() {
  if (opened_) return *opened_;
  return floating_;
}

}  // namespace zelkor
