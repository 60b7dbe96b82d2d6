// A board's own time in delay units, and what a link tells of every wait the board sees. A
// simulated board counts its own time from the waits it is told of, so that its chip measures
// pulse widths in units and its trace is stamped with them; the program never reads that time.
#pragma once

#include <cstdint>

namespace zelkor {

class BoardClock {
 public:
  virtual ~BoardClock() = default;
  // Delay units since the board was powered on.
  virtual std::uint64_t Units() const = 0;
};

class WaitListener {
 public:
  virtual ~WaitListener() = default;
  // A wait of the given units has just ended.
  virtual void Waited(std::uint32_t units) = 0;
};

}  // namespace zelkor
