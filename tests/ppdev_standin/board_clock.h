// The board's clock in the stand-in: the machine's own time in delay units since the board was
// assembled, so that the chip sees the pulse widths the program really made. The program's
// link tells the stand-in's copy of the board of no wait.
#pragma once

#include <cstdint>

#include "timing/board_time.h"

namespace zelkor::ppdev_standin {

class MachineBoardClock final : public BoardClock {
 public:
  MachineBoardClock();
  std::uint64_t Units() const override;

 private:
  std::uint64_t startNs_;
};

}  // namespace zelkor::ppdev_standin
