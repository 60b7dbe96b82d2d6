// The one board a line protocol drives, and how: the port space it answers on, the port's
// register numbers and the shadows of its two output registers, the clock every wait holds on
// and the pauses at the safe points. Every register access, wait and safe point goes through the
// link, so that two boards, each with its own link, never share one of them. Of what drives a
// board, DelayCount alone is program-wide (timing/delay_unit.h).
#pragma once

#include <cstdint>
#include <vector>

#include "port_access/port.h"
#include "port_access/port_registers.h"
#include "port_access/search_ports.h"
#include "timing/board_time.h"
#include "timing/delay_unit.h"
#include "timing/safe_point_pauses.h"
#include "timing/wait_clock.h"

namespace zelkor {

// One port as the last search met it: how it was reached, whether it could be had at all, and
// whether the board answered there.
struct SearchedPort {
  std::uint16_t base = 0;
  PortWay way;
  bool reached = false;
  bool answered = false;

  bool operator==(const SearchedPort&) const = default;
};

class BoardLink {
 public:
  explicit BoardLink(Port& port) : port_(&port) {}
  BoardLink(const BoardLink&) = delete;
  BoardLink& operator=(const BoardLink&) = delete;

  Port& Ports() const { return *port_; }
  // Another port space from here on: a test puts a tap between the program and the board.
  void Attach(Port& port) { port_ = &port; }

  // The ports a search tries, and what it takes and lets go of; none: the two standard bases,
  // both always reachable, as on the simulated board and on a port space with nothing behind it.
  void SearchThrough(SearchPorts* ports) { searchPorts_ = ports; }
  SearchPorts* Search() const { return searchPorts_; }

  // The port the board answers at, as the search chose it; no register is written.
  void SelectBase(std::uint16_t base) { registers_ = RegistersAt(base); }
  const PortRegisters& Registers() const { return registers_; }
  // The ports the last search tried, in its order; the search keeps them here as it goes.
  std::vector<SearchedPort>& LastSearch() { return lastSearch_; }
  const std::vector<SearchedPort>& LastSearch() const { return lastSearch_; }
  // The output registers as last written, or about to be: the line protocol names the bits it
  // changes in one, then writes it whole.
  std::uint8_t& DataShadow() { return dataShadow_; }
  std::uint8_t& ControlShadow() { return controlShadow_; }
  std::uint8_t DataShadow() const { return dataShadow_; }
  std::uint8_t ControlShadow() const { return controlShadow_; }

  // Every wait holds on the clock from here on; none: waits are the calibrated loop alone,
  // which keeps the tests, with their uncalibrated loop, as fast as the board lets them be.
  void HoldWaitsTo(WaitClock* clock, ClockHold hold = ClockHold::Alone) {
    clock_ = clock;
    hold_ = clock ? hold : ClockHold::Alone;
  }
  WaitClock* Clock() const { return clock_; }
  ClockHold Hold() const { return hold_; }

  // Pauses ahead of the real-time throttle at the safe points; none: safe points cost nothing.
  void PaceWith(SafePointPauses* pauses) { pauses_ = pauses; }
  SafePointPauses* Pauses() const { return pauses_; }

  // Told the units of every wait: a simulated board's own time. None on a real board.
  void TellWaitsTo(WaitListener* listener) { listener_ = listener; }

  // Each is one register access followed by one delay unit.
  void WriteData();
  void WriteControl();
  std::uint8_t ReadStatus();
  // The data register write that the pulse and the supply switch follow with their own wait.
  void OutData();
  // One write at a register named outright, followed by one delay unit: for a port that no
  // search has chosen yet. The register numbers and the shadows stay as they are.
  void WriteAt(std::uint16_t port, std::uint8_t value);

  void RunWait(const PreparedWait& wait);
  // The wait of a caller that has just read the clock itself, as the pulse does to measure
  // its own width: that reading is the wait's start.
  void RunWaitFrom(WaitClock& clock, std::uint64_t start, const PreparedWait& wait);
  void WaitUnits(std::int32_t units);

  // Called by the operations between two address steps, never inside a pulse or a settle.
  void SafePoint(AheadOfSafePoint ahead);

 private:
  void Waited(std::uint32_t units);

  Port* port_;
  SearchPorts* searchPorts_ = nullptr;
  PortRegisters registers_;
  std::vector<SearchedPort> lastSearch_;
  std::uint8_t dataShadow_ = 0;
  std::uint8_t controlShadow_ = 0;
  WaitClock* clock_ = nullptr;
  ClockHold hold_ = ClockHold::Alone;
  SafePointPauses* pauses_ = nullptr;
  WaitListener* listener_ = nullptr;
};

}  // namespace zelkor
