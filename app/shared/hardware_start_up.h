// What a program on this machine's parallel port sets up before it drives the board, the same
// for the window and zelkor-cli: the ports opened once the platform gate allowed them, each
// brought to the safe state's levels for the chip the moment it is taken, the board's link on them
// with every wait held to the monotonic clock (a real chip sees every wait: none may be shorter
// than its units at 5 us), and the real-time discipline taken, with what it could not get reported,
// its pauses pacing the link.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/shared/platform_gate.h"
#include "app/shared/words.h"
#include "line_protocol/board_link.h"
#include "line_protocol/chip_geometry.h"
#include "port_access/hardware_ports.h"
#include "port_access/port.h"
#include "timing/real_time_discipline.h"
#include "timing/wait_clock.h"

namespace zelkor {

class HardwareStartUp {
 public:
  // A refused gate opens no port and takes no discipline: the waits are still held to the clock
  // and the program drives a floating port. What the discipline could not get is said on err in
  // words. chip is the chip type selected as the ports are taken. chosen: the one port the user
  // named, the search's only one; none: every port.
  HardwareStartUp(const GateAnswer& gate, Chip chip, const std::string& program, const Words& words,
                  std::ostream& err, const std::optional<PlannedPort>& chosen = std::nullopt);
  HardwareStartUp(const HardwareStartUp&) = delete;
  HardwareStartUp& operator=(const HardwareStartUp&) = delete;

  Port& Ports();
  // The board on those ports, as the line protocol drives it.
  BoardLink& Link() { return link_; }
  // The pauses that pace the link; none where the gate refused.
  SafePointPauses* Pauses() { return link_.Pauses(); }
  // The opened ports; null where the gate refused.
  const HardwarePortSpace* Opened() const { return opened_.get(); }
  // The /dev/parportN the port at base is driven through; none where it is not ppdev's.
  std::optional<std::string> DeviceAt(std::uint16_t base) const;

 private:
  // Before the ports: the writes at the moment each is taken hold on it.
  MonotonicWaitClock clock_;
  std::unique_ptr<HardwarePortSpace> opened_;
  FloatingPort floating_;
  std::optional<RealTimeDiscipline> discipline_;
  BoardLink link_;
};

}  // namespace zelkor
