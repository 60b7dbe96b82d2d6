// Data latch ("595"): an 8-bit serial-in shift register and an output register clocked on
// the same rising edge. The output register takes the shift register's content from before
// the edge, so it lags one clock behind: loading eight bits takes nine clocks.
//
//   SER ->| shift Q0..Q7 |-> storage Q0..Q7 -> /OE -> data bus (through the board's wiring)
//   CLK ->|  (both on the same edge)  |
#pragma once

#include <cstdint>

namespace zelkor::sim {

class ShiftLatch {
 public:
  void serial_w(bool level) { serial_ = level; }

  void clock_w(bool level) {
    if (level && !clock_) {
      storage_ = shift_;
      shift_ = static_cast<std::uint8_t>((shift_ << 1) | (serial_ ? 1 : 0));
      ++clocks_;
    }
    clock_ = level;
  }

  // Output pins stuck low or high, one bit each, whatever the storage register holds.
  void SetStuckOutputs(std::uint8_t low, std::uint8_t high) {
    stuckLow_ = low;
    stuckHigh_ = high;
  }

  // With all eight outputs high the latch draws more than its supply gives, and Q7 drops.
  void SetSagsWhenAllHigh(bool sags) { sagsWhenAllHigh_ = sags; }

  std::uint8_t Outputs() const {
    std::uint8_t q = storage_;
    if (sagsWhenAllHigh_ && q == 0xFF) q = 0x7F;
    return static_cast<std::uint8_t>((q & ~stuckLow_) | stuckHigh_);
  }

  std::uint64_t Clocks() const { return clocks_; }

 private:
  bool serial_ = false;
  bool clock_ = false;
  std::uint8_t shift_ = 0;
  std::uint8_t storage_ = 0;
  std::uint64_t clocks_ = 0;
  std::uint8_t stuckLow_ = 0;
  std::uint8_t stuckHigh_ = 0;
  bool sagsWhenAllHigh_ = false;
};

}  // namespace zelkor::sim
