// The simulated board's own clock: the delay units of every wait the program's link tells it
// of, added up. Exact whatever the delay unit's loop count is, and the board's alone: a second
// board in the same process counts from zero.
#pragma once

#include <cstdint>

#include "timing/board_time.h"

namespace zelkor::sim {

class CountedBoardClock final : public BoardClock, public WaitListener {
 public:
  std::uint64_t Units() const override { return units_; }
  void Waited(std::uint32_t units) override { units_ += units; }

 private:
  std::uint64_t units_ = 0;
};

}  // namespace zelkor::sim
