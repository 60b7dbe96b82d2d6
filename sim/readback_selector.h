// Read-back selector ("157"): four 2-to-1 multiplexers that put one half of the data bus on
// four status lines, switched by the serial line.
//
//   A0..A3 (select 0) --+
//                       +--> Y0..Y3 -> status S7 (inverted by the port), S4, S5, S6
//   B0..B3 (select 1) --+
#pragma once

#include <array>
#include <cstdint>

namespace zelkor::sim {

class ReadbackSelector {
 public:
  void select_w(bool level) { select_ = level; }
  // Outputs stuck low or high, one bit each (Y0 in bit 0).
  void SetStuckOutputs(std::uint8_t low, std::uint8_t high) {
    stuckLow_ = low;
    stuckHigh_ = high;
  }

  // The four outputs, Y0 in bit 0, for inputs a (select 0) and b (select 1).
  std::uint8_t Outputs(std::uint8_t a, std::uint8_t b) const {
    const std::uint8_t y = (select_ ? b : a) & 0x0F;
    return static_cast<std::uint8_t>(((y & ~stuckLow_) | stuckHigh_) & 0x0F);
  }

 private:
  bool select_ = false;
  std::uint8_t stuckLow_ = 0;
  std::uint8_t stuckHigh_ = 0;
};

}  // namespace zelkor::sim
