// A port between the program and the board that notes where each programming pulse begins
// and ends on a stepping clock, and can stall a pulse.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "line_protocol/line_protocol.h"
#include "port_access/port.h"
#include "port_access/port_registers.h"
#include "stepping_clock.h"

namespace zelkor::testing {

// Passes every access on to the board; at the data write that starts a pulse (chip enable low
// at 12.75 V) notes the clock and, where the test stretches that pulse, has the clock jump
// right after the pulse's first read, as a preemption would.
class PulseTap final : public Port {
 public:
  PulseTap(Port& inner, SteppingClock& clock) : inner_(inner), clock_(clock) {}
  void Out(std::uint16_t port, std::uint8_t value) override {
    if (port == kFirstPortBase) {
      const bool enableLow = (value & kD7ChipEnable) == 0;
      const bool programming = (value & (kD2VppSelect2 | kD0VppSelect1)) == kD2VppSelect2;
      if (enableLow && programming && !inPulse_) {
        inPulse_ = true;
        starts.push_back(clock_.now);
        if (const auto extra = stretch.find(pulses_); extra != stretch.end()) {
          clock_.jumpAfterNextRead = extra->second;
        }
        ++pulses_;
      } else if (inPulse_ && !enableLow) {
        inPulse_ = false;
        ends.push_back(clock_.now);
      }
    }
    inner_.Out(port, value);
  }
  std::uint8_t In(std::uint16_t port) override { return inner_.In(port); }

  bool InPulse() const { return inPulse_; }

  std::map<std::size_t, std::uint64_t> stretch;  // by the pulse's number from 0: the jump in ns
  std::vector<std::uint64_t> starts;
  std::vector<std::uint64_t> ends;

 private:
  Port& inner_;
  SteppingClock& clock_;
  std::size_t pulses_ = 0;
  bool inPulse_ = false;
};

}  // namespace zelkor::testing
